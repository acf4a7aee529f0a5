/*
 * Reads feature switches from a registry folder in the local-machine hive and raises an event when
 * the watch on it reports a change. Start sets the folder and arms the watch; a notification is
 * posted to the context captured at construction, where handlers run first and the watch is then
 * armed again. The callbacks hold weak references, so a pending watch does not keep the wrapper
 * alive.
 */
#include "LinkdeckPwa/WebObjects/RegistryWrapper.h"

#include <plat/Exception.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/CurrentContext.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "Utils/Registry/RegistryHelper.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;
using Utils::Registry::RegistryHelper;

RegistryWrapper::RegistryWrapper() : syncContext_(RequireCurrentContext("RegistryWrapper")) {}

void RegistryWrapper::Start(const std::string& featureFolder) {
    Logger::LogFunction("Start");
    // Both fields must be set before Arm: it reads featureFolderKey_, and a handler that calls
    // IsFeatureEnabled on the first change needs registryFullPath_.
    featureFolderKey_ = featureFolder;
    registryFullPath_ = std::string(REG_PATH_FOLDER_PARENT) + "\\" + featureFolder;
    Arm();
}

// Needs an owning shared_ptr: without one, weak_from_this gives an empty reference and
// OnRegistryChanged returns early.
void RegistryWrapper::Arm() {
    const auto helper = Brindlewave::DI::ClassContainer::Resolve<RegistryHelper>();
    (void)helper->StartListening(plat::registry::Hive::LocalMachine, REG_PATH_FOLDER_PARENT, featureFolderKey_,
                                 [weak = weak_from_this()] { OnRegistryChanged(weak); }, true);
}

void RegistryWrapper::OnRegistryChanged(const std::weak_ptr<RegistryWrapper>& weak) {
    const auto self = weak.lock();
    if (!self) {
        return;
    }
    Logger::LogFunction("OnRegistryChanged");
    (void)self->syncContext_->TryPost([weak] {
        // Locked again because the wrapper may have gone while this work waited to run.
        const auto wrapper = weak.lock();
        if (!wrapper) {
            return;
        }
        if (wrapper->registryChanged_.HasHandlers()) {
            DelegateExtensions::InvokeConditionally(wrapper->registryChanged_, *wrapper);
        }
        try {
            wrapper->Arm();
        } catch (...) {
            // The container is gone (teardown): the watch ends here.
            Logger::Log(Brindlewave::UiCommon::level_enum::err,
                        "ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                        "OnRegistryChanged");
        }
    });
}

bool RegistryWrapper::IsFeatureEnabled(const std::string& name) const {
    const auto helper = Brindlewave::DI::ClassContainer::Resolve<RegistryHelper>();
    const auto value = helper->ReadInt(plat::registry::Hive::LocalMachine, registryFullPath_, name);
    Logger::Log("Feature '" + name + "' in registry is '" + (value ? std::to_string(*value) : "(null)") + "'",
                "IsFeatureEnabled");
    // A missing value counts as enabled: absent or 1 gives true, while 0 or 2 gives false.
    return !value || *value == 1;
}

}  // namespace LinkdeckPwa::WebObjects
