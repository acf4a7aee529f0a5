/*
 * Subscribes to raw push channels and decrypts the pushes that arrive on them. SubscribeAsync
 * obtains a channel, then either reuses the keys stored for its URI or generates new ones and
 * saves them. GetDecryptedContentAsync tries the channel's stored subscriptions from newest to
 * oldest until one decrypts the push, then has the older ones dropped. Both get the storage from
 * the current PushContext.
 */
#include "LinkdeckPwa/AlternatePushChannel/PushManager.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/AlternatePushChannel/CryptographicException.h"
#include "LinkdeckPwa/AlternatePushChannel/Decryptor.h"
#include "LinkdeckPwa/AlternatePushChannel/PushContext.h"
#include "LinkdeckPwa/AlternatePushChannel/PushSubscriptionStorage.h"
#include "LinkdeckPwa/AlternatePushChannel/WebEncoder.h"
#include "plat/Exception.h"
#include "plat/security/Base64.h"
#include "plat/security/ThreadCryptoState.h"

namespace AlternatePushChannel::Library {
namespace {

using Brindlewave::UiCommon::Logger;
using plat::notifications::PushNotificationChannel;

// Gives the log the type of a failure only; the message text is left out.
std::string FailureKind(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const plat::Exception*>(&error)) {
        return std::string(ours->TypeName());
    }
    return "std::exception";
}

PushSubscription FromChannel(const std::shared_ptr<PushNotificationChannel>& channel,
                             PushSubscriptionKeys keys) {
    return PushSubscription{channel->Uri(), std::move(keys), channel->ExpirationTime(), channel};
}

// Fresh receiver keys for `channel`, as the store keeps them.
StoredPushSubscription NewSubscription(const std::string& applicationServerKey,
                                       const PushNotificationChannel& channel) {
    // This may run on a pool thread: leave none of OpenSSL's per-thread state behind there.
    const plat::security::ThreadCryptoStateScope cryptoState;
    const auto pair = PushManager::GenerateKeyPair();
    std::vector<std::uint8_t> auth(PushManager::kAuthSecretLength);
    if (RAND_bytes(auth.data(), static_cast<int>(auth.size())) != 1) {
        throw CryptographicException("The random generator failed.");
    }
    auto privateKey = ECKeyHelper::PrivateKeyPkcs8(*pair);
    StoredPushSubscription stored{
        applicationServerKey,
        {PushManager::Uint8ArrayToB64String(ECKeyHelper::PublicPoint(*pair)),
         PushManager::Uint8ArrayToB64String(auth)},
        PushManager::Uint8ArrayToB64String(privateKey),
        channel.Uri(),
    };
    // The raw key bytes are wiped with OPENSSL_cleanse because a plain memset before the buffers
    // die could be optimized away. The encoded copies in `stored` live on.
    OPENSSL_cleanse(auth.data(), auth.size());
    OPENSSL_cleanse(privateKey.data(), privateKey.size());
    return stored;
}

}  // namespace

bool PushManager::IsSupported() {
    return PushContext::Current()->IsSupported();
}

plat::Task<std::string> PushManager::GetDecryptedContentAsync(
    plat::notifications::RawNotification notification) {
    // A push without headers is returned as it came, without touching the storage.
    if (!notification.Headers) {
        co_return notification.Content;
    }
    // The notification is a by-value parameter, so it lives in the coroutine frame and stays valid
    // across the awaits below.
    const auto& cryptoKey = notification.Header(kCryptoKeyHeader);
    const auto& contentEncoding = notification.Header(kContentEncodingHeader);
    const auto& encryption = notification.Header(kEncryptionHeader);

    auto loading = PushContext::Current()->Storage();
    const auto storage = co_await loading;
    // The list is a copy with the newest entry first. After a renewal it may be B, A: a push made
    // for A fails with B, decrypts with A, and then only entries behind A are deleted, so B stays.
    for (const auto& subscription : storage->GetSubscriptions(notification.ChannelId)) {
        std::optional<std::string> text;
        try {
            // The scope closes before the await further down. The coroutine may resume on another
            // thread there, while this state belongs to the current one.
            const plat::security::ThreadCryptoStateScope cryptoState;
            const auto privateKey = WebEncoder::Base64UrlDecode(subscription->P265Private);
            const auto publicKey = WebEncoder::Base64UrlDecode(subscription->Keys.P256DH);
            text = Decryptor::Decrypt(notification.Content, cryptoKey, contentEncoding, encryption,
                                      privateKey, publicKey, subscription->Keys.Auth);
        } catch (const std::exception& error) {
            // A failure here does not end the search, since the push may have been made for an
            // older subscription.
            Logger::Log("a stored subscription does not decrypt the push: " + FailureKind(error),
                        "GetDecryptedContentAsync");
        }
        // Tests for a result and not for content, so a push that decrypts to an empty string also
        // counts as success.
        if (text) {
            auto trimming =
                storage->DeleteSubscriptionsOlderThanAsync(notification.ChannelId, subscription);
            co_await trimming;
            co_return std::move(*text);
        }
    }
    // Reached when the channel has no stored subscription or when none of them decrypts the push.
    throw plat::Exception(kFailedToDecrypt);
}

plat::Task<PushSubscription> PushManager::SubscribeAsync(std::string applicationServerKey,
                                                         std::string channelId) {
    const auto context = PushContext::Current();
    const auto keyBytes = UrlB64ToUint8Array(applicationServerKey);
    auto& channels = context->ChannelManager();

    auto requesting = channels.CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync(
        keyBytes, channelId);
    auto channel = co_await requesting;
    auto loading = context->Storage();
    const auto storage = co_await loading;

    const auto stored = storage->GetSubscriptions(channelId);
    const auto sameUri = std::find_if(stored.begin(), stored.end(), [&channel](const auto& entry) {
        return entry->ChannelUri == channel->Uri();
    });
    if (sameUri != stored.end()) {
        // Reuse needs the same channel URI and the same server key. The keys are compared as text,
        // so another spelling of the same bytes, such as one with padding, counts as a different
        // key.
        if ((*sameUri)->AppServerKey == applicationServerKey) {
            Logger::Log("reusing the stored subscription", "SubscribeAsync");
            co_return FromChannel(channel, (*sameUri)->Keys);
        }
        Logger::Log("the channel was made for another key: requesting a new one", "SubscribeAsync");
        // The old channel is closed before its replacement is requested, and the fresh keys below
        // are stored with the replacement's URI.
        channel->Close();
        auto again = channels.CreateRawPushNotificationChannelWithAlternateKeyForApplicationAsync(
            keyBytes, channelId);
        channel = co_await again;
    }

    auto subscription = std::make_shared<const StoredPushSubscription>(
        NewSubscription(applicationServerKey, *channel));
    // The save is awaited before the result is returned, so the caller does not get the new public
    // key ahead of the attempt to store its private half.
    auto saving = storage->SavePushSubscriptionAsync(channelId, subscription);
    co_await saving;
    co_return FromChannel(channel, subscription->Keys);
}

std::vector<std::uint8_t> PushManager::UrlB64ToUint8Array(std::string_view base64String) {
    std::string standard(base64String);
    // Restores the padding that the URL form leaves out. A text of 87 characters has remainder 3
    // and gets one '='; for 88 the inner result is 4, which the outer remainder turns into 0.
    standard.append((4 - standard.size() % 4) % 4, '=');
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    return plat::security::Base64::Decode(standard);
}

std::string PushManager::Uint8ArrayToB64String(std::span<const std::uint8_t> uint8Array) {
    return WebEncoder::Base64UrlEncode(uint8Array);
}

EcKey PushManager::GenerateKeyPair() {
    return ECKeyHelper::GenerateKey();
}

}  // namespace AlternatePushChannel::Library
