#pragma once

// Paints the host page's root grid with an acrylic brush and colours the title bar, on the
// page's request. Every operation posts its work to the context current at construction (the
// UI thread), in call order, and returns at once; the returned operations complete when that
// work has run. Colours come from the page as text.

#include <memory>
#include <string>

#include <plat/SyncContext.h>
#include <plat/Task.h>
#include <plat/ui/Grid.h>

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckPwa::WebObjects {
class ResourceProvider;
}

namespace LinkdeckPwa::WebObjects::App {

class AppThemeManager final : public std::enable_shared_from_this<AppThemeManager> {
public:
    static constexpr const char* kNotInitialized = "InitAppTheme was not called";

    // Throws plat::InvalidOperationException without a current SyncContext.
    explicit AppThemeManager(std::shared_ptr<ResourceProvider> resourceProvider);
    [[nodiscard]] static std::shared_ptr<AppThemeManager> CreateAppThemeManager(
        std::shared_ptr<ResourceProvider> resourceProvider);
    // Reads "resourceProvider".
    [[nodiscard]] static std::shared_ptr<AppThemeManager> Create(plat::ioc::Resolver& resolver);

    void InitAppTheme(std::shared_ptr<plat::ui::Grid> mainWindow);
    // Fails with kNotInitialized before InitAppTheme has run, and with the colour parser's
    // error for a bad colour text.
    [[nodiscard]] plat::Task<bool> SetAcrylicBackground(const std::string& colorHex, double tintOpacity);
    // True once the change is queued on the main dispatcher (a bad colour is reported there).
    [[nodiscard]] plat::Task<bool> SetTitleBarTheme(const std::string& foregroundColorHex,
                                                    const std::string& backgroundColorHex,
                                                    const std::string& backgroundInactiveHex);

private:
    void ApplyAcrylic(const std::string& colorHex, double tintOpacity);

    const std::shared_ptr<plat::SyncContext> syncContext_;
    const std::shared_ptr<ResourceProvider> resourceProvider_;
    std::shared_ptr<plat::ui::Grid> mainWindow_;  // touched on the UI thread only
};

}  // namespace LinkdeckPwa::WebObjects::App
