#include "LinkdeckUniversalClient/LifeCycle/StorageInitializer.h"

#include "Common/Logging/Logger.h"
#include "plat/storage/StorageItems.h"

namespace LinkdeckUniversalClient::LifeCycle {

void StorageInitializer::Init() {
    Brindlewave::UiCommon::Logger::LogFunction("Init");
    // Each folder is made, owner-only, on its first use.
    (void)plat::storage::ApplicationDataFolders::LocalFolder();
    (void)plat::storage::ApplicationDataFolders::LocalCacheFolder();
}

}  // namespace LinkdeckUniversalClient::LifeCycle
