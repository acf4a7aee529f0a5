/*
 * Sends failures to the log and then to the current reporting backend, if the stored switches
 * allow it. The backend sits in one process-wide atomic slot that starts with a dummy and is
 * replaced by Init. The switches live in local settings and have three states: on, off and not
 * set. They are read again for each report, so a change takes effect at once, without another
 * Init.
 */
#include "Common/Errors/ErrorReporter.h"

#include <fmt/format.h>

#include "Common/Errors/ErrorReportingDummy.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/appmodel/LocalSettings.h"

namespace Brindlewave::Errors {
namespace {

using UiCommon::level_enum;
using UiCommon::Logger;

// Never destroyed: failures are reported during static destruction too.
plat::AtomicSharedPtr<IErrorReporting>& Slot() {
    static auto& slot =
        *new plat::AtomicSharedPtr<IErrorReporting>(std::make_shared<ErrorReportingDummy>());
    return slot;
}

[[nodiscard]] std::shared_ptr<plat::appmodel::IPropertySet> Settings() {
    return plat::appmodel::ApplicationData::LocalSettings()
        ->CreateContainer(ErrorReporter::kSettingsContainer)
        ->Values();
}

// Gives nullopt for a missing key, a value that is not a bool, and a store that cannot be read, so
// callers cannot tell these apart.
[[nodiscard]] std::optional<bool> ReadSwitch(std::string_view key) {
    std::optional<plat::appmodel::PropertyValue> value;
    try {
        value = Settings()->Lookup(key);
    } catch (const std::exception& unreadable) {
        // Reporting must not fail its caller: a store that cannot be read holds no switch.
        Logger::Log(level_enum::warn, fmt::format("key={0}, ex={1}", key, unreadable.what()));
        return std::nullopt;
    }
    if (!value) {
        return std::nullopt;
    }
    if (const bool* flag = value->TryGet<bool>()) {
        return *flag;
    }
    return std::nullopt;
}

// Writing nullopt removes the key, which brings back the "not set" state. Unlike ReadSwitch, a
// store failure here reaches the caller.
void WriteSwitch(std::string_view key, std::optional<bool> enabled) {
    if (enabled.has_value()) {
        Settings()->Insert(key, *enabled);
    } else {
        (void)Settings()->Remove(key);
    }
}

// Only an explicit false stops reporting: an empty optional compares unequal to false, so with
// nothing stored reports are sent.
[[nodiscard]] bool ShouldReport() {
    return ErrorReporter::IsErrorReportingEnabled() != false;
}

}  // namespace

std::shared_ptr<IErrorReporting> ErrorReporter::Init(
    std::shared_ptr<IErrorReporting> errorReporting) {
    // Keeps the slot non-null, which lets the other methods call through Current() without a
    // check.
    if (!errorReporting) {
        errorReporting = std::make_shared<ErrorReportingDummy>();
    }
    return Slot().exchange(std::move(errorReporting));
}

std::shared_ptr<IErrorReporting> ErrorReporter::Current() {
    return Slot().load();
}

void ErrorReporter::ReportException(std::exception_ptr e) {
    if (!e || !ShouldReport()) {
        return;
    }
    Logger::Log(level_enum::err, ExceptionUtils::FullText(e));
    Current()->ReportException(std::move(e));
}

void ErrorReporter::ReportError(std::string_view module, std::string_view error) {
    if (!ShouldReport()) {
        return;
    }
    Logger::Log(level_enum::err, fmt::format("{0}: {1}", module, error));
    Current()->ReportError(module, error);
}

// Not subject to the switches: the backend is closed even when reporting is off.
void ErrorReporter::Close() {
    Current()->Close();
}

void ErrorReporter::SetReportingEnabled(std::optional<bool> enabled) {
    WriteSwitch(KEY_REPORTING, enabled);
}

std::optional<bool> ErrorReporter::IsReportingEnabled() {
    return ReadSwitch(KEY_REPORTING);
}

void ErrorReporter::SetErrorReportingEnabled(std::optional<bool> enabled) {
    WriteSwitch(KEY_ERROR_REPORTING, enabled);
}

// Either switch can turn error reporting off, but KEY_ERROR_REPORTING cannot turn it on by itself.
// With it true and KEY_REPORTING false the result is false; with it true and KEY_REPORTING not set
// the result is nullopt, which ShouldReport takes as yes.
std::optional<bool> ErrorReporter::IsErrorReportingEnabled() {
    if (ReadSwitch(KEY_ERROR_REPORTING) == false) {
        return false;
    }
    return ReadSwitch(KEY_REPORTING);
}

}  // namespace Brindlewave::Errors
