#pragma once

// The protected blob: "LKDP", version 1, the descriptor's length (two bytes, big-endian), the
// descriptor, a 12-byte random nonce, the ciphertext and the 16-byte tag. Everything before the
// nonce is authenticated with the data, so the descriptor cannot be swapped.

#include <span>
#include <string_view>

#include "plat/security/DataProtection.h"
#include "plat/security/SecretKey.h"

namespace plat::security::ProtectedBlob {

// Throws plat::NotSupportedException for a descriptor other than kLocalUserDescriptor.
void RequireSupported(std::string_view descriptor);

// Seals under a fresh random nonce.
[[nodiscard]] Bytes Seal(const SecretKey& key, std::string_view descriptor,
                         std::span<const std::uint8_t> data);

// Throws a plat::PlatformException of kBadData for a blob that is short, of another version or
// descriptor, or fails its tag.
[[nodiscard]] Bytes Open(const SecretKey& key, std::span<const std::uint8_t> blob);

}  // namespace plat::security::ProtectedBlob
