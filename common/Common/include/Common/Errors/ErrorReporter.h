#pragma once

// The process-wide front of error reporting. Components report exceptions they could not
// handle and named error conditions here; the front applies the user's reporting switches,
// logs the report, and forwards it to the installed implementation.
//
// The switches live in the local-settings container "ReportingSettings" and are read afresh
// for every report (from the store current at that moment), so a change takes effect on the
// next report. Until Init() installs an implementation, reports go to ErrorReportingDummy.
// Safe from any thread; the implementation is swapped atomically.

#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "Common/Errors/IErrorReporting.h"

namespace Brindlewave::Errors {

class ErrorReporter {
public:
    ErrorReporter() = delete;

    static constexpr std::string_view kSettingsContainer = "ReportingSettings";
    static constexpr std::string_view KEY_REPORTING = "ReportingEnabled";
    static constexpr std::string_view KEY_ERROR_REPORTING = "ErrorReportingEnabled";

    // Installs `errorReporting` (null: the dummy) and returns the implementation it replaced.
    static std::shared_ptr<IErrorReporting> Init(std::shared_ptr<IErrorReporting> errorReporting);
    // The installed implementation; never null.
    [[nodiscard]] static std::shared_ptr<IErrorReporting> Current();

    // Unless the effective switch is false: logs FullText(e) at err, then reports e. A null
    // `e` reports nothing.
    static void ReportException(std::exception_ptr e);
    // Unless the effective switch is false: logs "<module>: <error>" at err, then reports.
    static void ReportError(std::string_view module, std::string_view error);
    // Closes the installed implementation.
    static void Close();

    // "ReportingEnabled"; a value of another kind reads as none; setting none removes the key.
    static void SetReportingEnabled(std::optional<bool> enabled);
    [[nodiscard]] static std::optional<bool> IsReportingEnabled();
    // "ErrorReportingEnabled", likewise.
    static void SetErrorReportingEnabled(std::optional<bool> enabled);
    // The effective switch: false when "ErrorReportingEnabled" is false, else the value of
    // "ReportingEnabled" (none when it holds none). Reports are sent unless it is false.
    [[nodiscard]] static std::optional<bool> IsErrorReportingEnabled();
};

}  // namespace Brindlewave::Errors
