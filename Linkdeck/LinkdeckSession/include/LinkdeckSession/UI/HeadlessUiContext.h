#pragma once

// The background task host's user-interface context: it has no window.

#include <memory>

#include "LinkdeckSession/UI/IUiContext.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::UI {

class HeadlessUiContext final : public IUiContext {
public:
    [[nodiscard]] static std::shared_ptr<HeadlessUiContext> Create(plat::ioc::Resolver&) {
        return std::make_shared<HeadlessUiContext>();
    }
    [[nodiscard]] bool IsWindowOpen() override { return false; }
    [[nodiscard]] bool IsForeground() override { return false; }
};

}  // namespace LinkdeckSession::UI
