/*
 * Drives the remote error reporter against an in-memory client and reads back what that client
 * recorded. The fixture supplies the client, the tag set and a recording logger; a test builds the
 * reporter from them, calls Init() and then reports either directly or through the static
 * ErrorReporter front. Because the test and the reporter share the client, its events can be
 * inspected even after Close(). The log is checked as well, since reporting must not leak the DSN
 * key into it.
 */
#include "Utils/Errors/RemoteErrorReportingImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Exception.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/errorreport/InMemoryErrorReportClient.h"

namespace Utils::Errors {
namespace {

using Brindlewave::UiCommon::level_enum;
using plat::errorreport::InMemoryErrorReportClient;

// The user part of the address is a marker that the logging test searches for, so changing it here
// means changing the searches too.
constexpr const char* kDsn = "https://secret-key@reports.example.test/7";

class RemoteErrorReportingTest : public ::testing::Test {
protected:
    // "Module" is here on purpose: it collides with the tag the reporter sets from the module
    // argument and so shows which of the two wins.
    RemoteErrorReportingImpl::ExtraData extra_ = {
        {"OS", "Linux"}, {"Module", "from-environment"}, {"environment", "production"}};
    std::shared_ptr<InMemoryErrorReportClient> client_ =
        std::make_shared<InMemoryErrorReportClient>();
    Brindlewave::Testing::ScopedRecordingLogger log_;
    plat::appmodel::ScopedLocalSettings settings_;
};

TEST_F(RemoteErrorReportingTest, InitStartsTheClientWithDsnEnvironmentAndHook) {
    auto impl = std::make_shared<RemoteErrorReportingImpl>(kDsn, extra_, client_);
    // Init() hands back the object it was called on, which lets the next test pass its result
    // straight to the scoped installer.
    EXPECT_EQ(impl->Init(), impl);
    EXPECT_EQ(client_->InitDsn(), kDsn);
    EXPECT_EQ(client_->InitEnvironment(), "production");
}

TEST_F(RemoteErrorReportingTest, ReportErrorThroughTheFrontSendsOneTaggedErrorEvent) {
    auto impl = std::make_shared<RemoteErrorReportingImpl>(kDsn, extra_, client_);
    Brindlewave::Testing::ScopedErrorReporter installed(impl->Init());
    Brindlewave::Errors::ErrorReporter::ReportError("WebView", "navigation to a foreign host");

    const auto events = client_->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, plat::errorreport::Level::Error);
    EXPECT_EQ(events[0].message, "navigation to a foreign host");
    EXPECT_EQ(events[0].environment, "production");
    // The environment's "Module" overwrote the report's in place; the rest follow in order.
    std::vector<std::pair<std::string, std::string>> tags(events[0].tags.begin(),
                                                          events[0].tags.end());
    EXPECT_EQ(tags,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Module", "from-environment"}, {"OS", "Linux"}, {"environment", "production"}}));

    // The assertions on the private line sit inside an if, so they would pass unnoticed when no
    // such line was logged; this flag turns that case into a failure.
    bool saw_private_tags = false;
    for (const auto& line : log_->Lines()) {
        // Both halves of a recorded line are searched, the public text and the private value, so
        // the key may not appear even where private data is allowed.
        EXPECT_EQ(line.line.find("secret-key"), std::string::npos);
        EXPECT_EQ(line.pii.find("secret-key"), std::string::npos);
        if (line.is_private) {
            saw_private_tags = true;
            EXPECT_EQ(line.tag, "Errors.RemoteErrorReportingImpl");
            EXPECT_EQ(line.line, "BeforeSend()");
            EXPECT_EQ(line.pii,
                      "tags=[Module, from-environment], [OS, Linux], [environment, production]");
        }
    }
    EXPECT_TRUE(saw_private_tags);
    const auto lines = log_->Texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ReportError()"), lines.end());
}

TEST_F(RemoteErrorReportingTest, ExceptionsAreCapturedAndNothingAfterClose) {
    auto impl = std::make_shared<RemoteErrorReportingImpl>(
        kDsn, RemoteErrorReportingImpl::ExtraData{{"environment", "dev"}}, client_);
    (void)impl->Init();
    // make_exception_ptr builds the exception without a throw at this point, so the reporter has
    // to get the type and text from the pointer alone.
    impl->ReportException(std::make_exception_ptr(plat::TimeoutException("slow")));
    impl->ReportError("WebView", "t");
    impl->Close();
    EXPECT_TRUE(client_->IsClosed());
    // Reports after Close() are dropped without throwing. Four reports are made in this test, two
    // before and two after closing, and just the first two count below.
    impl->ReportException(std::make_exception_ptr(plat::TimeoutException("late")));
    impl->ReportError("WebView", "late");
    const auto events = client_->Events();
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[0].exceptions.size(), 1u);
    EXPECT_EQ(events[0].exceptions[0].type, "System.TimeoutException");
    EXPECT_EQ(*events[0].tags.Find("environment"), "dev");
    EXPECT_EQ(events[1].level, plat::errorreport::Level::Error);
    EXPECT_EQ(events[1].message, "t");
    // These extras hold no "Module", so the module argument survives as the tag, unlike in the
    // test above.
    EXPECT_EQ(*events[1].tags.Find("Module"), "WebView");
}

TEST_F(RemoteErrorReportingTest, EnvironmentIsRequired) {
    // A tag map without "environment" is refused in the constructor, before Init() could reach the
    // client.
    EXPECT_THROW(RemoteErrorReportingImpl(kDsn, {{"OS", "Linux"}}, client_),
                 plat::ArgumentException);
    // The other arguments are valid here, so the null client is the sole cause of the exception.
    EXPECT_THROW(RemoteErrorReportingImpl(kDsn, extra_, nullptr), plat::ArgumentNullException);
}

}  // namespace
}  // namespace Utils::Errors
