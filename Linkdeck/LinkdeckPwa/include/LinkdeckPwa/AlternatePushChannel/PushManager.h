#pragma once

// The app's own Web Push endpoint: subscribes per channel id (a raw push channel made with the
// sender's application server key, plus receiver keys the sender encrypts to) and turns each
// raw push back into the sender's text. Works on the current PushContext.
//
// Threads: any. Awaits resume on the caller's context; file and key work never block it
// beyond the key generation and decryption themselves. Never logs keys, secrets, endpoints or
// decrypted text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LinkdeckPwa/AlternatePushChannel/ECKeyHelper.h"
#include "LinkdeckPwa/AlternatePushChannel/PushSubscription.h"
#include "plat/Task.h"
#include "plat/notifications/RawNotification.h"

namespace AlternatePushChannel::Library {

class PushManager {
public:
    PushManager() = delete;

    static constexpr std::size_t kAuthSecretLength = 16;
    static constexpr const char* kCryptoKeyHeader = "Crypto-Key";
    static constexpr const char* kContentEncodingHeader = "Content-Encoding";
    static constexpr const char* kEncryptionHeader = "Encryption";
    static constexpr const char* kFailedToDecrypt = "Failed to decrypt";

    // Whether the platform offers alternate-key raw channels; asked once per context.
    [[nodiscard]] static bool IsSupported();

    // The sender's text of `notification`. Without a header map the content is returned as
    // it is. Otherwise the "Crypto-Key", "Content-Encoding" and "Encryption" headers must be
    // there (plat::notifications::KeyNotFoundException otherwise), and the channel's stored
    // subscriptions are tried newest first; the first that decrypts wins and every older one
    // is dropped from memory. When none does: plat::Exception "Failed to decrypt".
    [[nodiscard]] static plat::Task<std::string> GetDecryptedContentAsync(
        plat::notifications::RawNotification notification);

    // The channel's subscription for `applicationServerKey` (Base64url): the stored one when
    // its channel URI and key text both match, else a new one with fresh keys, saved first in
    // the channel's list (a channel found under another key is closed and requested again).
    // Fails with the channel request's or the save's failure.
    [[nodiscard]] static plat::Task<PushSubscription> SubscribeAsync(
        std::string applicationServerKey, std::string channelId);

    // Base64url with or without padding to bytes (plat::FormatException for bad text).
    [[nodiscard]] static std::vector<std::uint8_t> UrlB64ToUint8Array(
        std::string_view base64String);
    // Bytes to Base64url without padding.
    [[nodiscard]] static std::string Uint8ArrayToB64String(
        std::span<const std::uint8_t> uint8Array);

    // A fresh P-256 key pair.
    [[nodiscard]] static EcKey GenerateKeyPair();
};

}  // namespace AlternatePushChannel::Library
