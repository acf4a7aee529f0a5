/*
 * Exercises the networking objects from script: WebSockets against a peer on the loopback address,
 * plain and over TLS, and Wi-Fi and connection information from in-memory platforms. Each test
 * evaluates script that creates the native object and calls done with a text, which Outcome then
 * returns for comparison. Socket tests first make sure that the peer has a port, since it is
 * pasted into the address. What the server side saw is read from the peer's own output lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <plat/net/NetworkInformation.h>
#include <plat/net/WifiPlatform.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "Support/ScriptEngineFixture.h"
#include "WebSocketPeer.h"

namespace LinkdeckPwa {
namespace {

// The peer is a member, so it is created before the test body and outlives the script that talks
// to it.
class NetworkingScriptTest : public Testing::ScriptEngineFixture {
protected:
    NetworkingScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckPwa") {}

    plat::net::testing::WebSocketPeer peer_{std::string(NET_TEST_DATA) + "/websocket_peer.py"};
};

TEST_F(NetworkingScriptTest, WebSocketExchangesAMessageWithThePeer) {
    ASSERT_FALSE(peer_.Port().empty());
    (void)Eval("var ws = new LinkdeckPwa.WebObjects.Networking.WebSocket('ws://127.0.0.1:" +
         peer_.Port() +
         "/');"
         "ws.oneror = function (text) { done('error ' + text); };"
         "ws.onopen = function () { ws.send(new Uint8Array([116, 101, 120, 116, 58, 104, 105])); };"
         "ws.onmessage = function (m) {"
         "  var bytes = new Uint8Array(m.data);"
         "  done(ws.binaryType + ' ' + ws.readyState + ' ' + String.fromCharCode.apply(null, bytes));"
         "};");
    // The parts are the default binaryType, readyState 1, which is open, and the received bytes
    // turned back into characters. Sending waits for onopen because a socket that is still
    // connecting cannot send.
    EXPECT_EQ(Outcome(), "arraybuffer 1 hi");
    (void)Eval("ws.close();");
    // The script closes without a status code, and 1005 is the value WebSocket reserves for a
    // close frame that carried none.
    EXPECT_EQ(peer_.ReadLine(), "closed 1005");
}

// The loopback peer over TLS. One ctest entry runs these with SSL_CERT_FILE naming the
// fixtures' root in place of the system's authorities; "other-chain.pem" comes from a root
// nobody trusts.
class SecureWebSocketScriptTest : public Testing::ScriptEngineFixture {
protected:
    SecureWebSocketScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckPwa") {}

    // Order matters: the flag is followed by the certificate chain and then its private key, both
    // taken from the test data directory.
    static std::vector<std::string> Tls(const std::string& chain, const std::string& key) {
        return {"--tls", std::string(NET_TEST_DATA) + "/" + chain, std::string(NET_TEST_DATA) + "/" + key};
    }
    static std::string Script() { return std::string(NET_TEST_DATA) + "/websocket_peer.py"; }
};

TEST_F(SecureWebSocketScriptTest, ExchangesAMessageWithATrustedServer) {
    // The pointer is tested before a string is built from it, as the variable may be unset. Only
    // the end of the path is compared, so the location of the source tree does not matter. Without
    // the fixtures' root the handshake would fail, hence the skip.
    const char* trusted = std::getenv("SSL_CERT_FILE");
    if (trusted == nullptr || !std::string(trusted).ends_with("/platform/net/tests/data/root.pem")) {
        GTEST_SKIP() << "runs in the ctest entry that trusts the fixtures' root";
    }
    plat::net::testing::WebSocketPeer peer(Script(), Tls("chain.pem", "leaf.key"));
    ASSERT_FALSE(peer.Port().empty());
    (void)Eval("var ws = new LinkdeckPwa.WebObjects.Networking.WebSocket('wss://127.0.0.1:" + peer.Port() +
               "/');"
               "ws.oneror = function (text) { done('error ' + text); };"
               "ws.onopen = function () { ws.send(new Uint8Array([116, 101, 120, 116, 58, 104, 105])); };"
               "ws.onmessage = function (m) { done(String.fromCharCode.apply(null, new Uint8Array(m.data))); };");
    EXPECT_EQ(Outcome(), "hi");
    (void)Eval("ws.close();");
    EXPECT_EQ(peer.ReadLine(), "closed 1005");
}

// Needs no skip, because the server's chain is refused with either set of authorities. The handler
// also tells an empty error text from a real one.
TEST_F(SecureWebSocketScriptTest, AnUntrustedServerFailsTheConnectOnceAndEndsClosed) {
    plat::net::testing::WebSocketPeer peer(Script(), Tls("other-chain.pem", "other-leaf.key"));
    ASSERT_FALSE(peer.Port().empty());
    (void)Eval("var calls = 0;"
               "var ws = new LinkdeckPwa.WebObjects.Networking.WebSocket('wss://127.0.0.1:" + peer.Port() +
               "/');"
               "ws.onopen = function () { done('opened'); };"
               "ws.oneror = function (text) { ++calls; done(text.length > 0 ? 'error' : 'no text'); };");
    EXPECT_EQ(Outcome(), "error");
    // Read after the outcome: the error handler ran once, and readyState 3 means closed, so the
    // failed connect does not leave the socket connecting.
    EXPECT_EQ(Eval("calls + ' ' + ws.readyState"), "1 3");
}

// Members are initialised before the constructor body, so both in-memory platforms are already
// installed when the body fills them.
class NetworkInformationScriptTest : public Testing::ScriptEngineFixture {
protected:
    NetworkInformationScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckPwa") {
        using namespace plat::net;
        // One profile serves both the adapter and the connection list. Its own name is "Home" and
        // its SSID is "HomeNet"; the two differ so that a test can tell which of them reaches
        // script.
        const ConnectionProfile home{"Home", true, false, WlanConnectionProfileDetails{"HomeNet"},
                                     NetworkConnectivityLevel::InternetAccess};
        wifi_->SetAdapters({{"wlan0",
                             home,
                             {{"HomeNet", "aa:aa", 5180000, -55.5, WiFiNetworkKind::Infrastructure}},
                             1'200'000'000,
                             0,
                             0}});
        network_->SetConnectionProfiles({home});
        network_->SetInternetConnectionProfile("Home");
    }

    std::shared_ptr<plat::net::InMemoryWifiPlatform> wifi_ = std::make_shared<plat::net::InMemoryWifiPlatform>();
    std::shared_ptr<plat::net::InMemoryNetworkInformation> network_ =
        std::make_shared<plat::net::InMemoryNetworkInformation>();
    plat::net::ScopedWifiPlatform scopedWifi_{wifi_};
    plat::net::ScopedNetworkInformation scopedNetwork_{network_};
};

// The first half builds a record in script, where only ssid is reassigned and the others must keep
// their constructor values. The second half gets a record from the provider, with the adapter's
// figures from the fixture. In both, the network kind appears as its name and not as a number.
TEST_F(NetworkInformationScriptTest, RecordsAndNamesReachScript) {
    EXPECT_EQ(Eval("var r = new LinkdeckPwa.WebObjects.NetworkInformationWrapper(true, 2412000, 54000000, 'Adhoc',"
                   " -70.5, 's', 'b');"
                   "r.ssid = 'renamed';"
                   "[r.isWifi, r.frequencyKhz, r.inboundMaxBits, r.networkKind, r.rssidBm, r.ssid, r.bssid].join();"),
              "true,2412000,54000000,Adhoc,-70.5,renamed,b");
    (void)Eval("new LinkdeckPwa.WebObjects.NetworkInformationProvider().getWifiInformation().then("
               "  function (list) {"
               "    var r = list[0];"
               "    done(list.length + ' ' + [r.isWifi, r.frequencyKhz, r.inboundMaxBits, r.networkKind, r.rssidBm,"
               "                              r.ssid, r.bssid].join());"
               "  },"
               "  function (e) { done('error ' + e.message); });");
    // The leading 1 is the length of the list, followed by the fields of its only record.
    EXPECT_EQ(Outcome(), "1 true,5180000,1200000000,Infrastructure,-55.5,HomeNet,aa:aa");
}

// An added listener alone does not make isInvocable true. The access point is listed by its SSID
// "HomeNet", not by the profile name "Home".
TEST_F(NetworkInformationScriptTest, WifiControllerAndInternetListenerAreDefaultConstructible) {
    EXPECT_EQ(Eval("var l = new LinkdeckPwa.WebObjects.InternetConnectedListener();"
                   "l.addEventListener('internetconnected', function () {});"
                   "String(l.isInvocable);"),
              "false");
    (void)Eval("new LinkdeckPwa.WebObjects.Networking.WifiController().getConnectedAps().then("
               "  function (names) { done(names.join()); }, function (e) { done('error ' + e.message); });");
    EXPECT_EQ(Outcome(), "HomeNet");
}

}  // namespace
}  // namespace LinkdeckPwa

#if defined(__SANITIZE_ADDRESS__)
// After a failed TLS handshake the TLS library keeps some of the connection's state after the
// socket, its stream and its context are gone, and frees it only at its own clean-up: the leak
// check, which sees only the library's frames, reports it at this suite's end. This suite's own
// objects are released through the script engine, whose lifetime tests cover them.
extern "C" const char* linkdeck_suite_lsan_suppressions();

// Each line is one LeakSanitizer pattern, matched against the frames of a leak's stack. A leak
// with no frame from either library is still reported.
extern "C" const char* linkdeck_suite_lsan_suppressions() {
    return "leak:libcrypto.so\nleak:libssl.so\n";
}
#endif
