#include "Common/Logging/Logger.h"

#include <string>

#include "Common/Logging/DebugLogger.h"
#include "Common/Logging/LoggingUtils.h"
#include "plat/AtomicSharedPtr.h"

namespace Brindlewave::UiCommon {
namespace {

using Logging::LoggingUtils;

// Never destroyed: components log from static destructors and from threads that outlive main.
plat::AtomicSharedPtr<ILogger>& Slot() noexcept {
    static auto& slot = *new plat::AtomicSharedPtr<ILogger>();
    return slot;
}

const std::shared_ptr<ILogger>& Discarding() noexcept {
    static const auto& logger =
        *new std::shared_ptr<ILogger>(std::make_shared<Logging::DebugLogger>());
    return logger;
}

[[nodiscard]] std::string EntryLine(const Member& mtd, const std::source_location& where) {
    std::string line = mtd.Resolve(where);
    line.append("()");
    return line;
}

[[nodiscard]] std::string TextLine(const Member& mtd, const std::source_location& where,
                                   std::string_view text) {
    std::string line = mtd.Resolve(where);
    line.reserve(line.size() + 3 + text.size());
    line.append("() ").append(text);
    return line;
}

// The installed logger, or null while `Enabled` is false or nothing is installed: read once
// per call, before any text is built.
[[nodiscard]] std::shared_ptr<ILogger> Installed() noexcept {
    if (!Logger::Enabled.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    return Slot().load();
}

}  // namespace

std::string ToString(level_enum level) {
    switch (level) {
        case level_enum::trace: return "trace";
        case level_enum::debug: return "debug";
        case level_enum::info: return "info";
        case level_enum::warn: return "warn";
        case level_enum::err: return "err";
        case level_enum::critical: return "critical";
        case level_enum::off: return "off";
    }
    return std::to_string(static_cast<std::int32_t>(level));
}

std::string Member::Resolve(const std::source_location& where) const {
    return named_ ? std::string(name_) : LoggingUtils::MemberName(where.function_name());
}

std::shared_ptr<ILogger> Logger::LoggerImpl() noexcept {
    auto logger = Slot().load();
    return logger ? logger : Discarding();
}

std::shared_ptr<ILogger> Logger::SetLoggerImpl(std::shared_ptr<ILogger> logger) noexcept {
    auto previous = Slot().exchange(std::move(logger));
    return previous ? previous : Discarding();
}

void Logger::LogFunction(Member mtd, std::source_location file) {
    if (const auto logger = Installed()) {
        logger->Log(level_enum::debug, LoggingUtils::FileToTag(file.file_name()),
                    EntryLine(mtd, file));
    }
}

void Logger::LogFunctionWithTag(std::string_view tag, Member mtd, std::source_location where) {
    if (const auto logger = Installed()) {
        logger->Log(level_enum::debug, tag, EntryLine(mtd, where));
    }
}

void Logger::Log(std::string_view text, Member mtd, std::source_location file) {
    Log(level_enum::debug, text, mtd, file);
}

void Logger::Log(level_enum level, std::string_view text, Member mtd, std::source_location file) {
    if (const auto logger = Installed()) {
        logger->Log(level, LoggingUtils::FileToTag(file.file_name()), TextLine(mtd, file, text));
    }
}

void Logger::LogWithTag(std::string_view tag, std::string_view text, Member mtd,
                        std::source_location where) {
    LogWithTag(level_enum::debug, tag, text, mtd, where);
}

void Logger::LogWithTag(level_enum level, std::string_view tag, std::string_view text,
                        Member mtd, std::source_location where) {
    if (const auto logger = Installed()) {
        logger->Log(level, tag, TextLine(mtd, where, text));
    }
}

void Logger::LogPrivate(std::string_view text, Member mtd, std::source_location file) {
    LogPrivate(level_enum::debug, text, mtd, file);
}

void Logger::LogPrivate(level_enum level, std::string_view text, Member mtd,
                        std::source_location file) {
    if (const auto logger = Installed()) {
        logger->LogPrivate(level, LoggingUtils::FileToTag(file.file_name()),
                           EntryLine(mtd, file), text);
    }
}

void Logger::LogPrivateWithTag(std::string_view tag, std::string_view text, Member mtd,
                               std::source_location where) {
    LogPrivateWithTag(level_enum::debug, tag, text, mtd, where);
}

void Logger::LogPrivateWithTag(level_enum level, std::string_view tag, std::string_view text,
                               Member mtd, std::source_location where) {
    if (const auto logger = Installed()) {
        logger->LogPrivate(level, tag, EntryLine(mtd, where), text);
    }
}

}  // namespace Brindlewave::UiCommon
