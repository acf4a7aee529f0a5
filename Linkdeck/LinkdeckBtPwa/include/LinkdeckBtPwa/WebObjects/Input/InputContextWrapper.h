#pragma once

// The input source and screen geometry of the HID service. Script feeds it pointer, mouse and
// key input on the mirrored phone surface and the surface's geometry; it fires the matching
// signals of the core's input context, which the core's HID client turns into reports. The
// other way it answers the core's questions from stored values and hands the mouse back to
// the PC when the core asks.
//
// Threads: script calls arrive on the UI thread; the core's questions arrive on the core's
// thread and read the surface rectangle under the context's mutex. Only unlockSystemMouse(x, y)
// moves its work to the UI thread, because it touches the window. The stored geometry and the
// current inner context sit under the wrapper's mutex, so the HID service may reset it from
// another thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "CoreSwigUwp/input/IInputContext.h"
#include "plat/Event.h"
#include "plat/ui/Geometry.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Input {

// The phone screen's logical size with its scale and inset, as script gives them.
struct DestinationDimensions {
    std::int32_t width = 0;
    std::int32_t height = 0;
    double scale = 0;
    std::int32_t inset = 0;
    friend bool operator==(const DestinationDimensions&, const DestinationDimensions&) = default;
};

class InputContextWrapper final : public std::enable_shared_from_this<InputContextWrapper> {
public:
    // The core's view of the input surface: answers its questions and carries out its request
    // to unlock the mouse. Made through IInputContext::Make<InputContext>().
    class InputContext final : public Brindlewave::Swig::input::IInputContext {
    public:
        InputContext();

        [[nodiscard]] plat::ui::Rect SurfaceRect() const;
        void SetSurfaceRect(plat::ui::Rect rect);
        // Runs on the UI thread first when the core unlocks the mouse at a point.
        void SetMouseUnlocked(std::function<void()> action);

        std::uint16_t convertVKCodeToUnicode(std::uint32_t vk) override;
        std::uint32_t mapVK(eVKCodes ctxVK) override;
        std::uint32_t mapScan(eScanCodes ctxScan) override;
        void lockSystemMouse() override;
        void unlockSystemMouse(std::int32_t x, std::int32_t y) override;
        void unlockSystemMouse(std::int32_t x) override;
        void unlockSystemMouse() override;
        std::uint32_t getSystemMouseSpeed() override;
        bool screenToInputSurface(Point* point) override;
        bool inputSurfaceToScreen(Point* point) override;
        bool getInputSurfaceRectWithinScreen(Rect* rect) override;
        void setCaptureMouseExclusively() override;
        void releaseCaptureMouseExclusively() override;

    private:
        // On the UI thread: raises MouseUnlocked, then moves the system cursor to the point.
        void UnlockAt(std::int32_t x, std::int32_t y);

        mutable std::mutex mutex_;
        plat::ui::Rect surfaceRect_;                 // guarded by mutex_
        std::function<void()> mouseUnlocked_;        // guarded by mutex_
    };

    static constexpr std::uint32_t kSystemMouseSpeed = 10;

    InputContextWrapper();
    [[nodiscard]] static std::shared_ptr<InputContextWrapper> Create();
    [[nodiscard]] static std::shared_ptr<InputContextWrapper> Create(plat::ioc::Resolver& resolver);

    // Raised on the UI thread, ungated, when the core gives the mouse back to the PC.
    [[nodiscard]] plat::Event<>& MouseUnlocked() noexcept { return _mouseUnlocked; }
    plat::EventToken add_MouseUnlocked(std::function<void()> handler);
    void remove_MouseUnlocked(plat::EventToken token);

    // Each send does nothing while there is no inner context.
    void SendPointerDown(std::int32_t type, std::uint32_t pointerId, std::int32_t x, std::int32_t y,
                         bool primary);
    void SendPointerUp(std::int32_t type, std::uint32_t pointerId, std::int32_t x, std::int32_t y,
                       bool primary);
    void SendPointerUpdate(std::int32_t type, std::uint32_t pointerId, std::int32_t x,
                           std::int32_t y, bool primary);
    void SendMouseClickDown(std::int32_t btn, std::int32_t x, std::int32_t y);
    void SendMouseClickUp(std::int32_t btn, std::int32_t x, std::int32_t y);
    void SendRelativeMouseMove(std::int32_t dx, std::int32_t dy);
    void SendRelativeMouseWheel(std::int32_t dz, std::int32_t x, std::int32_t y);
    void SendAbsoluteMouseMove(std::int32_t x, std::int32_t y);
    void SendKeyDown(std::uint32_t vk, std::uint32_t scan, std::int32_t repeatCount);
    void SendKeyUp(std::uint32_t vk, std::uint32_t scan);
    // The three setters store their values also while there is no inner context.
    void SetInputRotation(std::int32_t inputRotation);
    void SetDestinationDimensions(std::int32_t width, std::int32_t height, double scale,
                                  std::int32_t inset);
    void SetSourceDimensions(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height);

    // A new inner context carrying the last source rectangle; the previous one is dropped.
    void ResetWrapped();
    // Sends the stored destination dimensions and then the rotation, when a width was set.
    void ResendDimensions();
    [[nodiscard]] std::shared_ptr<InputContext> GetInputContext() const;
    [[nodiscard]] DestinationDimensions LastDestinationDimensions() const;

private:
    plat::Event<> _mouseUnlocked;
    mutable std::mutex _mutex;
    std::shared_ptr<InputContext> _inputContext;          // guarded by _mutex
    DestinationDimensions _lastDestinationDimensions;     // guarded by _mutex
    std::int32_t _lastRotation = 0;                       // guarded by _mutex
    plat::ui::Rect _lastSourceDimensions;                 // guarded by _mutex
};

}  // namespace LinkdeckBtPwa::WebObjects::Input
