#pragma once

// Test helpers for code that logs: a logger that records what reaches it, and a guard that
// installs a logger for one scope and puts the previous one back.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Testing {

struct LoggedLine {
    UiCommon::level_enum level;
    std::string tag;
    std::string line;
    bool is_private = false;
    std::string pii;  // only for private lines

    friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
};

// Records every call; safe from any thread.
class RecordingLogger final : public UiCommon::ILogger {
public:
    void Log(UiCommon::level_enum level, std::string_view tag, std::string_view line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(tag), std::string(line), false, {}});
    }
    void LogPrivate(UiCommon::level_enum level, std::string_view tag, std::string_view line,
                    std::string_view pii) override {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(tag), std::string(line), true, std::string(pii)});
    }
    void Dispose() override {
        std::lock_guard lock(mutex_);
        disposed_ = true;
    }

    [[nodiscard]] std::vector<LoggedLine> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The `line` texts alone, in order.
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const auto& logged : lines_) {
            texts.push_back(logged.line);
        }
        return texts;
    }
    [[nodiscard]] bool Disposed() const {
        std::lock_guard lock(mutex_);
        return disposed_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LoggedLine> lines_;
    bool disposed_ = false;
};

// Installs `logger` as the facade's logger for the scope's lifetime.
class ScopedLoggerImpl {
public:
    explicit ScopedLoggerImpl(std::shared_ptr<UiCommon::ILogger> logger)
        : previous_(UiCommon::Logger::SetLoggerImpl(std::move(logger))) {}
    ~ScopedLoggerImpl() { UiCommon::Logger::SetLoggerImpl(std::move(previous_)); }
    ScopedLoggerImpl(const ScopedLoggerImpl&) = delete;
    ScopedLoggerImpl& operator=(const ScopedLoggerImpl&) = delete;

private:
    std::shared_ptr<UiCommon::ILogger> previous_;
};

// Installs a fresh RecordingLogger for the scope's lifetime.
class ScopedRecordingLogger {
public:
    ScopedRecordingLogger() : logger_(std::make_shared<RecordingLogger>()), guard_(logger_) {}
    [[nodiscard]] RecordingLogger& operator*() const noexcept { return *logger_; }
    [[nodiscard]] RecordingLogger* operator->() const noexcept { return logger_.get(); }
    [[nodiscard]] const std::shared_ptr<RecordingLogger>& Get() const noexcept { return logger_; }

private:
    std::shared_ptr<RecordingLogger> logger_;
    ScopedLoggerImpl guard_;
};

}  // namespace Brindlewave::Testing
