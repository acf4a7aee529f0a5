#pragma once

// The process-wide logging facade. Every component logs through `Logger`; the facade turns
// the call site into a tag (from the source file) and a line (the calling member's name,
// "()" and the caller's text) and hands both to the installed `ILogger`.
//
// Call sites never name themselves: the member and the file come from std::source_location
// default arguments. Where the member's name in the log must differ from the C++ function
// (".ctor" for a constructor reached through a helper, a coroutine's public name), pass it as
// `mtd`.

#include <atomic>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

namespace Brindlewave::UiCommon {

// Log levels, with the native core's names and values.
enum class level_enum : std::int32_t {
    trace = 0,
    debug = 1,
    info = 2,
    warn = 3,
    err = 4,
    critical = 5,
    off = 6,
};

// "trace", "debug", "info", "warn", "err", "critical" or "off"; a value outside the
// enumeration gives its number ("7").
[[nodiscard]] std::string ToString(level_enum level);

namespace detail {
// A level's rank for a gate. Unsigned, so that a negative value outside the enumeration ranks
// above everything.
[[nodiscard]] constexpr std::uint32_t GateRank(level_enum level) noexcept {
    return static_cast<std::uint32_t>(level);
}
// Above every level of the enumeration.
inline constexpr std::uint32_t kGateClosed = GateRank(level_enum::off) + 1;
}  // namespace detail

// Where a logger publishes the lowest level it still writes, so that the facade can drop a
// line before building any of its text, without a lock and without holding the logger.
//
// A gate only filters: a level it stops, its logger would drop too; a level it lets through,
// the logger may still drop. A logger that changes its level moves its gate in the same step,
// so the facade never acts on a stale level. A level outside the enumeration is never stopped
// here: the logger still sees it (and may reject it). Default-constructed, a gate stops every
// level.
class LevelGate {
public:
    constexpr LevelGate() noexcept = default;
    constexpr explicit LevelGate(level_enum lowest) noexcept : lowest_(detail::GateRank(lowest)) {}
    LevelGate(const LevelGate&) = delete;
    LevelGate& operator=(const LevelGate&) = delete;

    // Lets `lowest` and every level above it through.
    void Open(level_enum lowest) noexcept {
        lowest_.store(detail::GateRank(lowest), std::memory_order_release);
    }
    // Stops every level of the enumeration.
    void Close() noexcept { lowest_.store(detail::kGateClosed, std::memory_order_release); }

    [[nodiscard]] bool Stops(level_enum level) const noexcept {
        return detail::GateRank(level) < lowest_.load(std::memory_order_acquire);
    }

private:
    std::atomic<std::uint32_t> lowest_{detail::kGateClosed};
};

// The pluggable logger behind the facade. Implementations accept concurrent calls from any
// thread, and calls that arrive after Dispose() are dropped silently.
class ILogger {
public:
    ILogger() = default;
    ILogger(const ILogger&) = delete;
    ILogger& operator=(const ILogger&) = delete;
    virtual ~ILogger() = default;

    virtual void Log(level_enum level, std::string_view tag, std::string_view line) = 0;
    // `pii` may identify the user; the implementation decides whether it reaches the log.
    virtual void LogPrivate(level_enum level, std::string_view tag, std::string_view line,
                            std::string_view pii) = 0;
    // Flushes and closes.
    virtual void Dispose() = 0;
    // The gate this logger keeps current, or null when it writes every level it is given. The
    // gate must live for the rest of the process: the facade reads it without the logger.
    [[nodiscard]] virtual const LevelGate* Gate() const noexcept { return nullptr; }
};

// The calling member's name as the log shows it. Default-constructed, it is taken from the
// call site's std::source_location ("void ns::C::Start(int)" gives "Start", a constructor
// ".ctor", a lambda its enclosing member). Constructed from a text, that text is used as is;
// the text must outlive the call.
class Member {
public:
    Member() noexcept = default;
    Member(std::string_view name) noexcept : name_(name), named_(true) {}         // NOLINT
    Member(const char* name) noexcept : Member(std::string_view(name)) {}         // NOLINT
    Member(const std::string& name) noexcept : Member(std::string_view(name)) {}  // NOLINT

    // The name to log for a call made at `where`; lives as long as the given text or `where`.
    [[nodiscard]] std::string_view Resolve(const std::source_location& where) const;
    // True when constructed from a text.
    [[nodiscard]] bool IsNamed() const noexcept { return named_; }

private:
    std::string_view name_;
    bool named_ = false;
};

// The static facade. Every operation:
//   1. returns at once, building no text, while `Enabled` is false or the installed logger's
//      gate stops the line's level;
//   2. reads the installed logger once, and works on that one for the rest of the call;
//   3. builds the tag (`FileToTag(file)` or the given tag) and the line by concatenation;
//   4. hands them to the logger.
// The caller's text is never interpreted: braces reach the log verbatim. Exceptions thrown by
// the logger reach the caller. Safe from any thread, also during static initialization and
// destruction (before any set-up, or with an empty logger, calls are dropped).
class Logger {
public:
    Logger() = delete;

    // Initially true. When false, every operation costs one flag test.
    static inline std::atomic<bool> Enabled{true};

    // The installed logger; a discarding `DebugLogger` while none is installed. Never null.
    [[nodiscard]] static std::shared_ptr<ILogger> LoggerImpl() noexcept;
    // Installs `logger` (null: discard everything) and returns the one it replaced, so the
    // caller disposes exactly that one. Calls racing with the swap may still reach the
    // previous logger, or be filtered by its gate.
    static std::shared_ptr<ILogger> SetLoggerImpl(std::shared_ptr<ILogger> logger) noexcept;

    // Whether a line at `level` may be written now: the facade is enabled, a logger is
    // installed and its gate lets the level through. Read anew on every call, never cached:
    // for callers whose own text is costly, to build it only when it can be written.
    [[nodiscard]] static bool IsEnabled(level_enum level) noexcept;

    // debug, FileToTag(file), mtd + "()".
    static void LogFunction(Member mtd = {},
                            std::source_location file = std::source_location::current());
    // debug, tag, mtd + "()".
    static void LogFunctionWithTag(std::string_view tag, Member mtd = {},
                                   std::source_location where = std::source_location::current());

    // debug (or `level`), FileToTag(file), mtd + "() " + text.
    static void Log(std::string_view text, Member mtd = {},
                    std::source_location file = std::source_location::current());
    static void Log(level_enum level, std::string_view text, Member mtd = {},
                    std::source_location file = std::source_location::current());
    // debug (or `level`), tag, mtd + "() " + text.
    static void LogWithTag(std::string_view tag, std::string_view text, Member mtd = {},
                           std::source_location where = std::source_location::current());
    static void LogWithTag(level_enum level, std::string_view tag, std::string_view text,
                           Member mtd = {},
                           std::source_location where = std::source_location::current());

    // debug (or `level`), FileToTag(file), mtd + "()", with `text` as the private value.
    static void LogPrivate(std::string_view text, Member mtd = {},
                           std::source_location file = std::source_location::current());
    static void LogPrivate(level_enum level, std::string_view text, Member mtd = {},
                           std::source_location file = std::source_location::current());
    // debug (or `level`), tag, mtd + "()", with `text` as the private value.
    static void LogPrivateWithTag(std::string_view tag, std::string_view text, Member mtd = {},
                                  std::source_location where = std::source_location::current());
    static void LogPrivateWithTag(level_enum level, std::string_view tag, std::string_view text,
                                  Member mtd = {},
                                  std::source_location where = std::source_location::current());
};

}  // namespace Brindlewave::UiCommon
