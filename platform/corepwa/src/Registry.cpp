/*
 * Tracks which addresses are live as which class, so that an entry can check a handle before using
 * it. A record's key is the address plus the address of its ClassId, so one address may be live as
 * several classes at once. Counted records are objects; levels hang off an object through
 * `primary`, and views hang off what they were read from through `owner`. `dependents_` is the
 * reverse index of both links and must change together with `records_`, under the same lock. A
 * failed check goes to the misuse handler, which tests can replace.
 */
#include "Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace plat::corepwa {
namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

testing::MisuseHandler& Handler() {
    static testing::MisuseHandler handler;
    return handler;
}

void DefaultMisuse(const testing::MisuseReport& report) {
    std::fprintf(stderr, "core_pwa: misuse in %s: address %p is not a live %s (found %s)\n",
                 report.entry.c_str(), report.address, report.expected.c_str(),
                 report.found.c_str());
    std::abort();
}

}  // namespace

void ReportMisuse(const testing::MisuseReport& report) {
    testing::MisuseHandler handler;
    {
        // The handler is copied under the lock and called outside it, so it may itself call
        // SetMisuseHandler without deadlocking.
        std::lock_guard lock(HandlerMutex());
        handler = Handler();
    }
    if (handler) {
        handler(report);
    } else {
        DefaultMisuse(report);
    }
}

std::size_t Registry::KeyHash::operator()(const Key& key) const noexcept {
    // Addresses are aligned, so their low bits say little: mix both words before the table
    // takes its remainder.
    auto mixed = reinterpret_cast<std::uintptr_t>(key.first) * 0x9E3779B97F4A7C15ULL;
    mixed ^= reinterpret_cast<std::uintptr_t>(key.second) + (mixed >> 29);
    return static_cast<std::size_t>(mixed ^ (mixed >> 32));
}

Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

void Registry::PutLocked(Key key, Record record) {
    // A reused key may still carry links from its earlier record. They leave the index first,
    // because UnindexLocked removes a single entry per link and a leftover would stay behind.
    if (const auto old = records_.find(key); old != records_.end()) {
        UnindexLocked(key, old->second);
    }
    for (const auto& on : {record.owner, record.primary}) {
        if (on) {
            dependents_.emplace(*on, key);
        }
    }
    records_[key] = record;
}

void Registry::UnindexLocked(Key key, const Record& record) {
    for (const auto& on : {record.owner, record.primary}) {
        if (!on) {
            continue;
        }
        const auto [first, last] = dependents_.equal_range(*on);
        for (auto it = first; it != last; ++it) {
            if (it->second == key) {
                dependents_.erase(it);
                // The erase has invalidated `it`, so the loop must end here.
                break;
            }
        }
    }
}

void Registry::AddObject(const void* address, const ClassId& cls) {
    std::lock_guard lock(mutex_);
    // Only records made here are counted. They alone pass ExpectObject and show up in the created
    // and deleted totals.
    PutLocked({address, &cls}, Record{&cls, std::nullopt, std::nullopt, true});
    ++counts_[std::string(cls.name)].created;
}

void Registry::AddLevel(const void* address, const ClassId& cls, Key primary) {
    std::lock_guard lock(mutex_);
    // Left uncounted, since a level is another address or class of an object that AddObject
    // already counted.
    PutLocked({address, &cls}, Record{&cls, std::nullopt, primary, false});
}

void Registry::AddPermanent(const void* address, const ClassId& cls, std::optional<Key> primary) {
    std::lock_guard lock(mutex_);
    PutLocked({address, &cls}, Record{&cls, std::nullopt, primary, false});
}

void Registry::AddView(const void* address, const ClassId& cls, Key owner) {
    std::lock_guard lock(mutex_);
    // The first record wins. Reading the same node again keeps its view and owner, and an object
    // already recorded under this key is not turned into a view.
    if (!records_.contains({address, &cls})) {
        PutLocked({address, &cls}, Record{&cls, owner, std::nullopt, false});
    }
}

void Registry::RemoveObject(const void* address, const ClassId& cls) {
    std::lock_guard lock(mutex_);
    const Key key{address, &cls};
    auto it = records_.find(key);
    if (it == records_.end()) {
        return;
    }
    if (it->second.counted) {
        ++counts_[std::string(cls.name)].deleted;
    }
    // Levels are collected before anything is dropped, because DropTreeLocked erases from
    // `dependents_` while this loop still walks it. Only records naming this key directly as their
    // primary are found, so each level has to be registered against the object itself, not against
    // another level.
    std::vector<Key> levels;
    const auto [first, last] = dependents_.equal_range(key);
    for (auto dependent = first; dependent != last; ++dependent) {
        const auto record = records_.find(dependent->second);
        if (record != records_.end() && record->second.primary == key) {
            levels.push_back(dependent->second);
        }
    }
    for (const auto& level : levels) {
        DropTreeLocked(level);
    }
    DropTreeLocked(key);
}

void Registry::DropView(const void* address, const ClassId& cls) {
    std::lock_guard lock(mutex_);
    const Key key{address, &cls};
    auto it = records_.find(key);
    // Only records with an owner are dropped here; an object under the same key stays.
    if (it != records_.end() && it->second.owner) {
        DropTreeLocked(key);
    }
}

// Drops `key` and the views hanging off it, through the index of dependents (a scan of every
// record per drop made releasing many objects quadratic).
void Registry::DropTreeLocked(Key key) {
    // A work list replaces recursion. If a map owns view A and A owns view B, the list holds the
    // map, then A, then B. Each record is erased when it is taken off the list, so it cannot be
    // expanded again through its links.
    std::vector<Key> pending{key};
    while (!pending.empty()) {
        const Key current = pending.back();
        pending.pop_back();
        if (const auto it = records_.find(current); it != records_.end()) {
            UnindexLocked(current, it->second);
            records_.erase(it);
        }
        const auto [first, last] = dependents_.equal_range(current);
        for (auto dependent = first; dependent != last; ++dependent) {
            const auto record = records_.find(dependent->second);
            // Follows owner links only; records tied by `primary` are left to RemoveObject.
            if (record != records_.end() && record->second.owner == current) {
                pending.push_back(dependent->second);
            }
        }
    }
}

// Only misuse reports come here, so a walk over every record is affordable.
std::string Registry::DescribeLocked(const void* address) const {
    std::vector<std::string> names;
    for (const auto& [key, record] : records_) {
        if (key.first == address) {
            names.push_back(std::string(record.cls->name) + (record.owner ? " (view)" : ""));
        }
    }
    // Sorting makes the text independent of the table's order, for example "CMacAddress, KVStore
    // (view)".
    std::sort(names.begin(), names.end());
    std::string found;
    for (const auto& name : names) {
        if (!found.empty()) {
            found += ", ";
        }
        found += name;
    }
    return found.empty() ? "nothing" : found;
}

bool Registry::Expect(const void* address, const ClassId& cls, std::string_view entry) {
    return Check(address, cls, entry, false);
}

bool Registry::ExpectObject(const void* address, const ClassId& cls, std::string_view entry) {
    return Check(address, cls, entry, true);
}

bool Registry::Check(const void* address, const ClassId& cls, std::string_view entry,
                     bool objectOnly) {
    std::string found;
    {
        std::lock_guard lock(mutex_);
        auto it = records_.find({address, &cls});
        if (address != nullptr && it != records_.end() && (!objectOnly || it->second.counted)) {
            return true;
        }
        // The description needs the lock, but the report is made after its release, so a handler
        // can query the registry. If the handler returns, the caller gets false and must not use
        // the address.
        found = address == nullptr ? "a null address" : DescribeLocked(address);
    }
    ReportMisuse({std::string(entry), address, std::string(cls.name), std::move(found)});
    return false;
}

testing::ObjectCounts Registry::Counts(std::string_view className) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(className);
    if (it == counts_.end()) {
        return {};
    }
    // Live is derived: 5 created and 3 deleted give 2. A class that never had an object takes the
    // early return above.
    return {it->second.created, it->second.deleted, it->second.created - it->second.deleted};
}

std::uint64_t Registry::TotalLive() const {
    std::lock_guard lock(mutex_);
    std::uint64_t live = 0;
    for (const auto& [name, counts] : counts_) {
        live += counts.created - counts.deleted;
    }
    return live;
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

MisuseHandler SetMisuseHandler(MisuseHandler handler) {
    std::lock_guard lock(HandlerMutex());
    // Returns the previous handler so that the caller can restore it; installing an empty one
    // brings back the default, which aborts.
    return std::exchange(Handler(), std::move(handler));
}

// Shared by the recorder and its handler. ReportMisuse may still be running a copy of the handler
// when the recorder is destroyed, and the shared pointer keeps this alive until then.
struct ScopedMisuseRecorder::State {
    mutable std::mutex mutex;
    std::vector<MisuseReport> reports;
};

ScopedMisuseRecorder::ScopedMisuseRecorder() : state_(std::make_shared<State>()) {
    previous_ = SetMisuseHandler([state = state_](const MisuseReport& report) {
        std::lock_guard lock(state->mutex);
        state->reports.push_back(report);
    });
}

ScopedMisuseRecorder::~ScopedMisuseRecorder() {
    // Puts back the handler found at construction, so nested recorders must end in reverse order.
    SetMisuseHandler(std::move(previous_));
}

std::vector<MisuseReport> ScopedMisuseRecorder::Reports() const {
    std::lock_guard lock(state_->mutex);
    return state_->reports;
}

ObjectCounts Counts(std::string_view className) {
    return Registry::Instance().Counts(className);
}

std::uint64_t TotalLive() {
    return Registry::Instance().TotalLive();
}

}  // namespace plat::corepwa::testing
