/*
 * Tests push decryption through PushManager together with the stored subscriptions of a channel.
 * Most tests seed the store with published key sets, build a push from the matching message and
 * compare the decrypted text. Others check how a successful decryption trims the stored list, and
 * that failures leave it alone. The last test subscribes afresh and lets a separate encryptor
 * process write the messages, so sender and receiver do not share code.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/AlternatePushChannel/WebEncoder.h"
#include "Support/Process.h"
#include "Support/PushFixture.h"
#include "Support/WebPushVectors.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace {

using AlternatePushChannel::Library::StoredPushSubscription;
using LinkdeckPwa::Testing::Await;
using LinkdeckPwa::Testing::WebPushVector;
using plat::notifications::RawNotification;

constexpr const char* kChannel = "push";

class PushDecryption : public LinkdeckPwa::Testing::PushFixture {
protected:
    // Puts the subscription of `v` first in the channel's list.
    std::shared_ptr<const StoredPushSubscription> Seed(const WebPushVector& v) {
        // The server key and the address are built from the vector's name, so entries seeded from
        // different vectors can be told apart. The shared pointer is returned so that a test can
        // later check for this very entry.
        auto entry = std::make_shared<const StoredPushSubscription>(StoredPushSubscription{
            "server-key-of-" + v.name, {v.publicKey, v.auth}, v.privateKey, "uri-of-" + v.name});
        Await(Store()->SavePushSubscriptionAsync(kChannel, entry));
        return entry;
    }

    // Builds a complete push with all three headers on the common channel. Tests then change or
    // erase one part, so that a failure comes from that part alone.
    static RawNotification Push(const WebPushVector& v) {
        return {v.content,
                RawNotification::HeaderMap{{"Crypto-Key", v.cryptoKey},
                                           {"Encryption", v.encryption},
                                           {"Content-Encoding", "aesgcm"}},
                kChannel};
    }

    static std::string Decrypt(RawNotification push) {
        return Await(PushManager::GetDecryptedContentAsync(std::move(push)));
    }

    // Checks the message as well as the throw, because every cause of a failed decryption is
    // expected to look the same to the caller. Missing headers are the exception and are tested
    // separately.
    static void ExpectFailedToDecrypt(RawNotification push) {
        try {
            (void)Decrypt(std::move(push));
            ADD_FAILURE() << "the push decrypted";
        } catch (const plat::Exception& error) {
            EXPECT_STREQ(error.what(), "Failed to decrypt");
        }
    }

    const std::vector<WebPushVector> vectors_ = LinkdeckPwa::Testing::WebPushVectors();
};

// Cuts off as many characters as the prefix has, without comparing them: "dh=BAAA" with "dh="
// gives "BAAA". The text must start with the prefix.
std::string After(const std::string& text, const std::string& prefix) {
    return text.substr(prefix.size());
}

// Header forms a standard sender may use, on each published message.
struct HeaderForm {
    const char* name;
    std::string (*cryptoKey)(const WebPushVector&);
    std::string (*encryption)(const WebPushVector&);
};

// Each form changes how the headers are written but not the key or salt to be found, so all must
// give the same plaintext. In List the right dh stands between another entry and a second dh,
// which must lose to the first. The lambdas capture nothing, so they convert to the plain function
// pointers of HeaderForm.
const HeaderForm kHeaderForms[] = {
    {"AsPublished", [](const WebPushVector& v) { return v.cryptoKey; },
     [](const WebPushVector& v) {
         return v.encryption;
     }},
    {"VapidKeyAfter",
     [](const WebPushVector& v) {
         return v.cryptoKey +
                ";p256ecdsa=BDd3_hVL9fZi9Ybo2UUzA284WG5FZR30_"
                "95YeZJsiApwXKpNcF1rRPF3foIiBHXRdJI2Qhumhf6_LFTeZaNndIo";
     },
     [](const WebPushVector& v) {
         return v.encryption;
     }},
    {"Quoted", [](const WebPushVector& v) { return "dh=\"" + After(v.cryptoKey, "dh=") + "\""; },
     [](const WebPushVector& v) {
         return "salt=\"" + After(v.encryption, "salt=") + "\"";
     }},
    {"KeyIdFirst", [](const WebPushVector& v) { return "keyid=p256dh;" + v.cryptoKey; },
     [](const WebPushVector& v) {
         return "keyid=p256dh;" + v.encryption;
     }},
    {"RecordSize", [](const WebPushVector& v) { return v.cryptoKey; },
     [](const WebPushVector& v) {
         return v.encryption + ";rs=24";
     }},
    {"List", [](const WebPushVector& v) { return "p256ecdsa=BDd3, " + v.cryptoKey + ", dh=BAAA"; },
     [](const WebPushVector& v) {
         return " " + v.encryption + " , salt=AAAA";
     }},
    {"UpperCaseNames", [](const WebPushVector& v) { return "DH=" + After(v.cryptoKey, "dh="); },
     [](const WebPushVector& v) {
         return "Salt=" + After(v.encryption, "salt=");
     }},
};

TEST_F(PushDecryption, PublishedMessagesDecryptInEveryHeaderForm) {
    for (const auto& v : vectors_) {
        Restart();
        // One subscription serves all forms of a vector. Decrypting with it must therefore leave
        // it in the store, or the second form would fail.
        Seed(v);
        for (const auto& form : kHeaderForms) {
            // Adds the vector and the form to any failure message, since all combinations run
            // inside one test.
            SCOPED_TRACE(v.name + " " + form.name);
            auto push = Push(v);
            (*push.Headers)["Crypto-Key"] = form.cryptoKey(v);
            (*push.Headers)["Encryption"] = form.encryption(v);
            EXPECT_EQ(Decrypt(push), v.plaintext);
        }
    }
}

TEST_F(PushDecryption, TrailingBlanksAndMissingPieces) {
    const auto& v = vectors_[0];
    Seed(v);

    // A single trailing blank is tolerated, two are not.
    auto oneBlank = Push(v);
    oneBlank.Content += " ";
    EXPECT_EQ(Decrypt(oneBlank), v.plaintext);
    auto twoBlanks = Push(v);
    twoBlanks.Content += "  ";
    ExpectFailedToDecrypt(twoBlanks);

    for (const char* header : {"Crypto-Key", "Content-Encoding", "Encryption"}) {
        SCOPED_TRACE(header);
        auto push = Push(v);
        push.Headers->erase(header);
        // A missing header makes the task fail instead of the call itself, so the exception
        // appears at Get. The bounded wait turns a task that never ends into a test failure
        // instead of a hang.
        const auto task = PushManager::GetDecryptedContentAsync(push);
        ASSERT_TRUE(task.WaitFor(std::chrono::seconds(30)));
        EXPECT_THROW((void)task.Get(), plat::notifications::KeyNotFoundException);
    }

    // Here the headers are present but unusable: the first has no dh parameter, and the second has
    // a salt of five characters, a length no Base64url text can have. Both give the general
    // failure and not KeyNotFoundException.
    auto noSenderKey = Push(v);
    (*noSenderKey.Headers)["Crypto-Key"] = "p256ecdsa=BDd3";
    ExpectFailedToDecrypt(noSenderKey);
    auto badLength = Push(v);
    (*badLength.Headers)["Encryption"] = "salt=AAAAA";
    ExpectFailedToDecrypt(badLength);
}

TEST_F(PushDecryption, WithoutHeadersTheContentComesBackVerbatim) {
    const auto& v = vectors_[0];
    Seed(v);
    EXPECT_EQ(Decrypt({v.content, std::nullopt, kChannel}), v.content);
    // Without headers no subscription is needed, so even an unknown channel returns the content as
    // it came.
    EXPECT_EQ(Decrypt({"plain text", std::nullopt, "unknown"}), "plain text");
    // An empty map is a map: the headers are looked up.
    EXPECT_THROW((void)Decrypt({v.content, RawNotification::HeaderMap{}, kChannel}),
                 plat::notifications::KeyNotFoundException);
}

// With entries saved newest first, the list is newer, matching, oldest. The push fits the middle
// one, so the entry behind it is dropped, while the newer one stays even though it did not match.
TEST_F(PushDecryption, OnlyTheOlderMatchesItDecryptsAndNothingOlderRemains) {
    const auto oldest = std::make_shared<const StoredPushSubscription>(
        StoredPushSubscription{"k0", {"p", "a"}, "x", "u0"});
    Await(Store()->SavePushSubscriptionAsync(kChannel, oldest));
    const auto matching = Seed(vectors_[0]);
    const auto newer = Seed(vectors_[1]);
    const auto bytes = FileBytes();

    EXPECT_EQ(Decrypt(Push(vectors_[0])), vectors_[0].plaintext);
    const auto left = Store()->GetSubscriptions(kChannel);
    ASSERT_EQ(left.size(), 2u);
    // Compares pointers, so the trim must keep the stored entries themselves and not rebuild them.
    EXPECT_EQ(left[0], newer);
    EXPECT_EQ(left[1], matching);
    EXPECT_EQ(FileBytes(), bytes) << "the trim is not saved by itself";

    // The next save carries the trim.
    (void)Await(PushManager::SubscribeAsync(NewServerKey(), kChannel));
    // The new subscription and the two that were left make three; without the trim there would be
    // four.
    EXPECT_EQ(FileJson()[kChannel].size(), 3u);
}

TEST_F(PushDecryption, NoMatchingSubscriptionFails) {
    // Combines the key pair of the first vector with the auth value of the second. The key
    // agreement would succeed, so only the auth value can make this subscription fail.
    auto wrongAuth = vectors_[0];
    wrongAuth.auth = vectors_[1].auth;
    Seed(wrongAuth);
    Seed(vectors_[1]);
    ExpectFailedToDecrypt(Push(vectors_[0]));
    auto otherChannel = Push(vectors_[1]);
    // The matching keys are stored, but under another channel, and the search must not cross
    // channels.
    otherChannel.ChannelId = "elsewhere";
    ExpectFailedToDecrypt(otherChannel);
    EXPECT_EQ(Store()->GetSubscriptions(kChannel).size(), 2u) << "failures trim nothing";
}

// An independent encryptor (python3-cryptography) writes to a fresh subscription; the push
// goes through the channel and decrypts.
TEST_F(PushDecryption, AnIndependentSenderReachesAFreshSubscription) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    const auto subscription = Await(PushManager::SubscribeAsync(NewServerKey(), kChannel));
    // The handler holds a copy that shares this source's result. TrySetResult makes a repeated
    // delivery harmless, as only the first push is kept.
    plat::TaskCompletionSource<RawNotification> received;
    subscription.Channel->PushNotificationReceived.Add(
        [received](const auto&, const RawNotification& raw) { (void)received.TrySetResult(raw); });

    struct Message {
        std::string text;
        int padding;
    };
    const std::vector<Message> messages = {
        {"{\"type\":\"sms\",\"body\":\"gr\xC3\xBC\xC3\x9F dich \xF0\x9F\x91\x8B\"}", 0},
        {"text after three padding bytes", 3},
        {"", 40},
    };
    for (const auto& message : messages) {
        SCOPED_TRACE(message.text);
        std::string hex;
        // The unsigned type matters for the bytes above 0x7F: 0xC3 must give the indexes 12 and 3,
        // while a negative char would index outside the digits.
        for (unsigned char c : message.text) {
            static constexpr char kDigits[] = "0123456789abcdef";
            hex.push_back(kDigits[c >> 4]);
            hex.push_back(kDigits[c & 15]);
        }
        // The sender gets only the public key, the auth value, the text in hex and the padding
        // length. Hex carries quotes and non-ASCII bytes through the command line unchanged.
        const auto run = LinkdeckPwa::Testing::RunProcess(
            {LINKDECKPWA_PYTHON3, std::string(LINKDECKPWA_TEST_DATA) + "/webpush/aesgcm_encrypt.py",
             subscription.Keys.P256DH, subscription.Keys.Auth, hex,
             std::to_string(message.padding)});
        // Stops the test here on a failed run and shows the program's output, which could not be
        // parsed as JSON below.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto sent = nlohmann::json::parse(run.output);
        EXPECT_EQ(Decrypt({sent.at("content"),
                           RawNotification::HeaderMap{{"Crypto-Key", sent.at("Crypto-Key")},
                                                      {"Encryption", sent.at("Encryption")},
                                                      {"Content-Encoding", "aesgcm"}},
                           kChannel}),
                  message.text);
        // True for the first message only. That one also travels through the channel, which shows
        // that the event hands over content and headers in a form that still decrypts.
        if (message.padding == 0) {
            EXPECT_EQ(Await(channels_->DeliverAsync(
                          {sent.at("content"),
                           RawNotification::HeaderMap{{"Crypto-Key", sent.at("Crypto-Key")},
                                                      {"Encryption", sent.at("Encryption")},
                                                      {"Content-Encoding", "aesgcm"}},
                           kChannel})),
                      1u);
            EXPECT_EQ(Decrypt(Await(received.GetTask())), message.text);
        }
    }
    // A push that matches nothing is tried against the subscription and logged as a failure.
    ExpectFailedToDecrypt(Push(vectors_[0]));

    // Neither keys nor endpoints nor texts reach the log.
    const auto stored = Store()->GetSubscriptions(kChannel).at(0);
    // Without any log lines the loop below would pass without having checked anything.
    ASSERT_FALSE(log->Lines().empty());
    for (const auto& line : log->Lines()) {
        // Twenty characters from inside the private key are enough to find it, even where a line
        // holds only part of the key. Both the ordinary text and the separate pii text of each
        // line are searched.
        for (const auto& secret :
             {subscription.Keys.Auth, subscription.Keys.P256DH, stored->P265Private.substr(40, 20),
              subscription.Endpoint, messages[1].text}) {
            EXPECT_EQ(line.line.find(secret), std::string::npos) << line.line;
            EXPECT_EQ(line.pii.find(secret), std::string::npos) << line.pii;
        }
    }
}

}  // namespace
