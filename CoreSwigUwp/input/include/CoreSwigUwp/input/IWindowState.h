#pragma once

// Whether the PC window is hovered and focused, as the program would tell the core: an
// overridable class (slots 0 getHovered, 1 getFocued, the core's spelling) over a core object
// of plain ownership, which a disposed owning proxy deletes. The core's class has no
// implementation of its own; nothing checks for a pending failure. A director is made by
// Make<Derived>(), its constructor handing OverridesOf<Derived>() to the protected one.

#include <memory>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/input/InputDirector.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "corepwa/input_slots.h"

namespace Brindlewave::Swig::input {

class IWindowState : public OwnedProxy<InputPINVOKE, rows::delete_IWindowState>,
                     public std::enable_shared_from_this<IWindowState> {
public:
    using Director =
        InputDirector<::corepwa::slots::input::IWindowState, rows::IWindowState_director_connect>;
    using Overrides = Director::Overrides;

    template <class Derived>
    static constexpr Overrides OverridesOf() noexcept {
        return {BRINDLEWAVE_SWIG_DECLARES(IWindowState, Derived, getHovered),
                BRINDLEWAVE_SWIG_DECLARES(IWindowState, Derived, getFocued)};
    }

    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> state(new Derived(std::forward<Args>(args)...),
                                       [](Derived* dying) {
                                           dying->DisposeNoThrow();
                                           delete dying;
                                       });
        state->ConnectSlots();
        return state;
    }

    IWindowState();
    IWindowState(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    ~IWindowState() override;

    virtual bool getHovered();
    virtual bool getFocued();

    void Dispose() override;
    [[nodiscard]] Overrides ConnectedSlots() const noexcept { return director_.Bound(); }

protected:
    explicit IWindowState(Overrides overrides);

private:
    void ConnectSlots();

    Overrides overrides_{};
    Director director_;
};

}  // namespace Brindlewave::Swig::input
