#pragma once

// The app's local settings: a tree of named containers, each a property set of the kernel's
// value kinds. Components reach the process's settings through `ApplicationData`, which tests
// point at a store of their own.
//
// Every operation is safe from any thread, and every lookup reads the current value: a change
// made by one component is seen by the next lookup of any other.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "plat/ValueSet.h"

namespace plat::appmodel {

class ILocalSettingsContainer {
public:
    ILocalSettingsContainer() = default;
    ILocalSettingsContainer(const ILocalSettingsContainer&) = delete;
    ILocalSettingsContainer& operator=(const ILocalSettingsContainer&) = delete;
    virtual ~ILocalSettingsContainer() = default;

    // The container's name ("" for the root).
    [[nodiscard]] virtual std::string Name() const = 0;

    // A copy of the value under `key` as it is now, or nullopt when the key is absent.
    [[nodiscard]] virtual std::optional<Value> Lookup(std::string_view key) const = 0;
    // Sets `key` to `value` (a Null value is stored as Null, not removed).
    virtual void Insert(std::string_view key, Value value) = 0;
    // Removes `key`; returns whether it was there.
    virtual bool Remove(std::string_view key) = 0;
    // A snapshot of every value, in insertion order.
    [[nodiscard]] virtual ValueSet Values() const = 0;

    // The child container `name`, created empty when missing. The same child is returned
    // for the same name. Throws ArgumentException for an empty name.
    [[nodiscard]] virtual std::shared_ptr<ILocalSettingsContainer> CreateContainer(
        std::string_view name) = 0;
};

// A container held in memory only.
class InMemoryLocalSettingsContainer final : public ILocalSettingsContainer {
public:
    explicit InMemoryLocalSettingsContainer(std::string name = {});

    [[nodiscard]] std::string Name() const override { return name_; }
    [[nodiscard]] std::optional<Value> Lookup(std::string_view key) const override;
    void Insert(std::string_view key, Value value) override;
    bool Remove(std::string_view key) override;
    [[nodiscard]] ValueSet Values() const override;
    [[nodiscard]] std::shared_ptr<ILocalSettingsContainer> CreateContainer(
        std::string_view name) override;

private:
    const std::string name_;
    mutable std::mutex mutex_;
    ValueSet values_;
    std::map<std::string, std::shared_ptr<ILocalSettingsContainer>, std::less<>> children_;
};

// The process's application data.
class ApplicationData {
public:
    ApplicationData() = delete;

    // The root container of the process's local settings; an in-memory root until a set-up
    // or a test installs another. Never null.
    [[nodiscard]] static std::shared_ptr<ILocalSettingsContainer> LocalSettings();
    // Installs `root` (null: a fresh in-memory root) and returns the one it replaced.
    static std::shared_ptr<ILocalSettingsContainer> SetLocalSettings(
        std::shared_ptr<ILocalSettingsContainer> root);
};

// Installs a fresh in-memory root (or the given one) for a scope, then puts the previous back.
class ScopedLocalSettings {
public:
    explicit ScopedLocalSettings(std::shared_ptr<ILocalSettingsContainer> root =
                                     std::make_shared<InMemoryLocalSettingsContainer>())
        : root_(root), previous_(ApplicationData::SetLocalSettings(std::move(root))) {}
    ~ScopedLocalSettings() { ApplicationData::SetLocalSettings(std::move(previous_)); }
    ScopedLocalSettings(const ScopedLocalSettings&) = delete;
    ScopedLocalSettings& operator=(const ScopedLocalSettings&) = delete;

    [[nodiscard]] ILocalSettingsContainer& Root() const noexcept { return *root_; }

private:
    std::shared_ptr<ILocalSettingsContainer> root_;
    std::shared_ptr<ILocalSettingsContainer> previous_;
};

}  // namespace plat::appmodel
