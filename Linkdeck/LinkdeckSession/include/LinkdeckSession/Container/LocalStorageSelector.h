#pragma once

// Picks which of the two local stores answers for ILocalStorage, anew on every resolution: the
// settings-based store while it still holds entries (a profile from before the JSON store),
// else the JSON-file store. Stateless and safe from any thread; it reads the settings store
// directly and never resolves from the container.

#include <string_view>
#include <vector>

#include <plat/ioc/ComponentModel.h>

namespace LinkdeckSession::Container {

class LocalStorageSelector final : public plat::ioc::IHandlerSelector {
public:
    [[nodiscard]] bool HasOpinionAbout(std::string_view key, const plat::ioc::ServiceId& service) override;
    // The first handler named after the chosen store's class, or null when none is.
    [[nodiscard]] const plat::ioc::ComponentModel* SelectHandler(
        std::string_view key, const plat::ioc::ServiceId& service,
        const std::vector<const plat::ioc::ComponentModel*>& handlers) override;
};

}  // namespace LinkdeckSession::Container
