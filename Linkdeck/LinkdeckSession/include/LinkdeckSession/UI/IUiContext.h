#pragma once

// Whether the app's window is open and in front, for components that route work to the window
// or to the background task host. The window process answers from its window; the background
// task host has no window and answers false to both.
//
// Threads: any.

namespace LinkdeckSession::UI {

class IUiContext {
public:
    IUiContext() = default;
    IUiContext(const IUiContext&) = delete;
    IUiContext& operator=(const IUiContext&) = delete;
    virtual ~IUiContext() = default;

    [[nodiscard]] virtual bool IsWindowOpen() = 0;
    [[nodiscard]] virtual bool IsForeground() = 0;
};

}  // namespace LinkdeckSession::UI
