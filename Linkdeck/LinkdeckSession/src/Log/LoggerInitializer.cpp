#include "LinkdeckSession/Log/LoggerInitializer.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include <fmt/format.h>

#include "Common/Os/OsUtils.h"
#include "CommonUniversal/AppModel/PackageVersionProvider.h"
#include "LinkdeckBtPwa/LoggerInitializer.h"
#include "Utils/RollingFileLogImpl.h"
#include "plat/DateTime.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppDataPaths.h"

namespace LinkdeckSession::Log {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

struct CoreLogHook {
    std::mutex mutex;
    LoggerInitializer::CoreLogInitializer initializer = LoggerInitializer::DefaultCoreLogInitializer();
};

CoreLogHook& Hook() {
    static CoreLogHook hook;
    return hook;
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace

void LoggerInitializer::Init(level_enum level, bool disablePrivateLogs,
                             std::string_view fileNamePrefix) {
    // Checked first, so a bad level never leaves the process without its old logger.
    if (static_cast<std::uint32_t>(level) > static_cast<std::uint32_t>(level_enum::off)) {
        throw plat::Exception(fmt::format("Unsupported level: {}", static_cast<std::int32_t>(level)));
    }
    Logger::LoggerImpl()->Dispose();
    const auto path = plat::appmodel::AppDataPaths::LocalCacheFolder() /
                      (std::string(fileNamePrefix) + std::string(kLogFileName));
    Logger::SetLoggerImpl(Brindlewave::Utils::RollingFileLogImpl::Create(path, level, disablePrivateLogs));

    const std::string header = BuildHeader(level, disablePrivateLogs);
    Logger::Log(level_enum::critical, header);

    LoggerInitializer::CoreLogInitializer core;
    {
        std::lock_guard lock(Hook().mutex);
        core = Hook().initializer;
    }
    if (core) {
        core(level, disablePrivateLogs, std::string(fileNamePrefix), header);
    }
}

LoggerInitializer::CoreLogInitializer LoggerInitializer::DefaultCoreLogInitializer() {
    return [](level_enum level, bool disablePrivateLogs, const std::string& fileNamePrefix, const std::string& header) {
        LinkdeckBtPwa::LoggerInitializer::Init(static_cast<std::int32_t>(level), disablePrivateLogs, fileNamePrefix,
                                               header);
    };
}

void LoggerInitializer::SetCoreLogInitializer(CoreLogInitializer initializer) {
    std::lock_guard lock(Hook().mutex);
    Hook().initializer = std::move(initializer);
}

std::string LoggerInitializer::BuildHeader(level_enum level, bool disablePrivateLogs) {
    const auto bootTime =
        plat::DateTime::FormatUtc(Brindlewave::Os::OsUtils::GetBootTime(), "%Y-%m-%d %H:%M:%S");
    return "version=" + Brindlewave::PackageVersionProvider::GetPackageVersion() + "," +
           fmt::format("command line={0}, log level={1}, ", CommandLine(),
                       Brindlewave::UiCommon::ToString(level)) +
           fmt::format("disablePrivateLogs={0}, boot time={1}", BoolText(disablePrivateLogs), bootTime);
}

std::string LoggerInitializer::CommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!raw.empty() && raw.back() == '\0') {
        raw.pop_back();
    }
    for (char& c : raw) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return raw;
}

}  // namespace LinkdeckSession::Log
