#pragma once

// The handle of one slot connected to a core signal. disconnect() asks the core to remove
// the slot; disposing the handle only releases the handle (the slot stays connected).

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"

namespace Brindlewave::Swig::common {

class connection : public OwnedProxy<CommonPINVOKE, rows::delete_connection> {
public:
    // An empty handle: not connected to any slot.
    connection();
    connection(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    connection(connection&&) noexcept = default;
    connection& operator=(connection&&) noexcept = default;

    void disconnect();
    [[nodiscard]] bool connected() const;
    [[nodiscard]] bool blocked() const;
};

}  // namespace Brindlewave::Swig::common
