#include "PushManagerSupport.h"

#include <chrono>
#include <string>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"

namespace LinkdeckPwa::PushManagerSupport {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

double MillisecondsSinceEpoch(plat::WallTime time) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

bool CloseAndClearParkedPayloads(plat::notifications::PushNotificationChannel* channel, std::string_view function) {
    bool closed = false;
    try {
        if (channel != nullptr) {
            channel->Close();
        }
        closed = true;
    } catch (...) {
        Logger::Log(level_enum::err,
                    "Error during unsubscribe: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    function);
    }
    WebObjects::Push::PushSettingsManager::ClearList();
    return closed;
}

void LogAndReportSubscribeFailure(std::exception_ptr failure, std::string_view function) {
    Logger::Log(level_enum::err, "Error: Failed to subscribe: " + ExceptionUtils::ToStringNoStack(failure),
                function);
    ErrorReporter::ReportException(failure);
}

}  // namespace LinkdeckPwa::PushManagerSupport
