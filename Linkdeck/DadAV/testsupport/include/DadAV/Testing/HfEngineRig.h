#pragma once

// The hands-free engine on the simulated phone: a HandsfreeDevice over the test rig (its
// Bluetooth half opening devices through the settled factory) and a PhoneCallHandler, wired
// as the web object wires them, with recorders of what each raises. Every call goes through
// HfThreading::T, as the web object makes it.

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "Common/Os/WindowsVersion.h"
#include "DadAV/HandsfreeDevice.h"
#include "DadAV/HfThreading.h"
#include "DadAV/PhoneCallHandler.h"
#include "DadAV/Testing/HfTestRig.h"
#include "DadAV/Testing/SettledBtDeviceFactory.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace DadAV::Testing {

class HfEngineRig {
public:
    // A build that lists calls.
    static constexpr std::uint64_t kBuild = 22621;

    // Runs `work` on the hands-free thread and returns its task.
    template <typename F>
    auto OnHf(F work) {
        using TaskType = decltype(work());
        if constexpr (std::is_same_v<TaskType, plat::Task<void>>) {
            return HfThreading::T().PostAsync(std::move(work));
        } else {
            using T = typename TaskType::value_type;
            return HfThreading::T().PostAsync<T>(std::move(work));
        }
    }

    HfEngineRig() {
        (void)device->ConnectionStateEvent().Add(
            [this](const HandsfreeDevice::Sender&, PhoneConnectionState state) {
                rig.events.Record(fmt::format("connection {0} @{1}", ToString(state), Elapsed()));
            });
        (void)device->CallStateEvent().Add(
            [this](const HandsfreeDevice::Sender&, PhoneCallState state) {
                rig.events.Record(fmt::format("callstate {0}", ToString(state)));
            });
        (void)device->ActiveCallEvent().Add(
            [this](const HandsfreeDevice::Sender&,
                   const std::shared_ptr<plat::phoneline::IPhoneCall>& call) {
                rig.events.Record("active " + call->CallId());
                // The web object hands every active call to the handler.
                Detach(handler->UpdateCallDetails(call->CallId()));
            });
        (void)handler->NewCallInfo().Add(
            [this](const PhoneCallHandler::Sender&, const std::shared_ptr<PhoneCallInfo>& info) {
                callEvents.Record(Describe("new", *info));
            });
        (void)handler->StatusChanged().Add(
            [this](const PhoneCallHandler::Sender&, const std::shared_ptr<PhoneCallInfo>& info) {
                callEvents.Record(Describe("status", *info));
            });
        HfThreading::T().Post([this]() -> plat::Task<void> {
            device->Init(std::make_shared<SettledBtDeviceFactory>());
            return plat::CompletedTask();
        });
    }

    ~HfEngineRig() {
        (void)OnHf([this] { return device->Stop(); });
        rig.Advance(std::chrono::seconds(10));
    }

    // "new <id> <status>" or "status <id> <status>".
    [[nodiscard]] static std::string Describe(const char* what, const PhoneCallInfo& info) {
        return fmt::format("{0} {1} {2}", what, info.CallId(),
                           plat::phoneline::ToString(info.Status()));
    }

    // Milliseconds since the rig was made, on the simulated clock.
    [[nodiscard]] long long Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(rig.clock->Now() - startTime)
            .count();
    }

    // Brings the classic link up and starts the device; the line is READY when this returns.
    bool StartToReady() {
        if (!rig.phone->IsLinkUp(plat::bluetooth::BluetoothTransport::Classic)) {
            (void)rig.phone->ConnectLink(plat::bluetooth::BluetoothTransport::Classic);
        }
        rig.Drain();
        auto started = OnHf([this] { return device->Start(rig.ClassicId(), true); });
        rig.Drain();
        return started.IsCompleted() && started.Get() &&
               device->ConnectionState() == PhoneConnectionState::READY;
    }

    // A call rings on the phone; the handler tracks it as the incoming-call trigger makes the
    // web object do.
    std::string RingAndTrack(const std::string& number, const std::string& name) {
        const auto id = rig.phoneLine->Ring(number, name);
        rig.Drain();
        Track(id);
        return id;
    }

    void Track(const std::string& id) {
        (void)OnHf([this, id] { return handler->UpdateCallDetails(id); });
        rig.Drain();
    }

    void Answer(const std::string& id) {
        (void)OnHf([this, id] { return handler->AcceptCall(id); });
        rig.Drain();
    }

    static void Detach(plat::Task<void> task) { plat::Detach(std::move(task)); }

    Brindlewave::Os::ScopedWindowsVersion version{(10ULL << 48) | (kBuild << 16)};
    HfTestRig rig;
    plat::SteadyTime startTime = rig.clock->Now();
    std::shared_ptr<HandsfreeDevice> device =
        HandsfreeDevice::Create(rig.phoneLine, rig.bluetooth->Store(), rig.clock);
    std::shared_ptr<PhoneCallHandler> handler = PhoneCallHandler::Create(rig.phoneLine);
    EventRecorder callEvents;
};

}  // namespace DadAV::Testing
