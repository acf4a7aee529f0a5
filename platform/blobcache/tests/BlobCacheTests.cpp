#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/blobcache/BlobCache.h"

namespace plat::blobcache {
namespace {

class TempRoot {
public:
    TempRoot() {
        auto pattern = (std::filesystem::temp_directory_path() / "blobcache-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
        scoped_.emplace(path_);
    }
    ~TempRoot() {
        scoped_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
    std::optional<appmodel::ScopedAppDataRoot> scoped_;
};

TEST(BlobCache, StoresReplacesListsAndRemovesBlobs) {
    for (const auto storage : {Storage::InMemory, Storage::File}) {
        SCOPED_TRACE(storage == Storage::File ? "file" : "memory");
        const TempRoot root;
        const auto cache = BlobCache::Open("App", storage);
        // Keys that would change a statement spliced into SQL are plain keys here.
        const std::string odd = "k'); DROP TABLE blobs; --";
        cache->Insert(odd, {1, 2, 3}).Get();
        cache->Insert("empty", {}).Get();
        cache->Insert("k", {9}).Get();
        cache->Insert("k", {7, 7}).Get();
        EXPECT_EQ(cache->Get(odd).Get(), (Bytes{1, 2, 3}));
        EXPECT_EQ(cache->Get("empty").Get(), Bytes{});
        EXPECT_EQ(cache->Get("k").Get(), (Bytes{7, 7}));
        EXPECT_EQ(cache->Get("missing").Get(), std::nullopt);
        auto keys = cache->GetAllKeys().Get();
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<std::string>{"empty", "k", odd}));
        cache->Invalidate("k").Get();
        cache->Invalidate("missing").Get();
        EXPECT_EQ(cache->Get("k").Get(), std::nullopt);
        cache->Flush().Get();
        EXPECT_EQ(std::filesystem::exists(root.Path() / "LocalCache" / "App" / BlobCache::kFileName),
                  storage == Storage::File);
    }
}

TEST(BlobCache, HandlesOfOneNameShareTheStoreUntilTheLastGoes) {
    const TempRoot root;
    auto first = BlobCache::Open("Shared", Storage::InMemory);
    auto second = BlobCache::Open("Shared", Storage::InMemory);
    first->Insert("k", {1}).Get();
    EXPECT_EQ(second->Get("k").Get(), Bytes{1});
    EXPECT_EQ(BlobCache::Open("Other", Storage::InMemory)->Get("k").Get(), std::nullopt);
    first.reset();
    second.reset();
    // The in-memory store went with its last handle.
    EXPECT_EQ(BlobCache::Open("Shared", Storage::InMemory)->Get("k").Get(), std::nullopt);

    BlobCache::Open("Kept")->Insert("k", {5}).Get();
    EXPECT_EQ(BlobCache::Open("Kept")->Get("k").Get(), Bytes{5});
}

TEST(BlobCache, InjectedFailureFailsOneOperationAndTouchesNothing) {
    const auto cache = BlobCache::Open("Failing", Storage::InMemory);
    cache->Insert("k", {1}).Get();
    const auto before = cache->OperationCount();
    cache->FailNextOperation(static_cast<std::int32_t>(0x80070070));
    try {
        cache->Insert("k", {2}).Get();
        FAIL() << "the insert succeeded";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.HResult(), static_cast<std::int32_t>(0x80070070));
    }
    EXPECT_EQ(cache->Get("k").Get(), Bytes{1});
    EXPECT_EQ(cache->OperationCount(), before + 2);
}

TEST(BlobCache, BadApplicationNamesAreRefused) {
    for (const auto* name : {"", ".", "..", "a/b", "../up"}) {
        EXPECT_THROW((void)BlobCache::Open(name, Storage::InMemory), ArgumentException) << name;
    }
}

TEST(BlobCache, ConcurrentOperationsOnOneStoreAllLand) {
    const auto cache = BlobCache::Open("Concurrent", Storage::InMemory);
    std::vector<Task<void>> inserts;
    for (int i = 0; i < 64; ++i) {
        inserts.push_back(cache->Insert("k" + std::to_string(i),
                                        {static_cast<std::uint8_t>(i)}));
    }
    WhenAll(inserts).Get();
    EXPECT_EQ(cache->GetAllKeys().Get().size(), 64u);
}

}  // namespace
}  // namespace plat::blobcache
