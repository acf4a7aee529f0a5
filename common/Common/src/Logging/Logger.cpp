#include "Common/Logging/Logger.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "Common/Logging/DebugLogger.h"
#include "Common/Logging/LoggingUtils.h"
#include "TagParts.h"
#include "plat/AtomicSharedPtr.h"

namespace Brindlewave::UiCommon {
namespace {

using Logging::LoggingUtils;

// Never destroyed: components log from static destructors and from threads that outlive main.
plat::AtomicSharedPtr<ILogger>& Slot() noexcept {
    static auto& slot = *new plat::AtomicSharedPtr<ILogger>();
    return slot;
}

// The installed logger's gate, read before anything else on every call. Loggers without a
// gate of their own get the open one, and an empty slot the closed one. Swapped together with
// the slot, under SwapMutex(), so that two racing setters cannot leave one logger installed
// behind the other's gate.
constinit const LevelGate kOpenGate{level_enum::trace};
constinit const LevelGate kClosedGate{};
constinit std::atomic<const LevelGate*> gInstalledGate{&kClosedGate};

std::mutex& SwapMutex() noexcept {
    static auto& mutex = *new std::mutex();
    return mutex;
}

[[nodiscard]] const LevelGate* GateOf(const ILogger* logger) noexcept {
    if (logger == nullptr) {
        return &kClosedGate;
    }
    const LevelGate* gate = logger->Gate();
    return gate != nullptr ? gate : &kOpenGate;
}

// True when a line at `level` cannot be written: no slot read, no text, no lock.
[[nodiscard]] bool Stopped(level_enum level) noexcept {
    return !Logger::Enabled.load(std::memory_order_relaxed) ||
           gInstalledGate.load(std::memory_order_acquire)->Stops(level);
}

const std::shared_ptr<ILogger>& Discarding() noexcept {
    static const auto& logger =
        *new std::shared_ptr<ILogger>(std::make_shared<Logging::DebugLogger>());
    return logger;
}

// What the facade derives from a call site, remembered per thread: the member name from the
// signature and the tag's parts from the path. Both are views into the compiler's static
// strings, keyed by their address, so an entry never dangles and a collision only costs the
// derivation again.
template <typename Value>
class CallSiteMemo {
public:
    template <typename Derive>
    [[nodiscard]] Value Get(const char* key, Derive&& derive) {
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(key) >> 4) % kSlots];
        if (slot.key != key) {
            slot.value = derive(key);
            slot.key = key;
        }
        return slot.value;
    }

private:
    static constexpr std::size_t kSlots = 128;
    struct Slot {
        const char* key = nullptr;
        Value value{};
    };
    std::array<Slot, kSlots> slots_{};
};

[[nodiscard]] std::string_view MemberOf(const char* signature) {
    thread_local CallSiteMemo<std::string_view> memo;
    return memo.Get(signature, [](const char* key) { return LoggingUtils::MemberName(key); });
}

[[nodiscard]] Logging::detail::TagParts TagPartsOf(const char* file) {
    thread_local CallSiteMemo<Logging::detail::TagParts> memo;
    return memo.Get(file, [](const char* key) { return Logging::detail::SplitTag(key); });
}

// Tags and lines are built in stack buffers: most fit, and logging is on every hot path.
using Text = fmt::basic_memory_buffer<char, 256>;

void Append(Text& out, std::string_view part) {
    out.append(part.data(), part.data() + part.size());
}

[[nodiscard]] std::string_view View(const Text& text) noexcept {
    return {text.data(), text.size()};
}

// FileToTag(file), into `out`.
std::string_view BuildTag(Text& out, const char* file) {
    const Logging::detail::TagParts parts = TagPartsOf(file);
    if (parts.has_folder) {
        Append(out, parts.folder);
        Append(out, ".");
    }
    Append(out, parts.stem);
    return View(out);
}

// mtd + "()", into `out`.
std::string_view BuildEntryLine(Text& out, const Member& mtd, const std::source_location& where) {
    Append(out, mtd.Resolve(where));
    Append(out, "()");
    return View(out);
}

// mtd + "() " + text, into `out`.
std::string_view BuildTextLine(Text& out, const Member& mtd, const std::source_location& where,
                               std::string_view text) {
    Append(out, mtd.Resolve(where));
    Append(out, "() ");
    Append(out, text);
    return View(out);
}

// The installed logger, or null while `Enabled` is false, the gate stops `level` or nothing
// is installed: read once per call, before any text is built.
[[nodiscard]] std::shared_ptr<ILogger> Installed(level_enum level) noexcept {
    if (Stopped(level)) {
        return nullptr;
    }
    return Slot().load();
}

}  // namespace

std::string ToString(level_enum level) {
    switch (level) {
        case level_enum::trace:
            return "trace";
        case level_enum::debug:
            return "debug";
        case level_enum::info:
            return "info";
        case level_enum::warn:
            return "warn";
        case level_enum::err:
            return "err";
        case level_enum::critical:
            return "critical";
        case level_enum::off:
            return "off";
    }
    return std::to_string(static_cast<std::int32_t>(level));
}

std::string_view Member::Resolve(const std::source_location& where) const {
    return named_ ? name_ : MemberOf(where.function_name());
}

std::shared_ptr<ILogger> Logger::LoggerImpl() noexcept {
    auto logger = Slot().load();
    return logger ? logger : Discarding();
}

std::shared_ptr<ILogger> Logger::SetLoggerImpl(std::shared_ptr<ILogger> logger) noexcept {
    const LevelGate* gate = GateOf(logger.get());
    std::shared_ptr<ILogger> previous;
    {
        std::lock_guard swap(SwapMutex());
        previous = Slot().exchange(std::move(logger));
        gInstalledGate.store(gate, std::memory_order_release);
    }
    return previous ? previous : Discarding();
}

bool Logger::IsEnabled(level_enum level) noexcept {
    return !Stopped(level) && Slot().load() != nullptr;
}

void Logger::LogFunction(Member mtd, std::source_location file) {
    if (const auto logger = Installed(level_enum::debug)) {
        Text tag;
        Text line;
        logger->Log(level_enum::debug, BuildTag(tag, file.file_name()),
                    BuildEntryLine(line, mtd, file));
    }
}

void Logger::LogFunctionWithTag(std::string_view tag, Member mtd, std::source_location where) {
    if (const auto logger = Installed(level_enum::debug)) {
        Text line;
        logger->Log(level_enum::debug, tag, BuildEntryLine(line, mtd, where));
    }
}

void Logger::Log(std::string_view text, Member mtd, std::source_location file) {
    Log(level_enum::debug, text, mtd, file);
}

void Logger::Log(level_enum level, std::string_view text, Member mtd, std::source_location file) {
    if (const auto logger = Installed(level)) {
        Text tag;
        Text line;
        logger->Log(level, BuildTag(tag, file.file_name()), BuildTextLine(line, mtd, file, text));
    }
}

void Logger::LogWithTag(std::string_view tag, std::string_view text, Member mtd,
                        std::source_location where) {
    LogWithTag(level_enum::debug, tag, text, mtd, where);
}

void Logger::LogWithTag(level_enum level, std::string_view tag, std::string_view text, Member mtd,
                        std::source_location where) {
    if (const auto logger = Installed(level)) {
        Text line;
        logger->Log(level, tag, BuildTextLine(line, mtd, where, text));
    }
}

void Logger::LogPrivate(std::string_view text, Member mtd, std::source_location file) {
    LogPrivate(level_enum::debug, text, mtd, file);
}

void Logger::LogPrivate(level_enum level, std::string_view text, Member mtd,
                        std::source_location file) {
    if (const auto logger = Installed(level)) {
        Text tag;
        Text line;
        logger->LogPrivate(level, BuildTag(tag, file.file_name()), BuildEntryLine(line, mtd, file),
                           text);
    }
}

void Logger::LogPrivateWithTag(std::string_view tag, std::string_view text, Member mtd,
                               std::source_location where) {
    LogPrivateWithTag(level_enum::debug, tag, text, mtd, where);
}

void Logger::LogPrivateWithTag(level_enum level, std::string_view tag, std::string_view text,
                               Member mtd, std::source_location where) {
    if (const auto logger = Installed(level)) {
        Text line;
        logger->LogPrivate(level, tag, BuildEntryLine(line, mtd, where), text);
    }
}

}  // namespace Brindlewave::UiCommon
