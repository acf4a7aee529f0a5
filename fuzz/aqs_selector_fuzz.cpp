// Feeds arbitrary bytes to the device selector parser, as script may. The parser must either
// return a selector that can be evaluated or throw ArgumentException: any other exception, a
// crash, a sanitizer report or a hang is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plat/Exception.h"
#include "plat/devices/AqsSelector.h"

namespace {

const plat::devices::DeviceProperties& Phone() {
    static const plat::devices::DeviceProperties properties{
        {"System.Devices.Aep.ProtocolId", plat::Guid::Parse("bb7bb05e-5972-42b5-94fc-76eaa7084d49")},
        {"System.Devices.Aep.DeviceAddress", std::string("aa:bb:cc:dd:ee:ff")},
        {"System.Devices.Aep.IsPaired", true},
        {"System.Devices.Aep.Bluetooth.Le.IsConnectable", true},
        {"System.Devices.Aep.SignalStrength", std::int64_t{-60}},
        {"System.Devices.Aep.IsConnected", plat::devices::PropertyValue{}},
    };
    return properties;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto selector = plat::devices::AqsSelector::Parse(text);
        if (text.size() > plat::devices::AqsSelector::kMaxLength) {
            std::abort();  // the length cap let it through
        }
        (void)selector.Matches(plat::devices::DeviceInformationKind::AssociationEndpoint, Phone());
    } catch (const plat::ArgumentException& error) {
        if (error.HResult() != plat::HResults::Argument) {
            std::abort();
        }
    }
    return 0;
}
