#pragma once

// The script's local storage kept in memory and written, sealed as a whole by the cipher, to
// "localStorage.dat" in the app's local folder.
//
// Writes are coalesced: at most one runs and one more is pending, whatever the number of
// changes; each replaces the whole file through the atomic writer, so a failed or interrupted
// write leaves the previous file whole. Fini lets the pending write run before it stops
// writing for good; changes after Fini stay in memory.
//
// Threads: any. The map and the flags sit under one mutex that is never held across an await;
// the composition and the background polyfill await Init and Fini from other threads than the
// one script writes on. The write loop resumes on the context that started it.
//
// Owned by a shared_ptr: the write loop holds the object.

#include <filesystem>
#include <mutex>

#include "plat/TaskCompletionSource.h"

#include "LinkdeckPwa/WebObjects/LocalStorage/CipherSlot.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/SlotMap.h"
#include "Utils/Persistence/StoreFile.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {

class LocalStorageOverJson final : public ILocalStorage,
                                   public std::enable_shared_from_this<LocalStorageOverJson> {
public:
    static constexpr const char* kFileName = "localStorage.dat";
    // Keys of this kind are kept out of the file once (the first in map order).
    static constexpr const char* kMemoryOnlyKeyPart = "appPackagesNotificationslist";
    static constexpr const char* kReportTag = "LocalStorage";

    // The file in the app's local folder.
    LocalStorageOverJson();
    // `writer` replaces the plain file write (tests inject failures with it).
    explicit LocalStorageOverJson(std::filesystem::path file,
                                  Brindlewave::Utils::Persistence::StoreFile::ContentWriter writer = {});

    void SetCipher(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) override;
    [[nodiscard]] std::string GetItem(const std::string& key) override;
    void SetItem(const std::string& key, const std::optional<std::string>& value) override;
    void RemoveItem(const std::string& key) override;
    // NullRepresentation past the end; a negative index is an ArgumentOutOfRangeException.
    [[nodiscard]] std::string KeyAt(std::int32_t index) override;
    void Clear() override;
    [[nodiscard]] bool HasKey(const std::string& key) override;
    [[nodiscard]] std::int64_t GetLength() override;
    // Loads the file; a file that cannot be read, unsealed or parsed leaves the store empty,
    // is reported under kReportTag, and Init still succeeds.
    [[nodiscard]] plat::Task<void> Init() override;
    // Waits for the pending write (and the one running), then stops writing.
    [[nodiscard]] plat::Task<void> Fini() override;

private:
    void StartPersist();
    [[nodiscard]] static plat::Task<void> PersistLoop(std::shared_ptr<LocalStorageOverJson> self,
                                                      plat::TaskCompletionSource<void> done);
    [[nodiscard]] static plat::Task<void> PersistOnce(std::shared_ptr<LocalStorageOverJson> self,
                                                      std::vector<SlotMap::Item> items);
    const std::shared_ptr<const Brindlewave::Utils::Persistence::StoreFile> file_;
    CipherSlot cipher_;
    mutable std::mutex mutex_;
    SlotMap map_;
    bool finalizing_ = false;
    bool persistPending_ = false;
    bool persisting_ = false;
    std::optional<plat::Task<void>> persistTask_;
    std::optional<plat::Task<void>> loopDone_;
    std::int32_t persistNumber_ = 0;
};

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
