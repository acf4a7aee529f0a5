#pragma once

// The application's requested theme and resources, and the system's theme-change notification.
//
// `Application::Current()` is the process's application object; its theme is set by the test
// (or the shell) and read from any thread. A `ThemeListener` is made on a thread with a
// current SyncContext and raises ThemeChanged there; `ThemeListener::ReportChange()` stands
// for the system reporting a change of its colour mode, reaching every live listener.

#include <atomic>
#include <cstdint>
#include <memory>

#include "plat/Event.h"
#include "plat/SyncContext.h"
#include "plat/ui/ResourceDictionary.h"

namespace plat::ui {

enum class ApplicationTheme : std::int32_t { Light = 0, Dark = 1 };

class Application {
public:
    // The process's application; one for the process's life. Thread-safe.
    [[nodiscard]] static Application& Current();

    [[nodiscard]] ApplicationTheme RequestedTheme() const noexcept { return theme_.load(); }
    void SetRequestedTheme(ApplicationTheme theme) noexcept { theme_.store(theme); }
    // The application's resources, the system's colours among them.
    [[nodiscard]] ResourceDictionary& Resources() noexcept { return resources_; }

private:
    std::atomic<ApplicationTheme> theme_{ApplicationTheme::Light};
    ResourceDictionary resources_;
};

class ThemeListener {
public:
    // Throws plat::InvalidOperationException without a current SyncContext.
    ThemeListener();
    ~ThemeListener() = default;
    ThemeListener(const ThemeListener&) = delete;
    ThemeListener& operator=(const ThemeListener&) = delete;

    // Raised on the constructing thread's context. A raise already posted when the listener
    // goes may still reach the handlers, so they hold their owners weakly.
    [[nodiscard]] Event<>& ThemeChanged() noexcept;

    // Posts a ThemeChanged raise to every live listener's context.
    static void ReportChange();

    // One listener's context and event, shared with the raises posted to it.
    struct Entry;

private:
    std::shared_ptr<Entry> entry_;
};

}  // namespace plat::ui
