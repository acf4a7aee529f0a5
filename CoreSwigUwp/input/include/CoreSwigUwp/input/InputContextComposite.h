#pragma once

// The core's own input context over a main context and secondary ones kept under text ids:
// it answers the thirteen operations itself (from the main context; invalid-operation without
// one) and raises again on its own signals what any member raises. Two levels: its own share
// and, in the IInputContext part, the share its upcast makes. No override is connected.
// Contexts given to it are shared with the core, which keeps them after their proxies go.
// Every operation checks for a pending failure.

#include <memory>

#include "CoreSwigUwp/SharedLevel.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/input/IInputContext.h"

namespace Brindlewave::Swig::input {

class InputContextComposite
    : private SharedLevel<InputPINVOKE, rows::delete_InputContextComposite>,
      public IInputContext {
public:
    InputContextComposite();
    InputContextComposite(void* cPtr, bool cMemoryOwn);
    ~InputContextComposite() override;

    [[nodiscard]] static void* getCPtr(const InputContextComposite* composite) noexcept {
        return composite == nullptr ? nullptr : composite->LevelHandle();
    }

    void setMainInputContext(const IInputContext* mainInputContext);
    void addSecondaryContext(const Text& id, const IInputContext* inputContext);
    void removeSecondaryContext(const Text& id);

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

    void Dispose() override;

private:
    [[nodiscard]] void* Own() const noexcept { return LevelHandle(); }
};

}  // namespace Brindlewave::Swig::input
