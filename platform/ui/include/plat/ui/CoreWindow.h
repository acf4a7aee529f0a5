#pragma once

// The window of the UI thread: the keyboard's state, the pointer's cursor and the pointer
// positions the program asks for, each move with the thread it came from. Thread-safe, so a
// test can read what the UI thread did.

#include <cstdint>
#include <mutex>
#include <vector>

#include "plat/ui/Geometry.h"

namespace plat::ui {

enum class VirtualKey : std::int32_t { None = 0, Shift = 16, A = 65 };

enum class CoreVirtualKeyStates : std::uint32_t { None = 0, Down = 1, Locked = 2 };

enum class CoreCursorType : std::int32_t { Arrow = 0, Hand = 3 };

struct CoreCursor {
    CoreCursorType Type = CoreCursorType::Arrow;
    std::uint32_t Id = 0;
    friend bool operator==(const CoreCursor&, const CoreCursor&) = default;
};

struct PointerMove {
    Point Position;
    std::int32_t Thread = 0;  // plat::CurrentThreadNumber() of the caller
    friend bool operator==(const PointerMove&, const PointerMove&) = default;
};

class CoreWindow {
public:
    // The window of the current view (`ApplicationView::GetForCurrentView()`).
    [[nodiscard]] static CoreWindow& GetForCurrentThread();

    [[nodiscard]] CoreVirtualKeyStates GetKeyState(VirtualKey key) const;
    [[nodiscard]] CoreCursor PointerCursor() const;
    void SetPointerCursor(CoreCursor cursor);

    // Moves the system cursor to `position`, in screen units.
    void SetPointerPosition(Point position);
    [[nodiscard]] std::vector<PointerMove> PointerMoves() const;

    // Test controls.
    void SetShiftState(CoreVirtualKeyStates state);
    // Shift up, Arrow cursor.
    void Reset();

private:
    mutable std::mutex mutex_;
    CoreVirtualKeyStates shift_ = CoreVirtualKeyStates::None;
    CoreCursor cursor_;
    std::vector<PointerMove> moves_;
};

}  // namespace plat::ui
