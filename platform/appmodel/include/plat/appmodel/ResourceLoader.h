#pragma once

// The app's string resources, by resource map and name. The packaged source reads one JSON
// object of string members per map, at "<package>/Strings/<map>.json"; map names such as
// "LinkdeckSession/Resources_Fixed" are checked like packaged paths. Tests install an
// in-memory source.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace plat::appmodel {

using StringMap = std::map<std::string, std::string, std::less<>>;

class IStringResources {
public:
    IStringResources() = default;
    IStringResources(const IStringResources&) = delete;
    IStringResources& operator=(const IStringResources&) = delete;
    virtual ~IStringResources() = default;

    // Every string of `map`; an unknown map has none.
    [[nodiscard]] virtual StringMap Load(std::string_view map) const = 0;
};

// Reads the package's Strings folder. A map file that is not a JSON object of texts throws
// FormatException; members that are not text are left out.
class PackagedStringResources final : public IStringResources {
public:
    [[nodiscard]] StringMap Load(std::string_view map) const override;
};

class InMemoryStringResources final : public IStringResources {
public:
    [[nodiscard]] StringMap Load(std::string_view map) const override;
    void Set(std::string_view map, std::string_view name, std::string_view value);

private:
    mutable std::mutex mutex_;
    std::map<std::string, StringMap, std::less<>> maps_;
};

class ResourceLoader {
public:
    // The strings of `map`, read once now. Throws ArgumentException for a map name that is
    // not a well-formed relative path.
    [[nodiscard]] static ResourceLoader GetForViewIndependentUse(std::string_view map);

    // The string, or "" when the map has none of that name.
    [[nodiscard]] std::string GetString(std::string_view name) const;

    // The process's source; packaged files until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<IStringResources> Resources();
    // Installs `resources` (null: packaged files) and returns the one it replaced.
    static std::shared_ptr<IStringResources> SetResources(
        std::shared_ptr<IStringResources> resources);

private:
    explicit ResourceLoader(std::shared_ptr<const StringMap> strings)
        : strings_(std::move(strings)) {}
    std::shared_ptr<const StringMap> strings_;
};

class ScopedStringResources {
public:
    explicit ScopedStringResources(std::shared_ptr<IStringResources> resources)
        : previous_(ResourceLoader::SetResources(std::move(resources))) {}
    ~ScopedStringResources() { ResourceLoader::SetResources(std::move(previous_)); }
    ScopedStringResources(const ScopedStringResources&) = delete;
    ScopedStringResources& operator=(const ScopedStringResources&) = delete;

private:
    std::shared_ptr<IStringResources> previous_;
};

}  // namespace plat::appmodel
