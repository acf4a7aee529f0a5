#pragma once

// The dictionary proxy over the core's map from a device type to a media buffer, one HID
// report descriptor per kind of device (see MapProxy.h). The key crosses as int32_t. A value
// given to the map passes its IMediaBuffer share (null for none) and stays the caller's;
// every read gives a new IMediaBuffer proxy owning a share of the stored buffer (null for an
// empty value). getKeys gives the core's own key list, which is never released.
//
// Two values are the same when they stand for the same core buffer (the core's media context
// is unique per buffer), so Contains and Remove of a pair find a stored buffer although each
// read gives a new proxy.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"
#include "CoreSwigUwp/avstack_base/IMediaBuffer.h"
#include "CoreSwigUwp/common/MapProxy.h"
#include "CoreSwigUwp/input/InputFormat.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig::input {

struct DeviceTypeElement {
    using value_type = InputFormat::DeviceType;
    using param_type = InputFormat::DeviceType;

    [[nodiscard]] static std::int32_t Arg(value_type value) noexcept {
        return static_cast<std::int32_t>(value);
    }
    [[nodiscard]] static value_type ToParam(const value_type& value) noexcept { return value; }
    template <class Runtime, class Row, class... Args>
    [[nodiscard]] static value_type Read(Args&&... args) {
        return static_cast<value_type>(Runtime::template Invoke<Row>(std::forward<Args>(args)...));
    }
    [[nodiscard]] static bool Same(value_type a, value_type b) noexcept { return a == b; }
};

struct MediaBufferElement : common::SharedProxyElement<avstack_base::IMediaBuffer> {
    // The core's own context of each buffer, through the explicit entry: an override of a
    // program buffer has no say in it.
    [[nodiscard]] static bool Same(const value_type& a, const value_type& b) {
        if (!a || !b) {
            return !a && !b;
        }
        return CoreContext(*a) == CoreContext(*b);
    }

private:
    // A disposed proxy stands for no buffer, as it passes a null handle when written.
    [[nodiscard]] static void* CoreContext(const avstack_base::IMediaBuffer& buffer) {
        void* handle = buffer.CPtr();
        return handle == nullptr
                   ? nullptr
                   : avstack_base::AVStackBasePINVOKE::Invoke<
                         avstack_base::rows::IMediaBuffer_getRawMediaContextSwigExplicitIMediaBuffer>(
                         handle);
    }
};

struct HIDDescriptorsMapTraits {
    using Runtime = InputPINVOKE;
    using Key = DeviceTypeElement;
    using Value = MediaBufferElement;
    using KeysVector = SWIGTYPE_p_std__vectorT_brindlewave__InputFormat__DeviceType_t;
    static constexpr bool setitem_checked = true;
    BRINDLEWAVE_SWIG_MAP_ROWS(rows, HIDDescriptorsMap);
};

using HIDDescriptorsMap = common::MapProxy<HIDDescriptorsMapTraits>;
using HIDDescriptorsMapEnumerator = common::MapEnumerator<HIDDescriptorsMapTraits>;

}  // namespace Brindlewave::Swig::input
