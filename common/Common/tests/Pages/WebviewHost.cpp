/*
 * Gives the logging tests one call without arguments and two that pass text and name the member
 * "Start" themselves.
 */
#include "WebviewHost.h"

#include "Common/Logging/Logger.h"

namespace Brindlewave::Tests::Pages {

using UiCommon::Logger;

void WebviewHost::Start() {
    Logger::LogFunction();
}

void WebviewHost::StartWithText(std::string_view text) {
    Logger::Log(text, "Start");
}

void WebviewHost::StartPrivate(std::string_view text) {
    Logger::LogPrivate(text, "Start");
}

}  // namespace Brindlewave::Tests::Pages
