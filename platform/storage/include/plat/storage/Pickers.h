#pragma once

// The system's file-open, folder and save pickers. Each picker gathers its settings and asks
// the environment's picker host (StorageEnvironment::PickerHost) for an answer: paths, or
// none when the user cancelled. Every answer is granted (a folder with what lies below it);
// a save answer that does not exist yet is created empty. Like the platform's, a pick must
// start on a UI thread (one with a current SyncContext), else PlatformException 0x8001010E;
// a filter entry other than "*" or "." and a plain extension is ArgumentException. Linux has
// no picker dialog of ours: the default host answers every pick as cancelled.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plat/Task.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {

enum class PickerViewMode : std::int32_t { List = 0, Thumbnail = 1 };

enum class PickerLocationId : std::int32_t {
    DocumentsLibrary = 0,
    ComputerFolder = 1,
    Desktop = 2,
    Downloads = 3,
    HomeGroup = 4,
    MusicLibrary = 5,
    PicturesLibrary = 6,
    VideosLibrary = 7,
    Objects3D = 8,
    Unspecified = 9,
};

using FileTypeChoiceList = std::vector<std::pair<std::string, std::vector<std::string>>>;

// What a picker asks its host, with every setting the page made.
struct PickerRequest {
    enum class Kind { SingleFile, MultipleFiles, Folder, Save };
    Kind kind = Kind::SingleFile;
    PickerViewMode viewMode = PickerViewMode::List;
    std::vector<std::string> fileTypeFilter;
    PickerLocationId suggestedStartLocation = PickerLocationId::Unspecified;
    FileTypeChoiceList fileTypeChoices;
    std::string suggestedFileName;
};

class IPickerHost {
public:
    IPickerHost() = default;
    IPickerHost(const IPickerHost&) = delete;
    IPickerHost& operator=(const IPickerHost&) = delete;
    virtual ~IPickerHost() = default;

    // Absolute paths the user chose (empty: cancelled).
    [[nodiscard]] virtual Task<std::vector<std::string>> PickAsync(PickerRequest request) = 0;
};

// Answers every pick as cancelled.
class CancellingPickerHost final : public IPickerHost {
public:
    [[nodiscard]] Task<std::vector<std::string>> PickAsync(PickerRequest request) override;
};

// Answers picks from a script of answers, in order (cancelled once it runs out), and records
// each request. Thread-safe.
class InMemoryPickerHost final : public IPickerHost {
public:
    [[nodiscard]] Task<std::vector<std::string>> PickAsync(PickerRequest request) override;
    void Answer(std::vector<std::string> paths);
    void AnswerCancelled() { Answer({}); }
    [[nodiscard]] std::vector<PickerRequest> Requests() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> answers_;
    std::vector<PickerRequest> requests_;
};

class FileOpenPicker {
public:
    PickerViewMode ViewMode = PickerViewMode::List;
    std::vector<std::string> FileTypeFilter;
    PickerLocationId SuggestedStartLocation = PickerLocationId::Unspecified;

    // Null when cancelled.
    [[nodiscard]] Task<std::shared_ptr<StorageFile>> PickSingleFileAsync() const;
    // Empty when cancelled.
    [[nodiscard]] Task<std::vector<std::shared_ptr<StorageFile>>> PickMultipleFilesAsync() const;
};

class FolderPicker {
public:
    PickerViewMode ViewMode = PickerViewMode::List;
    std::vector<std::string> FileTypeFilter;
    PickerLocationId SuggestedStartLocation = PickerLocationId::Unspecified;

    [[nodiscard]] Task<std::shared_ptr<StorageFolder>> PickSingleFolderAsync() const;
};

class FileSavePicker {
public:
    FileTypeChoiceList FileTypeChoices;
    std::string SuggestedFileName;

    // The chosen file (created empty when new), or null when cancelled.
    [[nodiscard]] Task<std::shared_ptr<StorageFile>> PickSaveFileAsync() const;
};

// Throws PlatformException 0x8001010E unless the calling thread has a current SyncContext.
void RequireUiThread();

}  // namespace plat::storage
