/*
 * Runs the file and folder pickers: each public call packs its settings into a PickerRequest, and
 * Ask checks thread and filters before passing it to the environment's picker host. The host
 * answers with paths, where an empty list means that nothing was chosen. Chosen paths are granted
 * through StorageAccess and only then opened as storage items. Two simple hosts are here as well,
 * one that always answers with nothing and one that replays queued answers.
 */
#include "plat/storage/Pickers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "plat/Exception.h"
#include "plat/SyncContext.h"
#include "plat/TaskCombinators.h"
#include "plat/storage/StorageEnvironment.h"

namespace plat::storage {

namespace {

constexpr std::int32_t kWrongThread = static_cast<std::int32_t>(0x8001010E);

// Takes ".txt" but refuses "." and ".tar.gz", since a second dot is not allowed. Bytes from 0x80
// up pass so that UTF-8 extensions work; the unsigned char parameter is needed for that test and
// for a valid isalnum call.
bool IsPlainExtension(const std::string& entry) {
    return entry.size() > 1 && entry.front() == '.' &&
           std::all_of(entry.begin() + 1, entry.end(), [](unsigned char c) {
               return std::isalnum(c) != 0 || c == '_' || c == '-' || c >= 0x80;
           });
}

// "*" is accepted only where allowStar is set, which leaves it out of the save choices. An empty
// list passes.
void ValidateFilter(const std::vector<std::string>& entries, bool allowStar) {
    for (const auto& entry : entries) {
        if (!(allowStar && entry == "*") && !IsPlainExtension(entry)) {
            throw ArgumentException("A file type filter entry must be \"*\" or a plain extension such as \".txt\".");
        }
    }
}

// Checks the thread and the settings before asking, so a bad call shows nothing.
Task<std::vector<std::string>> Ask(PickerRequest request) {
    RequireUiThread();
    ValidateFilter(request.fileTypeFilter, true);
    for (const auto& choice : request.fileTypeChoices) ValidateFilter(choice.second, false);
    return StorageEnvironment::Current()->PickerHost()->PickAsync(std::move(request));
}

// `path` is taken by value because the coroutine uses it after suspending, when a caller's string
// might be gone.
Task<std::shared_ptr<StorageFile>> GrantedFile(std::string path, bool createMissing) {
    if (createMissing) {
        // Without O_TRUNC or O_EXCL an existing file is kept with its content. O_NOFOLLOW refuses
        // a link as the last component, and a new file is open to its owner only.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) throw IOException("The chosen file cannot be created.");
        ::close(fd);
    }
    StorageAccess::Grant(path);
    co_return co_await StorageFile::GetFileFromPathAsync(path);
}

Task<std::shared_ptr<StorageFile>> PickOne(PickerRequest request, bool createMissing) {
    auto ask = Ask(std::move(request));
    const auto paths = co_await ask;
    // Nothing chosen is a normal result and gives null, not an exception. Of several paths only
    // the first is used.
    if (paths.empty()) co_return nullptr;
    co_return co_await GrantedFile(paths.front(), createMissing);
}

Task<std::vector<std::shared_ptr<StorageFile>>> PickMany(PickerRequest request) {
    auto ask = Ask(std::move(request));
    const auto paths = co_await ask;
    std::vector<std::shared_ptr<StorageFile>> files;
    // Files are opened one after another, in the host's order. If one fails, the exception ends
    // the whole pick, though earlier grants are not taken back here.
    for (const auto& path : paths) files.push_back(co_await GrantedFile(path, false));
    co_return files;
}

Task<std::shared_ptr<StorageFolder>> PickFolder(PickerRequest request) {
    auto ask = Ask(std::move(request));
    const auto paths = co_await ask;
    if (paths.empty()) co_return nullptr;
    StorageAccess::Grant(paths.front());
    co_return co_await StorageFolder::GetFolderFromPathAsync(paths.front());
}

}  // namespace

// A thread counts as a UI thread when it has a current SyncContext.
void RequireUiThread() {
    if (SyncContext::CurrentRaw() == nullptr) {
        throw PlatformException(kWrongThread,
                                "The application called an interface that was marshalled for a different thread.");
    }
}

Task<std::vector<std::string>> CancellingPickerHost::PickAsync(PickerRequest) {
    return FromResult(std::vector<std::string>{});
}

// Records the request even when no answer is queued. Answers are used up oldest first, and the
// call never waits for one, so Answer has to come before the pick it is meant for; otherwise the
// pick looks cancelled.
Task<std::vector<std::string>> InMemoryPickerHost::PickAsync(PickerRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    if (answers_.empty()) return FromResult(std::vector<std::string>{});
    auto answer = std::move(answers_.front());
    answers_.erase(answers_.begin());
    return FromResult(std::move(answer));
}

void InMemoryPickerHost::Answer(std::vector<std::string> paths) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(paths));
}

std::vector<PickerRequest> InMemoryPickerHost::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

Task<std::shared_ptr<StorageFile>> FileOpenPicker::PickSingleFileAsync() const {
    // The request holds copies of the settings, so changing the picker later does not affect this
    // pick. False means that a missing file is not created.
    return PickOne({PickerRequest::Kind::SingleFile, ViewMode, FileTypeFilter, SuggestedStartLocation, {}, {}}, false);
}

Task<std::vector<std::shared_ptr<StorageFile>>> FileOpenPicker::PickMultipleFilesAsync() const {
    return PickMany({PickerRequest::Kind::MultipleFiles, ViewMode, FileTypeFilter, SuggestedStartLocation, {}, {}});
}

Task<std::shared_ptr<StorageFolder>> FolderPicker::PickSingleFolderAsync() const {
    return PickFolder({PickerRequest::Kind::Folder, ViewMode, FileTypeFilter, SuggestedStartLocation, {}, {}});
}

Task<std::shared_ptr<StorageFile>> FileSavePicker::PickSaveFileAsync() const {
    // A save has no filter of its own, only the type choices. True creates the file when the
    // chosen name is new, so that there is something to open.
    return PickOne({PickerRequest::Kind::Save, PickerViewMode::List, {}, PickerLocationId::Unspecified, FileTypeChoices,
                    SuggestedFileName},
                   true);
}

}  // namespace plat::storage
