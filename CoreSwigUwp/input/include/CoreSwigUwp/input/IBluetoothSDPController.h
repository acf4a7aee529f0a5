#pragma once

// How the core would have the program publish and withdraw the PC's HID service record: an
// overridable class (slots 0 start, 1 stop, 2 addHIDDeviceRecord, 3 removeHIDDeviceRecord)
// over a core object of shared ownership, with no implementation of the core's own. Results
// pass unchanged; every base operation checks for a pending failure.
//
// The record's descriptor crosses as its bytes' address and a count. The program-side call
// refuses a negative count or one beyond the array (argument-out-of-range "descDataSize"),
// so the core never reads past it; an override receives exactly `descDataSize` bytes copied
// from the core's (none when negative).

#include <cstdint>
#include <memory>
#include <vector>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/input/InputDirector.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "corepwa/input_slots.h"

namespace Brindlewave::Swig::input {

class IBluetoothSDPController
    : public OwnedProxy<InputPINVOKE, rows::delete_IBluetoothSDPController>,
      public std::enable_shared_from_this<IBluetoothSDPController> {
public:
    using Director =
        InputDirector<::corepwa::slots::input::IBluetoothSDPController, rows::IBluetoothSDPController_director_connect>;
    using Overrides = Director::Overrides;
    using Bytes = std::vector<std::uint8_t>;

    template <class Derived>
    static constexpr Overrides OverridesOf() noexcept {
        return {BRINDLEWAVE_SWIG_DECLARES(IBluetoothSDPController, Derived, start),
                BRINDLEWAVE_SWIG_DECLARES(IBluetoothSDPController, Derived, stop),
                BRINDLEWAVE_SWIG_DECLARES(IBluetoothSDPController, Derived, addHIDDeviceRecord,
                                          const Text&, const Text&, const Text&, std::int16_t,
                                          const Bytes&, std::int32_t),
                BRINDLEWAVE_SWIG_DECLARES(IBluetoothSDPController, Derived,
                                          removeHIDDeviceRecord)};
    }

    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> controller(new Derived(std::forward<Args>(args)...),
                                            [](Derived* dying) {
                                                dying->DisposeNoThrow();
                                                delete dying;
                                            });
        controller->ConnectSlots();
        return controller;
    }

    IBluetoothSDPController();
    IBluetoothSDPController(void* cPtr, bool cMemoryOwn) noexcept
        : OwnedProxy(cPtr, cMemoryOwn) {}
    ~IBluetoothSDPController() override;

    virtual std::int32_t start();
    virtual std::int32_t stop();
    virtual std::int32_t addHIDDeviceRecord(const Text& serviceName, const Text& description,
                                            const Text& provider, std::int16_t subclass,
                                            const Bytes& descData, std::int32_t descDataSize);
    virtual std::int32_t removeHIDDeviceRecord();

    void Dispose() override;
    [[nodiscard]] Overrides ConnectedSlots() const noexcept { return director_.Bound(); }

protected:
    explicit IBluetoothSDPController(Overrides overrides);

private:
    void ConnectSlots();

    Overrides overrides_{};
    Director director_;
};

}  // namespace Brindlewave::Swig::input
