/*
 * Keeps string items in memory and mirrors them to one encrypted JSON file. Reads and changes work
 * on the map at once, while each change asks StartPersist for a background write of the whole map.
 * At most one persist loop runs at a time, and changes made during a write are gathered into the
 * next one. Init replaces the map with the file's content; Fini waits for the loop to end and then
 * bars further writes. The mutex guards the map and the persist flags and is released before a
 * task is awaited.
 */
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverJson.h"

#include <nlohmann/json.hpp>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Logging/Logger.h"
#include "LocalStorageLogText.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/AppDataPaths.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using Brindlewave::Utils::Persistence::StoreFile;

namespace {

// The items the file holds: all but the first memory-only one.
[[nodiscard]] nlohmann::ordered_json FileDocument(const std::vector<SlotMap::Item>& items) {
    // Starts as an object, not as the default null, so that an empty map is written as "{}", which
    // ParseItems accepts.
    auto document = nlohmann::ordered_json::object();
    bool skipped = false;
    for (const auto& [key, value] : items) {
        // Only the first match is left out. With keys a, m1 and m2, where both m keys contain the
        // memory-only part, the file gets a and m2.
        if (!skipped && key.find(LocalStorageOverJson::kMemoryOnlyKeyPart) != std::string::npos) {
            skipped = true;
            continue;
        }
        // A null value is kept as JSON null, so the key still exists after a reload. The ordered
        // document also keeps the sequence that KeyAt relies on.
        document[key] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    }
    return document;
}

// Accepts an object of texts and nulls and throws on anything else, malformed JSON included. As
// the result is a separate list, a bad file cannot leave the map half filled.
[[nodiscard]] std::vector<SlotMap::Item> ParseItems(const std::string& text) {
    const auto document = nlohmann::ordered_json::parse(text);
    if (!document.is_object()) {
        throw plat::FormatException("The local storage file holds no object.");
    }
    std::vector<SlotMap::Item> items;
    for (const auto& [key, value] : document.items()) {
        if (value.is_null()) {
            items.emplace_back(key, std::nullopt);
        } else if (value.is_string()) {
            items.emplace_back(key, value.get<std::string>());
        } else {
            throw plat::FormatException("The local storage file holds a value that is no text.");
        }
    }
    return items;
}

}  // namespace

LocalStorageOverJson::LocalStorageOverJson()
    : LocalStorageOverJson(plat::appmodel::AppDataPaths::LocalFolder() / kFileName) {}

LocalStorageOverJson::LocalStorageOverJson(std::filesystem::path file,
                                           StoreFile::ContentWriter writer)
    : file_(std::make_shared<StoreFile>(std::move(file), std::move(writer))) {}

// Init and PersistOnce fetch the cipher when they need it, so a new one applies from the next load
// or write on.
void LocalStorageOverJson::SetCipher(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) {
    cipher_.Set(std::move(cipher));
}

// Gives NullRepresentation both for an unknown key and for a key whose value is null. A stored
// text equal to it looks the same to the caller.
std::string LocalStorageOverJson::GetItem(const std::string& key) {
    std::string result = NullRepresentation;
    {
        const std::lock_guard lock(mutex_);
        if (const auto* value = map_.Find(key); value != nullptr && *value) {
            result = **value;
        }
    }
    Logger::LogPrivate(ItemText(key, result));
    return result;
}

// A null is logged as an error but stored all the same: the key then counts in GetLength and shows
// up in KeyAt, while HasKey says false.
void LocalStorageOverJson::SetItem(const std::string& key, const std::optional<std::string>& value) {
    Logger::LogPrivate(ItemText(key, value));
    if (!value) {
        Logger::Log(level_enum::err, "Null value is set");
    }
    {
        // The map changes before StartPersist runs, so the write it requests includes this change.
        // The scope ends first because StartPersist locks mutex_ itself.
        const std::lock_guard lock(mutex_);
        map_.Set(key, value);
    }
    StartPersist();
}

void LocalStorageOverJson::RemoveItem(const std::string& key) {
    Logger::LogPrivate("key=" + key);
    {
        const std::lock_guard lock(mutex_);
        map_.Remove(key);
    }
    StartPersist();
}

std::string LocalStorageOverJson::KeyAt(std::int32_t index) {
    Logger::Log("keyAt " + std::to_string(index));
    // A negative index throws, whereas one past the end gives NullRepresentation. Without this
    // test the cast would turn -1 into a huge index and hide the difference.
    if (index < 0) {
        throw plat::ArgumentOutOfRangeException("The index must not be negative.", "index",
                                                nullptr);
    }
    // Held until the key is copied, since At returns a pointer into the map.
    const std::lock_guard lock(mutex_);
    const auto* item = map_.At(static_cast<std::size_t>(index));
    return item == nullptr ? std::string(NullRepresentation) : item->first;
}

void LocalStorageOverJson::Clear() {
    Logger::LogFunction();
    {
        const std::lock_guard lock(mutex_);
        map_.Clear();
    }
    StartPersist();
}

bool LocalStorageOverJson::HasKey(const std::string& key) { return GetItem(key) != NullRepresentation; }

// Counts keys with a null value and memory-only items as well.
std::int64_t LocalStorageOverJson::GetLength() {
    const std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(map_.Size());
}

// Failures are reported, not thrown, so the returned task ends normally even when nothing could be
// loaded.
plat::Task<void> LocalStorageOverJson::Init() {
    // Keeps the object alive while the coroutine is suspended.
    auto self = shared_from_this();
    try {
        auto file = file_;
        auto read = [file] { return file->ReadText(); };
        auto text = co_await plat::Run(read);
        Logger::Log(std::string("exist=") + (text ? "True" : "False"), "Init");
        // No file yet, as on a first start: the map stays as it is.
        if (!text) {
            co_return;
        }
        auto cipher = cipher_.Get();
        auto json = co_await cipher->Decrypt(std::move(*text));
        auto items = ParseItems(json);
        {
            const std::lock_guard lock(mutex_);
            // Reached only after reading, decrypting and parsing have all worked. Items set before
            // this point are dropped in favour of the file's.
            map_.Clear();
            for (auto& [key, value] : items) {
                map_.Set(key, std::move(value));
            }
        }
        Logger::Log("Loaded successfully", "Init");
        Logger::LogPrivate(MapText(FileDocument(items)), "Init");
    } catch (const std::exception& e) {
        const auto* platform = dynamic_cast<const plat::Exception*>(&e);
        const auto code = platform != nullptr ? platform->HResult() : plat::HResults::Exception;
        const std::string message = platform != nullptr ? platform->Message() : e.what();
        Brindlewave::Errors::ErrorReporter::ReportError(
            kReportTag, "Unable to load from disk, localStorage will be empty: " + message +
                            ", HRESULT=" + std::to_string(code));
    }
}

// Waits until no loop is running, then stops new ones. Later changes still reach the map but are
// no longer written.
plat::Task<void> LocalStorageOverJson::Fini() {
    Logger::Log("Fini triggered");
    auto self = shared_from_this();
    std::optional<plat::Task<void>> last;
    for (;;) {
        std::optional<plat::Task<void>> loop;
        {
            const std::lock_guard lock(mutex_);
            if (!persisting_) {
                // Set under the same lock that saw persisting_ false, so no loop can start in
                // between. If one started between the await below and this lock, the for loop
                // waits for that one too.
                finalizing_ = true;
                last = persistTask_;
                break;
            }
            loop = loopDone_;
        }
        co_await *loop;
    }
    if (last) {
        co_await *last;
    }
    Logger::Log("Disposed", "Fini");
}

// Requests a write and merges requests. Say change 1 starts the loop and 2, 3 and 4 arrive during
// its write: 2 sets the pending flag and returns because a loop is running, 3 and 4 find the flag
// set. The loop then writes once more with all three, so four changes cost two writes.
void LocalStorageOverJson::StartPersist() {
    Logger::LogFunction();
    std::optional<plat::TaskCompletionSource<void>> done;
    {
        const std::lock_guard lock(mutex_);
        if (finalizing_) {
            Logger::Log(level_enum::critical, "Already finalizing, skipping");
            return;
        }
        if (persistPending_) {
            Logger::Log("already pending");
            return;
        }
        persistPending_ = true;
        if (persisting_) {
            return;
        }
        // Set together with loopDone_ under one lock, so Fini finds a task to await whenever it
        // sees persisting_ true.
        persisting_ = true;
        done.emplace();
        loopDone_ = done->GetTask();
    }
    // Started outside the lock because the loop locks mutex_ itself.
    plat::Detach(PersistLoop(shared_from_this(), *done));
}

// Holds the object through self, as nobody awaits a detached loop.
plat::Task<void> LocalStorageOverJson::PersistLoop(std::shared_ptr<LocalStorageOverJson> self,
                                                   plat::TaskCompletionSource<void> done) {
    Logger::Log("Starting persist loop", "PersistLoop");
    for (;;) {
        std::vector<SlotMap::Item> items;
        {
            const std::lock_guard lock(self->mutex_);
            // Testing the flag and clearing persisting_ happen under one lock. A change that comes
            // later finds no loop and starts its own, so no request gets lost.
            if (!self->persistPending_ || self->finalizing_) {
                self->persisting_ = false;
                break;
            }
            // Cleared in the same lock that copies the items: a change after this point sets the
            // flag again and gets another round.
            self->persistPending_ = false;
            items = self->map_.Items();
        }
        Logger::Log("persisting", "PersistLoop");
        auto write = PersistOnce(self, std::move(items));
        {
            const std::lock_guard lock(self->mutex_);
            self->persistTask_ = write;
        }
        // The next round starts only when this write has ended, so an older snapshot cannot
        // overwrite a newer one.
        co_await write;
        bool pending = false;
        {
            const std::lock_guard lock(self->mutex_);
            pending = self->persistPending_;
        }
        Logger::Log(std::string("persist done, pending=") + (pending ? "True" : "False"),
                    "PersistLoop");
    }
    Logger::Log("no more pending persists", "PersistLoop");
    // Completes this loop's own source. A loop started since the break has another, so Fini does
    // not mistake one for the other.
    done.SetResult();
}

// Works on the snapshot, not on the live map. Failures are logged and swallowed, so the loop goes
// on; the items stay in memory and go out with the next successful write.
plat::Task<void> LocalStorageOverJson::PersistOnce(std::shared_ptr<LocalStorageOverJson> self,
                                                   std::vector<SlotMap::Item> items) {
    std::int32_t number = 0;
    {
        const std::lock_guard lock(self->mutex_);
        // The number only marks the log lines of one write.
        number = self->persistNumber_++;
    }
    const auto prefix = std::to_string(number) + ": ";
    try {
        Logger::Log(prefix + "Serializing", "PersistOnce");
        const auto document = FileDocument(items);
        Logger::LogPrivate(prefix + "serialized " + MapText(document), "PersistOnce");
        auto cipher = self->cipher_.Get();
        auto sealed = co_await cipher->Encrypt(document.dump());
        auto file = self->file_;
        // Captures the file and the encrypted text, not the storage object.
        auto replace = [file, sealed = std::move(sealed)] { file->ReplaceText(sealed); };
        co_await plat::Run(replace);
        Logger::Log(prefix + "done", "PersistOnce");
    } catch (const std::exception& e) {
        const auto* platform = dynamic_cast<const plat::Exception*>(&e);
        Logger::Log(level_enum::critical,
                    std::string("Unable to persist: ") + (platform != nullptr ? platform->Message()
                                                                              : e.what()),
                    "PersistOnce");
    }
}

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
