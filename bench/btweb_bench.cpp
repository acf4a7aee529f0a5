// One phone notification from the notification service's event to a script listener's
// `detail` (the post to the main dispatcher, the record, the binder's event), beside the same
// post raising a one-int event (the LE link's raw state) to the same listener.
//
// A 500-message core vector converted into script models (every field read through the
// bridge from the stand-in core), beside the same 500 models built from plain C++ values.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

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
#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"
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

constexpr int kMessages = 500;

// The fields of one message as plain values: what the core's vector holds for each.
struct PlainMessage {
    std::string senderName = "Alice Example";
    std::string senderNumber = "+15550101";
    std::string receiverName = "Me";
    std::string receiverNumber = "+15550199";
    std::string text = std::string(120, 'x');
    std::string dateTime = "20240105T101500+0100";
    std::string handle;
    std::uint16_t millis = 250;
    std::string handleInternal;
    std::vector<std::string> handlesGroup{"0000000000000011"};
    std::string conversationId = "0123456789ABCDEF0123456789ABCDEF";
    std::vector<std::string> conversationNumbers{"+15550101", "+15550102"};
};

std::vector<PlainMessage> PlainMessages() {
    std::vector<PlainMessage> messages(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        messages[static_cast<std::size_t>(i)].handle = fmt::format("{:016X}", i);
        messages[static_cast<std::size_t>(i)].handleInternal = "i" + std::to_string(i);
    }
    return messages;
}

void BM_FromSwig500Messages(benchmark::State& state) {
    namespace swig = Brindlewave::Swig;
    swig::sms_model::sms_modelPINVOKE::EnsureRegistered();
    swig::sms_model::SmsMessageVector core;
    for (const auto& plain : PlainMessages()) {
        auto message = std::make_shared<swig::sms_model::SmsMessage>();
        message->senderName(plain.senderName);
        message->senderNumber(plain.senderNumber);
        message->receiverName(plain.receiverName);
        message->receiverNumber(plain.receiverNumber);
        message->text(plain.text);
        message->dateTime(plain.dateTime);
        message->handle(plain.handle);
        message->millis(plain.millis);
        message->handleInternal(plain.handleInternal);
        const auto group = LinkdeckBtPwa::Obex::model::SwigToWA::ToSwig(plain.handlesGroup);
        message->handlesGroup(group.get());
        message->conversationId(plain.conversationId);
        const auto numbers = LinkdeckBtPwa::Obex::model::SwigToWA::ToSwig(plain.conversationNumbers);
        message->conversationNumbers(numbers.get());
        message->incoming(true);
        message->status(swig::sms_model::SmsMessage::Status::READ);
        core.Add(message);
    }
    for (auto _ : state) {
        auto models = LinkdeckBtPwa::Obex::model::SwigToWA::FromSwig(&core);
        benchmark::DoNotOptimize(models.data());
    }
}
BENCHMARK(BM_FromSwig500Messages);

void BM_Plain500Messages(benchmark::State& state) {
    using LinkdeckBtPwa::Obex::model::sms::SmsMessageUwp;
    const auto plain = PlainMessages();
    for (auto _ : state) {
        std::vector<std::shared_ptr<SmsMessageUwp>> models;
        models.reserve(plain.size());
        for (const auto& p : plain) {
            auto model = std::make_shared<SmsMessageUwp>();
            model->put_senderName(p.senderName);
            model->put_senderNumber(p.senderNumber);
            model->put_receiverName(p.receiverName);
            model->put_receiverNumber(p.receiverNumber);
            model->put_text(p.text);
            model->put_dateTime(p.dateTime);
            model->put_handle(p.handle);
            model->put_millis(p.millis);
            model->put_handleInternal(p.handleInternal);
            model->put_handlesGroup(p.handlesGroup);
            model->put_conversationId(p.conversationId);
            model->put_conversationNumbers(p.conversationNumbers);
            model->put_incoming(true);
            model->put_status(LinkdeckBtPwa::Obex::model::sms::SmsStatus::READ);
            model->put_mmsTypeItems(std::vector<std::string>{});
            model->put_mmsDataItems(std::vector<std::string>{});
            models.push_back(std::move(model));
        }
        benchmark::DoNotOptimize(models.data());
    }
}
BENCHMARK(BM_Plain500Messages);

}  // namespace
