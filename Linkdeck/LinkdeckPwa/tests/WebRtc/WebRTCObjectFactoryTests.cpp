/*
 * Checks the factory that makes connections and value objects for script, and the WAToRTC
 * conversions between script objects and their engine forms. A peer connection request turns the
 * given servers into an engine configuration, creates the engine connection and wraps it, so the
 * tests read the configuration back from the engine's latest connection. Refused requests are
 * checked to have created none. The conversion tests call WAToRTC directly and need no loop or
 * fixture.
 */
#include "LinkdeckPwa/WebObjects/WebRtc/WebRTCObjectFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/WebRtc/WAToRTC.h"
#include "Support/Loops.h"
#include "plat/webrtc/InMemoryPeerConnectionFactory.h"
#include "plat/webrtc/WebRTC.h"

namespace LinkdeckPwa {
namespace {

using plat::webrtc::BundlePolicy;
using plat::webrtc::IceTransportsType;
using plat::webrtc::InMemoryPeerConnection;
using plat::webrtc::SdpSemantics;
using plat::webrtc::SdpType;
using Testing::RunOn;
using WebObjects::WebRtc::RTCIceServerWA;
using WebObjects::WebRtc::WAToRTC;

using ServerList = std::vector<std::shared_ptr<RTCIceServerWA>>;

// Written just as the engine prints a candidate, since the round-trip test compares the engine's
// output with it character by character.
constexpr const char* kLine = "candidate:7 1 udp 2122260223 192.0.2.1 50010 typ host";

class ObjectFactoryTest : public ::testing::Test {
protected:
    // The engine connection behind the factory's latest peer connection.
    std::shared_ptr<InMemoryPeerConnection> LatestEngineConnection() const {
        // back() is the newest connection, so a further CreatePeerConnection changes what this
        // returns; read it right after the creation under test.
        return engine_->Connections().back();
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> script_ = plat::EventLoop::Start("script");
    std::shared_ptr<plat::webrtc::InMemoryPeerConnectionFactory> engine_ =
        std::make_shared<plat::webrtc::InMemoryPeerConnectionFactory>(
            std::make_shared<plat::webrtc::InMemoryEngine>());
    WebRTCObjectFactory factory_{engine_};
};

TEST_F(ObjectFactoryTest, MakesValueObjectsHoldingWhatItIsGiven) {
    EXPECT_EQ(factory_.Lib(), "winrtc");

    // 65535 is the largest unsigned 16-bit value; taken as a signed 16-bit number it would come
    // back as -1.
    const auto candidate = factory_.CreateIceCandidate(kLine, "audio", 65535);
    EXPECT_EQ(candidate->Candidate(), kLine);
    EXPECT_EQ(candidate->SdpMid(), "audio");
    EXPECT_EQ(candidate->SdpMLineIndex(), 65535) << "widened, not wrapped to a negative index";

    const auto server =
        factory_.CreateIceServer(std::vector<std::string>{"stun:a", "turn:b"}, "user", "secret");
    EXPECT_EQ(server->Urls(), (std::vector<std::string>{"stun:a", "turn:b"}));
    EXPECT_EQ(server->Username(), "user");
    EXPECT_EQ(server->Credential(), "secret");

    const auto description = factory_.CreateSessionDescription(SdpType::PrAnswer, "v=0");
    EXPECT_EQ(description->SdpType(), SdpType::PrAnswer);
    EXPECT_EQ(description->Sdp(), "v=0");
    EXPECT_NE(factory_.CreateRpcMessageSerializer(), factory_.CreateRpcMessageSerializer());
}

TEST_F(ObjectFactoryTest, ConfiguresFullAndBareConnectionsAsScriptExpects) {
    // An empty server list is still a list: the engine gets a present but empty value, along with
    // explicit bundle and transport policies. Called with no argument, the factory leaves those
    // three fields unset. The SDP semantics are set either way.
    const auto full =
        RunOn(*script_, [this] { return factory_.CreatePeerConnection(ServerList{}); });
    const auto& config = LatestEngineConnection()->Configuration();
    ASSERT_TRUE(config.IceServers.has_value());
    EXPECT_TRUE(config.IceServers->empty());
    EXPECT_EQ(config.BundlePolicy, BundlePolicy::Balanced);
    EXPECT_EQ(config.SdpSemantics, SdpSemantics::UnifiedPlan);
    EXPECT_EQ(config.IceTransportType, IceTransportsType::All);

    const auto bare = RunOn(*script_, [this] { return factory_.CreatePeerConnection(); });
    const auto& bare_config = LatestEngineConnection()->Configuration();
    EXPECT_FALSE(bare_config.IceServers.has_value());
    EXPECT_FALSE(bare_config.BundlePolicy.has_value());
    EXPECT_EQ(bare_config.SdpSemantics, SdpSemantics::UnifiedPlan);
    EXPECT_FALSE(bare_config.IceTransportType.has_value());

    // An empty optional also leaves the servers unset, so "no list given" and "an empty list" stay
    // distinct in the engine.
    const auto absent = RunOn(
        *script_, [this] { return factory_.CreatePeerConnection(std::optional<ServerList>{}); });
    EXPECT_FALSE(LatestEngineConnection()->Configuration().IceServers.has_value());
}

TEST_F(ObjectFactoryTest, PassesServersInOrderAndNeverLogsTheirCredential) {
    const ServerList servers = {
        factory_.CreateIceServer(std::vector<std::string>{"stun:one"}, "u1", "first-secret"),
        nullptr,
        factory_.CreateIceServer(std::vector<std::string>{"turn:two"}, "u2", "second-secret")};
    const auto made = RunOn(*script_, [&] { return factory_.CreatePeerConnection(servers); });
    const auto& converted = *LatestEngineConnection()->Configuration().IceServers;
    // The null entry in the middle keeps its place as an absent server, so the third one is still
    // at index 2; dropping it would shift the rest.
    ASSERT_EQ(converted.size(), 3U);
    EXPECT_EQ(converted[0], (plat::webrtc::IceServer{{"stun:one"}, "u1", "first-secret"}));
    EXPECT_FALSE(converted[1].has_value());
    EXPECT_EQ(converted[2]->Password, "second-secret");
    for (const auto& line : log_->Lines()) {
        // Both credentials contain "secret", so one search covers the two. The line text and its
        // separate pii text are both looked at.
        EXPECT_EQ(line.line.find("secret"), std::string::npos) << line.line;
        EXPECT_EQ(line.pii.find("secret"), std::string::npos) << line.pii;
    }
}

TEST_F(ObjectFactoryTest, AServerWithoutUrlsFailsBeforeAnyEngineConnectionExists) {
    const ServerList servers = {
        factory_.CreateIceServer(std::vector<std::string>{"stun:one"}, "", ""),
        std::make_shared<RTCIceServerWA>()};
    // The second server is default-made and has no URLs. The conversion throws on it although the
    // first is fine, and since it runs before the engine is asked for a connection, the created
    // count stays at 0.
    EXPECT_THROW(RunOn(*script_, [&] { return factory_.CreatePeerConnection(servers); }),
                 plat::ArgumentNullException);
    EXPECT_EQ(engine_->CreatedCount(), 0U);
}

TEST_F(ObjectFactoryTest, RefusesAPeerConnectionOffAnyScriptThread) {
    // The test thread has no sync context. That has to be found out before the engine is asked for
    // a connection, or one without an owning object would remain.
    EXPECT_THROW((void)factory_.CreatePeerConnection(), plat::InvalidOperationException);
    EXPECT_EQ(engine_->CreatedCount(), 0U) << "nothing is left behind in the engine";
    EXPECT_THROW(WebRTCObjectFactory(nullptr), plat::ArgumentNullException);
}

TEST(WAToRTC, CandidatesRoundTripThroughTheEngineForm) {
    // The upper-case UDP and the double space differ from kLine: the text is parsed on the way in
    // and printed anew on the way out, so its spelling is normalized while mid and index pass
    // unchanged.
    auto candidate = std::make_shared<WebObjects::WebRtc::RTCIceCandidateWA>(
        "candidate:7 1 UDP 2122260223 192.0.2.1  50010 typ host", "data", 65535);
    const auto back = WAToRTC::ToWa(WAToRTC::FromWA(candidate));
    EXPECT_EQ(back->SdpMid(), "data");
    EXPECT_EQ(back->SdpMLineIndex(), 65535);
    EXPECT_EQ(back->Candidate(), kLine) << "the engine's text form of the same candidate";
}

TEST(WAToRTC, MapsAbsentToAbsent) {
    // The nulls are typed so that the overload for each kind is chosen; a bare nullptr would fit
    // several. Servers and server lists turn into an empty optional, the others into a null
    // pointer.
    EXPECT_EQ(WAToRTC::ToWa(std::shared_ptr<plat::webrtc::SessionDescription>()), nullptr);
    EXPECT_EQ(WAToRTC::FromWA(std::shared_ptr<WebObjects::WebRtc::RTCSessionDescriptionWA>()),
              nullptr);
    EXPECT_EQ(WAToRTC::ToWa(std::shared_ptr<plat::webrtc::IceCandidate>()), nullptr);
    EXPECT_EQ(WAToRTC::FromWA(std::shared_ptr<WebObjects::WebRtc::RTCIceCandidateWA>()), nullptr);
    EXPECT_FALSE(WAToRTC::FromWA(std::shared_ptr<RTCIceServerWA>()).has_value());
    EXPECT_FALSE(WAToRTC::FromWA(std::optional<ServerList>()).has_value());
    EXPECT_EQ(WAToRTC::ToWa(std::shared_ptr<plat::webrtc::DataChannel>()), nullptr);
}

TEST(WAToRTC, DescriptionsKeepTypeAndText) {
    for (const auto type :
         {SdpType::Offer, SdpType::PrAnswer, SdpType::Answer, SdpType::Rollback}) {
        // Starts from the engine form and goes to script and back, so both directions are covered,
        // and the text has to keep its line ending throughout.
        const auto engine = plat::webrtc::WebRTC::CreateSessionDescription(type, "v=0\r\n");
        const auto script = WAToRTC::ToWa(engine);
        EXPECT_EQ(script->SdpType(), type);
        EXPECT_EQ(script->Sdp(), "v=0\r\n");
        EXPECT_EQ(WAToRTC::FromWA(script)->Type(), type);
        EXPECT_EQ(WAToRTC::FromWA(script)->ToString(), "v=0\r\n");
    }
}

TEST(WAToRTC, StatisticsCopyTheirFieldsWideningCandidateNumbersWithTheirSign) {
    plat::webrtc::IceCandidateStats engine;
    engine.CandidateType = "host";
    engine.Id = "IL1";
    engine.Ip = "::1";
    engine.NetworkType = "wifi";
    engine.Port = -1;
    engine.Priority = -2122260223;
    engine.Protocol = "udp";
    engine.RelayProtocol = "tls";
    engine.TransportId = "T01";
    engine.Url = "stun:x";
    const auto converted = WAToRTC::ToWa(engine);
    // Widening must keep the sign: taken as unsigned 32-bit numbers, this priority would become
    // 2172707073 and the port of -1 would become 4294967295.
    EXPECT_EQ(converted->Priority(), -2122260223LL);
    EXPECT_EQ(converted->Port(), -1LL);
    EXPECT_EQ(converted->CandidateType(), "host");
    EXPECT_EQ(converted->Id(), "IL1");
    EXPECT_EQ(converted->Ip(), "::1");
    EXPECT_EQ(converted->NetworkType(), "wifi");
    EXPECT_EQ(converted->Protocol(), "udp");
    EXPECT_EQ(converted->RelayProtocol(), "tls");
    EXPECT_EQ(converted->TransportId(), "T01");
    EXPECT_EQ(converted->Url(), "stun:x");

    // The three ids differ, so a swap of the local and remote candidate would show.
    const auto pair = WAToRTC::ToWa(
        plat::webrtc::IceCandidatePairStats{"CP1", "IL1", "IR1", true, "succeeded", "T01"});
    EXPECT_EQ(pair->Id(), "CP1");
    EXPECT_EQ(pair->LocalCandidateId(), "IL1");
    EXPECT_EQ(pair->RemoteCandidateId(), "IR1");
    EXPECT_TRUE(pair->Nominated());
    EXPECT_EQ(pair->State(), "succeeded");

    const auto transport = WAToRTC::ToWa(plat::webrtc::TransportStats{"T01", "CP1"});
    EXPECT_EQ(transport->Id(), "T01");
    EXPECT_EQ(transport->SelectedCandidatePairId(), "CP1");
}

}  // namespace
}  // namespace LinkdeckPwa
