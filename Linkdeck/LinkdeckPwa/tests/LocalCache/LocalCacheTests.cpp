#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <memory>

#include "Common/Cipher/HashUtils.h"
#include "Common/Cipher/PassthroughCipher.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/LocalCache/LocalCache.h"
#include "Support/ProtectingCipher.h"
#include "Support/TempFolder.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckPwa::WebObjects::LocalCache {
namespace {

class LocalCacheTest : public ::testing::Test {
protected:
    [[nodiscard]] std::shared_ptr<LocalCache> Make() const {
        auto cache = std::make_shared<LocalCache>();
        cache->Init(cipher_);
        return cache;
    }
    [[nodiscard]] std::filesystem::path Database() const {
        return folder_.Path() / "LocalCache" / AllocatedCache::kApplicationName /
               plat::blobcache::BlobCache::kFileName;
    }

    Testing::TempFolder folder_;
    plat::appmodel::ScopedAppDataRoot root_{folder_.Path()};
    std::shared_ptr<Testing::ProtectingCipher> cipher_ = std::make_shared<Testing::ProtectingCipher>(
        std::make_shared<plat::security::InMemoryDataProtection>());
};

TEST_F(LocalCacheTest, StringAndBinaryItemsRoundTripAcrossReopening) {
    {
        auto cache = Make();
        auto items = cache->Open("a").Get();
        items->SetStringItem("text", "text/plain", "secret words", "h: 1").Get();
        items->SetBinaryItem("bin", "application/octet-stream", {0, 1, 2, 255}, "").Get();
        cache->Fini().Get();
    }
    auto items = Make()->Open("a").Get();
    const auto text = items->GetItem("text").Get();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Type, "text/plain");
    EXPECT_EQ(text->StringValue, "secret words");
    EXPECT_EQ(text->ByteArrValue, std::nullopt);
    EXPECT_EQ(text->Headers, "h: 1");
    const auto bin = items->GetItem("bin").Get();
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->ByteArrValue, (std::vector<std::uint8_t>{0, 1, 2, 255}));
    EXPECT_EQ(bin->StringValue, std::nullopt);
}

TEST_F(LocalCacheTest, SubCachesAreSeparateAndDeleteTakesOnlyItsOwn) {
    auto cache = Make();
    auto a = cache->Open("a").Get();
    auto ab = cache->Open("a_b").Get();
    a->SetStringItem("k", "t", "from a", "").Get();
    ab->SetStringItem("k", "t", "from a_b", "").Get();
    EXPECT_EQ(a->GetItem("k").Get()->StringValue, "from a");
    EXPECT_EQ(ab->GetItem("k").Get()->StringValue, "from a_b");
    EXPECT_EQ(cache->Open("b").Get()->GetItem("k").Get(), nullptr);

    cache->Delete("a").Get();
    EXPECT_EQ(a->GetItem("k").Get(), nullptr);
    ASSERT_NE(ab->GetItem("k").Get(), nullptr);
    EXPECT_EQ(ab->GetItem("k").Get()->StringValue, "from a_b");
}

TEST_F(LocalCacheTest, TheStoreHoldsHashedKeysAndNoPlaintext) {
    auto cache = Make();
    cache->Open("id").Get()->SetStringItem("my key", "text/plain", "plain value", "hdr").Get();
    cache->Fini().Get();
    const auto command = "sqlite3 '" + Database().string() + "' 'SELECT key, value FROM blobs'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (const auto read = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
        output.append(buffer, read);
    }
    const auto expectedKey =
        "_LocalCache_id_" + Brindlewave::Cipher::HashUtils::Hash("my key") + "|";
    EXPECT_TRUE(output.starts_with(expectedKey)) << output;
    EXPECT_EQ(output.find("plain value"), std::string::npos);
    EXPECT_EQ(output.find("my key"), std::string::npos);
    EXPECT_NE(output.find("\"Headers\":\"hdr\""), std::string::npos);
    EXPECT_NE(output.find("\"Type\":\"text/plain\""), std::string::npos);
}

TEST_F(LocalCacheTest, StateMachine) {
    struct Case {
        const char* name;
        std::vector<char> steps;  // i Init, f Fini, o Open, d Delete; upper case: must fail
        bool initialized;
    };
    const std::vector<Case> cases = {
        {"fresh", {}, false},
        {"open needs no init", {'o', 'd'}, false},
        {"init", {'i'}, true},
        {"init twice", {'i', 'i'}, true},
        {"fini before init", {'F'}, false},
        {"fini", {'i', 'f'}, false},
        {"fini twice", {'i', 'f', 'F'}, false},
        {"nothing after fini", {'i', 'f', 'I', 'O', 'D'}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LocalCache cache;
        for (const char step : test.steps) {
            const bool mustFail = std::isupper(static_cast<unsigned char>(step)) != 0;
            std::string failure;
            try {
                switch (std::tolower(static_cast<unsigned char>(step))) {
                case 'i': cache.Init(cipher_); break;
                case 'f': cache.Fini().Get(); break;
                case 'o': (void)cache.Open("x").Get(); break;
                default: cache.Delete("x").Get(); break;
                }
            } catch (const plat::InvalidOperationException& e) {
                failure = e.Message();
            }
            EXPECT_EQ(!failure.empty(), mustFail) << step;
            if (mustFail) {
                EXPECT_EQ(failure, step == 'F' ? LocalCache::kNotInitializedText
                                               : LocalCache::kFinalizedText);
            }
        }
        EXPECT_EQ(cache.IsInitialized(), test.initialized);
    }
}

TEST_F(LocalCacheTest, FailingWritesFailTheActionAndMissingKeysLogPrivately) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto items = Make()->Open("a").Get();
    const auto store = AllocatedCache::OpenStore();
    store->FailNextOperation(static_cast<std::int32_t>(0x80070070));
    EXPECT_THROW(items->SetStringItem("k", "t", "v", "").Get(), plat::PlatformException);
    store->FailNextOperation(static_cast<std::int32_t>(0x80070070));
    EXPECT_THROW(items->SetBinaryItem("k", "t", {1}, "").Get(), plat::PlatformException);

    EXPECT_EQ(items->GetItem("k").Get(), nullptr);
    bool logged = false;
    for (const auto& line : log->Lines()) {
        logged = logged || (line.is_private && line.pii.starts_with("cannot get key k due to "));
    }
    EXPECT_TRUE(logged);
}

TEST_F(LocalCacheTest, FiniReleasesOnlyItsOwnHandle) {
    auto first = Make();
    auto second = Make();
    auto items = first->Open("a").Get();
    first->Fini().Get();
    items->SetStringItem("k", "t", "still works", "").Get();
    EXPECT_EQ(second->Open("a").Get()->GetItem("k").Get()->StringValue, "still works");
    EXPECT_TRUE(second->IsInitialized());
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::LocalCache
