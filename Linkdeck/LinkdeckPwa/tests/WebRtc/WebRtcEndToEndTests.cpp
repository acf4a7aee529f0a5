// Two peer connections from one factory, driven the way script drives them, connect and carry
// RPC messages over a data channel, with nothing but the web objects in between.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Response.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WebRTCObjectFactory.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "Support/WebRtcScript.h"
#include "plat/TaskCompletionSource.h"
#include "plat/webrtc/InMemoryPeerConnectionFactory.h"

namespace LinkdeckPwa {
namespace {

using plat::webrtc::PeerConnectionSignalingState;
using Testing::Await;
using Testing::EventLog;
using Testing::RunOn;
using Testing::ScopedMainDispatcher;
using Testing::ThreadOf;
using WebObjects::RpcLayer::RpcTransport::PwaPeerTransport;
using WebObjects::WebRtc::RTCDataChannelWA;
using WebObjects::WebRtc::RTCIceCandidateWA;
using WebObjects::WebRtc::RTCPeerConnectionWA;
namespace Entities = WebObjects::RpcLayer::Serialization::Entities;

// One side as script holds it. Every member is touched on the script loop only.
struct Side {
    std::shared_ptr<RTCPeerConnectionWA> pc;
    std::shared_ptr<RTCDataChannelWA> channel;
    std::shared_ptr<PwaPeerTransport> transport;
    // The other side's candidates that arrived before this side could take them.
    std::vector<std::shared_ptr<RTCIceCandidateWA>> early;
};

// Fixture for two sides of one call in one process. Web objects are created, wired and released
// inside RunOn on the script loop, while the test thread waits on the event logs and on tasks.
// Offerer and answerer differ only in who makes the offer and the data channel; Wire gives both
// the same handlers.
class WebRtcEndToEndTest : public ::testing::Test {
protected:
    // Script's handlers for one side; `other` gets its candidates.
    void Wire(Side& side, Side& other, EventLog& seen) {
        // Recorded as the enum's integer, so the test can compare the exact sequence of states as
        // strings.
        side.pc->add_OnSignalingStateChange([&seen](PeerConnectionSignalingState state) {
            seen.Record("signaling:" + std::to_string(static_cast<int>(state)));
        });
        side.pc->add_OnIceCandidate([this, &other, &seen](const auto& candidate) {
            seen.Record("candidate");
            // One flag serves both directions, because neither side takes candidates until both
            // descriptions are in place on both sides. It is a plain bool, so this handler and
            // Negotiate must stay on the same loop.
            if (!negotiated_) {
                // Queued with the receiver, not the sender: Negotiate later feeds each side's own
                // list to that side's connection.
                other.early.push_back(candidate);
            } else if (!other.pc->AddIceCandidate(candidate)) {
                // A handler has no task through which to report failure, so a refusal goes into
                // the log and the test checks at the end that the count is zero.
                seen.Record("candidate refused");
            }
        });
        side.pc->add_OnIceConnectionStateChange(seen.Recorder("ice"));
        side.pc->add_OnIceGatheringStateChange(seen.Recorder("gathering"));
        side.pc->add_OnConnectionStateChange(seen.Recorder("connection"));
        side.pc->add_OnNegotiationNeeded(seen.Recorder("negotiation"));
        side.pc->add_OnDataChannel(
            [&side, &seen](const std::shared_ptr<RTCDataChannelWA>& channel) {
                // Only the side that did not create the channel gets here, and this is how the
                // answerer comes by its channel. The event is recorded before side.channel is set,
                // so a thread woken by it must read the channel through the script loop, which
                // gets to it after this handler has returned.
                seen.Record("datachannel:" + channel->Label());
                side.channel = channel;
                channel->add_OnOpen(seen.Recorder("open"));
            });
    }

    // Offer, answer, both descriptions on both sides; then the candidates held back so far.
    plat::Task<void> Negotiate() {
        // The order is fixed by the offer/answer exchange: an answer can be created only once the
        // remote offer is set, and the offerer can take the answer only while its own offer is
        // pending.
        const auto offer = co_await offerer_.pc->CreateOffer();
        co_await offerer_.pc->SetLocalDescription(offer);
        co_await answerer_.pc->SetRemoteDescription(offer);
        const auto answer = co_await answerer_.pc->CreateAnswer();
        co_await answerer_.pc->SetLocalDescription(answer);
        co_await offerer_.pc->SetRemoteDescription(answer);
        // Nothing from here on suspends, so no queued handler gets in between setting the flag and
        // draining the lists. Candidates arriving later go straight to the other connection.
        negotiated_ = true;
        for (auto* side : {&offerer_, &answerer_}) {
            for (const auto& candidate : side->early) {
                if (!side->pc->AddIceCandidate(candidate)) {
                    // Thrown inside a coroutine, so the exception lands in the returned task,
                    // which the test awaits.
                    throw plat::InvalidOperationException("a candidate was refused");
                }
            }
            side->early.clear();
        }
    }

    // Declared first: they outlive everything that calls them.
    EventLog seen_offerer_;
    EventLog seen_answerer_;
    // The loop comes before the dispatcher, factory and sides, so that it is destroyed after them.
    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    ScopedMainDispatcher main_{*script_};
    WebRTCObjectFactory factory_{std::make_shared<plat::webrtc::InMemoryPeerConnectionFactory>(
        std::make_shared<plat::webrtc::InMemoryEngine>())};
    Side offerer_;
    Side answerer_;
    bool negotiated_ = false;
};

// Runs the whole path: wiring, negotiation, channel opening, one RPC response, then checks on
// events, threads and candidate statistics, and finally teardown on the script loop.
TEST_F(WebRtcEndToEndTest, TwoPeerConnectionsConnectAndCarryARpcResponse) {
    RunOn(*script_, [this] {
        offerer_.pc = factory_.CreatePeerConnection(std::vector{
            factory_.CreateIceServer(std::vector<std::string>{"stun:stun.example"}, "", "")});
        answerer_.pc = factory_.CreatePeerConnection();
        // Handlers go on before CreateDataChannel, since creating the first channel is what calls
        // for negotiation; wired later, the offerer could miss the event that is counted below.
        Wire(offerer_, answerer_, seen_offerer_);
        Wire(answerer_, offerer_, seen_answerer_);
        offerer_.channel = offerer_.pc->CreateDataChannel("rpc", "");
        // Wire's open handler is attached only to channels announced by the other side, so the
        // creator of the channel needs its own.
        offerer_.channel->add_OnOpen(seen_offerer_.Recorder("open"));
    });
    // RunOn hands back the coroutine's task as soon as Negotiate first suspends. Waiting for it
    // must happen on the test thread, because blocking the script loop would stop the steps being
    // waited for.
    const auto negotiated = RunOn(*script_, [this] { return Negotiate(); });
    Await(negotiated);

    seen_answerer_.WaitFor("datachannel:rpc");
    seen_offerer_.WaitFor("open");
    seen_answerer_.WaitFor("open");

    // A response from the offerer's transport arrives flattened at the answerer's.
    plat::TaskCompletionSource<PwaPeerTransport::FlattenRpcMessage> arrived;
    plat::TaskCompletionSource<std::thread::id> arrived_on;
    const auto sent = RunOn(*script_, [&] {
        // Both transports and the answerer's listener are set up in the same loop step as Send and
        // ahead of it, so the message cannot arrive before someone listens.
        offerer_.transport = factory_.CreateRpcTransport(offerer_.channel);
        answerer_.transport = factory_.CreateRpcTransport(answerer_.channel);
        // The completion sources are captured by value; the copies share their state with the
        // originals, whose tasks the test awaits.
        answerer_.transport->add_RpcMessage([arrived, arrived_on](
                                                std::int32_t type, const std::string& error,
                                                bool ok,
                                                const std::optional<std::vector<std::uint8_t>>&
                                                    payload,
                                                std::uint32_t seq, std::int32_t closedReason,
                                                std::int32_t qosType, const std::string& service) {
            arrived_on.TrySetResult(std::this_thread::get_id());
            arrived.TrySetResult({type, error, ok, payload, seq, closedReason, qosType, service});
        });
        Entities::Message message;
        message.Type(1);
        auto response = std::make_shared<Entities::Response>();
        response->Seq(42);
        response->Ok(true);
        response->Error("");
        response->Payload(std::vector<std::uint8_t>{7, 8, 9});
        message.Response(response);
        return offerer_.transport->Send(
            factory_.CreateRpcMessageSerializer()->SerializeSync(&message));
    });
    Await(sent);
    const auto flat = Await(arrived.GetTask());
    EXPECT_EQ(flat.Type, 1);
    EXPECT_EQ(flat.Seq, 42U);
    EXPECT_TRUE(flat.Ok);
    EXPECT_EQ(flat.Payload, (std::vector<std::uint8_t>{7, 8, 9}));

    // What script saw: signaling after offer and answer, and every event on its own loop.
    const auto script = ThreadOf(*script_);
    EXPECT_EQ(Await(arrived_on.GetTask()), script);
    // The logs mix all kinds of events, and their interleaving is not fixed. Filtering keeps the
    // order within signaling alone, which is fixed.
    auto signaling = [](const EventLog& log) {
        std::vector<std::string> found;
        for (const auto& event : log.Events()) {
            if (event.starts_with("signaling:")) {
                found.push_back(event);
            }
        }
        return found;
    };
    // The offerer goes to 1 when its own offer is set and back to 0 with the answer; the answerer
    // goes to 3 on the remote offer and back to 0 with its own answer.
    EXPECT_EQ(signaling(seen_offerer_), (std::vector<std::string>{"signaling:1", "signaling:0"}));
    EXPECT_EQ(signaling(seen_answerer_), (std::vector<std::string>{"signaling:3", "signaling:0"}));
    EXPECT_EQ(seen_offerer_.Count("negotiation"), 1U);
    EXPECT_EQ(seen_offerer_.Count("candidate refused") + seen_answerer_.Count("candidate refused"),
              0U);
    for (const auto* log : {&seen_offerer_, &seen_answerer_}) {
        EXPECT_EQ(log->Count("ice"), 2U);
        for (const auto& id : log->Threads()) {
            EXPECT_EQ(id, script);
        }
    }
    EXPECT_EQ(RunOn(*script_, [this] { return offerer_.pc->IceConnectionState(); }),
              plat::webrtc::IceConnectionState::IceConnectionConnected);
    // Each side holds the other's candidates, as the statistics show.
    for (auto [from, to] : {std::pair{&offerer_, &answerer_}, std::pair{&answerer_, &offerer_}}) {
        const auto local = Await(from->pc->GetLocalCandidateStats());
        const auto remote = Await(to->pc->GetRemoteCandidateStats());
        // A fatal check, because the loop below indexes both lists by the length of the first.
        ASSERT_EQ(local.size(), remote.size());
        for (std::size_t i = 0; i < local.size(); ++i) {
            EXPECT_EQ(local[i]->Ip(), remote[i]->Ip());
            EXPECT_EQ(local[i]->Port(), remote[i]->Port());
        }
    }

    // The web objects are released on the loop they were used on, rather than by the fixture's
    // destructor on the test thread. The handlers' references to the two sides stay valid, as only
    // the contents are cleared.
    RunOn(*script_, [this] {
        offerer_.pc->Close();
        offerer_ = {};
        answerer_ = {};
    });
}

}  // namespace
}  // namespace LinkdeckPwa
