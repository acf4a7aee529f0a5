#pragma once

// The older local storage: each item is one text value of the app's local settings, named
// KeyLocalPrefix + key, holding the cipher's text encryption of the item's value. Settings
// without the prefix belong to others and are never listed, counted or cleared.
//
// The synchronous members block while the cipher runs on the thread pool (never on a task
// started on the caller's thread, whose continuation would wait for the blocked thread).
// A cipher failure reaches the caller and leaves the setting as it was; so does a value the
// settings refuse (over their 8 KB limit).
//
// Threads: any; the settings store has its own locking. Works on the root values of whatever
// local settings are current at each call.

#include "LinkdeckPwa/WebObjects/LocalStorage/CipherSlot.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {

class LocalStorageOverSettings final : public ILocalStorage {
public:
    static constexpr const char* KeyLocalPrefix = "WebLocalStorage_";

    // The number of settings with the prefix; the composition asks before any instance exists.
    [[nodiscard]] static std::int64_t GetLengthStatic();

    void SetCipher(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) override;
    [[nodiscard]] std::string GetItem(const std::string& key) override;
    void SetItem(const std::string& key, const std::optional<std::string>& value) override;
    void RemoveItem(const std::string& key) override;
    // NullRepresentation past the end and for a negative index.
    [[nodiscard]] std::string KeyAt(std::int32_t index) override;
    void Clear() override;
    [[nodiscard]] bool HasKey(const std::string& key) override;
    [[nodiscard]] std::int64_t GetLength() override;
    [[nodiscard]] plat::Task<void> Init() override;
    [[nodiscard]] plat::Task<void> Fini() override;

private:
    CipherSlot cipher_;
};

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
