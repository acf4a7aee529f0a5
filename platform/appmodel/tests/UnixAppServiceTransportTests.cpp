/*
 * Drives the Unix socket transport of app services from both ends inside one process. A test
 * provides a service under a temporary folder, connects to its socket, takes the provider's side
 * from `activations_` and checks what each end sees. A connection activates the provider even if
 * it never sends a byte, so activations have to be taken in the order the connections were made.
 * Raw streams and socat send frames that break the protocol, to show that such a connection ends
 * alone while the service goes on.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "AppServiceTestSupport.h"

// POSIX leaves this declaration to the program. SendWithSocat passes it on so that the child gets
// this process's environment.
extern char** environ;
#include "TempFolder.h"
#include "plat/appmodel/UnixAppServiceTransport.h"
#include "plat/net/UnixSockets.h"

namespace plat::appmodel {
namespace {

using namespace testing;
namespace fs = std::filesystem;
// Serves both as the transport's own family and as the default target of Open, so a plain Open
// stays within one app.
constexpr auto kApp = "Brindlewave.Linkdeck_test";
constexpr auto kService = "brindlewave.test.service";

fs::path OwnBinaryDirectory() {
    // The link leads to the running test binary. A transport given this folder therefore takes
    // connections from the test process as coming from the app itself.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Every kind a ValueSet holds, nested too.
ValueSet EveryKind() {
    ValueSet inner;
    inner.Insert("deep", Value::Array{Value(1), Value("two"), Value(nullptr)});
    ValueSet set;
    set.Insert("null", nullptr);
    set.Insert("bool", true);
    set.Insert("int32", std::int32_t{-7});
    // 2^40 does not fit in 32 bits, so a narrowing on the way would change the value.
    set.Insert("int64", std::int64_t{1} << 40);
    // Above the int32 maximum of 2147483647, so it survives only as an unsigned or wider number.
    set.Insert("uint32", std::uint32_t{4000000000u});
    set.Insert("double", 2.5);
    // JSON has no literal for NaN, and a plain double NaN is unequal to itself, so the comparisons
    // of whole sets also rest on ValueSet treating two NaNs as equal.
    set.Insert("nan", std::numeric_limits<double>::quiet_NaN());
    set.Insert("string", "grüße");
    // A zero, a byte that is not valid UTF-8 and a newline: bytes that handling as text could cut
    // or alter.
    set.Insert("bytes", Value::Bytes{0, 255, 10});
    set.Insert("set", inner);
    set.Insert("array", Value::Array{Value(false), Value(3.0)});
    return set;
}

// googletest builds a new fixture for each test, so no socket or activation carries over. Members
// go in reverse order: the activations first, then the I/O service, and the folder last.
class UnixTransport : public ::testing::Test {
protected:
    // Transports made by one test share the folder and the family, and so the socket path of a
    // service. The test with two providers depends on that.
    std::shared_ptr<UnixAppServiceTransport> MakeTransport(fs::path binaryDirectory) {
        return UnixAppServiceTransport::Create(
            {folder_.Path(), kApp, std::move(binaryDirectory), io_});
    }

    // The names are set before OpenAsync, which acts on them. A wrong status is recorded without
    // stopping the test, and the connection is returned even when the open was expected to fail.
    std::shared_ptr<IAppServiceConnection> Open(
        UnixAppServiceTransport& transport,
        AppServiceConnectionStatus expected = AppServiceConnectionStatus::Success,
        std::string service = kService, std::string family = kApp) {
        auto connection = transport.CreateConnection();
        connection->SetAppServiceName(std::move(service));
        connection->SetPackageFamilyName(std::move(family));
        EXPECT_EQ(Await(connection->OpenAsync()), expected);
        return connection;
    }

    // Sends raw bytes as a client would and returns the stream.
    std::shared_ptr<net::IByteStream> RawClient(const UnixAppServiceTransport& transport,
                                                net::Bytes bytes) {
        // Goes straight to the socket, past the transport's client side, so nothing adds a frame
        // header. With empty `bytes` it only connects.
        auto stream = Await(net::ConnectUnix(io_, transport.SocketPath(kService)));
        Await(stream->WriteAllAsync(std::move(bytes)));
        return stream;
    }

    TempFolder folder_;
    std::shared_ptr<net::IoService> io_ = net::IoService::Start("test-io");
    Activations activations_;
};

TEST_F(UnixTransport, EveryValueKindRoundTripsBothWaysAndTheCallerIsTheApp) {
    auto transport = MakeTransport(OwnBinaryDirectory());
    transport->Provide(kService, activations_.Handler());
    auto client = Open(*transport);
    auto details = activations_.Next();
    EXPECT_EQ(details->Name(), kService);
    EXPECT_EQ(details->CallerPackageFamilyName(), kApp);
    EchoingPeer provider(details->AppServiceConnection());
    EchoingPeer clientSide(client);

    const auto response = Await(client->SendMessageAsync(EveryKind()));
    ASSERT_EQ(response.Status, AppServiceResponseStatus::Success);
    // The echoing peer answers with the set it received plus an "answered" entry, so the reply is
    // the sent set with that one addition.
    auto expected = EveryKind();
    expected.Insert("answered", true);
    EXPECT_EQ(response.Message, expected);
    EXPECT_EQ(provider.requests.Next(), EveryKind());

    // The connection carries requests both ways: here the provider asks and the client's peer
    // answers.
    const auto back = Await(details->AppServiceConnection()->SendMessageAsync(Set("n", 5)));
    EXPECT_EQ(back.Message.At("n").Kind(), ValueKind::Int32);
    EXPECT_EQ(clientSide.requests.Next(), Set("n", 5));

    // A deliberate close reaches the other end as Completed, unlike the Unknown of a lost peer. A
    // send after it completes with Failure and does not throw.
    client->Close();
    EXPECT_EQ(provider.closed.Next(), AppServiceClosedStatus::Completed);
    EXPECT_EQ(Await(details->AppServiceConnection()->SendMessageAsync({})).Status,
              AppServiceResponseStatus::Failure);
}

TEST_F(UnixTransport, OpenStatusesForWhatCannotBeReached) {
    // Nothing is provided in this test. The app's own family therefore gives AppUnavailable, while
    // a foreign family gives AppNotInstalled.
    auto transport = MakeTransport(OwnBinaryDirectory());
    (void)Open(*transport, AppServiceConnectionStatus::AppUnavailable);
    (void)Open(*transport, AppServiceConnectionStatus::AppNotInstalled, kService, "Other.App_1");
    // The explicit length 5 keeps the embedded zero; without it the string would end at "nul". The
    // 200 characters are more than the 108 bytes Linux has for a socket path.
    for (const std::string& bad : std::vector<std::string>{
             "a/b", "..", "x..y", ".", "", std::string("nul\0x", 5), std::string(200, 'n')}) {
        (void)Open(*transport, AppServiceConnectionStatus::AppServiceUnavailable, bad);
        // A bad name is a status for the client but an exception for the provider.
        EXPECT_THROW(transport->Provide(bad, [](auto) {}), ArgumentException);
    }
    EXPECT_EQ(
        UnixAppServiceTransport::Create({folder_.Path(), kApp, {}, io_})->SocketPath(kService),
        folder_.Path() / "linkdeck" / "appservice" / kService);
    EXPECT_THROW((void)UnixAppServiceTransport::Create({"relative", kApp, {}, io_}),
                 ArgumentException);
}

TEST_F(UnixTransport, AProgramOutsideTheAppsDirectoryIsAnUnknownCaller) {
    // The test binary does not lie in the temporary folder, so the provider sees an empty caller
    // name. The open still succeeds.
    auto transport = MakeTransport(folder_.Path());
    transport->Provide(kService, activations_.Handler());
    auto client = Open(*transport);
    EXPECT_EQ(activations_.Next()->CallerPackageFamilyName(), "");
}

TEST_F(UnixTransport, BadFramesCloseOnlyTheirConnectionAndServingGoesOn) {
    auto transport = MakeTransport(OwnBinaryDirectory());
    transport->Provide(kService, activations_.Handler());
    // Opened, and its activation taken, before any bad frame is sent, so that each later Next()
    // belongs to the raw client just connected.
    auto healthy = Open(*transport);
    EchoingPeer healthyProvider(activations_.Next()->AppServiceConnection());

    const std::string unknownResponse = R"({"kind":"response","id":99,"status":0,"message":{}})";
    struct Case {
        const char* what;
        net::Bytes bytes;
    };
    // Puts a four-byte length, highest byte first, before the body. Only the last byte is filled,
    // so a body must stay under 256 bytes: "{not json" gives 0, 0, 0, 9.
    auto framed = [](std::string body) {
        // Sized up front: appending to the four-byte header vector draws a false
        // -Warray-bounds from g++ 12 at -O2.
        net::Bytes bytes(4 + body.size());
        bytes[3] = static_cast<std::uint8_t>(body.size());
        std::copy(body.begin(), body.end(), bytes.begin() + 4);
        return bytes;
    };
    auto truncated = framed(R"({"kind":"request","id":1,"status":0,"message":{}})");
    // The header still announces 49 bytes but only 44 follow.
    truncated.resize(truncated.size() - 5);
    for (auto& c : std::vector<Case>{
             {"huge length", {0xff, 0xff, 0xff, 0xff, '{'}},
             {"broken JSON", framed("{not json")},
             {"unknown kind", framed(R"({"kind":"hello","id":1,"status":0,"message":{}})")},
             {"unknown id", framed(unknownResponse)},
             {"truncated frame", truncated},
         }) {
        auto raw = RawClient(*transport, c.bytes);
        if (std::string(c.what) == "truncated frame") {
            // Ends the sending side so that the provider learns the missing five bytes will not
            // come; it would otherwise go on waiting for them. The reading side stays open for the
            // loop below.
            raw->ShutdownWrite();
        }
        EchoingPeer provider(activations_.Next()->AppServiceConnection());
        EXPECT_EQ(provider.closed.Next(), AppServiceClosedStatus::Unknown) << c.what;
        // The provider dropped the connection: the raw client reads its end.
        for (;;) {
            // An empty read means the end of the stream; anything that arrives before it is
            // skipped.
            if (Await(raw->ReadSomeAsync(4096)).empty()) {
                break;
            }
        }
    }
    // The older connection must still answer, and the service must still accept a new one.
    EXPECT_EQ(Await(healthy->SendMessageAsync(Set("still", "there"))).Status,
              AppServiceResponseStatus::Success);
    auto fresh = Open(*transport);
    EchoingPeer freshProvider(activations_.Next()->AppServiceConnection());
    EXPECT_EQ(Await(fresh->SendMessageAsync(Set("n", 1))).Status,
              AppServiceResponseStatus::Success);
}

TEST_F(UnixTransport, APeerThatVanishesIsSeenAsUnknownAndPendingSendsFail) {
    auto transport = MakeTransport(OwnBinaryDirectory());
    transport->Provide(kService, activations_.Handler());
    auto raw = RawClient(*transport, {});
    auto provider = activations_.Next()->AppServiceConnection();
    EchoingPeer watcher(provider);
    // The raw client never answers, so this send is still pending when the stream closes and has
    // to be completed by the loss of the connection.
    auto pending = provider->SendMessageAsync(Set("n", 1));
    raw->Close();
    EXPECT_EQ(watcher.closed.Next(), AppServiceClosedStatus::Unknown);
    EXPECT_EQ(Await(pending).Status, AppServiceResponseStatus::Failure);
}

// The platform revokes a provider's task when the connection ends from the other side; the
// task then ends only by its deferrals. A provider that closes its own end is not canceled.
TEST_F(UnixTransport, TheProvidersTaskIsCanceledWhenItsPeerClosesOrVanishes) {
    auto transport = MakeTransport(OwnBinaryDirectory());
    transport->Provide(kService, activations_.Handler());

    const auto ownClose = Open(*transport);
    (void)activations_.Next();
    // Details and instances are taken separately for an activation. Both are removed here so that
    // the loop below does not pick up a leftover.
    const auto quietInstance = activations_.NextInstance();
    TaskCompletionSource<AppServiceClosedStatus> clientSaw;
    (void)ownClose->AddRequestReceived([](const auto&) {});
    (void)ownClose->AddServiceClosed(
        [clientSaw](AppServiceClosedStatus s) { clientSaw.TrySetResult(s); });
    // The instance exposes its details as a const base pointer, so constness and type are both
    // cast away to reach the provider's end and close it.
    std::dynamic_pointer_cast<AppServiceTriggerDetails>(
        std::const_pointer_cast<IBackgroundTriggerDetails>(quietInstance->TriggerDetails()))
        ->AppServiceConnection()
        ->Close();
    EXPECT_EQ(Await(clientSaw.GetTask()), AppServiceClosedStatus::Completed);

    for (const bool vanishes : {false, true}) {
        std::shared_ptr<IAppServiceConnection> client;
        std::shared_ptr<net::IByteStream> raw;
        if (vanishes) {
            raw = RawClient(*transport, {});
        } else {
            client = Open(*transport);
        }
        (void)activations_.Next();
        const auto instance =
            std::dynamic_pointer_cast<AppServiceTaskInstance>(activations_.NextInstance());
        ASSERT_TRUE(instance);
        if (vanishes) {
            raw->Close();
        } else {
            client->Close();
        }
        // A cancellation wrongly raised for `quietInstance` would come out of the queue first and
        // fail the id check below.
        const auto canceled = activations_.Cancellations().Next();
        EXPECT_EQ(canceled.instanceId, instance->InstanceId()) << "only the peer's end counts";
        EXPECT_EQ(canceled.reason, BackgroundTaskCancellationReason::ResourceRevocation);
        EXPECT_FALSE(instance->IsEnded()) << "the deferral still holds it";
        // Cancellation only asks the task to stop. The instance counts as ended once its deferral
        // is released.
        activations_.Release(*instance);
        EXPECT_TRUE(instance->IsEnded());
    }
    // One cancellation was taken per pass, so an empty queue shows that no end was reported twice.
    EXPECT_EQ(activations_.Cancellations().Size(), 0U);
}

TEST_F(UnixTransport, ALiveProviderIsRefusedAndAStaleSocketReplaced) {
    auto first = MakeTransport(OwnBinaryDirectory());
    first->Provide(kService, [](auto) {});
    auto second = MakeTransport(OwnBinaryDirectory());
    try {
        // The first provider is still listening, so its socket must not be taken over.
        second->Provide(kService, [](auto) {});
        ADD_FAILURE() << "two providers of one service";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), net::kAlreadyExists);
    }
    first->Close();
    // symlink_status does not follow links, so even a dangling link left at the path would fail
    // this check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(first->SocketPath(kService))));
    // The transport that was refused can be used again once the path is free.
    second->Provide(kService, activations_.Handler());
    auto client = Open(*second);
    (void)activations_.Next();
}

TEST_F(UnixTransport, MessagesOverTheFrameLimitAreRefusedWithoutClosing) {
    auto transport = MakeTransport(OwnBinaryDirectory());
    transport->Provide(kService, activations_.Handler());
    auto client = Open(*transport);
    EchoingPeer provider(activations_.Next()->AppServiceConnection());
    // 13 * 1024 * 1024 is 13631488 bytes of payload. The refusal concerns this one message, and
    // the next send uses the same connection.
    const auto huge = Set("blob", Value::Bytes(13u * 1024u * 1024u, 7));
    EXPECT_EQ(Await(client->SendMessageAsync(huge)).Status,
              AppServiceResponseStatus::MessageSizeTooLarge);
    EXPECT_EQ(Await(client->SendMessageAsync(Set("small", 1))).Status,
              AppServiceResponseStatus::Success);
}

// Runs socat to send `bytes` from a file to the socket, as a foreign local program would;
// returns false when socat is not installed.
bool SendWithSocat(const fs::path& folder, const fs::path& socket, const net::Bytes& bytes,
                   int index) {
    const auto file = folder / ("frame" + std::to_string(index));
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before socat opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    const std::string input = "OPEN:" + file.string();
    const std::string output = "UNIX-CONNECT:" + socket.string();
    // With -u socat copies one way, from the file to the socket, and finishes at the end of the
    // file. That gives the truncated frame its end of stream.
    const char* argv[] = {"socat", "-u", input.c_str(), output.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "socat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return false;
    }
    int status = 0;
    (void)waitpid(pid, &status, 0);
    // 127 is how a spawned child reports that the program could not be run. Any other exit code
    // counts as sent, even a failure of socat itself.
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

TEST_F(UnixTransport, FramesFromAForeignProgramThatBreakTheProtocolCloseOnlyTheirConnection) {
    auto transport = MakeTransport(OwnBinaryDirectory());
    transport->Provide(kService, activations_.Handler());
    auto framed = [](std::string body) {
        // Sized up front: appending to the four-byte header vector draws a false
        // -Warray-bounds from g++ 12 at -O2.
        net::Bytes bytes(4 + body.size());
        // Only the lowest length byte is set, which is enough for bodies of up to 255 bytes.
        bytes[3] = static_cast<std::uint8_t>(body.size());
        std::copy(body.begin(), body.end(), bytes.begin() + 4);
        return bytes;
    };
    auto truncated = framed(R"({"kind":"request","id":1,"status":0,"message":{}})");
    // 49 bytes are announced and 42 are sent.
    truncated.resize(truncated.size() - 7);
    const std::vector<net::Bytes> cases = {
        {0x7f, 0xff, 0xff, 0xff, '{', '}'},  // a length far over the limit
        framed("{\"kind\": broken"),
        truncated,
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (!SendWithSocat(folder_.Path(), transport->SocketPath(kService), cases[i],
                           static_cast<int>(i))) {
            // The skip returns from the test, so the check with a real client below does not run
            // either.
            GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
        }
        auto details = activations_.Next();
        EXPECT_EQ(details->CallerPackageFamilyName(), "") << "socat is no app binary";
        EchoingPeer provider(details->AppServiceConnection());
        EXPECT_EQ(provider.closed.Next(), AppServiceClosedStatus::Unknown) << "case " << i;
    }
    // After the broken connections a normal client must still be served.
    auto client = Open(*transport);
    EchoingPeer provider(activations_.Next()->AppServiceConnection());
    EXPECT_EQ(Await(client->SendMessageAsync(Set("real", "client"))).Status,
              AppServiceResponseStatus::Success);
}

}  // namespace
}  // namespace plat::appmodel
