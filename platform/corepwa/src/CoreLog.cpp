/*
 * Writes log lines to a rotating file and keeps a copy of each in memory for tests. The file is
 * opened by the first Write that passes the level check, not when the settings are made, so
 * folder, prefix, suffix and header should be set before that. Every public method that touches
 * the settings takes the mutex, and the methods ending in Locked expect it to be held already,
 * since it cannot be locked twice by one thread.
 */
#include "CoreLog.h"

#include <filesystem>

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

namespace plat::corepwa {
namespace {

constexpr std::string_view kName = "core_pwa";
constexpr std::string_view kDefaultSuffix = ".log";
constexpr std::size_t kMaxFileSize = 10 * 1024 * 1024;
constexpr std::uint32_t kMaxFiles = 3;
// Message levels run from 0 to 5 and are spdlog's own numbers, which lets Write cast them
// directly.
constexpr std::int32_t kLevelOff = 6;
constexpr std::string_view kRedacted = "[redacted]";
constexpr const char* kLinePattern = "%Y-%m-%d %H:%M:%S.%e [%l] %v";

testing::LogSettings DefaultSettings() {
    testing::LogSettings settings;
    settings.suffix = std::string(kDefaultSuffix);
    return settings;
}

}  // namespace

CoreLog& CoreLog::Instance() {
    static CoreLog log;
    return log;
}

CoreLog::CoreLog() : settings_(DefaultSettings()) {}

void CoreLog::SetLevel(std::int32_t level) {
    std::lock_guard lock(mutex_);
    settings_.level = level;
}

std::int32_t CoreLog::Level() const {
    std::lock_guard lock(mutex_);
    return settings_.level;
}

void CoreLog::SetEnablePrivate(bool enable) {
    std::lock_guard lock(mutex_);
    settings_.enablePrivate = enable;
}

bool CoreLog::EnablePrivate() const {
    std::lock_guard lock(mutex_);
    return settings_.enablePrivate;
}

void CoreLog::SetDisableFileLog(bool disable) {
    std::lock_guard lock(mutex_);
    settings_.fileLogDisabled = disable;
    // Closes the file at once. Enabling the log again opens nothing until the next Write.
    if (disable) {
        CloseLocked();
    }
}

void CoreLog::SetFolder(std::string folder) {
    std::lock_guard lock(mutex_);
    // Setting the same folder again keeps the open file; another folder closes it, and the next
    // Write opens one there.
    if (folder != settings_.folder) {
        CloseLocked();
        settings_.folder = std::move(folder);
    }
}

std::string CoreLog::Folder() const {
    std::lock_guard lock(mutex_);
    return settings_.folder;
}

std::string CoreLog::FileName() const {
    std::lock_guard lock(mutex_);
    return FileNameLocked();
}

std::string CoreLog::FileNameLocked() const {
    // With the prefix "app_" and the default suffix this gives "app_core_pwa.log".
    return settings_.prefix + std::string(kName) + settings_.suffix;
}

std::uint32_t CoreLog::MaxIndex() const {
    // The live file has index 0, so three files in all make 2 the highest.
    return kMaxFiles - 1;
}

void CoreLog::SetPrefix(std::string prefix) {
    std::lock_guard lock(mutex_);
    // A file already open keeps its name; the new prefix counts from the next opening, as do a new
    // suffix and header.
    settings_.prefix = std::move(prefix);
}

void CoreLog::SetSuffix(std::string suffix) {
    std::lock_guard lock(mutex_);
    settings_.suffix = std::move(suffix);
}

void CoreLog::SetHeader(std::string header) {
    std::lock_guard lock(mutex_);
    settings_.header = std::move(header);
}

void CoreLog::CloseLocked() {
    if (file_) {
        file_->flush();
        file_.reset();
    }
    // An empty path tells tests that no file is open. The lines in written_ are kept.
    settings_.filePath.clear();
}

bool CoreLog::OpenLocked() {
    if (file_) {
        return true;
    }
    // Neither case is remembered as a failure, so a later Write tries again once the settings
    // allow it.
    if (settings_.folder.empty() || settings_.fileLogDisabled) {
        return false;
    }
    const auto path = (std::filesystem::path(settings_.folder) / FileNameLocked()).string();
    try {
        // The sink takes the number of old files to keep besides the live one, hence one less than
        // kMaxFiles.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, kMaxFileSize,
                                                                           kMaxFiles - 1);
        // A logger of our own, never registered with spdlog: the program's logging keeps
        // its registry to itself.
        auto logger = std::make_shared<spdlog::logger>(std::string(kName), std::move(sink));
        // Lets every level through, because Write has already filtered, and flushes after each
        // line.
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::trace);
        // Replaces spdlog's default handler, which prints errors to stderr.
        logger->set_error_handler([](const std::string&) {});
        // The header goes out bare, without time or level; the line pattern is set only after it.
        // It is written once per opening, so files started by rotation do not repeat it.
        logger->set_pattern("%v");
        logger->log(spdlog::source_loc{}, spdlog::level::critical,
                    spdlog::string_view_t(settings_.header));
        logger->set_pattern(kLinePattern);
        file_ = std::move(logger);
        settings_.filePath = path;
        written_.push_back(settings_.header);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CoreLog::Write(std::int32_t level, std::string_view tag, std::string_view message,
                    bool isPrivate) {
    std::lock_guard lock(mutex_);
    // With the level set to 2, a message of level 1 is dropped and one of level 2 is written.
    // Level 6 means off and is no valid level for a message.
    if (level < 0 || level >= kLevelOff || settings_.level >= kLevelOff ||
        level < settings_.level) {
        return;
    }
    if (!OpenLocked()) {
        return;
    }
    std::string line;
    line.reserve(tag.size() + message.size() + 3);
    line += '[';
    line += tag;
    line += "] ";
    // Only the message is hidden, the tag stays: "[net] [redacted]". The copy kept in memory is
    // hidden in the same way.
    line += (isPrivate && !settings_.enablePrivate) ? kRedacted : message;
    // Passed as finished text, not as a format string, so braces in a message are written as they
    // are.
    file_->log(spdlog::source_loc{}, static_cast<spdlog::level::level_enum>(level),
               spdlog::string_view_t(line));
    written_.push_back(std::move(line));
}

testing::LogSettings CoreLog::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::vector<std::string> CoreLog::WrittenLines() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void CoreLog::Reset() {
    std::lock_guard lock(mutex_);
    // Closed first, so the next Write opens a file from the fresh settings. These have no folder
    // unless LogSettings supplies one.
    CloseLocked();
    settings_ = DefaultSettings();
    written_.clear();
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {
LogSettings CurrentLogSettings() {
    return CoreLog::Instance().Settings();
}
std::vector<std::string> WrittenLogLines() {
    return CoreLog::Instance().WrittenLines();
}
void ResetLog() {
    CoreLog::Instance().Reset();
}
}  // namespace plat::corepwa::testing
