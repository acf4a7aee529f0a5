// The driver objects over an in-memory companion pipe: the requests as sent, the replies they
// turn into a number or a yes or no, a failing pipe, and unsetting the pipe.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Testing/InMemoryDuplexPipe.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverUpdater.h"
#include "LinkdeckBtPwa/WebObjects/Drivers/DriverVerifier.h"
#include "PairingTestSupport.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects::Drivers {
namespace {

using Brindlewave::Bluetooth::Pairing::Testing::CountLogged;
using Brindlewave::Testing::InMemoryDuplexPipe;

// Builds the companion's reply. Without a value the "Result" key is left out altogether, which is
// a different case from a value of the wrong type.
plat::ValueSet Reply(std::optional<plat::Value> result) {
    plat::ValueSet reply;
    if (result) {
        reply.Insert("Result", *result);
    }
    return reply;
}

// Puts both driver objects on one in-memory pipe, so a single answer serves the two and their
// requests land in one list in the order sent.
class DriverTest : public ::testing::Test {
protected:
    // The pipe is set through static functions and so outlives the objects. Without the unset, the
    // next test would start with this test's pipe.
    ~DriverTest() override {
        DriverVerifier::SetPipe(nullptr);
        DriverUpdater::SetPipe(nullptr);
    }
    // Gives the same reply to each request, whatever it asks, until the next call replaces it.
    void Answer(std::optional<plat::Value> result) {
        pipe->SetAnswer([result](const plat::ValueSet&) { return Reply(result); });
    }

    // Declared first, so it already records while the driver objects are created and still does
    // when they go.
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<InMemoryDuplexPipe> pipe = std::make_shared<InMemoryDuplexPipe>();
    std::shared_ptr<DriverVerifier> verifier = DriverVerifier::Create();
    std::shared_ptr<DriverUpdater> updater = DriverUpdater::Create();
};

// One companion reply with what each of the two objects makes of it.
struct ReplyCase {
    const char* name;
    std::optional<plat::Value> result;
    // -1 is the verifier's value for no usable answer.
    std::int32_t verified;
    // False stands both for a reply of false and for no usable answer, so the logged line is what
    // tells the two apart.
    bool updated;
    const char* line;  // what the two log between them
};

TEST_F(DriverTest, RepliesBecomeTheCompanionsAnswerOrNoAnswer) {
    // Each object accepts one type. The int 3 gives the verifier 3 and the updater false, the bool
    // true gives the verifier -1 and the updater true, and the text "3" is not parsed, so neither
    // accepts it.
    const std::vector<ReplyCase> cases = {
        {"an int", plat::Value(3), 3, false, "Result=3"},
        {"a bool", plat::Value(true), -1, true, "Result is True"},
        {"false", plat::Value(false), -1, false, "Result is False"},
        {"absent", std::nullopt, -1, false, "ex="},
        {"text", plat::Value("3"), -1, false, "ex="},
    };
    DriverVerifier::SetPipe(pipe);
    DriverUpdater::SetPipe(pipe);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.result);
        // The log runs on through all cases and "ex=" is looked for in two of them, so the growth
        // is checked and not the total. Both objects may add a line, hence at least one more.
        const auto before = CountLogged(log, c.line);
        EXPECT_EQ(verifier->VerifyDriver("bthusb").Get(), c.verified);
        EXPECT_EQ(updater->UpdateBtDrivers().Get(), c.updated);
        EXPECT_GE(CountLogged(log, c.line), before + 1);
    }
}

TEST_F(DriverTest, TheRequestsCarryTheCompanionsKeysAndKinds) {
    Answer(plat::Value(0));
    DriverVerifier::SetPipe(pipe);
    DriverUpdater::SetPipe(pipe);
    (void)verifier->VerifyDriver("bthusb").Get();
    (void)updater->UpdateBtDrivers().Get();
    const auto sent = pipe->Sent();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].At("class").AsString(), "DriverVerifier");
    EXPECT_EQ(sent[0].At("function").AsString(), "VerifyDriver");
    // The argument travels as a nested set that holds its type name beside its value.
    const auto& param = sent[0].At("param1").AsValueSet();
    EXPECT_EQ(param.At("type").AsString(), "System.String");
    EXPECT_EQ(param.At("value").AsString(), "bthusb");
    // Class, function and one parameter, and nothing else.
    EXPECT_EQ(sent[0].Size(), 3U);
    // The class name sent is the companion's and differs from the name of the C++ class that sends
    // it.
    EXPECT_EQ(sent[1].At("class").AsString(), "BtDriverUpdateUtils");
    EXPECT_EQ(sent[1].At("function").AsString(), "UpdateBtDrivers");
    EXPECT_EQ(sent[1].Size(), 2U);
}

TEST_F(DriverTest, WithoutAPipeOrWithAFailingOneTheAnswerIsNoAnswer) {
    EXPECT_EQ(verifier->VerifyDriver("bthusb").Get(), -1);
    EXPECT_FALSE(updater->UpdateBtDrivers().Get());
    // The pipe throws instead of answering. Each object has to turn that into its own value for no
    // answer, and the exception must not reach the caller.
    pipe->SetAnswer([](const plat::ValueSet&) -> plat::ValueSet { throw plat::IOException("companion gone"); });
    DriverVerifier::SetPipe(pipe);
    DriverUpdater::SetPipe(pipe);
    EXPECT_EQ(verifier->VerifyDriver("bthusb").Get(), -1);
    EXPECT_FALSE(updater->UpdateBtDrivers().Get());
    EXPECT_EQ(CountLogged(log, "companion gone"), 2U);
    // A null name never reaches the companion.
    EXPECT_EQ(verifier->VerifyDriver(std::nullopt).Get(), -1);
    // The two requests that failed count as sent, so the number stays at two if the null name was
    // stopped before the pipe.
    EXPECT_EQ(pipe->Sent().size(), 2U);
    DriverVerifier::SetPipe(nullptr);
    DriverUpdater::SetPipe(nullptr);
    EXPECT_EQ(verifier->VerifyDriver("bthusb").Get(), -1);
    EXPECT_FALSE(updater->UpdateBtDrivers().Get());
    EXPECT_EQ(pipe->Sent().size(), 2U);
    EXPECT_EQ(CountLogged(log, "Pipe not set"), 2U + 2U);  // two unsets, two refused requests
    EXPECT_EQ(CountLogged(log, "No pipe"), 2U);
    // Of the four "Pipe not set" lines exactly two are errors; the others are logged at another
    // level.
    std::size_t errors = 0;
    for (const auto& line : log->Lines()) {
        errors += (line.level == Brindlewave::UiCommon::level_enum::err &&
                   line.line.find("Pipe not set") != std::string::npos) ? 1 : 0;
    }
    EXPECT_EQ(errors, 2U);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Drivers
