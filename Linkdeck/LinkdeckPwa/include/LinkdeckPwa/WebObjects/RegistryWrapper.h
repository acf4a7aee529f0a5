#pragma once

// The administrator's feature switches: DWORD values named after each feature, in a feature
// folder below the policy key of LocalMachine. Reads go through the container's
// RegistryHelper. Once started, the feature folder is watched for the object's whole life
// (through its parent while the folder is missing); every change raises RegistryChanged once
// on the thread that built the object, then the watch is armed again.
//
// Threads: built on the UI thread, which must have a SyncContext; Start and IsFeatureEnabled
// run there too. The registry's callback runs on a pool thread and only posts. The watch
// holds the object weakly, so it ends with the object.

#include <functional>
#include <memory>
#include <string>

#include <plat/Event.h>
#include <plat/SyncContext.h>

#include "Common/CommonComponent/ISubscribable.h"

namespace LinkdeckPwa::WebObjects {

using RegistryChangedDelegate = std::function<void()>;

class RegistryWrapper final : public CommonComponent::Subscribable,
                              public std::enable_shared_from_this<RegistryWrapper> {
public:
    static constexpr const char* REG_PATH_FOLDER_PARENT = R"(SOFTWARE\Policies\Marlo)";

    // Throws plat::InvalidOperationException without a current SyncContext.
    RegistryWrapper();

    void Start(const std::string& featureFolder);
    // A missing switch leaves the feature on; 1 is on, any other value off.
    [[nodiscard]] bool IsFeatureEnabled(const std::string& name) const;

    plat::EventToken add_RegistryChanged(RegistryChangedDelegate handler) {
        return registryChanged_.Add(std::move(handler));
    }
    void remove_RegistryChanged(plat::EventToken token) { registryChanged_.Remove(token); }

private:
    void Arm();
    static void OnRegistryChanged(const std::weak_ptr<RegistryWrapper>& weak);

    const std::shared_ptr<plat::SyncContext> syncContext_;
    std::string featureFolderKey_;
    std::string registryFullPath_;
    plat::Event<> registryChanged_;
};

}  // namespace LinkdeckPwa::WebObjects
