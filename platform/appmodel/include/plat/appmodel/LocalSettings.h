#pragma once

// The app's local settings: a tree of named containers, each with a property set of typed
// values (PropertyValue). Components reach the process's settings through `ApplicationData`,
// which start-up points at the settings file and tests at a store of their own.
//
// Containers and property sets are views over one JSON document (IJsonDocument): they cache
// nothing, so every lookup reads the current value, also one written by another process
// sharing the file. Every operation is safe from any thread.
//
// Document layout: {"values": {<key>: <PropertyValue JSON>, ...},
//                   "containers": {<name>: <the same layout>, ...}}.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/appmodel/JsonDocument.h"
#include "plat/appmodel/PropertyValue.h"

namespace plat::appmodel {

// The values of one container.
class IPropertySet {
public:
    // Longest key, in characters, and largest value (UTF-8 bytes of a text), as the platform
    // allows for one setting.
    static constexpr std::size_t kMaxKeyLength = 255;
    static constexpr std::size_t kMaxValueBytes = 8 * 1024;

    IPropertySet() = default;
    IPropertySet(const IPropertySet&) = delete;
    IPropertySet& operator=(const IPropertySet&) = delete;
    virtual ~IPropertySet() = default;

    // The value under `key` as it is now, or nullopt.
    [[nodiscard]] virtual std::optional<PropertyValue> Lookup(std::string_view key) const = 0;
    // Stores `value` under `key`, replacing any earlier value; nullopt removes the key.
    // Refused with ArgumentException (and nothing stored): a key that is empty, longer than
    // kMaxKeyLength characters or not UTF-8, a text longer than kMaxValueBytes or not UTF-8.
    // A failed write throws and leaves the old value.
    virtual void Insert(std::string_view key, std::optional<PropertyValue> value) = 0;
    // Removes `key`; true when it was there.
    virtual bool Remove(std::string_view key) = 0;
    // A snapshot of the keys, in the order they were first stored.
    [[nodiscard]] virtual std::vector<std::string> Keys() const = 0;
    [[nodiscard]] virtual std::size_t Size() const = 0;
};

enum class ApplicationDataCreateDisposition {
    // Opens the container, creating it when missing.
    Always = 0,
};

class ApplicationDataContainer {
public:
    // The root container of a settings document.
    [[nodiscard]] static std::shared_ptr<ApplicationDataContainer> CreateRoot(
        std::shared_ptr<IJsonDocument> document);
    // The root of a fresh in-memory document.
    [[nodiscard]] static std::shared_ptr<ApplicationDataContainer> CreateInMemoryRoot();

    ApplicationDataContainer(const ApplicationDataContainer&) = delete;
    ApplicationDataContainer& operator=(const ApplicationDataContainer&) = delete;

    // The container's name ("" for the root).
    [[nodiscard]] const std::string& Name() const noexcept { return name_; }

    // This container's values; the same object on every call.
    [[nodiscard]] std::shared_ptr<IPropertySet> Values() const { return values_; }

    // The child container `name`; the same object for the same name. A new container is
    // stored with its first value. Throws ArgumentException for an empty name or one longer
    // than IPropertySet::kMaxKeyLength characters.
    [[nodiscard]] std::shared_ptr<ApplicationDataContainer> CreateContainer(
        std::string_view name,
        ApplicationDataCreateDisposition disposition = ApplicationDataCreateDisposition::Always);

private:
    ApplicationDataContainer(std::shared_ptr<IJsonDocument> document,
                             std::vector<std::string> path);

    std::shared_ptr<IJsonDocument> document_;
    std::vector<std::string> path_;  // container names from the root
    std::string name_;
    std::shared_ptr<IPropertySet> values_;
    mutable std::mutex children_mutex_;
    std::map<std::string, std::shared_ptr<ApplicationDataContainer>, std::less<>> children_;
};

// The process's application data.
class ApplicationData {
public:
    static constexpr std::string_view kSettingsFolder = "Settings";
    static constexpr std::string_view kSettingsFile = "settings.json";

    ApplicationData() = delete;

    // The root container of the process's local settings; an in-memory root until start-up
    // or a test installs another. Never null.
    [[nodiscard]] static std::shared_ptr<ApplicationDataContainer> LocalSettings();
    // Installs `root` (null: a fresh in-memory root) and returns the one it replaced.
    static std::shared_ptr<ApplicationDataContainer> SetLocalSettings(
        std::shared_ptr<ApplicationDataContainer> root);

    // The root over "Settings/settings.json" under `data_root` (an AtomicJsonFile, shared
    // with every process that opens the same file).
    [[nodiscard]] static std::shared_ptr<ApplicationDataContainer> OpenLocalSettingsFile(
        const std::filesystem::path& data_root);
};

// Installs a root over `document` (a fresh in-memory one by default) for a scope, then puts
// the previous root back.
class ScopedLocalSettings {
public:
    explicit ScopedLocalSettings(
        std::shared_ptr<IJsonDocument> document = std::make_shared<InMemoryJsonDocument>())
        : root_(ApplicationDataContainer::CreateRoot(std::move(document))),
          previous_(ApplicationData::SetLocalSettings(root_)) {}
    ~ScopedLocalSettings() { ApplicationData::SetLocalSettings(std::move(previous_)); }
    ScopedLocalSettings(const ScopedLocalSettings&) = delete;
    ScopedLocalSettings& operator=(const ScopedLocalSettings&) = delete;

    [[nodiscard]] ApplicationDataContainer& Root() const noexcept { return *root_; }

private:
    std::shared_ptr<ApplicationDataContainer> root_;
    std::shared_ptr<ApplicationDataContainer> previous_;
};

}  // namespace plat::appmodel
