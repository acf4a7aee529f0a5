/*
 * Keeps the settings that storage operations consult: granted paths, protected folders, injected
 * failures, write limits, scripted media answers and the picker host. One environment is current
 * at a time, held in an atomic shared pointer, so a caller that loaded it keeps a live object even
 * after another is swapped in. Within an instance a single mutex guards the state; paths are
 * resolved before it is taken and injected failures are thrown after it is released.
 */
#include "plat/storage/StorageEnvironment.h"

#include "plat/storage/Pickers.h"

#include <algorithm>
#include <cstdlib>

#include "FileSystem.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"

namespace plat::storage {
namespace {

namespace fs = std::filesystem;

fs::path RealPathOrThrow(const fs::path& path) {
    std::error_code error;
    auto real = fs::canonical(path, error);
    if (error) detail::ThrowErrno(error.value());
    return real;
}

// Built on first use, so code running during static initialisation still finds an environment.
AtomicSharedPtr<StorageEnvironment>& TheEnvironment() {
    static AtomicSharedPtr<StorageEnvironment> current{std::make_shared<StorageEnvironment>()};
    return current;
}

}  // namespace

// Hands back the previous environment so that a caller can restore it. Null installs a fresh
// default, which keeps Current() from returning null.
std::shared_ptr<StorageEnvironment> StorageEnvironment::Exchange(std::shared_ptr<StorageEnvironment> environment) {
    if (!environment) environment = std::make_shared<StorageEnvironment>();
    return TheEnvironment().exchange(std::move(environment));
}

std::shared_ptr<StorageEnvironment> StorageEnvironment::Current() { return TheEnvironment().load(); }

// The path must exist, because resolving it throws otherwise.
void StorageEnvironment::Grant(const fs::path& path) {
    auto real = RealPathOrThrow(path);
    std::lock_guard lock(mutex_);
    grants_.push_back(std::move(real));
}

void StorageEnvironment::GrantKnownFolder(const fs::path& path) {
    auto real = RealPathOrThrow(path);
    std::lock_guard lock(mutex_);
    grants_.push_back(real);
    knownFolders_.push_back(std::move(real));
}

// Grants are stored resolved, so realPath must be too: if /a links to /b, granting /a stores /b,
// and asking about /a/x finds nothing.
bool StorageEnvironment::IsGranted(const fs::path& realPath) const {
    std::lock_guard lock(mutex_);
    return std::any_of(grants_.begin(), grants_.end(),
                       [&](const fs::path& grant) { return detail::IsAtOrBelow(realPath, grant); });
}

// Matches the folder itself only, not its contents, which stay open to change through the grant.
bool StorageEnvironment::IsProtectedRoot(const fs::path& realPath) const {
    std::lock_guard lock(mutex_);
    return std::find(knownFolders_.begin(), knownFolders_.end(), realPath) != knownFolders_.end();
}

void StorageEnvironment::FailNext(StorageOperation operation, std::int32_t hresult,
                                  std::optional<fs::path> below) {
    std::lock_guard lock(mutex_);
    faults_.push_back({operation, hresult, std::move(below)});
}

void StorageEnvironment::FailWriteAfter(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    writeLimit_ = bytes;
}

void StorageEnvironment::ForceCrossFileSystemMove(bool force) {
    std::lock_guard lock(mutex_);
    crossFileSystem_ = force;
}

void StorageEnvironment::ThrowIfFaulted(StorageOperation operation, const fs::path& path) {
    std::int32_t hresult = 0;
    {
        std::lock_guard lock(mutex_);
        // The oldest match is used up, so two faults queued for Copy fail the next two matching
        // copies. A fault without `below` fits any path.
        const auto found = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& fault) {
            return fault.operation == operation && (!fault.below || detail::IsAtOrBelow(path, *fault.below));
        });
        if (found == faults_.end()) return;
        hresult = found->hresult;
        faults_.erase(found);
    }
    detail::ThrowHResult(hresult);
}

std::uint64_t StorageEnvironment::AllowedWrite(std::uint64_t written, std::uint64_t wanted) {
    std::lock_guard lock(mutex_);
    // With a limit of 100, 80 written and 50 wanted, 20 is returned and the limit is cleared, so
    // the next call gets all it asks for.
    if (!writeLimit_ || written + wanted <= *writeLimit_) return wanted;
    const auto allowed = *writeLimit_ > written ? *writeLimit_ - written : 0;
    writeLimit_.reset();
    return allowed;
}

void StorageEnvironment::ScriptThumbnails(ThumbnailMode mode, ThumbnailOutcome outcome) {
    std::lock_guard lock(mutex_);
    thumbnails_[mode] = std::move(outcome);
}

std::optional<ThumbnailOutcome> StorageEnvironment::ScriptedThumbnail(ThumbnailMode mode) const {
    std::lock_guard lock(mutex_);
    const auto found = thumbnails_.find(mode);
    if (found == thumbnails_.end()) return std::nullopt;
    return found->second;
}

void StorageEnvironment::SetVideoProperties(const fs::path& path, std::uint32_t width, std::uint32_t height) {
    std::lock_guard lock(mutex_);
    videos_[path] = {width, height};
}

std::pair<std::uint32_t, std::uint32_t> StorageEnvironment::VideoPropertiesOf(const fs::path& path) const {
    std::lock_guard lock(mutex_);
    const auto found = videos_.find(path);
    // An unknown path reports 0 by 0 instead of failing.
    return found == videos_.end() ? std::pair<std::uint32_t, std::uint32_t>{0, 0} : found->second;
}

bool StorageEnvironment::CrossFileSystemForced() const {
    std::lock_guard lock(mutex_);
    return crossFileSystem_;
}

void StorageEnvironment::SetPickerHost(std::shared_ptr<IPickerHost> host) {
    std::lock_guard lock(mutex_);
    pickerHost_ = std::move(host);
}

std::shared_ptr<IPickerHost> StorageEnvironment::PickerHost() const {
    std::lock_guard lock(mutex_);
    return pickerHost_ ? pickerHost_ : std::make_shared<CancellingPickerHost>();
}

}  // namespace plat::storage
