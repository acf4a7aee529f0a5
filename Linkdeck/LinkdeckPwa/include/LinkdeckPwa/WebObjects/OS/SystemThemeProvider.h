#pragma once

// Whether the app runs in the dark theme, and an event when the system reports a theme
// change. Built and destroyed on the UI thread: it owns a theme listener bound there, so ThemeChanged is
// raised on the UI thread, and not at all while IsInvocable is false.

#include <memory>

#include <plat/Event.h>
#include <plat/ui/Theme.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/OS/Delegates.h"

namespace LinkdeckPwa::WebObjects::OS {

class SystemThemeProvider final : public CommonComponent::Subscribable {
public:
    // Throws plat::InvalidOperationException without a current SyncContext.
    SystemThemeProvider();
    ~SystemThemeProvider();
    SystemThemeProvider(const SystemThemeProvider&) = delete;
    SystemThemeProvider& operator=(const SystemThemeProvider&) = delete;

    [[nodiscard]] bool IsDarkTheme() const;

    plat::EventToken add_ThemeChanged(ThemeChangedDelegate handler) { return themeChanged_.Add(std::move(handler)); }
    void remove_ThemeChanged(plat::EventToken token) { themeChanged_.Remove(token); }

private:
    void Listerner_ThemeChanged();

    plat::Event<bool> themeChanged_;
    plat::ui::ThemeListener listener_;
    plat::EventToken registration_;
};

}  // namespace LinkdeckPwa::WebObjects::OS
