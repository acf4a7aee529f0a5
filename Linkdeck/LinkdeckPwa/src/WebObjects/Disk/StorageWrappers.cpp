/*
 * Gives the wrappers their behaviour over platform files and folders: counted opening and closing
 * of a read stream, reads of byte ranges, and questions about size, visibility, dimensions and
 * access. The open count and the stream are shared state guarded by one mutex, which is released
 * before each wait. Read takes the stream under that lock, then holds a lease on it while the work
 * runs through plat::Run, and returns a ReadFromDiskResult whose bytes GetBuffer copies out.
 */
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Disk/ReadFromDiskResult.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/Exception.h"
#include "plat/Guid.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

constexpr const char* kFileAttributes = "System.FileAttributes";
constexpr std::uint32_t kHiddenAttribute = 2;
// The limit is 2147483647 bytes, which also guarantees that the count fits the 32-bit length
// passed to ReadAt.
constexpr std::uint64_t kMaxReadBytes = std::numeric_limits<std::int32_t>::max();

}  // namespace

void ReadFromDiskResult::GetBuffer(std::span<std::uint8_t> outBuffer) const {
    Logger::LogFunction();
    // A longer buffer is accepted, and its bytes past the result's size stay as they were.
    if (outBuffer.size() < size_) throw plat::ArgumentException("The array is shorter than the result.");
    std::copy_n(buffer_.begin(), size_, outBuffer.begin());
    Logger::Log(fmt::format("Copied {0} bytes to buffer", size_));
}

const plat::storage::StorageFile& StorageItemWrapper::File() const {
    if (!file_) throw plat::NullReferenceException();
    return *file_;
}

plat::Task<void> StorageItemWrapper::Open() {
    const auto& file = File();
    {
        std::lock_guard lock(mutex_);
        // Only the call that raises the count from 0 to 1 opens a stream; the others return here.
        if (handlersCounter_++ != 0) co_return;
    }
    Logger::LogPrivate("Path=" + file.Path());
    std::shared_ptr<plat::storage::RandomAccessStream> stream;
    // The exception is stored and handled after the try block, so that the count is corrected
    // under the lock before it is thrown again.
    std::exception_ptr failure;
    try {
        stream = co_await file.OpenReadAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    if (failure) {
        // Undone, so that a later Open tries again instead of finding no stream.
        --handlersCounter_;
        lock.unlock();
        std::rethrow_exception(failure);
    }
    if (handlersCounter_ == 0) {
        // Closed while opening: nobody holds the stream.
        lock.unlock();
        stream->Dispose();
        co_return;
    }
    fileHandle_ = std::move(stream);
}

void StorageItemWrapper::Close() {
    std::shared_ptr<plat::storage::RandomAccessStream> released;
    {
        std::lock_guard lock(mutex_);
        // A Close without an Open would leave the count below zero and keep every later Open
        // from opening.
        if (handlersCounter_ == 0 || handlersCounter_-- != 1) return;
        // Moved out under the lock but disposed after it, so other callers do not wait for the
        // disposal.
        released = std::move(fileHandle_);
    }
    if (file_) Logger::LogPrivate("Path=" + file_->Path());
    if (released) released->Dispose();
}

plat::Task<std::shared_ptr<ReadFromDiskResult>> StorageItemWrapper::Read(std::int64_t start, std::int64_t end) {
    (void)File();
    // Both ends are inclusive, so start equal to end is a valid request for one byte.
    if (start < 0 || end < start) throw plat::ArgumentOutOfRangeException("The range is not valid.");
    std::shared_ptr<plat::storage::RandomAccessStream> stream;
    {
        std::lock_guard lock(mutex_);
        stream = fileHandle_;
    }
    std::optional<plat::storage::RandomAccessStream::Lease> held;
    try {
        if (stream) held.emplace(stream->Hold());
    } catch (const plat::ObjectDisposedException&) {
        // Closed by another thread since the stream was taken.
    }
    if (!held) throw plat::InvalidOperationException("file handle closed.");
    // The work owns the lease and never touches fileHandle_, which Close may empty in the
    // meantime.
    auto work = [stream = std::move(*held), start, end] {
        const auto size = stream.Size();
        const auto first = static_cast<std::uint64_t>(start);
        // Starting at or past the end gives an empty result, not an error. It also covers an empty
        // file, for which size - 1 below would wrap round.
        if (first >= size) return std::make_shared<ReadFromDiskResult>(0, std::vector<std::uint8_t>{}, false);
        // With a size of 50, a request for 0 to 99 is cut to last = 49, and count becomes 50.
        const auto last = std::min(size - 1, static_cast<std::uint64_t>(end));
        const auto count = last - first + 1;
        if (count > kMaxReadBytes) throw plat::ArgumentOutOfRangeException("The range is too large to read at once.");
        auto bytes = stream.ReadAt(first, static_cast<std::uint32_t>(count));
        // Takes the number of bytes actually returned, before the vector is moved away on the next
        // line.
        const auto read = static_cast<std::uint32_t>(bytes.size());
        return std::make_shared<ReadFromDiskResult>(read, std::move(bytes), false);
    };
    co_return co_await plat::Run(std::move(work));
}

plat::Task<std::uint64_t> StorageItemWrapper::GetFileSize() {
    const auto properties = co_await File().GetBasicPropertiesAsync();
    co_return properties.Size;
}

plat::Task<bool> StorageItemWrapper::IsHidden() {
    bool hidden = false;
    try {
        std::vector<std::string> names{kFileAttributes};
        const auto values = co_await File().RetrievePropertiesAsync(std::move(names));
        if (const auto found = values.find(kFileAttributes); found != values.end()) {
            // The attributes are a bit mask: 34 & 2 gives 2 and means hidden, while 32 & 2 gives
            // 0. A value of another type makes std::get throw, which ends in the handler below.
            hidden = (std::get<std::uint32_t>(found->second) & kHiddenAttribute) == kHiddenAttribute;
        }
    } catch (const std::exception& error) {
        Logger::Log(level_enum::warn,
                    fmt::format("Failed IsHidden check: {0}. File is marked as not hidden", error.what()));
        hidden = false;
    }
    co_return hidden;
}

plat::Task<std::shared_ptr<StorageFileMediaDimensions>> StorageItemWrapper::GetMediaDimensions() {
    const auto& file = File();
    const auto image = co_await file.GetImagePropertiesAsync();
    const auto video = co_await file.GetVideoPropertiesAsync();
    // Image dimensions win over video ones, and a pair counts only if both numbers are non-zero.
    // An image result of 640 by 0 is passed over for a video result of 1920 by 1080; if neither
    // pair is complete, the caller gets null.
    if (image.Width != 0 && image.Height != 0) {
        co_return std::make_shared<StorageFileMediaDimensions>(image.Width, image.Height);
    }
    if (video.Width != 0 && video.Height != 0) {
        co_return std::make_shared<StorageFileMediaDimensions>(video.Width, video.Height);
    }
    co_return nullptr;
}

const plat::storage::StorageFolder& StorageFolderWrapper::Checked() const {
    if (!folder_) throw plat::NullReferenceException();
    return *folder_;
}

plat::Task<bool> StorageFolderWrapper::HasRestrictedPermissions() {
    Logger::LogFunction();
    // The coroutine keeps its own reference, since it goes on after switching to another thread.
    auto folder = folder_;
    (void)Checked();
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    bool restricted = false;
    try {
        // Tries real access instead of reading permissions: create, delete, then list. The fresh
        // GUID with FailIfExists keeps the probe from touching a file that is already there.
        const auto probe = co_await folder->CreateFileAsync(plat::Guid::NewGuid().ToString(),
                                                           plat::storage::CreationCollisionOption::FailIfExists);
        co_await probe->DeleteAsync(plat::storage::StorageDeleteOption::PermanentDelete);
        (void)co_await folder->GetFilesAsync();
    } catch (const plat::UnauthorizedAccessException& error) {
        Logger::Log(fmt::format("UnauthorizedAccessException={0}", error.what()));
        // Only a refusal of access counts as the answer true; any other failure is thrown on, so
        // it is not mistaken for a restriction.
        restricted = true;
    } catch (const std::exception& error) {
        Logger::Log(fmt::format("ex={0}", error.what()));
        throw;
    }
    co_return restricted;
}

plat::Task<bool> StorageFolderWrapper::DeleteStorageFolder() {
    Logger::LogFunction();
    (void)Checked();
    co_await folder_->DeleteAsync(plat::storage::StorageDeleteOption::PermanentDelete);
    // False is never returned; a failed deletion reaches the caller as an exception.
    co_return true;
}

}  // namespace LinkdeckPwa::WebObjects::Disk
