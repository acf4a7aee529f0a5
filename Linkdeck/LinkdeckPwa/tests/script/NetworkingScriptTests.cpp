#include <gtest/gtest.h>

#include <string>

#include "LinkdeckPwa/ScriptClasses.h"
#include "Support/ScriptEngineFixture.h"
#include "WebSocketPeer.h"

namespace LinkdeckPwa {
namespace {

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
    EXPECT_EQ(Outcome(), "arraybuffer 1 hi");
    (void)Eval("ws.close();");
    EXPECT_EQ(peer_.ReadLine(), "closed 1005");
}

}  // namespace
}  // namespace LinkdeckPwa
