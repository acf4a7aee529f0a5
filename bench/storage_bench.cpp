// 256 KiB ranged reads through the page's file wrapper beside pread of the same ranges.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/storage/StorageEnvironment.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRange = 256 * 1024;
constexpr std::int64_t kFileSize = 16 * 1024 * 1024;

// One file of 16 MiB under a fresh data root, shared by both figures.
class Fixture {
public:
    Fixture() {
        auto pattern = (fs::temp_directory_path() / "storage-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        scope_ = std::make_unique<plat::storage::ScopedStorageEnvironment>(root_ / "data");
        const auto folder = plat::storage::ApplicationDataFolders::LocalFolder();
        std::ofstream(root_ / "data" / "LocalState" / "big.bin", std::ios::binary)
            << std::string(static_cast<std::size_t>(kFileSize), 'b');
        wrapper_ = LinkdeckPwa::WebObjects::Disk::StorageItemWrapper::CreateStorageItemWrapper(
            folder->GetFileAsync("big.bin").Get());
        wrapper_->Open().Get();
    }
    ~Fixture() {
        wrapper_->Close();
        scope_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    [[nodiscard]] fs::path File() const { return root_ / "data" / "LocalState" / "big.bin"; }
    [[nodiscard]] LinkdeckPwa::WebObjects::Disk::StorageItemWrapper& Wrapper() const { return *wrapper_; }

private:
    fs::path root_;
    std::unique_ptr<plat::storage::ScopedStorageEnvironment> scope_;
    std::shared_ptr<LinkdeckPwa::WebObjects::Disk::StorageItemWrapper> wrapper_;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_WrapperRangedRead(benchmark::State& state) {
    auto& wrapper = Shared().Wrapper();
    std::int64_t start = 0;
    for (auto _ : state) {
        auto result = wrapper.Read(start, start + kRange - 1).Get();
        benchmark::DoNotOptimize(result->Buffer().data());
        start = (start + kRange) % kFileSize;
    }
    state.SetBytesProcessed(state.iterations() * kRange);
}
BENCHMARK(BM_WrapperRangedRead)->UseRealTime();

void BM_PreadRangedRead(benchmark::State& state) {
    const int fd = ::open(Shared().File().c_str(), O_RDONLY | O_CLOEXEC);
    std::int64_t start = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kRange));
        benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), start));
        benchmark::DoNotOptimize(buffer.data());
        start = (start + kRange) % kFileSize;
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * kRange);
}
BENCHMARK(BM_PreadRangedRead)->UseRealTime();

}  // namespace
