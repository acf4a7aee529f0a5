#pragma once

// Lets script make the PC the phone's Bluetooth keyboard and mouse: owns the core's HID input
// client, hands it the input context, connects it to the phone and reports the link state.
// Script calls SetOs first (it makes the client), then Connect; input itself goes through the
// input context object, which is the same instance Init resolves.
//
// Threads: script calls arrive on the UI thread; the core's connect answers and signals are
// delivered on the UI thread and raise the events there. The client, the first-connection
// flag and the client's generation sit under a mutex. Every subscription and callback carries
// the generation of the client it was made for, so one of a replaced client (still queued for
// the UI thread when SetOs made a new one) only logs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Common/CommonComponent/ISubscribable.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Logging/Logger.h"
#include "CoreSwigUwp/input/HidInputClient.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Input/InputContextWrapper.h"
#include "plat/Clock.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Input {

class HidServiceWrapper final : public IConnectableService,
                                public CommonComponent::Subscribable,
                                public std::enable_shared_from_this<HidServiceWrapper> {
public:
    // Answer of the operations that need the client before SetOs made one.
    static constexpr std::int32_t kNoService = 1;

    HidServiceWrapper();
    // `clock` times the report of an unusable peer id.
    explicit HidServiceWrapper(std::shared_ptr<plat::IClock> clock);
    [[nodiscard]] static std::shared_ptr<HidServiceWrapper> Create();
    [[nodiscard]] static std::shared_ptr<HidServiceWrapper> Create(plat::ioc::Resolver& resolver);

    // Keeps the factory and resolves the input context through it.
    void Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory);

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    // Replaces the client (and the input context's inner context) with one configured for the
    // phone's kind; 0. Fails with plat::NullReferenceException before Init.
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    // 0 once the attempt started (the outcome arrives as ConnectionStateChanged), 1 before SetOs.
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    // The core's answer, 1 before SetOs; Disconnected arrives through the core's signal.
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;
    // Both do nothing before SetOs; the timeout is in the core's unit.
    void PauseConnection();
    void SetConnectionIdleTimeout(std::uint64_t timeout);
    // The current core client's service handle, for the core's test controls; null before SetOs.
    [[nodiscard]] void* ClientHandle() const;

private:
    using Client = Brindlewave::Swig::input::HidInputClient;
    struct Current {
        std::shared_ptr<Client> client;
        std::uint64_t generation = 0;
    };

    [[nodiscard]] Current CurrentClient() const;
    [[nodiscard]] bool IsCurrent(std::uint64_t generation, std::string_view what) const;
    void Subscribe(Client& client, std::uint64_t generation);
    void OnConnectAnswer(std::uint64_t generation, std::int32_t value);
    void OnConnected(std::uint64_t generation);
    void OnDisconnected(std::uint64_t generation);
    [[nodiscard]] plat::Task<std::int32_t> EndLink(bool force, std::string name);
    void Raise(common::ProfileConnState state);
    void ReportUnusableId();

    plat::Event<common::ProfileConnState> _connectionStateChanged;
    std::shared_ptr<plat::IClock> _clock;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> _classFactory;  // set by Init
    std::shared_ptr<InputContextWrapper> _inputContext;                  // set by Init
    mutable std::mutex _mutex;
    std::shared_ptr<Client> _service;  // guarded by _mutex
    bool _firstConnection = true;      // guarded by _mutex
    std::uint64_t _generation = 0;     // guarded by _mutex; the client _service was made as
};

}  // namespace LinkdeckBtPwa::WebObjects::Input
