#pragma once

// The system's input panes (touch keyboard, emoji panel, ...) of the current view. Components
// reach it through `CoreInputView::GetForCurrentView()`, which tests replace.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat::ui {

enum class CoreInputViewKind : std::int32_t {
    Default = 0,
    Keyboard = 1,
    Handwriting = 2,
    Emoji = 3,
};

class ICoreInputView {
public:
    ICoreInputView() = default;
    ICoreInputView(const ICoreInputView&) = delete;
    ICoreInputView& operator=(const ICoreInputView&) = delete;
    virtual ~ICoreInputView() = default;

    // Whether the pane of `kind` was shown.
    [[nodiscard]] virtual bool TryShow(CoreInputViewKind kind) = 0;
};

// Linux has no system input panes: nothing is shown.
class LinuxCoreInputView final : public ICoreInputView {
public:
    [[nodiscard]] bool TryShow(CoreInputViewKind) override { return false; }
};

// Answers what the test chose (true unless told) and records each request with its thread.
class InMemoryCoreInputView final : public ICoreInputView {
public:
    struct Request {
        CoreInputViewKind Kind;
        std::int32_t Thread;
    };
    [[nodiscard]] bool TryShow(CoreInputViewKind kind) override;
    void SetAnswer(bool answer);
    [[nodiscard]] std::vector<Request> Requests() const;

private:
    mutable std::mutex mutex_;
    bool answer_ = true;
    std::vector<Request> requests_;
};

class CoreInputView {
public:
    CoreInputView() = delete;
    // The current view's input panes; a LinuxCoreInputView until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<ICoreInputView> GetForCurrentView();
    // Installs `view` (null: a fresh LinuxCoreInputView) and returns the one it replaced.
    static std::shared_ptr<ICoreInputView> SetForCurrentView(std::shared_ptr<ICoreInputView> view);
};

}  // namespace plat::ui
