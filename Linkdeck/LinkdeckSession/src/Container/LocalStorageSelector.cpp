#include "LinkdeckSession/Container/LocalStorageSelector.h"

#include <plat/ioc/TypeName.h>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverSettings.h"

namespace LinkdeckSession::Container {

using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::WebObjects::LocalStorage::ILocalStorage;
using LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverJson;
using LinkdeckPwa::WebObjects::LocalStorage::LocalStorageOverSettings;

bool LocalStorageSelector::HasOpinionAbout(std::string_view, const plat::ioc::ServiceId& service) {
    return service == plat::ioc::ServiceId::Of<ILocalStorage>();
}

const plat::ioc::ComponentModel* LocalStorageSelector::SelectHandler(
    std::string_view, const plat::ioc::ServiceId&,
    const std::vector<const plat::ioc::ComponentModel*>& handlers) {
    std::string_view wanted;
    if (LocalStorageOverSettings::GetLengthStatic() >= 1) {
        Logger::Log("using legacy local storage over settings", "SelectHandler");
        wanted = plat::ioc::TypeName<LocalStorageOverSettings>();
    } else {
        Logger::Log("using local storage over JSON", "SelectHandler");
        wanted = plat::ioc::TypeName<LocalStorageOverJson>();
    }
    for (const auto* handler : handlers) {
        if (handler->Name() == wanted) {
            return handler;
        }
    }
    return nullptr;
}

}  // namespace LinkdeckSession::Container
