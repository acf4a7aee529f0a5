#include "plat/registry/InMemoryRegistry.h"

#include <algorithm>
#include <cstring>

namespace plat::registry {
namespace {

[[nodiscard]] char Fold(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `inner` is `outer` or below it.
[[nodiscard]] bool IsWithin(const std::vector<std::string>& inner,
                            const std::vector<std::string>& outer) {
    if (inner.size() < outer.size()) {
        return false;
    }
    return std::equal(outer.begin(), outer.end(), inner.begin(), NamesEqual);
}

void CheckHive(Hive hive) {
    if (!IsKnownHive(hive)) {
        throw ArgumentException("Unknown registry hive " + ToString(hive) + ".");
    }
}

[[nodiscard]] std::vector<std::string> CheckedPath(std::string_view path) {
    std::vector<std::string> components;
    if (!SplitPath(path, components)) {
        throw ArgumentException("The registry path has an empty component.");
    }
    return components;
}

}  // namespace

bool NameLess::operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < common; ++k) {
        const auto x = static_cast<unsigned char>(Fold(a[k]));
        const auto y = static_cast<unsigned char>(Fold(b[k]));
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

bool NamesEqual(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && !NameLess{}(a, b) && !NameLess{}(b, a);
}

bool SplitPath(std::string_view path, std::vector<std::string>& components) {
    components.clear();
    if (path.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view part = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty()) {
            return false;
        }
        components.emplace_back(part);
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

InMemoryRegistry::~InMemoryRegistry() {
    std::vector<Watch> watches;
    std::vector<ArmedWaiter> waiters;
    {
        std::lock_guard lock(mutex_);
        watches.swap(watches_);
        waiters.swap(armedWaiters_);
    }
    for (const auto& watch : watches) {
        watch.signal.Abandon();
    }
    for (const auto& waiter : waiters) {
        (void)waiter.completion.TrySetCanceled();
    }
}

bool InMemoryRegistry::TakeForcedCode(Call call, std::int32_t& code) {
    auto found = forced_.find(call);
    if (found == forced_.end() || found->second.empty()) {
        return false;
    }
    code = found->second.front();
    found->second.pop_front();
    return true;
}

const KeyData* InMemoryRegistry::Find(Hive hive, const Path& path) const {
    const KeyData* key = &hives_[static_cast<std::size_t>(hive)];
    for (const auto& name : path) {
        auto found = key->subkeys.find(name);
        if (found == key->subkeys.end()) {
            return nullptr;
        }
        key = &found->second;
    }
    return key;
}

KeyData& InMemoryRegistry::Ensure(Hive hive, const Path& path, std::vector<Change>& changes) {
    KeyData* key = &hives_[static_cast<std::size_t>(hive)];
    Path walked;
    for (const auto& name : path) {
        walked.push_back(name);
        auto [found, inserted] = key->subkeys.try_emplace(name);
        if (inserted) {
            changes.push_back({walked, true});
        }
        key = &found->second;
    }
    return *key;
}

std::int32_t InMemoryRegistry::OpenKey(Hive hive, std::string_view path, std::uint32_t access,
                                       KeyHandle& key) {
    key = 0;
    std::lock_guard lock(mutex_);
    std::int32_t code = 0;
    if (TakeForcedCode(Call::OpenKey, code)) {
        return code;
    }
    if (!IsKnownHive(hive)) {
        return ErrorCodes::InvalidHandle;
    }
    Path components;
    if (!SplitPath(path, components) || Find(hive, components) == nullptr) {
        return ErrorCodes::FileNotFound;
    }
    key = nextHandle_++;
    handles_.emplace(key, Handle{hive, std::move(components), access});
    return ErrorCodes::Success;
}

std::int32_t InMemoryRegistry::QueryValue(KeyHandle key, std::string_view name, ValueType* type,
                                          std::uint8_t* buffer, std::uint32_t* size) {
    std::lock_guard lock(mutex_);
    std::int32_t code = 0;
    if (TakeForcedCode(Call::QueryValue, code)) {
        return code;
    }
    auto handle = handles_.find(key);
    if (handle == handles_.end()) {
        return ErrorCodes::InvalidHandle;
    }
    if ((handle->second.access & Access::QueryValue) == 0) {
        return ErrorCodes::AccessDenied;
    }
    if (size == nullptr) {
        return ErrorCodes::InvalidParameter;
    }
    const KeyData* data = Find(handle->second.hive, handle->second.path);
    if (data == nullptr) {
        return ErrorCodes::FileNotFound;
    }
    auto value = data->values.find(name);
    if (value == data->values.end()) {
        return ErrorCodes::FileNotFound;
    }
    const auto& bytes = value->second.data;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (type != nullptr) {
        *type = value->second.type;
    }
    if (buffer != nullptr) {
        if (*size < needed) {
            *size = needed;
            return ErrorCodes::MoreData;
        }
        if (!bytes.empty()) {
            std::memcpy(buffer, bytes.data(), bytes.size());
        }
    }
    *size = needed;
    return ErrorCodes::Success;
}

std::int32_t InMemoryRegistry::NotifyChangeKeyValue(KeyHandle key, bool subtree,
                                                    std::uint32_t filter, ChangeSignal signal) {
    std::vector<TaskCompletionSource<void>> satisfied;
    {
        std::lock_guard lock(mutex_);
        std::int32_t code = 0;
        if (TakeForcedCode(Call::NotifyChangeKeyValue, code)) {
            return code;
        }
        auto handle = handles_.find(key);
        if (handle == handles_.end()) {
            return ErrorCodes::InvalidHandle;
        }
        if ((handle->second.access & Access::Notify) == 0) {
            return ErrorCodes::AccessDenied;
        }
        watches_.push_back(
            {key, handle->second.hive, handle->second.path, subtree, filter, std::move(signal)});
        satisfied = TakeSatisfiedWaiters();
    }
    for (const auto& waiter : satisfied) {
        waiter.SetResult();
    }
    return ErrorCodes::Success;
}

std::int32_t InMemoryRegistry::CloseKey(KeyHandle key) {
    std::vector<ChangeSignal> released;
    {
        std::lock_guard lock(mutex_);
        std::int32_t code = 0;
        if (TakeForcedCode(Call::CloseKey, code)) {
            return code;
        }
        if (handles_.erase(key) == 0) {
            return ErrorCodes::InvalidHandle;
        }
        for (auto watch = watches_.begin(); watch != watches_.end();) {
            if (watch->handle == key) {
                released.push_back(watch->signal);
                watch = watches_.erase(watch);
            } else {
                ++watch;
            }
        }
    }
    for (const auto& signal : released) {
        signal.Abandon();
    }
    return ErrorCodes::Success;
}

void InMemoryRegistry::SetValue(Hive hive, std::string_view path, std::string_view name,
                                RegistryValue value) {
    CheckHive(hive);
    const Path components = CheckedPath(path);
    std::vector<ChangeSignal> signals;
    {
        std::lock_guard lock(mutex_);
        std::vector<Change> changes;
        KeyData& key = Ensure(hive, components, changes);
        auto [found, inserted] = key.values.try_emplace(std::string(name), value);
        if (inserted || found->second != value) {
            found->second = std::move(value);
            changes.push_back({components, false});
        }
        signals = TakeMatching(hive, changes);
    }
    for (const auto& signal : signals) {
        signal.Set();
    }
}

bool InMemoryRegistry::DeleteValue(Hive hive, std::string_view path, std::string_view name) {
    CheckHive(hive);
    const Path components = CheckedPath(path);
    std::vector<ChangeSignal> signals;
    {
        std::lock_guard lock(mutex_);
        auto* key = const_cast<KeyData*>(Find(hive, components));
        if (key == nullptr) {
            return false;
        }
        auto found = key->values.find(name);
        if (found == key->values.end()) {
            return false;
        }
        key->values.erase(found);
        signals = TakeMatching(hive, {{components, false}});
    }
    for (const auto& signal : signals) {
        signal.Set();
    }
    return true;
}

void InMemoryRegistry::CreateKey(Hive hive, std::string_view path) {
    CheckHive(hive);
    const Path components = CheckedPath(path);
    std::vector<ChangeSignal> signals;
    {
        std::lock_guard lock(mutex_);
        std::vector<Change> changes;
        (void)Ensure(hive, components, changes);
        signals = TakeMatching(hive, changes);
    }
    for (const auto& signal : signals) {
        signal.Set();
    }
}

bool InMemoryRegistry::DeleteKey(Hive hive, std::string_view path) {
    CheckHive(hive);
    Path components = CheckedPath(path);
    if (components.empty()) {
        throw ArgumentException("The root of a hive cannot be deleted.");
    }
    std::vector<ChangeSignal> signals;
    {
        std::lock_guard lock(mutex_);
        const std::string name = components.back();
        components.pop_back();
        auto* parent = const_cast<KeyData*>(Find(hive, components));
        if (parent == nullptr) {
            return false;
        }
        auto found = parent->subkeys.find(name);
        if (found == parent->subkeys.end()) {
            return false;
        }
        std::vector<Change> changes;
        components.push_back(found->first);
        AddRemovedTree(found->second, components, changes);
        parent->subkeys.erase(found);
        signals = TakeMatching(hive, changes);
    }
    for (const auto& signal : signals) {
        signal.Set();
    }
    return true;
}

void InMemoryRegistry::ReplaceHive(Hive hive, KeyData root) {
    CheckHive(hive);
    std::vector<ChangeSignal> signals;
    {
        std::lock_guard lock(mutex_);
        KeyData& current = hives_[static_cast<std::size_t>(hive)];
        std::vector<Change> changes;
        Path path;
        Diff(&current, &root, path, changes);
        current = std::move(root);
        signals = TakeMatching(hive, changes);
    }
    for (const auto& signal : signals) {
        signal.Set();
    }
}

KeyData InMemoryRegistry::Snapshot(Hive hive) const {
    CheckHive(hive);
    std::lock_guard lock(mutex_);
    return hives_[static_cast<std::size_t>(hive)];
}

void InMemoryRegistry::FailNext(Call call, std::int32_t code, std::size_t count) {
    std::lock_guard lock(mutex_);
    auto& queue = forced_[call];
    queue.insert(queue.end(), count, code);
}

std::size_t InMemoryRegistry::OpenHandleCount() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

std::size_t InMemoryRegistry::ArmedSignalCount() const {
    std::lock_guard lock(mutex_);
    return watches_.size();
}

Task<void> InMemoryRegistry::WhenArmed(std::size_t count) {
    TaskCompletionSource<void> completion(TaskCreationOptions::RunContinuationsAsynchronously);
    {
        std::lock_guard lock(mutex_);
        if (watches_.size() < count) {
            armedWaiters_.push_back({count, completion});
            return completion.GetTask();
        }
    }
    completion.SetResult();
    return completion.GetTask();
}

std::vector<TaskCompletionSource<void>> InMemoryRegistry::TakeSatisfiedWaiters() {
    std::vector<TaskCompletionSource<void>> satisfied;
    std::erase_if(armedWaiters_, [&](const ArmedWaiter& waiter) {
        if (watches_.size() >= waiter.count) {
            satisfied.push_back(waiter.completion);
            return true;
        }
        return false;
    });
    return satisfied;
}

std::vector<ChangeSignal> InMemoryRegistry::TakeMatching(Hive hive,
                                                         const std::vector<Change>& changes) {
    auto matches = [&](const Watch& watch) {
        if (watch.hive != hive) {
            return false;
        }
        for (const auto& change : changes) {
            if (!IsWithin(change.path, watch.path)) {
                continue;
            }
            const bool atKey = change.path.size() == watch.path.size();
            const bool directChild = change.path.size() == watch.path.size() + 1;
            if (change.keyAddedOrRemoved) {
                if (atKey) {
                    return true;
                }
                if ((directChild || watch.subtree) && (watch.filter & NotifyFilter::Name) != 0) {
                    return true;
                }
            } else if ((atKey || watch.subtree) && (watch.filter & NotifyFilter::LastSet) != 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<ChangeSignal> signals;
    std::erase_if(watches_, [&](const Watch& watch) {
        if (matches(watch)) {
            signals.push_back(watch.signal);
            return true;
        }
        return false;
    });
    return signals;
}

void InMemoryRegistry::AddRemovedTree(const KeyData& key, Path& path,
                                      std::vector<Change>& changes) {
    changes.push_back({path, true});
    for (const auto& [name, child] : key.subkeys) {
        path.push_back(name);
        AddRemovedTree(child, path, changes);
        path.pop_back();
    }
}

void InMemoryRegistry::Diff(const KeyData* before, const KeyData* after, Path& path,
                            std::vector<Change>& changes) {
    if (before == nullptr || after == nullptr) {
        AddRemovedTree(before != nullptr ? *before : *after, path, changes);
        return;
    }
    if (before->values != after->values) {
        changes.push_back({path, false});
    }
    for (const auto& [name, child] : before->subkeys) {
        auto other = after->subkeys.find(name);
        path.push_back(name);
        Diff(&child, other == after->subkeys.end() ? nullptr : &other->second, path, changes);
        path.pop_back();
    }
    for (const auto& [name, child] : after->subkeys) {
        if (!before->subkeys.contains(name)) {
            path.push_back(name);
            Diff(nullptr, &child, path, changes);
            path.pop_back();
        }
    }
}

}  // namespace plat::registry
