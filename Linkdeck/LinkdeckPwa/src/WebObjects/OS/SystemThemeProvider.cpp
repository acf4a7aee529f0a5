#include "LinkdeckPwa/WebObjects/OS/SystemThemeProvider.h"

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects::OS {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;

SystemThemeProvider::SystemThemeProvider() {
    // The listener raises on this object's own thread, and the registration ends before the
    // object does, so the handler may reach it directly.
    registration_ = listener_.ThemeChanged().Add([this] { Listerner_ThemeChanged(); });
}

SystemThemeProvider::~SystemThemeProvider() {
    listener_.ThemeChanged().Remove(registration_);
}

bool SystemThemeProvider::IsDarkTheme() const {
    return plat::ui::Application::Current().RequestedTheme() == plat::ui::ApplicationTheme::Dark;
}

void SystemThemeProvider::Listerner_ThemeChanged() {
    Logger::Log(std::string("new theme=") + (IsDarkTheme() ? "True" : "False"), "Listerner_ThemeChanged");
    if (themeChanged_.HasHandlers()) {
        DelegateExtensions::InvokeConditionally(themeChanged_, *this, IsDarkTheme());
    }
}

}  // namespace LinkdeckPwa::WebObjects::OS
