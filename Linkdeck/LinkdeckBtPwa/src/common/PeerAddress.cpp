#include "LinkdeckBtPwa/common/PeerAddress.h"

#include <regex>

#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Logging/Logger.h"
#include "CoreSwigUwp/common/CMacAddress.h"

namespace LinkdeckBtPwa::common {

std::optional<std::string> PeerAddressFromId(const std::string& btPeerId) {
    auto address = Brindlewave::Bluetooth::BluetoothUtils::ConvertBluetoothIdToMacAddress(btPeerId);
    if (!address) {
        return std::nullopt;
    }
    static const std::regex sixPairs("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$");
    if (!std::regex_match(*address, sixPairs)) {
        Brindlewave::UiCommon::Logger::LogPrivate(Brindlewave::UiCommon::level_enum::err,
                                                  "not a Bluetooth address: " + *address);
        return std::nullopt;
    }
    return address;
}

std::shared_ptr<Brindlewave::Swig::bluetooth::BluetoothPeer> CorePeerOf(const std::string& address) {
    const Brindlewave::Swig::common::CMacAddress mac{Brindlewave::Swig::Text(address)};
    return std::make_shared<Brindlewave::Swig::bluetooth::BluetoothPeer>(&mac);
}

}  // namespace LinkdeckBtPwa::common
