#pragma once

// Whether the app is blocked: only the page's script sets it (from its configuration); the
// navigator reads it before each attempt and shows the coming-soon page instead. One
// instance, registered in the component container and entered in the page's dictionary.
// Used on the UI thread.

namespace LinkdeckPwa::WebObjects::App {

class AppBlockedStateProvider {
public:
    [[nodiscard]] bool IsAppBlocked() const noexcept { return isAppBlocked_; }
    void SetIsAppBlocked(bool value) noexcept { isAppBlocked_ = value; }

private:
    bool isAppBlocked_ = false;
};

}  // namespace LinkdeckPwa::WebObjects::App
