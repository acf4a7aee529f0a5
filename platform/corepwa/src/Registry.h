#pragma once

// The stand-in core's record of every native object it handed out, so that each entry can
// tell a live object of the class it expects from a stale, foreign or wrong-level address.
//
// An object is recorded under (address, class): one native object may answer to several
// classes at different addresses (a category at each level of its hierarchy), and a view
// may share its address with another view of another class (a store and its entry map).
// Views (addresses inside another object, handed out borrowed) are tied to an owner record
// and dropped with it, or when the element they show is replaced.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corepwa/testing.h"

namespace plat::corepwa {

// Identity of a native class (or a level of one) in the registry. One constant per class;
// records compare these by address.
struct ClassId {
    std::string_view name;
};

class Registry {
public:
    using Key = std::pair<const void*, const ClassId*>;
    struct KeyHash {
        [[nodiscard]] std::size_t operator()(const Key& key) const noexcept;
    };

    static Registry& Instance();

    // A new object made by an entry: counted per class until Remove.
    void AddObject(const void* address, const ClassId& cls);
    // Another level of an object already added under `primary` (not counted); removed with
    // the primary record.
    void AddLevel(const void* address, const ClassId& cls, Key primary);
    // An object the core keeps for ever (static categories).
    void AddPermanent(const void* address, const ClassId& cls, std::optional<Key> primary = {});
    // A borrowed view into `owner`. Keeps an existing record at the same key.
    void AddView(const void* address, const ClassId& cls, Key owner);

    // Removes a counted object, its levels and every view that hangs off it.
    void RemoveObject(const void* address, const ClassId& cls);
    // Drops a view (and the views hanging off it); nothing if not recorded as a view.
    void DropView(const void* address, const ClassId& cls);

    // Whether `address` is live as `cls`. On failure reports misuse for `entry` (the
    // handler may abort) and returns false.
    [[nodiscard]] bool Expect(const void* address, const ClassId& cls, std::string_view entry);
    // Like Expect, but only a counted object passes (what a delete entry may be given).
    [[nodiscard]] bool ExpectObject(const void* address, const ClassId& cls,
                                    std::string_view entry);

    [[nodiscard]] testing::ObjectCounts Counts(std::string_view className) const;
    [[nodiscard]] std::uint64_t TotalLive() const;

private:
    struct Record {
        const ClassId* cls = nullptr;
        std::optional<Key> owner;    // views
        std::optional<Key> primary;  // levels
        bool counted = false;
    };
    struct PerClass {
        std::uint64_t created = 0;
        std::uint64_t deleted = 0;
    };

    [[nodiscard]] bool Check(const void* address, const ClassId& cls, std::string_view entry,
                             bool objectOnly);
    void DropTreeLocked(Key key);
    // Records `record` under `key`, keeping the index of dependents.
    void PutLocked(Key key, Record record);
    void UnindexLocked(Key key, const Record& record);
    [[nodiscard]] std::string DescribeLocked(const void* address) const;

    mutable std::mutex mutex_;
    // Hashed: every entry call looks its arguments up here, and a model object brings a
    // handful of views, so the bookkeeping must not grow with the number of live objects.
    std::unordered_map<Key, Record, KeyHash> records_;
    // Views and levels by the key they depend on (owner or primary).
    std::unordered_multimap<Key, Key, KeyHash> dependents_;
    std::map<std::string, PerClass, std::less<>> counts_;
};

// Reports misuse through the installed handler (default: stderr and abort).
void ReportMisuse(const testing::MisuseReport& report);

}  // namespace plat::corepwa
