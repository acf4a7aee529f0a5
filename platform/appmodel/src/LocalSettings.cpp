#include "plat/appmodel/LocalSettings.h"

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"

namespace plat::appmodel {

InMemoryLocalSettingsContainer::InMemoryLocalSettingsContainer(std::string name)
    : name_(std::move(name)) {}

std::optional<Value> InMemoryLocalSettingsContainer::Lookup(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (const Value* value = values_.Find(key)) {
        return *value;
    }
    return std::nullopt;
}

void InMemoryLocalSettingsContainer::Insert(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    values_.Insert(std::string(key), std::move(value));
}

bool InMemoryLocalSettingsContainer::Remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    return values_.Remove(key);
}

ValueSet InMemoryLocalSettingsContainer::Values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::shared_ptr<ILocalSettingsContainer> InMemoryLocalSettingsContainer::CreateContainer(
    std::string_view name) {
    if (name.empty()) {
        throw ArgumentException("A settings container needs a name.");
    }
    std::lock_guard lock(mutex_);
    auto found = children_.find(name);
    if (found == children_.end()) {
        found = children_
                    .emplace(std::string(name),
                             std::make_shared<InMemoryLocalSettingsContainer>(std::string(name)))
                    .first;
    }
    return found->second;
}

namespace {

// Never destroyed: settings may be read while the process winds down.
AtomicSharedPtr<ILocalSettingsContainer>& Slot() {
    static auto& slot = *new AtomicSharedPtr<ILocalSettingsContainer>(
        std::make_shared<InMemoryLocalSettingsContainer>());
    return slot;
}

}  // namespace

std::shared_ptr<ILocalSettingsContainer> ApplicationData::LocalSettings() {
    return Slot().load();
}

std::shared_ptr<ILocalSettingsContainer> ApplicationData::SetLocalSettings(
    std::shared_ptr<ILocalSettingsContainer> root) {
    if (!root) {
        root = std::make_shared<InMemoryLocalSettingsContainer>();
    }
    return Slot().exchange(std::move(root));
}

}  // namespace plat::appmodel
