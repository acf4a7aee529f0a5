#pragma once

// A Bluetooth device address held by the core (48 bits). The text form is
// "AA:BB:CC:DD:EE:FF" (upper case, colons); the core also reads '-' separators and gives 0
// for text it cannot read. A CMacAddress another proxy hands out is borrowed.

#include <cstdint>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"

namespace Brindlewave::Swig::common {

class CMacAddress : public OwnedProxy<CommonPINVOKE, rows::delete_CMacAddress> {
public:
    CMacAddress();
    // A copy (null is the core's argument-null failure, thrown here).
    explicit CMacAddress(const CMacAddress* macAddress);
    explicit CMacAddress(const Text& strAddress);
    explicit CMacAddress(std::uint64_t ullAddress);
    CMacAddress(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    CMacAddress(CMacAddress&&) noexcept = default;
    CMacAddress& operator=(CMacAddress&&) noexcept = default;

    [[nodiscard]] std::uint64_t getUllAddress() const;
    [[nodiscard]] Text getStdStringAddress() const;
    [[nodiscard]] bool isEmpty() const;
};

}  // namespace Brindlewave::Swig::common
