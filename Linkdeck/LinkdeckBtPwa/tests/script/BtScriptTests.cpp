#include <gtest/gtest.h>

#include "LinkdeckBtPwa/ScriptClasses.h"
#include "Support/ScriptEngineFixture.h"

namespace LinkdeckBtPwa {
namespace {

class BtScriptTest : public LinkdeckPwa::Testing::ScriptEngineFixture {
protected:
    BtScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckBtPwa") {}
};

TEST_F(BtScriptTest, TheObjectsAreReachableAsTheWebApplicationExpects) {
    EXPECT_EQ(Eval("const W = LinkdeckBtPwa.WebObjects;"
                   "[typeof new W.GenericRfcommService().setUuid,"
                   " typeof new W.BtConnectionService().connect,"
                   " new W.BtConnectionMonitor().isInvocable,"
                   " typeof new W.Pairing.BtPairingManagerWrapper().pairWithAnyDevice,"
                   " LinkdeckBtPwa.common.ProfileConnState.connected,"
                   " (() => { try { new W.Pairing.Model.PairingDeviceInfoUwp(); return 'made'; }"
                   "          catch (e) { return e instanceof TypeError; } })()].join(',')"),
              "function,function,true,function,1,true");
    Eval("const m = new LinkdeckBtPwa.WebObjects.BtConnectionMonitor();"
         "m.monitorDevices([]).then(() => done('resolved'), e => done('rejected ' + e.message));");
    EXPECT_EQ(Outcome(), "resolved");
}

}  // namespace
}  // namespace LinkdeckBtPwa
