/*
 * Keeps each item as its own encrypted entry in the application's local settings, under a common
 * name prefix. There is no copy in memory: each call goes to the settings, so a change needs no
 * later write and Init and Fini have nothing to do. Encryption and decryption are tasks, but the
 * item methods are synchronous and block until they finish.
 */
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverSettings.h"

#include "Common/Logging/Logger.h"
#include "LocalStorageLogText.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/LocalSettings.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {

using Brindlewave::UiCommon::Logger;

namespace {

[[nodiscard]] std::shared_ptr<plat::appmodel::IPropertySet> Values() {
    return plat::appmodel::ApplicationData::LocalSettings()->Values();
}

[[nodiscard]] bool HasPrefix(const std::string& name) {
    return name.starts_with(LocalStorageOverSettings::KeyLocalPrefix);
}

// The settings can hold entries that are not items; counting, indexing and clearing go through
// this filter to leave those alone.
[[nodiscard]] std::vector<std::string> ItemNames() {
    auto names = Values()->Keys();
    std::erase_if(names, [](const std::string& name) { return !HasPrefix(name); });
    return names;
}

[[nodiscard]] std::string SettingName(const std::string& key) {
    return LocalStorageOverSettings::KeyLocalPrefix + key;
}

}  // namespace

std::int64_t LocalStorageOverSettings::GetLengthStatic() {
    return static_cast<std::int64_t>(ItemNames().size());
}

void LocalStorageOverSettings::SetCipher(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) {
    cipher_.Set(std::move(cipher));
}

// An absent setting gives NullRepresentation, but a setting of another type than text throws.
std::string LocalStorageOverSettings::GetItem(const std::string& key) {
    std::optional<std::string> stored;
    if (const auto value = Values()->Lookup(SettingName(key))) {
        const auto* text = value->TryGet<std::string>();
        if (text == nullptr) {
            throw plat::InvalidCastException("The local storage setting holds no text.");
        }
        stored = *text;
    }
    Logger::LogPrivate("key=" + key + ", encrypted val=" +
                       (stored ? std::to_string(stored->size()) + " chars" : "!!null!!"));
    // A setting that holds the null text itself is returned without decryption.
    if (!stored || *stored == NullRepresentation) {
        return NullRepresentation;
    }
    auto cipher = cipher_.Get();
    auto decrypt = [cipher, sealed = std::move(*stored)] { return cipher->Decrypt(sealed); };
    // Blocks the calling thread until decryption is done; a failure is not caught here.
    auto result = plat::Run(decrypt).Get();
    Logger::LogPrivate(ItemText(key, result));
    return result;
}

void LocalStorageOverSettings::SetItem(const std::string& key,
                                       const std::optional<std::string>& value) {
    Logger::LogPrivate(ItemText(key, value));
    auto cipher = cipher_.Get();
    // A null is encrypted as NullRepresentation, so it reads back as null and HasKey says false,
    // though the entry exists and counts in the length.
    auto encrypt = [cipher, clear = value.value_or(NullRepresentation)] {
        return cipher->Encrypt(clear);
    };
    auto sealed = plat::Run(encrypt).Get();
    // The property set itself, not the typed facade: a refused write must fail the caller.
    Values()->Insert(SettingName(key), plat::appmodel::PropertyValue(std::move(sealed)));
}

void LocalStorageOverSettings::RemoveItem(const std::string& key) {
    Logger::Log("key=" + key);
    Values()->Remove(SettingName(key));
}

// An index outside the range gives NullRepresentation, a negative one too, where
// LocalStorageOverJson throws. With two items, 0 and 1 name keys while -1 and 2 do not. The order
// is whatever the settings' key list gives.
std::string LocalStorageOverSettings::KeyAt(std::int32_t index) {
    const auto names = ItemNames();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
        return NullRepresentation;
    }
    // Cuts the prefix off, so the result can be passed straight to GetItem or RemoveItem.
    return names[static_cast<std::size_t>(index)].substr(std::string_view(KeyLocalPrefix).size());
}

void LocalStorageOverSettings::Clear() {
    Logger::LogFunction();
    auto values = Values();
    // Runs over a list of names made beforehand, so removing entries does not disturb the
    // iteration.
    for (const auto& name : ItemNames()) {
        values->Remove(name);
    }
}

// Reads and decrypts the whole value, so it blocks and can throw just as GetItem does.
bool LocalStorageOverSettings::HasKey(const std::string& key) {
    return GetItem(key) != NullRepresentation;
}

std::int64_t LocalStorageOverSettings::GetLength() { return GetLengthStatic(); }

plat::Task<void> LocalStorageOverSettings::Init() { co_return; }

plat::Task<void> LocalStorageOverSettings::Fini() { co_return; }

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
