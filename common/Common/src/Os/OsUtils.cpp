#include "Common/Os/OsUtils.h"

#include "Common/Utils/DateTimeExtensions.h"
#include "plat/appmodel/OsInfo.h"

namespace Brindlewave::Os {

plat::DateTime::TimePoint OsUtils::ComputeBootTime() {
    const auto sinceBoot = plat::appmodel::OsInfo::Current()->TimeSinceBoot();
    if (!sinceBoot) {
        return kMinDateTime;
    }
    const auto localNow = Utils::DateTimeExtensions::LocalNow(*plat::DefaultClock());
    return localNow - std::chrono::duration_cast<plat::DateTime::TimePoint::duration>(*sinceBoot);
}

plat::DateTime::TimePoint OsUtils::GetBootTime() {
    static const plat::DateTime::TimePoint bootTime = ComputeBootTime();
    return bootTime;
}

}  // namespace Brindlewave::Os
