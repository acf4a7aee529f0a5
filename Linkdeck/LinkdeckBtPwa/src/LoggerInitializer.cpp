#include "LinkdeckBtPwa/LoggerInitializer.h"

#include "CommonUniversal/AppModel/PackageVersionProvider.h"
#include "CoreSwigUwp/common/Common.h"
#include "plat/appmodel/AppDataPaths.h"

namespace LinkdeckBtPwa {
namespace {

using Brindlewave::Swig::Text;
using Brindlewave::Swig::common::Common;
using Brindlewave::Swig::common::level_enum_spdlog;

}  // namespace

void LoggerInitializer::Init(std::int32_t logLevel, bool disablePrivateLogs, std::string prefix,
                             std::string firstEntry) {
    Common::set_log_enable_private(!disablePrivateLogs);
    Common::set_log_level(static_cast<level_enum_spdlog>(logLevel));
    Common::set_log_header(Text(Header()));
    Common::set_log_folder(Text(plat::appmodel::AppDataPaths::LocalCacheFolder().string()));
    Common::set_log_name_prefix(Text(std::move(prefix)));
    Common::bwvremote_log(level_enum_spdlog::critical, Text(std::string(kFirstEntryTag)), Text(std::move(firstEntry)));
}

std::string LoggerInitializer::Header() {
    return "Linkdeck " + Brindlewave::PackageVersionProvider::GetPackageVersion();
}

}  // namespace LinkdeckBtPwa
