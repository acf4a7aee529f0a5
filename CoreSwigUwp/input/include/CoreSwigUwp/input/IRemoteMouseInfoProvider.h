#pragma once

// Where the remote device's cursor is, as the program would report it to the core: an
// overridable class (slots 0 start, 1 stop) over a core object of shared ownership, whose
// three signals the implementation raises. A disposed proxy releases its share only.
//
// The core hands an override of start or stop its completion: the override calls the function
// it receives once with an error code (0 for success), which reaches the core at once on the
// calling thread. The base operations pass the program's completion (run on the UI thread)
// and check for a pending failure, as the signal reads do.

#include <memory>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/input/InputDirector.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/common/Callbacks.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "corepwa/input_slots.h"

namespace Brindlewave::Swig::input {

class IRemoteMouseInfoProvider
    : public OwnedProxy<InputPINVOKE, rows::delete_IRemoteMouseInfoProvider>,
      public std::enable_shared_from_this<IRemoteMouseInfoProvider> {
public:
    using Director =
        InputDirector<::corepwa::slots::input::IRemoteMouseInfoProvider, rows::IRemoteMouseInfoProvider_director_connect>;
    using Overrides = Director::Overrides;
    using Completion = common::ErrorCodeCallback::Function;

    template <class Derived>
    static constexpr Overrides OverridesOf() noexcept {
        return {BRINDLEWAVE_SWIG_DECLARES(IRemoteMouseInfoProvider, Derived, start, Completion),
                BRINDLEWAVE_SWIG_DECLARES(IRemoteMouseInfoProvider, Derived, stop, Completion)};
    }

    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> provider(new Derived(std::forward<Args>(args)...),
                                          [](Derived* dying) {
                                              dying->DisposeNoThrow();
                                              delete dying;
                                          });
        provider->ConnectSlots();
        return provider;
    }

    IRemoteMouseInfoProvider();
    IRemoteMouseInfoProvider(void* cPtr, bool cMemoryOwn) noexcept
        : OwnedProxy(cPtr, cMemoryOwn) {}
    ~IRemoteMouseInfoProvider() override;

    virtual void start(Completion callback);
    virtual void stop(Completion callback);

    [[nodiscard]] std::shared_ptr<common::SignalTwoIntCallback> onCursorMove() const;
    [[nodiscard]] std::shared_ptr<common::SignalTwoIntCallback> onCursorViewPortChanged() const;
    [[nodiscard]] std::shared_ptr<common::SignalTwoIntDoubleIntCallback> onLogicalDimensionsChanged()
        const;

    void Dispose() override;
    [[nodiscard]] Overrides ConnectedSlots() const noexcept { return director_.Bound(); }

protected:
    explicit IRemoteMouseInfoProvider(Overrides overrides);

private:
    void ConnectSlots();

    Overrides overrides_{};
    Director director_;
};

}  // namespace Brindlewave::Swig::input
