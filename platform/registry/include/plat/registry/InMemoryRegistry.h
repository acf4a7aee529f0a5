#pragma once

// A registry held in memory: the implementation the tests drive, and the store under the
// file-backed registry (which replaces whole hives as their files change).
//
// Every edit signals the armed notifications whose key (or, watching a subtree, anything
// below it) it changed. Signals are completed after the registry's lock is released, and
// their continuations run on the thread pool, never inside the edit.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "plat/registry/Registry.h"

namespace plat::registry {

// Orders names as the registry compares them: ASCII letters folded, other bytes as they are.
struct NameLess {
    using is_transparent = void;
    [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const noexcept;
};
[[nodiscard]] bool NamesEqual(std::string_view a, std::string_view b) noexcept;

// One key with everything below it.
struct KeyData {
    std::map<std::string, RegistryValue, NameLess> values;
    std::map<std::string, KeyData, NameLess> subkeys;

    friend bool operator==(const KeyData&, const KeyData&) = default;
};

class InMemoryRegistry final : public IRegistry {
public:
    // The calls whose codes a test can force.
    enum class Call { OpenKey, QueryValue, NotifyChangeKeyValue, CloseKey };

    InMemoryRegistry() = default;
    // Abandons every armed signal.
    ~InMemoryRegistry() override;

    [[nodiscard]] std::int32_t OpenKey(Hive hive, std::string_view path, std::uint32_t access,
                                       KeyHandle& key) override;
    [[nodiscard]] std::int32_t QueryValue(KeyHandle key, std::string_view name, ValueType* type,
                                          std::uint8_t* buffer, std::uint32_t* size) override;
    [[nodiscard]] std::int32_t NotifyChangeKeyValue(KeyHandle key, bool subtree,
                                                    std::uint32_t filter,
                                                    ChangeSignal signal) override;
    std::int32_t CloseKey(KeyHandle key) override;

    // Edits. A path names keys from the hive root; missing keys on the way are created.
    // Throws ArgumentException for an unknown hive or a path with an empty component.
    void SetValue(Hive hive, std::string_view path, std::string_view name, RegistryValue value);
    bool DeleteValue(Hive hive, std::string_view path, std::string_view name);
    void CreateKey(Hive hive, std::string_view path);
    // Deletes the key with everything below it; the root cannot be deleted.
    bool DeleteKey(Hive hive, std::string_view path);
    // Replaces the whole hive and signals exactly the watches whose key or subtree differs.
    void ReplaceHive(Hive hive, KeyData root);
    [[nodiscard]] KeyData Snapshot(Hive hive) const;

    // The next `count` calls of `call` return `code` without doing anything.
    void FailNext(Call call, std::int32_t code, std::size_t count = 1);
    [[nodiscard]] std::size_t OpenHandleCount() const;
    [[nodiscard]] std::size_t ArmedSignalCount() const;
    // Completes when at least `count` signals are armed at once (now or later).
    [[nodiscard]] Task<void> WhenArmed(std::size_t count);

private:
    using Path = std::vector<std::string>;

    struct Handle {
        Hive hive;
        Path path;
        std::uint32_t access;
    };
    struct Watch {
        KeyHandle handle;
        Hive hive;
        Path path;
        bool subtree;
        std::uint32_t filter;
        ChangeSignal signal;
    };
    // What an edit changed at one key: its values, or the key itself came or went.
    struct Change {
        Path path;
        bool keyAddedOrRemoved;
    };
    struct ArmedWaiter {
        std::size_t count;
        TaskCompletionSource<void> completion;
    };

    [[nodiscard]] bool TakeForcedCode(Call call, std::int32_t& code);
    [[nodiscard]] const KeyData* Find(Hive hive, const Path& path) const;
    KeyData& Ensure(Hive hive, const Path& path, std::vector<Change>& changes);
    // Removes the matching watches and returns their signals, to be set after unlocking.
    [[nodiscard]] std::vector<ChangeSignal> TakeMatching(Hive hive,
                                                         const std::vector<Change>& changes);
    [[nodiscard]] std::vector<TaskCompletionSource<void>> TakeSatisfiedWaiters();
    static void Diff(const KeyData* before, const KeyData* after, Path& path,
                     std::vector<Change>& changes);
    static void AddRemovedTree(const KeyData& key, Path& path, std::vector<Change>& changes);

    mutable std::mutex mutex_;
    KeyData hives_[kHiveCount];
    std::map<KeyHandle, Handle> handles_;
    std::vector<Watch> watches_;
    std::vector<ArmedWaiter> armedWaiters_;
    std::map<Call, std::deque<std::int32_t>> forced_;
    KeyHandle nextHandle_ = 0x1000;
};

// Splits a registry path at "\"; false when a component is empty ("" alone is the root).
[[nodiscard]] bool SplitPath(std::string_view path, std::vector<std::string>& components);

}  // namespace plat::registry
