/*
 * Lists the files of the app's local cache as wrappers, and trades files for sharing tokens and
 * back. Redeeming a token first moves to the context captured when the wrapper was constructed,
 * while handing out or removing a token runs directly on the caller's thread.
 */
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Disk/LocalCacheFilesProvider.h"
#include "LinkdeckPwa/WebObjects/Disk/ShareStorageAccessWrapper.h"
#include "UiContext.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckPwa::WebObjects::Disk {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

plat::Task<std::vector<std::shared_ptr<StorageItemWrapper>>> LocalCacheFilesProvider::GetLocalCacheFiles() {
    Logger::LogFunction();
    const auto files = co_await plat::storage::ApplicationDataFolders::LocalCacheFolder()->GetFilesAsync();
    std::vector<std::shared_ptr<StorageItemWrapper>> wrapped;
    wrapped.reserve(files.size());
    for (const auto& file : files) wrapped.push_back(std::make_shared<StorageItemWrapper>(file));
    co_return wrapped;
}

ShareStorageAccessWrapper::ShareStorageAccessWrapper()
    : ShareStorageAccessWrapper(std::make_shared<plat::storage::SharedStorageAccessManager>()) {}

// The context is fixed here, so the thread that constructs the wrapper decides where tokens are
// redeemed later.
ShareStorageAccessWrapper::ShareStorageAccessWrapper(std::shared_ptr<plat::storage::SharedStorageAccessManager> manager)
    : syncContext_(RequireSyncContext()), manager_(std::move(manager)) {}

plat::Task<std::shared_ptr<StorageItemWrapper>> ShareStorageAccessWrapper::RedeemTokenForStorageFile(std::string token) {
    Logger::LogFunction();
    // Both members are copied into the coroutine before it first waits, so the later steps do not
    // depend on the wrapper still being alive.
    const auto context = syncContext_;
    const auto manager = manager_;
    co_await plat::SwitchTo(context);
    try {
        auto file = co_await manager->RedeemTokenForFileAsync(token);
        Logger::LogPrivate("File path=" + file->Path());
        co_return std::make_shared<StorageItemWrapper>(std::move(file));
    } catch (...) {
        Logger::Log(level_enum::err, "ex=" + ExceptionUtils::FullText(std::current_exception()));
        // Logged here and passed on unchanged, so the caller still sees the original exception.
        throw;
    }
}

std::string ShareStorageAccessWrapper::GetFileTokenForExternalShare(const std::shared_ptr<StorageItemWrapper>& file) {
    Logger::LogFunction();
    // Covers both a missing wrapper and a wrapper without a file, because the file is dereferenced
    // below.
    if (!file || !file->StorageFile()) throw plat::ArgumentNullException("file");
    Logger::LogPrivate("File path=" + file->Path());
    return manager_->AddFile(*file->StorageFile());
}

void ShareStorageAccessWrapper::RemoveFileToken(const std::string& token) {
    Logger::Log("Token=" + token);
    manager_->RemoveFile(token);
}

}  // namespace LinkdeckPwa::WebObjects::Disk
