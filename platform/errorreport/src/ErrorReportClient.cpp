/*
 * Turns exceptions and hand-built events into complete Event records and passes them to a derived
 * class's Deliver. CaptureException flattens the exception into an Event and goes on through
 * CaptureEvent, which fills the gaps, runs the before-send hook and delivers. The hook and Deliver
 * run without the mutex; a count of deliveries under way lets Close wait for them before it calls
 * OnClose. Init has to come first, since events captured before it are ignored, as are those
 * captured after Close.
 */
#include "plat/errorreport/ErrorReportClient.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "plat/DateTime.h"
#include "plat/Exception.h"
#include "plat/Guid.h"

namespace plat::errorreport {
namespace {

// Caps the entries of one report. Each recursion of Flatten adds an entry before it goes deeper,
// so this bounds the recursion depth too.
constexpr std::size_t kMaxFlattened = 64;

// The demangler allocates its result with malloc, hence the std::free deleter. For example,
// St13runtime_error becomes std::runtime_error; a name it cannot demangle is returned as given.
[[nodiscard]] std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// Walks depth first, outer before inner, by rethrowing to learn the type. The first handler that
// matches wins, so the handlers must stay ordered from the most specific to the catch-all.
void Flatten(const std::exception_ptr& failure, std::vector<ExceptionInfo>& out) {
    if (!failure || out.size() >= kMaxFlattened) {
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const AggregateException& aggregate) {
        out.push_back(
            {std::string(aggregate.TypeName()), aggregate.Message(), aggregate.HResult()});
        for (const auto& inner : aggregate.InnerExceptions()) {
            Flatten(inner, out);
        }
    } catch (const Exception& e) {
        out.push_back({std::string(e.TypeName()), e.Message(), e.HResult()});
        Flatten(e.InnerException(), out);
    } catch (const std::exception& e) {
        out.push_back({Demangle(typeid(e).name()), e.what(), HResults::Exception});
    } catch (...) {
        out.push_back({"unknown", "", HResults::Exception});
    }
}

// The pointer must not be null, because rethrowing a null exception_ptr is undefined;
// CaptureException checks that first. Something thrown that is not a std::exception, such as an
// int, gives an empty message.
[[nodiscard]] std::string MessageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

}  // namespace

std::string_view ToString(Level level) noexcept {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
        case Level::Fatal:
            return "fatal";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "error";
}

std::vector<ExceptionInfo> FlattenException(const std::exception_ptr& failure) {
    std::vector<ExceptionInfo> out;
    Flatten(failure, out);
    return out;
}

// Overwriting keeps the entry's place: setting A, B and then A again leaves the order A, B with
// A's new value.
void Tags::Set(std::string_view key, std::string_view value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(std::string(key), std::string(value));
}

const std::string* Tags::Find(std::string_view key) const noexcept {
    for (const auto& entry : entries_) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

// ordered_json keeps insertion order, so the order of these statements is the order of the keys in
// the output.
nlohmann::ordered_json ToJson(const Event& event) {
    nlohmann::ordered_json json;
    json["event_id"] = event.event_id;
    json["timestamp"] = DateTime::ToIso8601Utc(event.timestamp);
    json["level"] = ToString(event.level);
    json["message"] = event.message;
    json["environment"] = event.environment;
    // Starting from an explicit object makes an event without tags give {} and not null; the array
    // below does the same for exceptions.
    nlohmann::ordered_json tags = nlohmann::ordered_json::object();
    for (const auto& [key, value] : event.tags) {
        tags[key] = value;
    }
    json["tags"] = std::move(tags);
    nlohmann::ordered_json exceptions = nlohmann::ordered_json::array();
    for (const auto& info : event.exceptions) {
        nlohmann::ordered_json item;
        item["type"] = info.type;
        item["message"] = info.message;
        item["hresult"] = info.hresult;
        exceptions.push_back(std::move(item));
    }
    json["exceptions"] = std::move(exceptions);
    return json;
}

void ErrorReportClientBase::Init(std::string dsn, std::string environment, BeforeSend beforeSend) {
    std::lock_guard lock(mutex_);
    dsn_ = std::move(dsn);
    environment_ = std::move(environment);
    // An empty hook is stored as null. Sharing the hook lets a capture go on using the one it
    // picked up even if Init replaces it meanwhile.
    before_send_ = beforeSend ? std::make_shared<const BeforeSend>(std::move(beforeSend)) : nullptr;
    initialized_ = true;
}

void ErrorReportClientBase::CaptureException(std::exception_ptr exception) {
    if (!exception) {
        return;
    }
    Event event;
    event.level = Level::Error;
    event.message = MessageOf(exception);
    event.exceptions = FlattenException(exception);
    CaptureEvent(std::move(event));
}

void ErrorReportClientBase::CaptureEvent(Event event) {
    std::shared_ptr<const BeforeSend> hook;
    std::string environment;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || !initialized_) {
            return;
        }
        // Counted under the same lock as the closed check, so Close either turns this event away
        // or waits for it.
        ++delivering_;
        hook = before_send_;
        environment = environment_;
    }
    try {
        if (event.event_id.empty()) {
            event.event_id = Guid::NewGuid().ToString();
        }
        // The clock's epoch stands for a timestamp that was not set.
        if (event.timestamp == std::chrono::system_clock::time_point{}) {
            event.timestamp = std::chrono::system_clock::now();
        }
        if (event.environment.empty()) {
            event.environment = environment;
        }
        if (hook) {
            try {
                // The hook is handed a copy, and the assignment happens only if it returns, so a
                // throw cannot leave the event half changed.
                event = (*hook)(event);
            } catch (...) {
                // The hook only enriches: a failing hook leaves the event as it was.
            }
        }
        Deliver(event);
    } catch (...) {
        // The medium's failures are the client's to absorb.
    }
    std::lock_guard lock(mutex_);
    if (--delivering_ == 0) {
        idle_.notify_all();
    }
}

void ErrorReportClientBase::Close() {
    {
        std::unique_lock lock(mutex_);
        if (closed_) {
            return;
        }
        // Set before the wait, so no new delivery can start and the count can only fall. A second
        // call returns above, which keeps OnClose to one run.
        closed_ = true;
        // Let deliveries under way finish, so that what was captured before Close leaves.
        idle_.wait(lock, [this] { return delivering_ == 0; });
    }
    try {
        OnClose();
    } catch (...) {
    }
}

std::string ErrorReportClientBase::Dsn() const {
    std::lock_guard lock(mutex_);
    return dsn_;
}

}  // namespace plat::errorreport
