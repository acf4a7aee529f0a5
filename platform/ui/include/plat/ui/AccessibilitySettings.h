#pragma once

// Whether the system shows its high-contrast theme, and its change notification.
//
// The setting is the system's, one for the process; `SetSystemHighContrast` stands for the
// user switching it. A change reaches every live `AccessibilitySettings` on a thread of the
// platform's pool, never on the thread that made the object (the UI thread must be asked
// for separately). A raise already posted when the object goes may still reach its handlers,
// so they hold their owners weakly.

#include <memory>

#include "plat/Event.h"

namespace plat::ui {

class AccessibilitySettings {
public:
    AccessibilitySettings();
    ~AccessibilitySettings() = default;
    AccessibilitySettings(const AccessibilitySettings&) = delete;
    AccessibilitySettings& operator=(const AccessibilitySettings&) = delete;

    [[nodiscard]] bool HighContrast() const;
    [[nodiscard]] Event<>& HighContrastChanged() noexcept;

    // Test control: switches the system setting. A real change posts one item to the pool
    // that raises each live object's event in the order the objects were made; setting the
    // current value again raises nothing.
    static void SetSystemHighContrast(bool on);

    // One object's event, shared with the raises posted to it.
    struct Entry;

private:
    std::shared_ptr<Entry> entry_;
};

}  // namespace plat::ui
