#pragma once

// Modal content dialogs. One dialog may be open at a time: showing a second while one is open
// fails with PlatformException (kDialogAlreadyOpen), as the platform refuses it.
// Components reach the process's service through `ContentDialogs::Current()`, which tests replace.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace plat::ui {

struct ContentDialogSpec {
    std::string Title;
    std::string Content;
    std::string PrimaryButtonText;
    std::string CloseButtonText;
    friend bool operator==(const ContentDialogSpec&, const ContentDialogSpec&) = default;
};

// None: closed with the close button or dismissed.
enum class ContentDialogResult : std::int32_t { None = 0, Primary = 1, Secondary = 2 };

inline constexpr std::int32_t kDialogAlreadyOpen = static_cast<std::int32_t>(0x80000019);

class IContentDialogService {
public:
    IContentDialogService() = default;
    IContentDialogService(const IContentDialogService&) = delete;
    IContentDialogService& operator=(const IContentDialogService&) = delete;
    virtual ~IContentDialogService() = default;

    // Completes when the user closes the dialog.
    [[nodiscard]] virtual Task<ContentDialogResult> ShowAsync(ContentDialogSpec dialog) = 0;
};

// There is no screen here: a shown dialog stays open until Answer. Thread-safe; the answer's
// continuations run inside Answer, outside the service's lock.
class InMemoryContentDialogService final : public IContentDialogService {
public:
    [[nodiscard]] Task<ContentDialogResult> ShowAsync(ContentDialogSpec dialog) override;

    // Closes the open dialog with `result`; false when none is open.
    bool Answer(ContentDialogResult result);
    // The next ShowAsync fails with PlatformException `hresult`.
    void FailNext(std::int32_t hresult);
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] std::vector<ContentDialogSpec> Shown() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<TaskCompletionSource<ContentDialogResult>> open_;
    std::int32_t failNext_ = 0;
    std::vector<ContentDialogSpec> shown_;
};

class ContentDialogs {
public:
    ContentDialogs() = delete;
    // The process's service; an InMemoryContentDialogService until one is installed.
    [[nodiscard]] static std::shared_ptr<IContentDialogService> Current();
    static std::shared_ptr<IContentDialogService> SetCurrent(std::shared_ptr<IContentDialogService> service);
};

}  // namespace plat::ui
