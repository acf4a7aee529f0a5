/*
 * Runs two in-memory peer connections against each other through offer, answer, candidates,
 * channels, statistics and closing, and also checks candidate parsing and media tracks. Create and
 * Set turn the observer callbacks into tasks, Await bounds the wait for them, and Notices keeps
 * what each connection announced as texts in order of arrival. The fixture's connections share one
 * factory and one engine. Negotiate has to run before ExchangeCandidates, since gathering and the
 * acceptance of remote candidates both depend on descriptions already set. Tests wait for a text
 * before they read the lists that go with it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/TaskCompletionSource.h"
#include "plat/media/MediaStreamSource.h"
#include "plat/webrtc/InMemoryPeerConnectionFactory.h"
#include "plat/webrtc/WebRTC.h"

namespace plat::webrtc {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 20s;
using Operation = InMemoryPeerConnection::Operation;

// What one connection's observer heard, as short texts, with the threads they came on.
class Notices {
public:
    Notices() : observer_(std::make_shared<PeerConnectionObserver>()) {
        observer_->ConnectionChange.Add(
            [this](PeerConnectionState s) { Record("connection:" + Num(s)); });
        // The channel is stored before its text is recorded, so a test that has waited for the
        // text finds the object in Channels(). The inner scope releases the mutex first, because
        // Record locks the same non-recursive mutex. Candidates are handled the same way.
        observer_->DataChannel.Add([this](const std::shared_ptr<DataChannel>& channel) {
            {
                std::lock_guard lock(mutex_);
                channels_.push_back(channel);
            }
            Record("channel:" + channel->Label());
        });
        observer_->IceCandidate.Add([this](const std::shared_ptr<IceCandidate>& candidate) {
            {
                std::lock_guard lock(mutex_);
                candidates_.push_back(candidate);
            }
            Record("candidate");
        });
        observer_->IceConnectionChange.Add(
            [this](webrtc::IceConnectionState s) { Record("ice:" + Num(s)); });
        observer_->IceGatheringChange.Add(
            [this](webrtc::IceGatheringState s) { Record("gathering:" + Num(s)); });
        observer_->RenegotiationNeeded.Add([this] { Record("renegotiation"); });
        observer_->Track.Add([this](const std::shared_ptr<RtpTransceiver>&) { Record("track"); });
        observer_->SignalingChange.Add(
            [this](PeerConnectionSignalingState s) { Record("signaling:" + Num(s)); });
    }

    [[nodiscard]] const std::shared_ptr<PeerConnectionObserver>& Observer() const {
        return observer_;
    }

    // Waits until `text` has been heard; returns everything heard so far.
    std::vector<std::string> WaitFor(const std::string& text) {
        // Any earlier occurrence satisfies the wait, so it cannot be used to await a second notice
        // with the same text. The returned list may already hold texts that came after the awaited
        // one.
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(
            lock, kDeadline,
            [&] { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); }))
            << "never heard " << text;
        return texts_;
    }
    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    std::vector<std::shared_ptr<IceCandidate>> Candidates() {
        std::lock_guard lock(mutex_);
        return candidates_;
    }
    std::vector<std::shared_ptr<DataChannel>> Channels() {
        std::lock_guard lock(mutex_);
        return channels_;
    }

private:
    template <typename E>
    static std::string Num(E value) {
        // Texts carry the enum's numeric value, so the expected lists in the tests depend on the
        // numbering of the state enums: a closed connection, for example, is heard as
        // connection:5.
        return std::to_string(static_cast<int>(value));
    }
    void Record(std::string text) {
        std::lock_guard lock(mutex_);
        texts_.push_back(std::move(text));
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }

    std::shared_ptr<PeerConnectionObserver> observer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
    std::vector<std::thread::id> threads_;
    std::vector<std::shared_ptr<IceCandidate>> candidates_;
    std::vector<std::shared_ptr<DataChannel>> channels_;
};

// The outcome of a create: the description, or the failure text.
struct Created {
    std::shared_ptr<SessionDescription> description;
    std::string failure;
};

Task<Created> Create(PeerConnection& pc, bool offer) {
    // The handlers hold copies of `done` that complete the same task, so the result still arrives
    // after this function has returned. TrySetResult lets the first outcome win and ignores a
    // repeated completion.
    TaskCompletionSource<Created> done;
    auto observer = std::make_shared<CreateSessionDescriptionObserver>();
    observer->Success.Add([done](std::shared_ptr<SessionDescription> d) {
        done.TrySetResult(Created{d, {}});
    });
    observer->Failure.Add([done](const std::string& text) {
        done.TrySetResult(Created{{}, text});
    });
    offer ? pc.CreateOffer(observer, {}) : pc.CreateAnswer(observer, {});
    return done.GetTask();
}

// Empty on success, else the failure text.
Task<std::string> Set(PeerConnection& pc, bool local, std::shared_ptr<SessionDescription> d) {
    // A null description is passed on as it is, so that tests can see the failure text it brings.
    // Comparing the result with an empty string both checks for success and prints the reason when
    // it fails.
    TaskCompletionSource<std::string> done;
    auto observer = std::make_shared<SetSessionDescriptionObserver>();
    observer->Success.Add([done] { done.TrySetResult(std::string()); });
    observer->Failure.Add([done](const std::string& text) { done.TrySetResult(text); });
    local ? pc.SetLocalDescription(observer, d) : pc.SetRemoteDescription(observer, d);
    return done.GetTask();
}

template <typename T>
T Await(const Task<T>& task) {
    // A task still pending after the deadline is reported as a test failure here, before its
    // result is asked for.
    EXPECT_TRUE(task.WaitFor(kDeadline));
    return task.Get();
}

std::thread::id ThreadOf(EventLoop& loop) {
    TaskCompletionSource<std::thread::id> id;
    loop.Post([id] { id.SetResult(std::this_thread::get_id()); });
    return id.GetTask().Get();
}

class PeerConnectionTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryPeerConnection> Make(Notices& notices, RTCConfiguration config = {}) {
        // The cast is unchecked and relies on the in-memory factory making InMemoryPeerConnection
        // objects. Tests need that type for controls such as FailNext and HoldNext, which they
        // call on it directly.
        return std::static_pointer_cast<InMemoryPeerConnection>(factory_->CreatePeerConnection(
            std::move(config), std::make_shared<PeerConnectionDependencies>(notices.Observer())));
    }

    // Offer from a_, answer from b_, every description set; no candidates exchanged.
    void Negotiate() {
        // Each step is awaited because the next one depends on it: b_ can create an answer only
        // once the offer is set as its remote description, and a_ can take the answer only while
        // its own offer is pending. This drives a_ through signaling 1 and 0, and b_ through 3 and
        // 0.
        const auto offer = Await(Create(*a_, true)).description;
        ASSERT_TRUE(offer);
        ASSERT_EQ(Await(Set(*a_, true, offer)), "");
        ASSERT_EQ(Await(Set(*b_, false, offer)), "");
        const auto answer = Await(Create(*b_, false)).description;
        ASSERT_TRUE(answer);
        ASSERT_EQ(Await(Set(*b_, true, answer)), "");
        ASSERT_EQ(Await(Set(*a_, false, answer)), "");
    }

    void ExchangeCandidates() {
        // The text gathering:2 comes after a side's last candidate, so the lists copied below are
        // complete. Without a prior Negotiate the candidates would be refused for want of a remote
        // description.
        at_a_.WaitFor("gathering:2");
        at_b_.WaitFor("gathering:2");
        for (const auto& candidate : at_a_.Candidates()) {
            ASSERT_TRUE(b_->AddIceCandidate(candidate));
        }
        for (const auto& candidate : at_b_.Candidates()) {
            ASSERT_TRUE(a_->AddIceCandidate(candidate));
        }
    }

    // Declared before the engine, so they outlive the threads that call them.
    Notices at_a_;
    Notices at_b_;
    // The order of these members matters: the factory is built from the engine, and Make uses the
    // factory and the Notices while a_ and b_ are being initialized. Destruction runs the other
    // way, connections first.
    std::shared_ptr<InMemoryEngine> engine_ = std::make_shared<InMemoryEngine>();
    std::shared_ptr<InMemoryPeerConnectionFactory> factory_ =
        std::make_shared<InMemoryPeerConnectionFactory>(engine_);
    std::shared_ptr<InMemoryPeerConnection> a_ = Make(at_a_);
    std::shared_ptr<InMemoryPeerConnection> b_ = Make(at_b_);
};

TEST_F(PeerConnectionTest, TwoConnectionsNegotiateGatherConnectAndCarryAChannel) {
    // The channel is made before the offer, so it asks for renegotiation and is carried by the
    // negotiation that follows. On the other side it is announced only after connection:2, which
    // is why waiting for channel:rpc yields b_'s full list.
    auto channel = a_->CreateDataChannel("rpc", {"proto v1"});
    EXPECT_EQ(at_a_.WaitFor("renegotiation").back(), "renegotiation");
    Negotiate();
    ExchangeCandidates();

    // Signaling follows offer and answer; gathering runs once per side; ICE connects both.
    const std::vector<std::string> a_expected = {
        "renegotiation", "signaling:1", "gathering:1",  "candidate", "candidate",   "gathering:2",
        "signaling:0",   "ice:1",       "connection:1", "ice:2",     "connection:2"};
    // The lists are compared whole, so a new or reordered notice breaks them. The sides differ
    // because a_ gathers once its offer is set locally and turns stable later, when the answer
    // arrives, while b_ turns stable by setting its own answer and gathers after that.
    EXPECT_EQ(at_a_.WaitFor("connection:2"), a_expected);
    const auto b_heard = at_b_.WaitFor("channel:rpc");
    const std::vector<std::string> b_expected = {
        "signaling:3", "signaling:0",  "gathering:1", "candidate",    "candidate",  "gathering:2",
        "ice:1",       "connection:1", "ice:2",       "connection:2", "channel:rpc"};
    EXPECT_EQ(b_heard, b_expected);
    const auto signaling = ThreadOf(engine_->SignalingThread());
    for (const auto& id : at_a_.Threads()) {
        EXPECT_EQ(id, signaling);
    }
    EXPECT_EQ(a_->IceConnectionState(), webrtc::IceConnectionState::IceConnectionConnected);
    EXPECT_EQ(b_->IceGatheringState(), webrtc::IceGatheringState::Complete);
    EXPECT_EQ(a_->SignalingState(), PeerConnectionSignalingState::Stable);
    // Back in the stable state, both descriptions count as current and nothing is left pending.
    EXPECT_TRUE(a_->CurrentLocalDescription() && a_->CurrentRemoteDescription());
    EXPECT_FALSE(a_->PendingLocalDescription() || a_->PendingRemoteDescription());

    // The announced end opens the pair once it is listened to; bytes then flow on their own.
    const auto announced = at_b_.Channels().at(0);
    EXPECT_EQ(announced->Protocol(), "proto v1");
    EXPECT_EQ(channel->State(), DataState::Connecting);
    TaskCompletionSource<std::vector<std::uint8_t>> received;
    auto listener = std::make_shared<DataChannelObserver>();
    listener->Message.Add([received](const DataBuffer& b) { received.TrySetResult(b.data); });
    announced->RegisterObserver(listener);
    // RegisterObserver has opened both ends by the time it returns, so the state is read without a
    // wait. The Send that follows needs no Drain call from the test.
    EXPECT_EQ(channel->State(), DataState::Open);
    ASSERT_TRUE(channel->Send({{1, 2, 3}, true}));
    EXPECT_EQ(Await(received.GetTask()), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(PeerConnectionTest, AChannelMadeAfterConnectingIsAnnouncedAtOnceWithoutRenegotiation) {
    Negotiate();
    ExchangeCandidates();
    at_b_.WaitFor("connection:2");
    (void)b_->CreateDataChannel("late", {});
    at_a_.WaitFor("channel:late");
    const auto b_texts = at_b_.Texts();
    // The count covers b_'s whole life: it was the answering side and had made no channel before
    // this one.
    EXPECT_EQ(std::count(b_texts.begin(), b_texts.end(), "renegotiation"), 0);
    // An announced channel is listed by the side that received it, just like one made there.
    EXPECT_EQ(a_->Channels().size(), 1U);
}

TEST_F(PeerConnectionTest, OnlyTheFirstChannelBeforeNegotiationAsksForRenegotiation) {
    (void)a_->CreateDataChannel("one", {});
    (void)a_->CreateDataChannel("two", {});
    Negotiate();  // its notices come after those of the two channels
    // This is a_'s last signaling notice of the negotiation, so a second renegotiation request
    // from either channel would already be in the list.
    at_a_.WaitFor("signaling:0");
    const auto texts = at_a_.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "renegotiation"), 1);
}

TEST_F(PeerConnectionTest, OffersListTheirChannelsWithEscapedLabels) {
    (void)a_->CreateDataChannel("a label: with spaces", {"p/1"});
    const auto sdp = Await(Create(*a_, true)).description->ToString();
    // A space separates label and protocol on this line, so spaces inside a label have to be
    // escaped to keep the two apart. Here a space becomes %20, the colon %3A and the slash in p/1
    // becomes %2F.
    EXPECT_NE(sdp.find("a=x-inmemory-channel:a%20label%3A%20with%20spaces p%2F1\r\n"),
              std::string::npos)
        << sdp;
    EXPECT_NE(sdp.find("a=x-inmemory-token:" + a_->Token()), std::string::npos);
}

TEST_F(PeerConnectionTest, DescriptionsThisEngineDidNotMakeOrThatAreOutOfTurnFail) {
    Notices at_c;
    // The second factory shares the engine, yet its offers are refused with the same text as plain
    // SDP. What a connection accepts is therefore bound to its factory, not to the engine's
    // threads.
    auto other_factory = std::make_shared<InMemoryPeerConnectionFactory>(engine_);
    auto foreign =
        std::static_pointer_cast<InMemoryPeerConnection>(other_factory->CreatePeerConnection(
            {}, std::make_shared<PeerConnectionDependencies>(at_c.Observer())));
    const auto foreign_offer = Await(Create(*foreign, true)).description;
    const auto own_offer = Await(Create(*a_, true)).description;
    struct Row {
        const char* what;
        std::shared_ptr<InMemoryPeerConnection> on;
        bool local;
        std::shared_ptr<SessionDescription> description;
        std::string failure;
    };
    // The rows run in turn on the same two connections, which works because a refused description
    // leaves the signaling state as it was. The answer row reuses the text of a_'s offer, so its
    // origin is known and the wrong state is what remains to be reported.
    const Row rows[] = {
        {"plain SDP", b_, false, WebRTC::CreateSessionDescription(SdpType::Offer, "v=0\r\n"),
         "Failed to set remote offer sdp: the description was not made by this engine."},
        {"another factory's offer", b_, false, foreign_offer,
         "Failed to set remote offer sdp: the description was not made by this engine."},
        {"own offer as remote", a_, false, own_offer,
         "Failed to set remote offer sdp: the description is this connection's own."},
        {"another's offer as local", b_, true, own_offer,
         "Failed to set local offer sdp: the description belongs to another connection."},
        {"answer while stable", b_, false,
         WebRTC::CreateSessionDescription(SdpType::Answer, own_offer->ToString()),
         "Failed to set remote answer sdp: Called in wrong state: stable"},
        {"none", a_, true, nullptr, "SessionDescription is NULL."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Await(Set(*row.on, row.local, row.description)), row.failure) << row.what;
    }
    EXPECT_EQ(Await(Create(*a_, false)).failure,
              "PeerConnection cannot create an answer in a state other than have-remote-offer "
              "or have-local-pranswer.");
    EXPECT_EQ(b_->SignalingState(), PeerConnectionSignalingState::Stable);
}

TEST_F(PeerConnectionTest, RemoteCandidatesNeedARemoteDescriptionAndAKnownSection) {
    const std::string line = "candidate:9 1 udp 100 10.0.0.1 4000 typ host";
    EXPECT_FALSE(b_->AddIceCandidate(WebRTC::CreateIceCandidate("0", 0, line)));
    const auto offer = Await(Create(*a_, true)).description;
    ASSERT_EQ(Await(Set(*b_, false, offer)), "");
    // A section id that is given decides alone: id 7 is refused although index 0 exists. The index
    // counts only when the id is empty, so index 3 fails and index 0 is accepted below. A null
    // candidate returns false and does not throw.
    EXPECT_FALSE(b_->AddIceCandidate(WebRTC::CreateIceCandidate("7", 0, line)));
    EXPECT_FALSE(b_->AddIceCandidate(WebRTC::CreateIceCandidate("", 3, line)));
    EXPECT_FALSE(b_->AddIceCandidate(nullptr));
    EXPECT_TRUE(b_->AddIceCandidate(WebRTC::CreateIceCandidate("0", 0, line)));
    EXPECT_TRUE(b_->AddIceCandidate(WebRTC::CreateIceCandidate("", 0, line)));
}

TEST_F(PeerConnectionTest, CloseEndsBothSidesAndTheirChannels) {
    auto channel = a_->CreateDataChannel("rpc", {});
    Negotiate();
    ExchangeCandidates();
    at_b_.WaitFor("channel:rpc");
    // An announced channel stays connecting until its end has an observer, so even one without
    // handlers is enough to open the pair.
    at_b_.Channels().at(0)->RegisterObserver(std::make_shared<DataChannelObserver>());
    ASSERT_EQ(channel->State(), DataState::Open);

    a_->Close();
    for (auto* notices : {&at_a_, &at_b_}) {
        const auto texts = notices->WaitFor("connection:5");
        // Only the tail is compared, as the earlier notices belong to connecting. The wait is for
        // connection:5 because it is the last of the three, so the returned list ends with it on
        // both sides.
        EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
                  (std::vector<std::string>{"signaling:5", "ice:6", "connection:5"}));
    }
    for (const auto& pc : {a_, b_}) {
        EXPECT_EQ(pc->SignalingState(), PeerConnectionSignalingState::Closed);
        EXPECT_EQ(pc->IceConnectionState(), webrtc::IceConnectionState::IceConnectionClosed);
        EXPECT_EQ(pc->Channels().at(0)->State(), DataState::Closed);
        // After closing, the calls fail in different ways: a candidate is refused with false,
        // making a channel throws, and creating an offer reports through the failure callback.
        EXPECT_FALSE(pc->AddIceCandidate(at_a_.Candidates().at(0)));
        EXPECT_THROW((void)pc->CreateDataChannel("x", {}), InvalidOperationException);
    }
    EXPECT_EQ(Await(Create(*a_, true)).failure,
              "CreateOffer called when PeerConnection is closed.");
}

TEST_F(PeerConnectionTest, StatsDescribeWhatWasExchangedUnlessOverridden) {
    // These helpers wait for the callback and return its list, so each call below is one complete
    // request. They take the base class, as the statistics calls belong to the general interface.
    auto transport = [](PeerConnection& pc) {
        TaskCompletionSource<std::vector<TransportStats>> done;
        auto callback = std::make_shared<TransportStatsCallback>();
        callback->Completed.Add([done](const auto& stats) { done.TrySetResult(stats); });
        pc.GetTransportStats(callback);
        return Await(done.GetTask());
    };
    auto pairs = [](PeerConnection& pc) {
        TaskCompletionSource<std::vector<IceCandidatePairStats>> done;
        auto callback = std::make_shared<IceCandidatePairStatsCallback>();
        callback->Completed.Add([done](const auto& stats) { done.TrySetResult(stats); });
        pc.GetIceCandidatePairStats(callback);
        return Await(done.GetTask());
    };
    auto candidates = [](PeerConnection& pc, bool local) {
        TaskCompletionSource<std::vector<IceCandidateStats>> done;
        auto callback = std::make_shared<IceCandidateStatsCallback>();
        callback->Completed.Add([done](const auto& stats) { done.TrySetResult(stats); });
        local ? pc.GetLocalIceCandidateStats(callback) : pc.GetRemoteIceCandidateStats(callback);
        return Await(done.GetTask());
    };
    EXPECT_TRUE(transport(*a_).empty());
    EXPECT_TRUE(pairs(*a_).empty());

    Negotiate();
    ExchangeCandidates();
    // The texts tie the two lists together: the transport entry T01 names CPIL1_IR1, and the pair
    // entry of that name refers to IL1, IR1 and back to T01.
    EXPECT_EQ(transport(*a_), (std::vector<TransportStats>{{"T01", "CPIL1_IR1"}}));
    EXPECT_EQ(pairs(*a_), (std::vector<IceCandidatePairStats>{
                              {"CPIL1_IR1", "IL1", "IR1", true, "succeeded", "T01"}}));
    const auto local = candidates(*a_, true);
    ASSERT_EQ(local.size(), 2U);
    EXPECT_EQ(local[0].Ip, "127.0.0.1");
    EXPECT_EQ(local[1].Ip, "::1");
    EXPECT_EQ(local[0].Priority, 2122260223);
    EXPECT_EQ(local[0].CandidateType, "host");
    EXPECT_EQ(local[0].Protocol, "udp");
    const auto remote = candidates(*a_, false);
    ASSERT_EQ(remote.size(), 2U);
    // What a_ reports as remote are the candidates b_ gathered, in the same order, so the first
    // ports agree.
    EXPECT_EQ(remote[0].Port, candidates(*b_, true)[0].Port);

    IceCandidateStats negative;
    negative.Priority = -5;
    // An override replaces the collected list and is handed out unaltered, so even a negative
    // priority reaches the reader.
    a_->OverrideRemoteIceCandidateStats({negative, IceCandidateStats{}});
    EXPECT_EQ(candidates(*a_, false).at(0).Priority, -5);
}

TEST_F(PeerConnectionTest, TestControlsFailHoldOrRepeatTheNextOperation) {
    a_->FailNext(Operation::CreateOffer, "no offer today");
    EXPECT_EQ(Await(Create(*a_, true)).failure, "no offer today");
    EXPECT_TRUE(Await(Create(*a_, true)).description) << "only the next call fails";

    a_->HoldNext(Operation::SetLocalDescription);
    // Holding affects only the set operation, so the create call in this argument still completes.
    // The held call also leaves the description unapplied, as the stable state below shows.
    const auto held = Set(*a_, true, Await(Create(*a_, true)).description);
    // Completions come in call order: once a later one has arrived, the held one would have.
    ASSERT_TRUE(Await(Create(*a_, true)).description);
    EXPECT_FALSE(held.IsCompleted());
    EXPECT_EQ(a_->SignalingState(), PeerConnectionSignalingState::Stable);

    // The counter is captured by reference, so the test has to wait for the second success before
    // it ends. The earlier hold was used up by one call, which lets this SetLocalDescription
    // complete, and do so twice.
    int successes = 0;
    TaskCompletionSource<bool> second;
    auto observer = std::make_shared<SetSessionDescriptionObserver>();
    observer->Success.Add([&successes, second] {
        if (++successes == 2) {
            second.TrySetResult(true);
        }
    });
    a_->CompleteTwiceNext(Operation::SetLocalDescription);
    a_->SetLocalDescription(observer, Await(Create(*a_, true)).description);
    EXPECT_TRUE(Await(second.GetTask()));

    // Statistics requests cannot be made to fail this way; naming one is an argument error thrown
    // at once.
    EXPECT_THROW(a_->FailNext(Operation::GetTransportStats, "x"), ArgumentException);
}

TEST_F(PeerConnectionTest, KeepsTheConfigurationAsGivenAndCountsWhatItMade) {
    RTCConfiguration config;
    // The empty entry in the server list has to survive as well, and a policy that was never set
    // stays without a value instead of receiving a default.
    config.IceServers =
        std::vector<std::optional<IceServer>>{IceServer{{"stun:a"}, "u", "p"}, std::nullopt};
    config.SdpSemantics = SdpSemantics::UnifiedPlan;
    Notices notices;
    const auto made = Make(notices, config);
    EXPECT_EQ(made->Configuration().IceServers, config.IceServers);
    EXPECT_EQ(made->Configuration().SdpSemantics, SdpSemantics::UnifiedPlan);
    EXPECT_FALSE(made->Configuration().BundlePolicy.has_value());
    // Two connections come from the fixture and one from this test. The refused call with null
    // dependencies below throws and leaves the count at 3.
    EXPECT_EQ(factory_->CreatedCount(), 3U);
    EXPECT_EQ(factory_->Connections().size(), 3U);
    EXPECT_THROW((void)factory_->CreatePeerConnection({}, nullptr), ArgumentNullException);
    EXPECT_EQ(factory_->CreatedCount(), 3U);
}

TEST(IceCandidate, ParsesCandidateLinesIntoTheEngineForm) {
    struct Row {
        const char* line;
        const char* text;  // null: refused
    };
    // Accepted lines come back normalized: repeated spaces shrink to one and UDP turns to lower
    // case, while trailing name and value pairs are kept. Among the refused are a line with the a=
    // prefix, an empty first field, port 65536 (65535 is the highest accepted), a negative
    // priority and an extension name without its value.
    const Row rows[] = {
        {"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host",
         "candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host"},
        {"candidate:abc  1 UDP 7 ::1  9 typ srflx raddr 0.0.0.0 rport 0",
         "candidate:abc 1 udp 7 ::1 9 typ srflx raddr 0.0.0.0 rport 0"},
        {"candidate:1 1 udp 1 h 65535 typ host generation 0",
         "candidate:1 1 udp 1 h 65535 typ host generation 0"},
        {"", nullptr},
        {"a=candidate:1 1 udp 1 h 1 typ host", nullptr},
        {"candidate: 1 udp 1 h 1 typ host", nullptr},
        {"candidate:1 1 udp 1 h 65536 typ host", nullptr},
        {"candidate:1 1 udp -1 h 1 typ host", nullptr},
        {"candidate:1 1 udp 1 h 1 kind host", nullptr},
        {"candidate:1 1 udp 1 h 1 typ host generation", nullptr},
    };
    for (const auto& row : rows) {
        if (row.text == nullptr) {
            EXPECT_THROW((void)WebRTC::CreateIceCandidate("0", 0, row.line), ArgumentException)
                << row.line;
        } else {
            EXPECT_EQ(WebRTC::CreateIceCandidate("0", 0, row.line)->ToString(), row.text);
        }
    }
}

class MediaTrackTest : public ::testing::Test {
protected:
    // Counts the changes raised, with the thread of the last one.
    void Listen() {
        // The handler runs on an engine thread, so counter and thread id are written under the
        // mutex. Changes raised before Listen is called are not counted.
        track_->OnMediaSourceChanged.Add([this] {
            std::lock_guard lock(mutex_);
            ++changes_;
            thread_ = std::this_thread::get_id();
            changed_.notify_all();
        });
    }
    void WaitForChanges(int count) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, kDeadline, [&] { return changes_ >= count; }));
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int changes_ = 0;
    std::thread::id thread_;
    // Declared after what its handlers touch, so they outlive its threads.
    std::unique_ptr<InMemoryEngine> engine_ = std::make_unique<InMemoryEngine>();
    // The track gets the worker thread's context from the engine, so the engine has to be declared
    // first; the track is then also destroyed before it.
    std::shared_ptr<InMemoryMediaStreamTrack> track_ =
        std::make_shared<InMemoryMediaStreamTrack>(engine_->WorkerThread().Context(), nullptr);
};

TEST_F(MediaTrackTest, AnnouncesSourceChangesOnTheWorkerThread) {
    Listen();
    auto source = std::make_shared<media::MediaStreamSource>();
    track_->SetSource(source);
    WaitForChanges(1);
    EXPECT_EQ(track_->Source(), source);
    EXPECT_EQ(thread_, ThreadOf(engine_->WorkerThread()));

    // A successful reset raises a change of its own, which makes this the second one. Once the
    // track is marked dead, ResetSource returns false.
    ASSERT_TRUE(track_->ResetSource());
    WaitForChanges(2);
    EXPECT_NE(track_->Source(), source) << "a reset brings a fresh source";
    EXPECT_NE(std::dynamic_pointer_cast<media::MediaStreamSource>(track_->Source()), nullptr);

    track_->MarkDead();
    EXPECT_FALSE(track_->ResetSource());
}

TEST_F(MediaTrackTest, ASourceSetAfterTheNextReadAppearsInsideThatRead) {
    auto source = std::make_shared<media::MediaStreamSource>();
    track_->SetSourceAfterNextRead(source);
    // The first read returns the old value, null, and puts the new source in place before it
    // returns; the second read then sees it.
    EXPECT_EQ(track_->Source(), nullptr) << "the read itself still sees the old source";
    Listen();
    EXPECT_EQ(track_->Source(), source);
    EXPECT_EQ(changes_, 0) << "the change was raised inside the first read, before listening";
}

TEST_F(MediaTrackTest, FailingReadsThrowTheGivenTextUntilCleared) {
    track_->FailSourceReads("camera gone");
    try {
        (void)track_->Source();
        ADD_FAILURE() << "the read should have failed";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "camera gone");
    }
    track_->FailSourceReads("");
    EXPECT_EQ(track_->Source(), nullptr);
    // ResetSource still returns true here, unlike on a dead track, so its result tells whether the
    // track is alive and not whether a source was replaced.
    EXPECT_TRUE(track_->ResetSource()) << "without a source a reset changes nothing";
}

}  // namespace
}  // namespace plat::webrtc
