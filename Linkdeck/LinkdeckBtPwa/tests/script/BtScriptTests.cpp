#include <gtest/gtest.h>

#include <string>

#include <plat/jsengine/ClassRegistry.h>

#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionMonitor.h"
#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"
#include "LinkdeckBtPwa/WebObjects/GenericRfcommService.h"
#include "LinkdeckBtPwa/WebObjects/Pairing/BtPairingManagerWrapper.h"
#include "Support/ScriptEngineFixture.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa {
namespace {

class BtScriptTest : public LinkdeckPwa::Testing::ScriptEngineFixture {
protected:
    BtScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckBtPwa") {
        LinkdeckPwa::Testing::RunOn(*script_, [this] {
            Expose("rf", WebObjects::GenericRfcommService::Create());
            Expose("link", WebObjects::BtConnectionService::Create());
            Expose("monitor", monitor_);
            Expose("pm", WebObjects::Pairing::BtPairingManagerWrapper::Create());
        });
    }
    ~BtScriptTest() override { monitor_->Dispose(); }

    template <typename T>
    void Expose(const char* name, std::shared_ptr<T> object) {
        engine_->SetGlobalVariable(
            name, engine_->CreateWindowsRuntimeObject(plat::jsengine::NativeObject::Of(std::move(object))));
    }

    std::shared_ptr<WebObjects::BtConnectionMonitor> monitor_ = WebObjects::BtConnectionMonitor::Create();
};

TEST_F(BtScriptTest, TheObjectsAreReachableAsTheWebApplicationExpects) {
    EXPECT_EQ(Eval("[typeof rf.setUuid, typeof rf.connect, typeof link.forceDisconnect,"
                   " monitor.isInvocable, typeof pm.pairWithAnyDevice,"
                   " LinkdeckBtPwa.common.ProfileConnState.connected].join(',')"),
              "function,function,function,true,function,1");
    // Web objects and device records come from native code only.
    EXPECT_EQ(Eval("const W = LinkdeckBtPwa.WebObjects;"
                   "[W.GenericRfcommService, W.BtConnectionService, W.BtConnectionMonitor,"
                   " W.Pairing.BtPairingManagerWrapper, W.Pairing.Model.PairingDeviceInfoUwp]"
                   ".map(C => { try { new C(); return 'made'; } catch (e) { return e instanceof TypeError; } })"
                   ".join(',')"),
              "true,true,true,true,true");
    // Init takes the class factory only; the failures are the casts' and the null's.
    EXPECT_EQ(Eval("[5, 'factory', {}, link, null, undefined].map(v => {"
                   "  try { rf.init(v); return 'taken'; } catch (e) { return e.number; } }).join(',')"),
              std::to_string(plat::HResults::InvalidCast) + "," + std::to_string(plat::HResults::InvalidCast) +
                  "," + std::to_string(plat::HResults::InvalidCast) + "," +
                  std::to_string(plat::HResults::InvalidCast) + "," + std::to_string(plat::HResults::NullReference) +
                  "," + std::to_string(plat::HResults::NullReference));
    Eval("monitor.monitorDevices([]).then(() => done('resolved'), e => done('rejected ' + e.message));");
    EXPECT_EQ(Outcome(), "resolved");
}

}  // namespace
}  // namespace LinkdeckBtPwa
