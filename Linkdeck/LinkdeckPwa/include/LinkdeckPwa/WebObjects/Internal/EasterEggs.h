#pragma once

// Diagnostics for the page: open a URI, report an error or an exception, and throw an
// uncaught failure on the UI thread to exercise crash handling. Built on the UI thread;
// the work runs there, and its short delays go through the default clock.

#include <memory>
#include <string>

#include <plat/SyncContext.h>
#include <plat/Task.h>

namespace LinkdeckPwa::WebObjects::Internal {

class EasterEggs final {
public:
    static constexpr const char* kInvalidUri = "uri is invalid";
    static constexpr const char* kReportTag = "Webview";

    // Throws plat::InvalidOperationException without a current SyncContext.
    EasterEggs();

    // "uri is invalid" for text that is no absolute URI (nothing is launched), else the
    // launcher's answer as "True" or "False". A failure of the launch faults the operation.
    [[nodiscard]] plat::Task<std::string> LaunchUri(const std::string& uriString);
    void ReportError(const std::string& message);
    void ReportException(const std::string& message);
    // The failure (a plat::Exception with `message`) escapes posted work on the UI thread.
    void ThrowException(const std::string& message);

private:
    const std::shared_ptr<plat::SyncContext> syncContext_;
};

}  // namespace LinkdeckPwa::WebObjects::Internal
