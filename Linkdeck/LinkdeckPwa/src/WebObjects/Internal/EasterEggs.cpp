#include "LinkdeckPwa/WebObjects/Internal/EasterEggs.h"

#include <chrono>

#include <fmt/format.h>

#include <plat/Clock.h>
#include <plat/Exception.h>
#include <plat/TaskCompletionSource.h>
#include <plat/appmodel/Launcher.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"

namespace LinkdeckPwa::WebObjects::Internal {

using Brindlewave::UiCommon::Logger;

namespace {
constexpr std::chrono::milliseconds kDelay{1};

plat::Task<void> Launch(std::string uri, plat::TaskCompletionSource<std::string> result) {
    try {
        Logger::Log("uri '" + uri + "'", "LaunchUri");
        if (!plat::appmodel::IsAbsoluteUri(uri)) {
            Logger::Log("Could not parse uri string", "LaunchUri");
            result.TrySetResult(EasterEggs::kInvalidUri);
            co_return;
        }
        auto launched = plat::appmodel::Launcher::Current()->LaunchUriAsync(uri);
        const bool answer = co_await launched;
        const std::string text = answer ? "True" : "False";
        Logger::Log(fmt::format("Result={0}", text), "LaunchUri");
        result.TrySetResult(text);
    } catch (...) {
        result.TrySetException(std::current_exception());
    }
}

plat::Task<void> ReportAfterDelay(std::string message) {
    co_await plat::Delay(kDelay);
    Logger::Log("error message: " + message, "ReportError");
    Brindlewave::Errors::ErrorReporter::ReportError(EasterEggs::kReportTag, message);
}

plat::Task<void> ThrowAfterDelay(std::string message) {
    co_await plat::Delay(kDelay);
    throw plat::Exception(message);
}
}  // namespace

EasterEggs::EasterEggs() : syncContext_(RequireCurrentContext("EasterEggs")) {}

plat::Task<std::string> EasterEggs::LaunchUri(const std::string& uriString) {
    plat::TaskCompletionSource<std::string> result;
    syncContext_->Post([uriString, result] { plat::Detach(Launch(uriString, result)); });
    return result.GetTask();
}

void EasterEggs::ReportError(const std::string& message) {
    syncContext_->Post([message] { plat::Detach(ReportAfterDelay(message)); });
}

void EasterEggs::ReportException(const std::string& message) {
    Logger::Log("error message: " + message, "ReportException");
    Brindlewave::Errors::ErrorReporter::ReportException(std::make_exception_ptr(plat::Exception(message)));
}

void EasterEggs::ThrowException(const std::string& message) {
    // Detached on the UI thread, the failure reaches the process's unhandled-failure hook there.
    syncContext_->Post([message] { plat::Detach(ThrowAfterDelay(message)); });
}

}  // namespace LinkdeckPwa::WebObjects::Internal
