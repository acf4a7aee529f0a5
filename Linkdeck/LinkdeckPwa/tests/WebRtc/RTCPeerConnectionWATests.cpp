/*
 * Runs two peer connection objects, a and b, against an in-memory engine and checks what script
 * would see: states, descriptions, candidates, channels, tracks, statistics and failures. Calls go
 * from the objects to their engine connections, and notifications come back through the engine's
 * threads to one script loop, where the fixture's handlers log them. Connect performs a full offer
 * and answer exchange; Settle or a log's WaitFor has to come before checks on what has arrived.
 * Several tests also read the object's own log lines, because its stored descriptions and requests
 * show up there.
 */
#include "LinkdeckPwa/WebObjects/WebRtc/RTCPeerConnectionWA.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WebRTCObjectFactory.h"
#include "Support/Loops.h"
#include "Support/WebRtcScript.h"
#include "plat/media/MediaStreamSource.h"
#include "plat/webrtc/InMemoryPeerConnectionFactory.h"

namespace LinkdeckPwa::WebObjects::WebRtc {
namespace {

using plat::webrtc::IceConnectionState;
using plat::webrtc::IceGatheringState;
using plat::webrtc::InMemoryMediaStreamTrack;
using plat::webrtc::PeerConnectionSignalingState;
using plat::webrtc::SdpType;
using Operation = plat::webrtc::InMemoryPeerConnection::Operation;
using Testing::Await;
using Testing::EventLog;
using Testing::FailureOf;
using Testing::Flush;
using Testing::RunOn;
using Testing::ThreadOf;

// Two peer connection objects made on a script loop by one factory, with their engine
// connections and what script saw of them.
class PeerConnectionObjectTest : public ::testing::Test {
protected:
    PeerConnectionObjectTest() {
        // The engine lists its connections in creation order, so a_ must be made first for at(0)
        // to be its engine side.
        a_ = RunOn(*script_, [this] { return factory_.CreatePeerConnection(); });
        b_ = RunOn(*script_, [this] { return factory_.CreatePeerConnection(); });
        engine_a_ = engine_->Connections().at(0);
        engine_b_ = engine_->Connections().at(1);
        for (auto [pc, log] : {std::pair{a_, &seen_a_}, std::pair{b_, &seen_b_}}) {
            // log = log copies the pointer out of the structured binding, so the handler does not
            // depend on the loop variable, which is gone once the iteration ends.
            pc->add_OnIceCandidate([this, log = log](const std::shared_ptr<RTCIceCandidateWA>& c) {
                {
                    // Stored before the event is recorded: Connect waits for two "candidate"
                    // entries and then reads the list, so the reverse order could let it miss the
                    // second one. Slot 0 holds what a gathered, slot 1 what b gathered.
                    std::lock_guard lock(mutex_);
                    candidates_[log == &seen_a_ ? 0 : 1].push_back(c);
                }
                log->Record("candidate");
            });
            pc->add_OnSignalingStateChange([log = log](PeerConnectionSignalingState state) {
                log->Record("signaling:" + std::to_string(static_cast<int>(state)));
            });
            pc->add_OnIceConnectionStateChange(log->Recorder("ice"));
            pc->add_OnIceGatheringStateChange(log->Recorder("gathering"));
            pc->add_OnConnectionStateChange(log->Recorder("connection"));
            pc->add_OnNegotiationNeeded(log->Recorder("negotiation"));
            pc->add_OnTrack([this, log = log](const std::shared_ptr<MediaStream>& stream) {
                {
                    // Streams of both connections share this list. As with candidates, the stream
                    // is stored first so that a wait for "track" finds it here.
                    std::lock_guard lock(mutex_);
                    streams_.push_back(stream);
                }
                log->Record("track");
            });
        }
    }

    // Every engine notification so far has been handled on the script loop.
    void Settle() {
        // The engine's threads are flushed before the script loop to which their notifications are
        // posted; flushing the loop earlier could leave a handler still queued.
        Flush(engine_->Engine()->WorkerThread());
        Flush(engine_->Engine()->SignalingThread());
        Flush(*script_);
    }

    // Offer from a, answer from b, then each side's candidates to the other.
    void Connect() {
        const auto offer = Await(a_->CreateOffer());
        Await(a_->SetLocalDescription(offer));
        Await(b_->SetRemoteDescription(offer));
        const auto answer = Await(b_->CreateAnswer());
        Await(b_->SetLocalDescription(answer));
        Await(a_->SetRemoteDescription(answer));
        // Candidates are exchanged last because a side refuses them until it has a remote
        // description. Waiting for two per side makes sure that the lists are filled before they
        // are read.
        seen_a_.WaitFor("candidate", 2);
        seen_b_.WaitFor("candidate", 2);
        std::lock_guard lock(mutex_);
        for (const auto& candidate : candidates_[0]) {
            // A failed ASSERT here returns from Connect alone; the calling test goes on with a
            // half-connected pair.
            ASSERT_TRUE(b_->AddIceCandidate(candidate));
        }
        for (const auto& candidate : candidates_[1]) {
            ASSERT_TRUE(a_->AddIceCandidate(candidate));
        }
    }

    std::vector<std::string> LogTexts(const std::string& containing) const {
        std::vector<std::string> found;
        for (const auto& text : log_->Texts()) {
            if (text.find(containing) != std::string::npos) {
                found.push_back(text);
            }
        }
        return found;
    }

    // Declared first: they outlive the objects whose handlers use them.
    Brindlewave::Testing::ScopedRecordingLogger log_;
    EventLog seen_a_;
    EventLog seen_b_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<RTCIceCandidateWA>> candidates_[2];
    std::vector<std::shared_ptr<MediaStream>> streams_;

    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    std::shared_ptr<plat::webrtc::InMemoryPeerConnectionFactory> engine_ =
        std::make_shared<plat::webrtc::InMemoryPeerConnectionFactory>(
            std::make_shared<plat::webrtc::InMemoryEngine>());
    WebRTCObjectFactory factory_{engine_};
    std::shared_ptr<RTCPeerConnectionWA> a_;
    std::shared_ptr<RTCPeerConnectionWA> b_;
    std::shared_ptr<plat::webrtc::InMemoryPeerConnection> engine_a_;
    std::shared_ptr<plat::webrtc::InMemoryPeerConnection> engine_b_;
};

std::string Describe(const std::shared_ptr<RTCSessionDescriptionWA>& description) {
    return description ? std::to_string(static_cast<int>(description->SdpType())) : "none";
}

TEST_F(PeerConnectionObjectTest, GettersOfAFreshAndOfAClosedConnection) {
    // A getter with its expected text at two moments: before any negotiation, and after Close on a
    // negotiated connection. The same rows serve both passes, so a getter added here is checked in
    // both.
    struct Row {
        const char* getter;
        std::function<std::string(RTCPeerConnectionWA&)> read;
        const char* fresh;
        const char* closed;
    };
    auto num = [](auto value) {
        return std::to_string(static_cast<int>(value));
    };
    const Row rows[] = {
        {"SignalingState", [&](auto& pc) { return num(pc.SignalingState()); }, "5", "5"},
        {"IceGatheringState", [&](auto& pc) { return num(pc.IceGatheringState()); }, "0", "2"},
        {"IceConnectionState", [&](auto& pc) { return num(pc.IceConnectionState()); }, "0", "6"},
        {"LocalDescription", [](auto& pc) { return Describe(pc.LocalDescription()); }, "none",
         "none"},
        {"CurrentLocalDescription", [](auto& pc) { return Describe(pc.CurrentLocalDescription()); },
         "none", "none"},
        {"PendingLocalDescription", [](auto& pc) { return Describe(pc.PendingLocalDescription()); },
         "none", "none"},
        {"RemoteDescription", [](auto& pc) { return Describe(pc.RemoteDescription()); }, "none",
         "none"},
        {"CurrentRemoteDescription",
         [](auto& pc) { return Describe(pc.CurrentRemoteDescription()); }, "none", "none"},
        {"PendingRemoteDescription",
         [](auto& pc) { return Describe(pc.PendingRemoteDescription()); }, "none", "none"},
    };
    // The object reports the state it cached from notifications, and none has arrived yet. This
    // assert makes sure that the engine itself says something else, so the table's 5 cannot have
    // come from it.
    ASSERT_EQ(engine_a_->SignalingState(), PeerConnectionSignalingState::Stable)
        << "the fresh object answers Closed although the engine is stable";
    for (const auto& row : rows) {
        EXPECT_EQ(row.read(*a_), row.fresh) << row.getter;
    }

    // Whatever the engine holds once the object is closed: a negotiated connection.
    Connect();
    // Two ice changes have to reach a_ before it can be expected to read Connected; with one, the
    // assert below would be a race.
    seen_a_.WaitFor("ice", 2);
    ASSERT_TRUE(engine_a_->CurrentLocalDescription());
    ASSERT_EQ(a_->IceConnectionState(), IceConnectionState::IceConnectionConnected);
    // From here the getters answer fixed values: gathering reads 2, ice reads 6 and the
    // descriptions are gone, although the engine connection still has its local one. The answers
    // therefore depend on the object being closed and not on the engine.
    a_->Close();
    for (const auto& row : rows) {
        EXPECT_EQ(row.read(*a_), row.closed) << row.getter;
    }
    EXPECT_TRUE(engine_a_->CurrentLocalDescription()) << "the engine still holds it";

    // Notifications keep flowing after Close.
    engine_a_->AddRemoteTrack(std::make_shared<plat::media::MediaStreamSource>());
    seen_a_.WaitFor("track");
}

TEST_F(PeerConnectionObjectTest, SignalingStatesFollowOfferAndAnswerOnTheScriptThread) {
    Connect();
    seen_a_.WaitFor("ice", 2);
    seen_b_.WaitFor("ice", 2);
    Settle();
    const auto only_signaling = [](const EventLog& log) {
        std::vector<std::string> found;
        for (const auto& event : log.Events()) {
            if (event.starts_with("signaling:")) {
                found.push_back(event);
            }
        }
        return found;
    };
    // a sets its local offer (1, have-local-offer) and then takes the answer (0, stable). b takes
    // the offer as its remote description (3) and then sets its own answer (0).
    EXPECT_EQ(only_signaling(seen_a_), (std::vector<std::string>{"signaling:1", "signaling:0"}));
    EXPECT_EQ(only_signaling(seen_b_), (std::vector<std::string>{"signaling:3", "signaling:0"}));
    EXPECT_EQ(a_->SignalingState(), PeerConnectionSignalingState::Stable);
    EXPECT_EQ(seen_a_.Count("gathering"), 2U);
    EXPECT_EQ(seen_a_.Count("connection"), 2U);
    const auto script = ThreadOf(*script_);
    for (const auto* log : {&seen_a_, &seen_b_}) {
        for (const auto& id : log->Threads()) {
            EXPECT_EQ(id, script);
        }
    }
}

TEST_F(PeerConnectionObjectTest, KeepsTheFiveLatestLocalDescriptions) {
    const auto offer = Await(a_->CreateOffer());
    for (int i = 0; i < 6; ++i) {
        // The same offer is set six times and each set is stored as an entry of its own, so
        // repeats are not merged.
        Await(a_->SetLocalDescription(offer));
    }
    std::vector<std::string> sizes;
    const std::regex size(".*adding object for SetLocalDescription, current size=(\\d+)$");
    for (const auto& text : LogTexts("adding object for")) {
        std::smatch match;
        // regex_match needs the whole text to fit, so an "adding object for" line of another
        // operation would fail here instead of being passed over.
        ASSERT_TRUE(std::regex_match(text, match, size)) << text;
        sizes.push_back(match[1]);
    }
    // The size is logged after the add: five sets grow the list to 5, and the sixth pushes one
    // entry out and leaves it at 5.
    EXPECT_EQ(sizes, (std::vector<std::string>{"1", "2", "3", "4", "5", "5"}));
}

TEST_F(PeerConnectionObjectTest, AFailedOfferCarriesTheEngineTextAndStillLetsGoOfItsRequest) {
    engine_a_->FailNext(Operation::CreateOffer, "no offer: the engine is busy");
    const auto offer = a_->CreateOffer();
    EXPECT_EQ(FailureOf(offer), "no offer: the engine is busy");
    // The task can end before the request is taken off the list, so the count and the removal line
    // are read after the loops have drained.
    Settle();
    EXPECT_EQ(a_->ActiveRequestCount(), 0U);
    EXPECT_EQ(LogTexts("adding request for CreateOffer").size(), 1U);
    const auto removed = LogTexts("removing request for CreateOffer (task=");
    ASSERT_EQ(removed.size(), 1U);
    EXPECT_TRUE(removed[0].ends_with("removing request for CreateOffer (task=1)")) << removed[0];
}

TEST_F(PeerConnectionObjectTest, EngineFailureTextsReachScriptUnchanged) {
    const auto foreign = factory_.CreateSessionDescription(SdpType::Offer, "v=0\r\ns=-\r\n");
    // The engine refuses a description that it did not make, so b is left without a remote offer,
    // and that is why CreateAnswer fails next.
    EXPECT_EQ(FailureOf(b_->SetRemoteDescription(foreign)),
              "Failed to set remote offer sdp: the description was not made by this engine.");
    EXPECT_EQ(FailureOf(b_->CreateAnswer()),
              "PeerConnection cannot create an answer in a state other than have-remote-offer "
              "or have-local-pranswer.");
    engine_b_->FailNext(Operation::SetLocalDescription, "set failed");
    // CreateOffer is awaited first and succeeds, because the forced failure applies to
    // SetLocalDescription. It is used up here, so the null description that follows fails with its
    // own text, through the task and not by a throw.
    EXPECT_EQ(FailureOf(b_->SetLocalDescription(Await(b_->CreateOffer()))), "set failed");
    EXPECT_EQ(FailureOf(b_->SetLocalDescription(nullptr)), "SessionDescription is NULL.");
}

TEST_F(PeerConnectionObjectTest, ACandidateBeforeAnyRemoteDescriptionIsRefused) {
    const auto candidate = factory_.CreateIceCandidate(
        "candidate:1 1 udp 2122260223 192.0.2.1 50000 typ host", "0", 0);
    // A well-formed candidate that comes too early and a null one both give false; text that
    // cannot be parsed throws instead.
    EXPECT_FALSE(a_->AddIceCandidate(candidate));
    EXPECT_FALSE(a_->AddIceCandidate(nullptr));
    EXPECT_THROW((void)a_->AddIceCandidate(factory_.CreateIceCandidate("not a candidate", "0", 0)),
                 plat::ArgumentException);
}

TEST_F(PeerConnectionObjectTest, ARemoteChannelIsWrappedOnlyForAHandlerAndDeliveredOnce) {
    // a listens for channels; b does not.
    std::vector<std::shared_ptr<RTCDataChannelWA>> at_a;
    std::vector<std::thread::id> threads;
    a_->add_OnDataChannel([&](const std::shared_ptr<RTCDataChannelWA>& channel) {
        at_a.push_back(channel);
        threads.push_back(std::this_thread::get_id());
    });
    const auto from_a = RunOn(*script_, [this] { return a_->CreateDataChannel("to-b", "p"); });
    Connect();
    seen_a_.WaitFor("ice", 2);
    const auto from_b = RunOn(*script_, [this] { return b_->CreateDataChannel("to-a", ""); });
    Settle();

    // at_a is filled on the script loop without a lock, so its size is read there too.
    ASSERT_EQ(RunOn(*script_, [&] { return at_a.size(); }), 1U);
    EXPECT_EQ(at_a[0]->Label(), "to-a");
    EXPECT_EQ(threads[0], ThreadOf(*script_));
    // Finds the engine's end of a channel by label and throws if there is none, so a missing
    // channel ends the test with its name instead of a null dereference.
    const auto end = [](const auto& connection, const std::string& label) {
        for (const auto& channel : connection->Channels()) {
            if (channel->Label() == label) {
                return channel;
            }
        }
        throw std::runtime_error("no channel " + label);
    };
    EXPECT_EQ(end(engine_a_, "to-a")->State(), plat::webrtc::DataState::Open)
        << "the wrapped channel listens, so its pair opened";
    ASSERT_EQ(engine_b_->Channels().size(), 2U);
    EXPECT_EQ(end(engine_b_, "to-b")->State(), plat::webrtc::DataState::Connecting)
        << "b's end of a's channel was never wrapped, so nobody listens to it";
    // One for the channel that a made itself; the one arriving from b asks for no negotiation on
    // a.
    EXPECT_EQ(seen_a_.Count("negotiation"), 1U);
    RunOn(*script_, [&] { at_a.clear(); });
}

TEST_F(PeerConnectionObjectTest, WhileNotInvocableNotificationsAreHandledButNoHandlerRuns) {
    a_->SetIsInvocable(false);
    // Requests still complete while no handler may run: both awaits return, and the signaling
    // change they cause is taken into the cache without reaching seen_a_.
    Await(a_->SetLocalDescription(Await(a_->CreateOffer())));
    Settle();
    EXPECT_EQ(seen_a_.Events(), std::vector<std::string>{});
    EXPECT_EQ(a_->SignalingState(), PeerConnectionSignalingState::HaveLocalOffer)
        << "the state was still cached";
    // A new channel causes a fresh event, and its arrival shows that the handlers stayed attached
    // while they were switched off.
    a_->SetIsInvocable(true);
    (void)RunOn(*script_, [this] { return a_->CreateDataChannel("x", ""); });
    seen_a_.WaitFor("negotiation");
}

TEST_F(PeerConnectionObjectTest, StatisticsKeepTheEngineOrder) {
    plat::webrtc::IceCandidateStats first, second, third;
    // The ids run c, a, b and the pairs p2, p1, so a result sorted by id would fail the checks.
    first.Id = "c";
    second.Id = "a";
    second.Priority = -7;
    third.Id = "b";
    engine_a_->OverrideRemoteIceCandidateStats({first, second, third});
    engine_a_->OverrideIceCandidatePairStats(
        {{"p2", "l", "r", false, "waiting", "T9"}, {"p1", "l", "r", true, "succeeded", "T9"}});
    engine_a_->OverrideTransportStats({{"T2", ""}, {"T1", "p1"}});
    // Makes the engine complete the next transport request twice. The first completion ends the
    // request; the second must not remove or log it again, hence one removal line and a count of
    // 0.
    engine_a_->CompleteTwiceNext(Operation::GetTransportStats);

    const auto remote = Await(a_->GetRemoteCandidateStats());
    ASSERT_EQ(remote.size(), 3U);
    EXPECT_EQ(remote[0]->Id(), "c");
    EXPECT_EQ(remote[1]->Id(), "a");
    EXPECT_EQ(remote[1]->Priority(), -7);
    EXPECT_EQ(remote[2]->Id(), "b");
    const auto pairs = Await(a_->GetCandidatePairStats());
    ASSERT_EQ(pairs.size(), 2U);
    EXPECT_EQ(pairs[0]->Id(), "p2");
    EXPECT_TRUE(pairs[1]->Nominated());
    const auto transports = Await(a_->GetTransportStats());
    ASSERT_EQ(transports.size(), 2U);
    EXPECT_EQ(transports[1]->SelectedCandidatePairId(), "p1");
    EXPECT_TRUE(Await(a_->GetLocalCandidateStats()).empty());
    Settle();
    EXPECT_EQ(LogTexts("removing request for GetTransportStats").size(), 1U)
        << "the engine's second completion is ignored";
    EXPECT_EQ(a_->ActiveRequestCount(), 0U);
}

TEST_F(PeerConnectionObjectTest, AnOperationTheEngineNeverEndsKeepsItsRequest) {
    // The held request gets no completion, so it stays on the list, while the later transport
    // request comes and goes: 1 active request at the end, not 2 or 0.
    engine_a_->HoldNext(Operation::CreateOffer);
    const auto held = a_->CreateOffer();
    Await(a_->GetTransportStats());  // completions come in call order
    Settle();
    EXPECT_FALSE(held.IsCompleted());
    EXPECT_EQ(a_->ActiveRequestCount(), 1U);
}

TEST_F(PeerConnectionObjectTest, TracksAreDeliveredOnceTheyHaveASource) {
    auto source = std::make_shared<plat::media::MediaStreamSource>();
    // With a source at arrival: at once.
    const auto ready = engine_a_->AddRemoteTrack(source);
    seen_a_.WaitFor("track");

    // Without: at the first change that finds a source, once.
    const auto waiting = engine_a_->AddRemoteTrack(nullptr);
    Settle();
    // A change that still finds no source delivers nothing and keeps the subscription, so the
    // count stays at the 1 from the ready track.
    waiting->SetSource(nullptr);
    Settle();
    EXPECT_EQ(seen_a_.Count("track"), 1U);
    waiting->SetSource(source);
    seen_a_.WaitFor("track", 2);
    waiting->SetSource(std::make_shared<plat::media::MediaStreamSource>());
    Settle();
    EXPECT_EQ(seen_a_.Count("track"), 2U);
    EXPECT_EQ(waiting->OnMediaSourceChanged.HandlerCount(), 0U) << "it unsubscribed";

    // A source that appears between the first read and the subscription.
    auto racing = std::make_shared<InMemoryMediaStreamTrack>(
        engine_->Engine()->WorkerThread().Context(), nullptr);
    // The first read finds no source, and one then appears before a handler is attached, so no
    // change reaches the handler. Delivery therefore needs a second read after subscribing;
    // without it the track would go on waiting.
    racing->SetSourceAfterNextRead(source);
    engine_a_->RaiseTrack(std::make_shared<plat::webrtc::RtpTransceiver>(
        std::make_shared<plat::webrtc::RtpReceiver>(racing)));
    seen_a_.WaitFor("track", 3);
    EXPECT_EQ(racing->OnMediaSourceChanged.HandlerCount(), 0U);

    std::lock_guard lock(mutex_);
    ASSERT_EQ(streams_.size(), 3U);
    EXPECT_EQ(streams_[0]->Track(), ready);
    EXPECT_EQ(streams_[1]->Track(), waiting);
    EXPECT_EQ(streams_[2]->Track(), racing);
}

TEST_F(PeerConnectionObjectTest, TracksWithoutReceiverTrackOrReadableSourceAreDropped) {
    auto failing = std::make_shared<InMemoryMediaStreamTrack>(
        engine_->Engine()->WorkerThread().Context(), nullptr);
    failing->FailSourceReads("camera gone");
    // The gap moves one step further in: no transceiver, no receiver, no receiver track, and last
    // a track whose source read fails. The first three are dropped without a failure line; the
    // last one logs its text and leaves no handler behind.
    engine_a_->RaiseTrack(nullptr);
    engine_a_->RaiseTrack(std::make_shared<plat::webrtc::RtpTransceiver>(nullptr));
    engine_a_->RaiseTrack(std::make_shared<plat::webrtc::RtpTransceiver>(
        std::make_shared<plat::webrtc::RtpReceiver>(nullptr)));
    engine_a_->RaiseTrack(std::make_shared<plat::webrtc::RtpTransceiver>(
        std::make_shared<plat::webrtc::RtpReceiver>(failing)));
    engine_a_->RaiseRemoveTrack(nullptr);
    Settle();
    EXPECT_EQ(seen_a_.Count("track"), 0U);
    EXPECT_EQ(failing->OnMediaSourceChanged.HandlerCount(), 0U);
    const auto failed = LogTexts("video source failed being fetched: ");
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_TRUE(failed[0].ends_with("video source failed being fetched: camera gone"));
    EXPECT_EQ(LogTexts("Track removed").size(), 1U);
}

TEST(PeerConnectionObject, NeedsASyncContextAndSubscribesOnlyWithAConnection) {
    auto observer = std::make_shared<plat::webrtc::PeerConnectionObserver>();
    auto deps = std::make_shared<plat::webrtc::PeerConnectionDependencies>(observer);
    EXPECT_THROW((void)RTCPeerConnectionWA::Create(nullptr, observer, deps),
                 plat::InvalidOperationException);

    auto script = plat::EventLoop::Start("script");
    auto detached =
        RunOn(*script, [&] { return RTCPeerConnectionWA::Create(nullptr, observer, deps); });
    // Without a connection the object is made but stays off the observer, reads Closed, and
    // CreateOffer throws at the call instead of returning a failed task.
    EXPECT_EQ(observer->SignalingChange.HandlerCount(), 0U);
    EXPECT_EQ(detached->SignalingState(), PeerConnectionSignalingState::Closed);
    EXPECT_THROW((void)detached->CreateOffer(), plat::InvalidOperationException);

    auto engine = std::make_shared<plat::webrtc::InMemoryPeerConnectionFactory>(
        std::make_shared<plat::webrtc::InMemoryEngine>());
    auto attached = RunOn(*script, [&] {
        return RTCPeerConnectionWA::Create(engine->CreatePeerConnection({}, deps), observer, deps);
    });
    // The same observer was passed to the detached object, so a count of 1 belongs to attached
    // alone.
    EXPECT_EQ(observer->SignalingChange.HandlerCount(), 1U);
    EXPECT_EQ(observer->Track.HandlerCount(), 1U);
    attached.reset();
    Flush(*script);  // the loop's copy of the result goes with the work item that made it
    EXPECT_EQ(observer->SignalingChange.HandlerCount(), 0U) << "a destroyed object lets go";
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::WebRtc
