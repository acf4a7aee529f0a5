// One phone notification from the notification service's event to a script listener's
// `detail` (the post to the main dispatcher, the record, the binder's event), beside the same
// post raising a one-int event (the LE link's raw state) to the same listener.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/JavaScriptEngine.h>

#include "BleClient/BleConnectionManager.h"
#include "BleClient/Gatt/AncsGattService.h"
#include "BleComposition.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckBtPwa/WebObjects/Ble/AncsGattServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Ble/BleConnectionManagerWrapper.h"
#include "plat/Clock.h"
#include "plat/ManualLoop.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/ui/CoreDispatcher.h"

namespace {

using namespace Brindlewave::Bluetooth::BleClient;
using LinkdeckBtPwa::WebObjects::Ble::AncsGattServiceWrapper;
using LinkdeckBtPwa::WebObjects::Ble::BleConnectionManagerWrapper;

// The LE rows over the simulated platform, the main dispatcher and the script engine on the
// bench thread's loop, and the two objects under the page's names with one listener each.
class Stage {
public:
    Stage() {
        Brindlewave::UiCommon::Logger::Enabled = false;
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = _clock;
        options.Context = _loop;
        _sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
        _installation = _sim->Install();
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(
            std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
                std::make_shared<plat::ui::CoreDispatcher>(_loop)));
        auto factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        _ancs->Init(factory);
        _le->Init(factory);
        service = factory->Resolve<Gatt::IAncsService>();
        manager = factory->Resolve<IBleConnectionManager>();
        LinkdeckBtPwa::RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        _engine = _runtime.CreateEngine();
        _engine->InitializeWindowsRuntimeNamespace("LinkdeckBtPwa");
        _engine->SetGlobalVariable("AncsService", _engine->CreateWindowsRuntimeObject(
                                                      plat::jsengine::NativeObject::Of(_ancs)));
        _engine->SetGlobalVariable("BleConnectionService", _engine->CreateWindowsRuntimeObject(
                                                               plat::jsengine::NativeObject::Of(_le)));
        (void)_engine->Execute({"[bench]", R"(
            var seen = 0;
            function listener(e) { if (e.detail[0] !== undefined) { ++seen; } }
            AncsService.addEventListener('notificationadded', listener);
            BleConnectionService.addEventListener('bleconnectionstatechanged', listener);
        )"});
    }
    ~Stage() {
        _ancs->Dispose();
        _le->Dispose();
        _loop->RunUntilIdle();
        _engine.reset();
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(nullptr);
    }
    void Drain() { _loop->RunUntilIdle(); }

    std::shared_ptr<Gatt::IAncsService> service;
    std::shared_ptr<IBleConnectionManager> manager;

private:
    std::shared_ptr<plat::ManualClock> _clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<plat::ManualLoop> _loop = plat::ManualLoop::Create();
    plat::SyncContextScope _onLoop{_loop};
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> _bluetooth =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("btweb_bench", true);
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher _onBluetooth{_bluetooth};
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> _sim;
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> _installation;
    Testing::ScopedBleComposition _composition;
    std::shared_ptr<AncsGattServiceWrapper> _ancs = AncsGattServiceWrapper::Create();
    std::shared_ptr<BleConnectionManagerWrapper> _le = BleConnectionManagerWrapper::Create();
    plat::jsengine::JavaScriptRuntime _runtime;
    std::shared_ptr<plat::jsengine::JavaScriptEngine> _engine;
};

void BM_NotificationToScript(benchmark::State& state) {
    Stage stage;
    const Gatt::AncsNotification notification(42, std::string(30, 't'), std::string(20, 's'),
                                              std::string(200, 'm'), Gatt::AncsTime{}, "com.example.mail",
                                              "Mail", false, Gatt::AncsCategoryId::Email);
    for (auto _ : state) {
        stage.service->NotificationAdded().Raise(notification);
        stage.Drain();
    }
}
BENCHMARK(BM_NotificationToScript);

void BM_OneIntEventToScript(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        stage.manager->ConnectionStateUpdated().Raise(BleConnectionState::SEARCHING_DEVICE, "p");
        stage.Drain();
    }
}
BENCHMARK(BM_OneIntEventToScript);

}  // namespace
