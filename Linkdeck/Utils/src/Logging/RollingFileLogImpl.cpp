#include "Utils/RollingFileLogImpl.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "plat/Exception.h"
#include "plat/ThreadNumber.h"

namespace Brindlewave::Utils {

using UiCommon::level_enum;

namespace {

constexpr const char* kFilePattern = "%Y-%m-%d %H:%M:%S.%e %z [%*] %v";
constexpr const char* kDebuggerPattern = "[%H:%M:%S %*] %v";
constexpr const char* kLoggerName = "linkdeck";
constexpr const char* kLockSuffix = ".lock";
constexpr std::string_view kRedacted = " [redacted]";
constexpr const char* kMessageFormat = "tid:{0} {1}: {2}";

void Append(fmt::memory_buffer& out, std::string_view part) {
    out.append(part.data(), part.data() + part.size());
}

[[nodiscard]] bool IsKnownLevel(level_enum level) noexcept {
    const auto value = static_cast<std::int32_t>(level);
    return value >= static_cast<std::int32_t>(level_enum::trace) &&
           value <= static_cast<std::int32_t>(level_enum::off);
}

[[nodiscard]] spdlog::level::level_enum ToLibraryLevel(level_enum level) {
    switch (level) {
        case level_enum::trace:
            return spdlog::level::trace;
        case level_enum::debug:
            return spdlog::level::debug;
        case level_enum::info:
            return spdlog::level::info;
        case level_enum::warn:
            return spdlog::level::warn;
        case level_enum::err:
            return spdlog::level::err;
        case level_enum::critical:
        case level_enum::off:
            return spdlog::level::critical;
    }
    throw plat::Exception("Unsupported level: " + UiCommon::ToString(level));
}

// The three-letter level code of a line ("%*" in the patterns).
class LevelCodeFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        const std::string_view code = Code(msg.level);
        dest.append(code.data(), code.data() + code.size());
    }
    [[nodiscard]] std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelCodeFlag>();
    }

private:
    [[nodiscard]] static std::string_view Code(spdlog::level::level_enum level) noexcept {
        switch (level) {
            case spdlog::level::trace:
                return "VRB";
            case spdlog::level::debug:
                return "DBG";
            case spdlog::level::info:
                return "INF";
            case spdlog::level::warn:
                return "WRN";
            case spdlog::level::err:
                return "ERR";
            default:
                return "FTL";
        }
    }
};

[[nodiscard]] std::unique_ptr<spdlog::formatter> MakeFormatter(const char* pattern) {
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local,
                                                                 std::string("\n"));
    formatter->add_flag<LevelCodeFlag>('*').set_pattern(pattern);
    return formatter;
}

// An exclusive advisory lock on a file beside the log. Shared inside the process, so that a
// Create() that replaces a live pipeline on the same path keeps the lock.
class FileLock {
public:
    [[nodiscard]] static std::shared_ptr<FileLock> Acquire(const std::string& path) {
        static auto& mutex = *new std::mutex();
        static auto& held = *new std::map<std::string, std::weak_ptr<FileLock>>();
        std::lock_guard guard(mutex);
        if (auto existing = held[path].lock()) {
            return existing;
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        auto lock = std::make_shared<FileLock>(fd);
        held[path] = lock;
        return lock;
    }

    explicit FileLock(int fd) noexcept : fd_(fd) {}
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { ::close(fd_); }  // closing releases the lock

private:
    int fd_;
};

[[nodiscard]] spdlog::sink_ptr DebuggerSink(const RollingFileLogOptions& options) {
    if (options.debugger_output.has_value()) {
        std::ostream* stream = *options.debugger_output;
        return stream == nullptr ? nullptr
                                 : std::make_shared<spdlog::sinks::ostream_sink_mt>(*stream, true);
    }
    return ::isatty(STDERR_FILENO) == 1 ? std::make_shared<spdlog::sinks::stderr_sink_mt>()
                                        : nullptr;
}

}  // namespace

struct RollingFileLogImpl::Pipeline {
    std::shared_ptr<FileLock> lock;  // held for as long as the file sink may write
    std::shared_ptr<spdlog::logger> logger;
};

namespace {

// The facade level below the lowest one `pipeline` writes: spdlog's levels match ours up to
// err, and critical and off both write at critical.
[[nodiscard]] level_enum LowestWritten(const RollingFileLogImpl::Pipeline& pipeline) {
    return static_cast<level_enum>(static_cast<std::int32_t>(pipeline.logger->level()));
}

// The process-wide pipeline. Guarded by a mutex (held only to copy or swap the pointer)
// because Dispose needs a compare-and-swap; the replaced pipeline is released outside it.
// The gate follows the slot under the same mutex: it is the installed pipeline's level, and
// closed while none is installed.
class PipelineSlot {
public:
    [[nodiscard]] std::shared_ptr<RollingFileLogImpl::Pipeline> Load() const {
        std::lock_guard lock(mutex_);
        return pipeline_;
    }
    void Store(std::shared_ptr<RollingFileLogImpl::Pipeline> pipeline) {
        std::lock_guard lock(mutex_);
        gate_.Open(LowestWritten(*pipeline));
        pipeline_.swap(pipeline);
    }
    // Empties the slot if it still holds `expected`; returns whether it did.
    bool ClearIf(const std::shared_ptr<RollingFileLogImpl::Pipeline>& expected) {
        std::shared_ptr<RollingFileLogImpl::Pipeline> taken;
        std::lock_guard lock(mutex_);
        if (pipeline_ != expected) {
            return false;
        }
        gate_.Close();
        taken.swap(pipeline_);
        return true;
    }
    [[nodiscard]] const UiCommon::LevelGate& Gate() const noexcept { return gate_; }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<RollingFileLogImpl::Pipeline> pipeline_;
    UiCommon::LevelGate gate_;
};

// Never destroyed: threads may log during static destruction.
PipelineSlot& InstalledPipeline() noexcept {
    static auto& slot = *new PipelineSlot();
    return slot;
}

[[nodiscard]] spdlog::sink_ptr FileSink(const std::filesystem::path& path,
                                        const RollingFileLogOptions& options,
                                        std::shared_ptr<FileLock>& lock) {
    std::error_code ignored;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    lock = FileLock::Acquire(path.string() + kLockSuffix);
    if (!lock) {
        return nullptr;  // another process owns this log
    }
    try {
        return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            path.string(), options.max_file_size, RollingFileLogImpl::kRetainedFiles - 1);
    } catch (const std::exception&) {
        lock.reset();
        return nullptr;  // the file cannot be opened: log to no file
    }
}

}  // namespace

std::shared_ptr<UiCommon::ILogger> RollingFileLogImpl::Create(
    const std::filesystem::path& path, level_enum level, bool disablePrivateLogs,
    const RollingFileLogOptions& options) {
    const spdlog::level::level_enum minimum = ToLibraryLevel(level);
    auto pipeline = std::make_shared<Pipeline>();
    std::vector<spdlog::sink_ptr> sinks;
    if (level != level_enum::off) {
        if (auto debugger = DebuggerSink(options)) {
            debugger->set_formatter(MakeFormatter(kDebuggerPattern));
            sinks.push_back(std::move(debugger));
        }
        if (auto file = FileSink(path, options, pipeline->lock)) {
            file->set_formatter(MakeFormatter(kFilePattern));
            sinks.push_back(std::move(file));
        }
    }
    pipeline->logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
    pipeline->logger->set_level(minimum);
    pipeline->logger->flush_on(spdlog::level::trace);
    pipeline->logger->set_error_handler([](const std::string&) {
        // The file's failures are not the program's: drop the event.
    });
    InstalledPipeline().Store(pipeline);
    return std::make_shared<RollingFileLogImpl>(disablePrivateLogs, pipeline);
}

RollingFileLogImpl::RollingFileLogImpl(bool disablePrivateLogs, std::weak_ptr<Pipeline> installed)
    : disable_private_logs_(disablePrivateLogs), installed_(std::move(installed)) {}

void RollingFileLogImpl::Log(level_enum level, std::string_view tag, std::string_view line) {
    if (!IsKnownLevel(level)) {
        throw plat::Exception("Unsupported level: " + UiCommon::ToString(level));
    }
    if (disposed_.load(std::memory_order_acquire)) {
        return;
    }
    const auto pipeline = InstalledPipeline().Load();
    if (!pipeline) {
        return;
    }
    const spdlog::level::level_enum library_level = ToLibraryLevel(level);
    if (!pipeline->logger->should_log(library_level)) {
        return;
    }
    // kMessageFormat, appended piece by piece: no format string to parse on every line.
    fmt::memory_buffer message;
    const fmt::format_int thread(plat::CurrentThreadNumber());
    Append(message, "tid:");
    Append(message, {thread.data(), thread.size()});
    Append(message, " ");
    Append(message, tag);
    Append(message, ": ");
    Append(message, line);
    // A finished message without arguments: braces in it are not a format.
    pipeline->logger->log(library_level, spdlog::string_view_t(message.data(), message.size()));
}

void RollingFileLogImpl::LogPrivate(level_enum level, std::string_view tag, std::string_view line,
                                    std::string_view pii) {
    std::string visible(line);
    if (disable_private_logs_) {
        visible.append(kRedacted);
    } else {
        visible.append(" ").append(pii);
    }
    Log(level, tag, visible);
}

const UiCommon::LevelGate* RollingFileLogImpl::Gate() const noexcept {
    return &InstalledPipeline().Gate();
}

void RollingFileLogImpl::Dispose() {
    if (disposed_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    auto mine = installed_.lock();
    if (!mine) {
        return;
    }
    if (InstalledPipeline().ClearIf(mine)) {
        // Calls that loaded the pipeline just before the swap are dropped from here on; the
        // file closes when the last of them lets go.
        mine->logger->flush();
        mine->logger->set_level(spdlog::level::off);
    }
}

std::string RollingFileLogImpl::FormatLogMessage(std::string_view tag, std::string_view line) {
    return fmt::format(kMessageFormat, plat::CurrentThreadNumber(), tag, line);
}

}  // namespace Brindlewave::Utils
