#pragma once

#include "plat/Exception.h"

namespace AlternatePushChannel::Library {

// A key that does not parse, a shared secret that cannot be agreed, a message whose
// authentication tag does not match, a padding longer than the message.
PLAT_DECLARE_EXCEPTION(CryptographicException, plat::Exception,
                       "System.Security.Cryptography.CryptographicException", -2146233296,
                       "Error occurred during a cryptographic operation.");

}  // namespace AlternatePushChannel::Library
