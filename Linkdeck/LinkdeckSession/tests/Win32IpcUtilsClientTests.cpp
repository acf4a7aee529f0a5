// The process-ending request to the desktop companion over an in-memory pipe.

#include "LinkdeckSession/Win32IpcUtils/Win32IpcUtilsClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "Common/Ipc/IpcExceptions.h"
#include "Common/Testing/RecordingLogger.h"
#include "MemoryDuplexPipe.h"
#include "SessionTestSupport.h"

namespace LinkdeckSession::Win32IpcUtils {
namespace {

using Brindlewave::Testing::MemoryDuplexPipe;
using Brindlewave::UiCommon::level_enum;
using Testing::Await;
using Testing::Sequence;

struct KillCase {
    const char* name;
    std::optional<plat::Value> result;  // none: the answer has no "Result"
    bool pipeFails;
    level_enum level;
    std::string line;
};

class Win32IpcUtilsClientTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(Win32IpcUtilsClientTest, SendsTheRequestAndLogsTheAnswerWithoutFailing) {
    const auto& c = GetParam();
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto [ours, companion] = MemoryDuplexPipe::CreatePair();
    Sequence<plat::ValueSet> received;
    const auto answer = c.result;
    companion->MessageReceived().Add(
        [&received, answer](const plat::ValueSet& message, const Brindlewave::Ipc::Respond& respond) {
            received.Push(message);
            plat::ValueSet reply;
            if (answer) {
                reply.Insert("Result", *answer);
            }
            (void)respond(std::move(reply));
        });
    if (c.pipeFails) {
        ours->FailNextSend(std::make_exception_ptr(Brindlewave::Ipc::IpcException("pipe closed")));
    }
    auto client = std::make_shared<Win32IpcUtilsClient>(ours);

    EXPECT_NO_THROW(Await(client->KillProcess(4321)));

    if (!c.pipeFails) {
        const auto request = Await(received.Next(0));
        EXPECT_EQ(request.At("class").AsString(), "IpcUtils");
        EXPECT_EQ(request.At("function").AsString(), "KillProcess");
        EXPECT_EQ(request.At("param1").AsInt32(), 4321);
        EXPECT_EQ(request.Size(), 3U);
    }
    const auto lines = log->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& logged) {
        return logged.level == c.level && logged.line.find(c.line) != std::string::npos;
    })) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Win32IpcUtilsClientTest,
    ::testing::Values(KillCase{"ended", plat::Value(true), false, level_enum::debug, "Result=True"},
                      KillCase{"refused", plat::Value(false), false, level_enum::debug, "Result=False"},
                      KillCase{"no result", std::nullopt, false, level_enum::err, "failed killing process"},
                      KillCase{"result of another kind", plat::Value(std::string("yes")), false, level_enum::err,
                               "failed killing process"},
                      KillCase{"pipe fails", std::nullopt, true, level_enum::err, "failed killing process: pipe closed"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
}  // namespace LinkdeckSession::Win32IpcUtils
