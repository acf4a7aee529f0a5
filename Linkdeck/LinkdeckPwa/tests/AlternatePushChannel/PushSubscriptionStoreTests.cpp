/*
 * Checks how push subscriptions are made, sealed to disk and found again. The tests subscribe
 * through PushManager and then compare three views of the outcome: the returned subscription, the
 * stored entries and the file itself. Restart drops what is held in memory, so whatever a test
 * sees afterwards must have come from the file. Restart can also swap in a different write
 * function, which is how a failing disk is simulated. Entries are grouped by channel id with the
 * newest first, and many assertions depend on that order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "LinkdeckPwa/AlternatePushChannel/WebEncoder.h"
#include "Support/Process.h"
#include "Support/PushFixture.h"
#include "plat/DateTime.h"
#include "plat/Exception.h"
#include "plat/security/Base64.h"

namespace {

using AlternatePushChannel::Library::PushSubscription;
using AlternatePushChannel::Library::StoredPushSubscription;
using AlternatePushChannel::Library::WebEncoder;
using LinkdeckPwa::Testing::Await;

class PushStore : public LinkdeckPwa::Testing::PushFixture {
protected:
    // Blocks until the subscribe ends, and a failure surfaces here as its exception. Tests that
    // need to look at the failed task itself call SubscribeAsync directly instead.
    PushSubscription Subscribe(const std::string& key, const std::string& channel = "push") {
        return Await(PushManager::SubscribeAsync(key, channel));
    }

    // Counts whatever lies in the store's folder besides the store file, so a partial or temporary
    // file left by a save shows up as a non-zero result.
    std::size_t LeftoverFiles() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            if (entry.path() != StorePath()) {
                ++count;
            }
        }
        return count;
    }
};

// Returns the names in document order, because ordered_json keeps insertion order. Comparisons
// against this list therefore check the order of the members as well as their presence.
std::vector<std::string> Members(const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items()) {
        names.push_back(name);
    }
    return names;
}

TEST_F(PushStore, AFirstSubscribeCreatesASealedFileWithOneChannelAndOneEntry) {
    // Nothing may exist yet, otherwise the checks below could pass on a file that this subscribe
    // did not create.
    ASSERT_FALSE(std::filesystem::exists(StorePath()));
    const auto key = NewServerKey();
    const auto subscription = Subscribe(key);

    // 65 bytes is an uncompressed P-256 point: one prefix byte and two coordinates of 32 bytes.
    // The auth secret is 16 bytes.
    EXPECT_EQ(WebEncoder::Base64UrlDecode(subscription.Keys.P256DH).size(), 65u);
    EXPECT_EQ(WebEncoder::Base64UrlDecode(subscription.Keys.Auth).size(), 16u);
    // 65 bytes leave a remainder of 2 when divided by 3, so padded Base64 would end in one '='.
    // Finding none shows that the unpadded form is used.
    EXPECT_EQ(subscription.Keys.P256DH.find('='), std::string::npos);
    EXPECT_EQ(subscription.Endpoint, subscription.Channel->Uri());
    // The channel is requested with the decoded key bytes, not with the key's text.
    EXPECT_EQ(channels_->Requests().at(0).KeyBytes, PushManager::UrlB64ToUint8Array(key));

    const auto bytes = FileBytes();
    // The member name would stand in the file word for word if the JSON were written unsealed. The
    // next check requires the whole content to be a single Base64 text.
    EXPECT_EQ(bytes.find("P265Private"), std::string::npos) << "the keys are not in the clear";
    EXPECT_NO_THROW((void)plat::security::Base64::Decode(bytes));
    struct stat info {};
    ASSERT_EQ(::stat(StorePath().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(LeftoverFiles(), 0u);

    const auto json = FileJson();
    ASSERT_EQ(Members(json), std::vector<std::string>{"push"});
    ASSERT_EQ(json["push"].size(), 1u);
    const auto& entry = json["push"][0];
    EXPECT_EQ(Members(entry),
              (std::vector<std::string>{"AppServerKey", "Keys", "P265Private", "ChannelUri"}));
    EXPECT_EQ(Members(entry["Keys"]), (std::vector<std::string>{"p256dh", "auth"}));
    EXPECT_EQ(entry["AppServerKey"], key);
    EXPECT_EQ(entry["ChannelUri"], subscription.Endpoint);
    EXPECT_EQ(entry["Keys"]["p256dh"], subscription.Keys.P256DH);
    EXPECT_EQ(entry["Keys"]["auth"], subscription.Keys.Auth);
}

TEST_F(PushStore, TheSameKeyAndUriReuseTheEntryAndWriteNothing) {
    const auto key = NewServerKey();
    const auto first = Subscribe(key);
    const auto bytes = FileBytes();
    // The number of seal calls is kept next to the bytes, because a needless save that happened to
    // produce the same content would slip past a comparison of bytes alone.
    const auto seals = protection_->ProtectCalls();

    const auto again = Subscribe(key);
    EXPECT_EQ(again.Keys, first.Keys);
    EXPECT_EQ(again.Endpoint, first.Endpoint);
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(protection_->ProtectCalls(), seals);

    // Also after a restart, from the file.
    Restart();
    EXPECT_EQ(Subscribe(key).Keys, first.Keys);
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(PushStore, AnotherKeyClosesTheChannelAndPutsANewEntryFirst) {
    const auto oldKey = NewServerKey();
    const auto newKey = NewServerKey();
    const auto first = Subscribe(oldKey);
    const auto second = Subscribe(newKey);

    // A different server key cannot go on using the channel opened for the old one, so the old
    // channel is closed and the new subscription gets its own endpoint.
    EXPECT_EQ(channels_->ClosedUris(), std::vector<std::string>{first.Endpoint});
    EXPECT_NE(second.Endpoint, first.Endpoint);
    EXPECT_NE(second.Keys, first.Keys);
    const auto json = FileJson();
    ASSERT_EQ(json["push"].size(), 2u);
    // The new entry goes to the front and the old one stays behind it, which makes index 0 the
    // latest subscription of a channel id.
    EXPECT_EQ(json["push"][0]["AppServerKey"], newKey);
    EXPECT_EQ(json["push"][0]["ChannelUri"], second.Endpoint);
    EXPECT_EQ(json["push"][1]["AppServerKey"], oldKey);
    EXPECT_EQ(json["push"][1]["ChannelUri"], first.Endpoint);

    // Another channel id is a list of its own.
    (void)Subscribe(oldKey, "other");
    EXPECT_EQ(FileJson()["other"].size(), 1u);
    EXPECT_EQ(FileJson()["push"].size(), 2u);
}

TEST_F(PushStore, AnUnreadableFileLoadsEmptyAndIsReplacedByTheNextSave) {
    // A second protection instance seals under the same "LOCAL=user" descriptor, yet the fixture's
    // own instance must not be able to open the result.
    plat::security::InMemoryDataProtection otherUser;
    const std::string validJson =
        R"({"push":[{"AppServerKey":"k","Keys":{"p256dh":"p","auth":"a"},"P265Private":"x","ChannelUri":"u"}]})";
    const auto sealedForOtherUser = plat::security::Base64::Encode(
        Await(otherUser.ProtectAsync("LOCAL=user", {validJson.begin(), validJson.end()})));
    // This one and the next are sealed with the fixture's own encryption, so unsealing succeeds
    // and loading has to cope with the content: first an object where a list belongs, then JSON
    // that is cut off.
    const auto sealedWrongShape = Await(encryption_->Encrypt(R"({"push":{"not":"a list"}})"));
    const auto sealedNotJson = Await(encryption_->Encrypt("{\"push\": ["));
    const std::vector<std::pair<const char*, std::string>> files = {
        {"garbage", "not a sealed store"},
        {"empty", ""},
        {"clear JSON of an older version", validJson},
        {"sealed for another user", sealedForOtherUser},
        {"sealed, not JSON", sealedNotJson},
        {"sealed, wrong shape", sealedWrongShape},
    };
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        {
            // The inner scope closes the stream, so the content is on disk before Restart makes
            // the store read it.
            std::ofstream file(StorePath(), std::ios::binary | std::ios::trunc);
            file << content;
        }
        Restart();
        // Loading reports no error for such a file; the store simply starts empty.
        EXPECT_TRUE(Store()->GetSubscriptions("push").empty());
        const auto subscription = Subscribe(NewServerKey());
        const auto json = FileJson();
        // A single entry shows that nothing of the old content is carried over, not even the
        // readable entry "k" of the clear JSON case.
        ASSERT_EQ(json["push"].size(), 1u);
        EXPECT_EQ(json["push"][0]["Keys"]["p256dh"], subscription.Keys.P256DH);
    }
}

TEST_F(PushStore, AFailedWriteLeavesTheOldFileWholeAndTheNextSaveWritesEverything) {
    const auto firstKey = NewServerKey();
    (void)Subscribe(firstKey);
    const auto before = FileBytes();

    // Starts at 1 so that exactly one write fails: fetch_sub returns 1 on the first call, then 0
    // and negative numbers, which let later writes through. The shared pointer keeps the counter
    // alive for as long as the store holds the function.
    auto failures = std::make_shared<std::atomic<int>>(1);
    Restart([failures](int fd, std::string_view text) {
        if (failures->fetch_sub(1) > 0) {
            // Half of the text is written before the throw, so there really is a partial file to
            // clean up.
            Brindlewave::Utils::Persistence::StoreFile::WriteAll(fd, text.substr(0, text.size() / 2));
            throw plat::IOException("No space left on device");
        }
        Brindlewave::Utils::Persistence::StoreFile::WriteAll(fd, text);
    });
    const auto failedKey = NewServerKey();
    const auto failed = PushManager::SubscribeAsync(failedKey, "push");
    ASSERT_TRUE(failed.WaitFor(std::chrono::seconds(30)));
    EXPECT_THROW((void)failed.Get(), plat::IOException);
    // The old bytes survive a half-finished write, which is possible because the new content does
    // not go straight into the store file.
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(LeftoverFiles(), 0u) << "the partial file is removed";

    const auto lastKey = NewServerKey();
    (void)Subscribe(lastKey);
    const auto json = FileJson();
    // The failed subscribe threw, yet its entry stayed in memory, so the next save writes it too.
    // Newest first gives last, failed, first.
    ASSERT_EQ(json["push"].size(), 3u);
    EXPECT_EQ(json["push"][0]["AppServerKey"], lastKey);
    EXPECT_EQ(json["push"][1]["AppServerKey"], failedKey);
    EXPECT_EQ(json["push"][2]["AppServerKey"], firstKey);
}

TEST_F(PushStore, ChannelFailuresFailTheSubscribe) {
    channels_->FailNextCreation(static_cast<std::int32_t>(0x803E0103));
    const auto failed = PushManager::SubscribeAsync(NewServerKey(), "push");
    ASSERT_TRUE(failed.WaitFor(std::chrono::seconds(30)));
    // The exception is caught by hand because its HResult is checked as well as its type: the
    // channel's code must arrive unchanged.
    try {
        (void)failed.Get();
        FAIL() << "the channel failure was swallowed";
    } catch (const plat::PlatformException& error) {
        EXPECT_EQ(error.HResult(), static_cast<std::int32_t>(0x803E0103));
    }
    // Nothing is saved when the channel cannot be created, so there is still no file.
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
    // Spaces and '!' are outside the base64url alphabet, so the key already fails to decode.
    EXPECT_THROW((void)Await(PushManager::SubscribeAsync("not base64url!", "push")),
                 plat::FormatException);
}

TEST_F(PushStore, SupportIsAskedOncePerContext) {
    EXPECT_TRUE(PushManager::IsSupported());
    // The answer was fetched by the call above, so this change stays invisible until Restart
    // builds a new context.
    channels_->SetAlternateKeyChannelSupported(false);
    EXPECT_TRUE(PushManager::IsSupported()) << "cached";
    Restart();
    EXPECT_FALSE(PushManager::IsSupported());
}

TEST_F(PushStore, ToJsonHasExactlyItsThreeMembers) {
    const auto subscription = Subscribe(NewServerKey());
    const auto json = nlohmann::ordered_json::parse(subscription.ToJson());
    EXPECT_EQ(Members(json), (std::vector<std::string>{"endpoint", "keys", "expirationTime"}));
    EXPECT_EQ(Members(json["keys"]), (std::vector<std::string>{"p256dh", "auth"}));
    EXPECT_EQ(json["endpoint"], subscription.Endpoint);
    EXPECT_EQ(json["keys"]["p256dh"], subscription.Keys.P256DH);
    EXPECT_EQ(json["keys"]["auth"], subscription.Keys.Auth);
    const auto expiration = subscription.Channel->ExpirationTime();
    // The first 19 characters are date and time to the second, as in 2024-05-06T07:08:09. Cutting
    // there drops any fraction and the zone suffix, and the offset is then added in its "+00:00"
    // form.
    EXPECT_EQ(json["expirationTime"],
              plat::DateTime::ToIso8601Utc(expiration).substr(0, 19) + "+00:00");
}

// Uses the openssl program as an independent reader: the public point it prints for the stored
// private key must equal the p256dh value given to the caller.
TEST_F(PushStore, OpensslReadsTheStoredPrivateKeyAndItsPoint) {
    const auto subscription = Subscribe(NewServerKey());
    const auto stored = Store()->GetSubscriptions("push").at(0);
    const auto derPath = folder_.Path() / "key.der";
    {
        // The stored key is base64url text around DER bytes. The scope closes the file before
        // openssl opens it.
        const auto der = WebEncoder::Base64UrlDecode(stored->P265Private);
        std::ofstream file(derPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(der.data()),
                   static_cast<std::streamsize>(der.size()));
    }
    const auto result =
        LinkdeckPwa::Testing::RunProcess({LINKDECKPWA_OPENSSL, "pkey", "-inform", "DER", "-in",
                                          derPath.string(), "-text_pub", "-noout"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The point follows "pub:" as colon-separated hex until the curve's lines.
    const auto start = result.output.find("pub:");
    const auto end = result.output.find("ASN1 OID");
    ASSERT_NE(start, std::string::npos) << result.output;
    std::string hex;
    // Starts 4 characters in to skip "pub:", whose 'b' would otherwise count as a hex digit. The
    // end is set before "ASN1 OID" for the same reason, as 'A' is one too. Colons, spaces and line
    // breaks fall out in the filter.
    for (char c : result.output.substr(start + 4, end - start - 4)) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            hex.push_back(c);
        }
    }
    std::vector<std::uint8_t> point;
    // Two digits make one byte, so "04" becomes 4, the prefix of an uncompressed point.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        point.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    EXPECT_EQ(point, WebEncoder::Base64UrlDecode(subscription.Keys.P256DH));
}

// Subscribes and saves from several threads at once; every new entry reaches the file.
TEST_F(PushStore, ConcurrentSubscribesKeepEveryEntry) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread adds to its own channel id and reads its neighbour's, so reads overlap
            // with another thread's changes. The modulo closes the ring: thread 3 reads
            // "channel-0".
            for (int round = 0; round < kRounds; ++round) {
                // An exception that leaves a thread function ends the whole process, so failures
                // are counted here and checked after the joins.
                try {
                    // A new key each round: a new entry and a save each time.
                    (void)Subscribe(NewServerKey(), "channel-" + std::to_string(t));
                    (void)Store()->GetSubscriptions("channel-" +
                                                    std::to_string((t + 1) % kThreads));
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    const auto json = FileJson();
    for (int t = 0; t < kThreads; ++t) {
        // 4 threads with 6 rounds make 24 entries, 6 in each list. A save that wrote an outdated
        // state last would leave a list short.
        EXPECT_EQ(json["channel-" + std::to_string(t)].size(), static_cast<std::size_t>(kRounds));
    }
}

}  // namespace
