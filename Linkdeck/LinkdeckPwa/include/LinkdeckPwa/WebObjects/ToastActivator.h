#pragma once

// Where the session hands a toast activation to script: the session calls OnActivated, script
// listens to Activated. Raised on the caller's thread, and not at all while IsInvocable is
// false; a handler's failure is logged, never passed to the caller.

#include <functional>
#include <memory>

#include <plat/Event.h>

#include "Common/CommonComponent/ISubscribable.h"
#include "LinkdeckPwa/WebObjects/ToastData.h"

namespace LinkdeckPwa::WebObjects {

using ToastActivatedDelegate = std::function<void(std::shared_ptr<ToastData> data)>;

class IToastActivator {
public:
    IToastActivator() = default;
    IToastActivator(const IToastActivator&) = delete;
    IToastActivator& operator=(const IToastActivator&) = delete;
    virtual ~IToastActivator() = default;

    virtual void OnActivated(std::shared_ptr<ToastData> data) = 0;
};

class ToastActivator final : public IToastActivator, public CommonComponent::Subscribable {
public:
    plat::EventToken add_Activated(ToastActivatedDelegate handler) {
        return activated_.Add(std::move(handler));
    }
    void remove_Activated(plat::EventToken token) { activated_.Remove(token); }

    void OnActivated(std::shared_ptr<ToastData> data) override;

private:
    plat::Event<std::shared_ptr<ToastData>> activated_;
};

}  // namespace LinkdeckPwa::WebObjects
