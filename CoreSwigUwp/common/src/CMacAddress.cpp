/*
 * Implements two handles to native objects, a MAC address and a signal connection, as thin calls
 * into the core's entry table. The constructors here take ownership of the object the core
 * returns, and each member passes the handle's address to one native entry. No result is cached,
 * so a query asks the core again every time.
 */
#include "CoreSwigUwp/common/CMacAddress.h"

#include "CoreSwigUwp/common/connection.h"

namespace Brindlewave::Swig::common {

CMacAddress::CMacAddress()
    : OwnedProxy(CommonPINVOKE::Invoke<rows::new_CMacAddress__SWIG_0>(), true) {}

CMacAddress::CMacAddress(const CMacAddress* macAddress)
    : OwnedProxy(CommonPINVOKE::Call<rows::new_CMacAddress__SWIG_1>(getCPtr(macAddress)), true) {
    // The base already owns the new address here, so a throw from this check unwinds the base and
    // releases the copy.
    CommonPINVOKE::CheckAfter<rows::new_CMacAddress__SWIG_1>();
}

CMacAddress::CMacAddress(const Text& strAddress)
    : OwnedProxy(CommonPINVOKE::Invoke<rows::new_CMacAddress__SWIG_2>(NarrowArg(strAddress)),
                 true) {}

CMacAddress::CMacAddress(std::uint64_t ullAddress)
    : OwnedProxy(CommonPINVOKE::Invoke<rows::new_CMacAddress__SWIG_3>(ullAddress), true) {}

std::uint64_t CMacAddress::getUllAddress() const {
    return CommonPINVOKE::Invoke<rows::CMacAddress_getUllAddress>(CPtr());
}

Text CMacAddress::getStdStringAddress() const {
    return CommonPINVOKE::InvokeText<rows::CMacAddress_getStdStringAddress>(CPtr());
}

bool CMacAddress::isEmpty() const {
    return CommonPINVOKE::InvokeBool<rows::CMacAddress_isEmpty>(CPtr());
}

connection::connection() : OwnedProxy(CommonPINVOKE::Invoke<rows::new_connection>(), true) {}

void connection::disconnect() {
    CommonPINVOKE::Invoke<rows::connection_disconnect>(CPtr());
}

bool connection::connected() const {
    return CommonPINVOKE::InvokeBool<rows::connection_connected>(CPtr());
}

bool connection::blocked() const {
    return CommonPINVOKE::InvokeBool<rows::connection_blocked>(CPtr());
}

}  // namespace Brindlewave::Swig::common
