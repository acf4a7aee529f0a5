#pragma once

// The client side of a remote error-report service: what an error event holds, and the
// client interface the app's error reporting sends through.
//
// Every client runs the same pipeline: a capture completes the event (id, time, environment),
// runs the before-send hook on it, then hands it to the client's medium. After Close() every
// capture is dropped. Failures of the medium and of the hook never reach the caller.
// All operations are safe from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::errorreport {

enum class Level { Debug, Info, Warning, Error, Fatal };

// "debug", "info", "warning", "error" or "fatal".
[[nodiscard]] std::string_view ToString(Level level) noexcept;

// One exception of a failure: its type's full name, its message and its result code.
struct ExceptionInfo {
    std::string type;
    std::string message;
    std::int32_t hresult = 0;
    friend bool operator==(const ExceptionInfo&, const ExceptionInfo&) = default;
};

// The failure and every exception inside it, outermost first: an aggregate's inner
// exceptions (flattened) follow it, otherwise its inner-exception chain does. A type that is
// no plat::Exception shows its demangled C++ name and the base result code; a throw of a
// non-exception shows the type "unknown". At most 64 entries.
[[nodiscard]] std::vector<ExceptionInfo> FlattenException(const std::exception_ptr& failure);

// Tags in insertion order; setting an existing key replaces its value in place.
class Tags {
public:
    using Entry = std::pair<std::string, std::string>;

    void Set(std::string_view key, std::string_view value);
    [[nodiscard]] const std::string* Find(std::string_view key) const noexcept;
    [[nodiscard]] std::size_t Size() const noexcept { return entries_.size(); }
    [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
    [[nodiscard]] auto end() const noexcept { return entries_.end(); }
    friend bool operator==(const Tags&, const Tags&) = default;

private:
    std::vector<Entry> entries_;
};

struct Event {
    std::string event_id;                               // filled by the client when empty
    std::chrono::system_clock::time_point timestamp{};  // filled by the client when zero
    Level level = Level::Error;
    std::string message;
    std::string environment;  // filled by the client with Init's environment when empty
    Tags tags;
    std::vector<ExceptionInfo> exceptions;
};

// The event as one JSON object, members in this order: "event_id", "timestamp" (ISO 8601
// UTC), "level", "message", "environment", "tags" (an object in tag order), "exceptions"
// (an array of {"type", "message", "hresult"}).
[[nodiscard]] nlohmann::ordered_json ToJson(const Event& event);

// Runs on every event just before it leaves; returns the event to send.
using BeforeSend = std::function<Event(Event)>;

class IErrorReportClient {
public:
    IErrorReportClient() = default;
    IErrorReportClient(const IErrorReportClient&) = delete;
    IErrorReportClient& operator=(const IErrorReportClient&) = delete;
    virtual ~IErrorReportClient() = default;

    // `dsn` names the service and is a credential: clients never log it or write it out.
    virtual void Init(std::string dsn, std::string environment, BeforeSend beforeSend) = 0;
    // An error-level event carrying the flattened failure, its message the failure's message.
    // A null failure is dropped.
    virtual void CaptureException(std::exception_ptr exception) = 0;
    virtual void CaptureEvent(Event event) = 0;
    // Sends what is pending (as far as the medium allows) and drops every later capture.
    virtual void Close() = 0;
};

// The shared pipeline; a medium implements Deliver (and OnClose when it holds resources).
// Captures before Init() are dropped: there is nowhere configured to send them.
class ErrorReportClientBase : public IErrorReportClient {
public:
    void Init(std::string dsn, std::string environment, BeforeSend beforeSend) override;
    void CaptureException(std::exception_ptr exception) override;
    void CaptureEvent(Event event) override;
    void Close() override;

protected:
    // Called with each finished event, never after OnClose has begun. May throw: the failure
    // is absorbed. Calls may overlap; the medium serializes what it must.
    virtual void Deliver(const Event& event) = 0;
    // Called once, by the first Close().
    virtual void OnClose() {}
    // The DSN given to Init, for media that send to it.
    [[nodiscard]] std::string Dsn() const;

private:
    mutable std::mutex mutex_;
    std::string dsn_;
    std::string environment_;
    std::shared_ptr<const BeforeSend> before_send_;
    bool initialized_ = false;
    bool closed_ = false;
    std::size_t delivering_ = 0;
    std::condition_variable idle_;
};

}  // namespace plat::errorreport
