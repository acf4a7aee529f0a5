#include "Common/Errors/ErrorReporter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Exception.h"
#include "plat/appmodel/LocalSettings.h"

namespace Brindlewave::Errors {
namespace {

using Value = plat::appmodel::PropertyValue;
using Testing::RecordingErrorReporting;
using UiCommon::level_enum;

class ErrorReporterTest : public ::testing::Test {
protected:
    // Opens the container on each call. Creating it again must give back the existing values,
    // since tests read here what ErrorReporter stored.
    std::shared_ptr<plat::appmodel::IPropertySet> Switches() const {
        return settings_.Root().CreateContainer("ReportingSettings")->Values();
    }

    plat::appmodel::ScopedLocalSettings settings_;
    Testing::ScopedRecordingLogger log_;
    std::shared_ptr<RecordingErrorReporting> reporting_ =
        std::make_shared<RecordingErrorReporting>();
    // Declared after reporting_, which it installs, so it is also undone before the fixture lets
    // go of that object.
    Testing::ScopedErrorReporter installed_{reporting_};
};

// One row of the switch table. An empty optional means that the key is not stored at all, which is
// different from a stored false.
struct SwitchCase {
    const char* name;
    std::optional<Value> error_reporting;  // "ErrorReportingEnabled"
    std::optional<Value> reporting;        // "ReportingEnabled"
    bool sent;
    bool logged;
};

TEST_F(ErrorReporterTest, SwitchTable) {
    // A report goes out unless either key holds false. A missing key and a value that isn't a bool
    // both count as no answer, and no answer lets the report through. Logging follows the same
    // rule.
    const SwitchCase cases[] = {
        {"no keys", std::nullopt, std::nullopt, true, true},
        {"error reporting off overrides reporting on", false, true, false, false},
        {"error reporting on does not override reporting off", true, false, false, false},
        {"text in ReportingEnabled counts as absent", std::nullopt, Value("yes"), true, true},
        {"reporting on", std::nullopt, true, true, true},
        {"error reporting off alone", false, std::nullopt, false, false},
        {"integer in ErrorReportingEnabled counts as absent", Value(0), std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh settings, reporter and logger for each row hide those of the fixture, so no switch
        // or count carries over from the row before.
        plat::appmodel::ScopedLocalSettings fresh;
        auto switches = fresh.Root().CreateContainer("ReportingSettings")->Values();
        if (c.error_reporting) switches->Insert("ErrorReportingEnabled", *c.error_reporting);
        if (c.reporting) switches->Insert("ReportingEnabled", *c.reporting);
        auto reporting = std::make_shared<RecordingErrorReporting>();
        Testing::ScopedErrorReporter installed(reporting);
        Testing::ScopedRecordingLogger log;

        ErrorReporter::ReportError("WebView", "t");
        ErrorReporter::ReportException(std::make_exception_ptr(plat::TimeoutException("slow")));

        EXPECT_EQ(reporting->Errors().size(), c.sent ? 1u : 0u);
        EXPECT_EQ(reporting->Exceptions().size(), c.sent ? 1u : 0u);
        // Two calls were made above, one line each, so a row that logs has two lines.
        EXPECT_EQ(log->Lines().size(), c.logged ? 2u : 0u);
    }
}

TEST_F(ErrorReporterTest, ReportErrorLogsAtErrThenReports) {
    // The braces show that the text is not taken as a format string: they must come out unchanged
    // in the log and in the report.
    ErrorReporter::ReportError("WebView", "t {0}");
    const auto lines = log_->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, level_enum::err);
    EXPECT_EQ(lines[0].tag, "Errors.ErrorReporter");
    EXPECT_EQ(lines[0].line, "ReportError() WebView: t {0}");
    EXPECT_EQ(reporting_->Errors(),
              (std::vector<RecordingErrorReporting::Error>{{"WebView", "t {0}"}}));
}

TEST_F(ErrorReporterTest, ReportExceptionLogsTheFullText) {
    // An exception with an inner one, so that the log line has a chain to follow.
    const auto failure = std::make_exception_ptr(plat::InvalidOperationException(
        "outer", std::make_exception_ptr(plat::TimeoutException())));
    ErrorReporter::ReportException(failure);
    const auto lines = log_->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, level_enum::err);
    EXPECT_EQ(lines[0].line,
              "ReportException() System.InvalidOperationException - outer HResult=-2146233079\n"
              " ---> System.TimeoutException - The operation has timed out. HResult=-2146233083\n");
    ASSERT_EQ(reporting_->Exceptions().size(), 1u);
    // Equal exception pointers refer to the same exception object, so the reporter got the
    // original and not a rewrapped copy.
    EXPECT_EQ(reporting_->Exceptions()[0], failure);
    ErrorReporter::Close();
    EXPECT_EQ(reporting_->CloseCount(), 1);

    // A null exception is neither logged nor reported: both counts stay at one.
    ErrorReporter::ReportException(nullptr);
    EXPECT_EQ(reporting_->Exceptions().size(), 1u);
    EXPECT_EQ(log_->Lines().size(), 1u);
}

TEST_F(ErrorReporterTest, SwitchesAreReadAfreshAndASetWithoutValueRemovesTheKey) {
    ErrorReporter::SetReportingEnabled(false);
    EXPECT_EQ(Switches()->Lookup("ReportingEnabled"), Value(false));
    EXPECT_EQ(ErrorReporter::IsReportingEnabled(), false);
    ErrorReporter::ReportError("M", "dropped");

    // Setting no value deletes the key instead of storing a false, which brings back the behavior
    // for a missing key.
    ErrorReporter::SetReportingEnabled(std::nullopt);
    EXPECT_FALSE(Switches()->Lookup("ReportingEnabled").has_value());
    // Both keys are missing at this point, so there is no answer, yet the next report is still
    // sent.
    EXPECT_EQ(ErrorReporter::IsErrorReportingEnabled(), std::nullopt);
    ErrorReporter::ReportError("M", "sent");

    ErrorReporter::SetErrorReportingEnabled(false);
    EXPECT_EQ(ErrorReporter::IsErrorReportingEnabled(), false);
    ErrorReporter::SetErrorReportingEnabled(std::nullopt);
    ErrorReporter::SetReportingEnabled(true);
    // With its own key removed, this switch takes its answer from ReportingEnabled, which was just
    // set to true.
    EXPECT_EQ(ErrorReporter::IsErrorReportingEnabled(), true);

    // Written straight to the store, because the setter accepts only a bool or nothing.
    Switches()->Insert("ReportingEnabled", "text");
    EXPECT_EQ(ErrorReporter::IsReportingEnabled(), std::nullopt);

    EXPECT_EQ(reporting_->Errors(), (std::vector<RecordingErrorReporting::Error>{{"M", "sent"}}));
}

TEST(ErrorReporterBeforeInitTest, ReportsAndCloseReachTheDummy) {
    // Installing null stands for the state before any reporter was set; Current() must still
    // return an object.
    Testing::ScopedErrorReporter none(nullptr);
    plat::appmodel::ScopedLocalSettings settings;
    EXPECT_NO_THROW(ErrorReporter::ReportError("M", "e"));
    EXPECT_NO_THROW(ErrorReporter::ReportException(std::make_exception_ptr(plat::Exception())));
    EXPECT_NO_THROW(ErrorReporter::Close());
    EXPECT_NE(ErrorReporter::Current(), nullptr);
}

}  // namespace
}  // namespace Brindlewave::Errors
