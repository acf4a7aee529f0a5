#pragma once

// What the app asks of its host about the system and its own package: the device-family
// version, the time since boot and the package version. Components read the process's
// instance through `OsInfo::Current()`, which tests replace.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace plat::appmodel {

struct PackageVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;

    friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
};

// Packs four 16-bit parts the way the platform reports the device-family version
// (major in bits 48-63, then minor, build, revision).
[[nodiscard]] constexpr std::uint64_t PackVersion(std::uint16_t major, std::uint16_t minor,
                                                  std::uint16_t build,
                                                  std::uint16_t revision) noexcept {
    return (std::uint64_t{major} << 48) | (std::uint64_t{minor} << 32) |
           (std::uint64_t{build} << 16) | std::uint64_t{revision};
}

class IOsInfo {
public:
    IOsInfo() = default;
    IOsInfo(const IOsInfo&) = delete;
    IOsInfo& operator=(const IOsInfo&) = delete;
    virtual ~IOsInfo() = default;

    // The packed device-family version.
    [[nodiscard]] virtual std::uint64_t DeviceFamilyVersion() const = 0;
    // Time since the system started, or nullopt when the system has no such counter.
    [[nodiscard]] virtual std::optional<std::chrono::nanoseconds> TimeSinceBoot() const = 0;
    [[nodiscard]] virtual PackageVersion GetPackageVersion() const = 0;
};

// The host as Linux sees it. Build numbers mean nothing here, so the version is a fixed
// recent release (10.0.22631.0) and every component takes its newest code paths. Boot time
// comes from CLOCK_BOOTTIME (suspended time included), the package version from the build.
class LinuxOsInfo final : public IOsInfo {
public:
    static constexpr std::uint64_t kDeviceFamilyVersion = PackVersion(10, 0, 22631, 0);

    [[nodiscard]] std::uint64_t DeviceFamilyVersion() const override {
        return kDeviceFamilyVersion;
    }
    [[nodiscard]] std::optional<std::chrono::nanoseconds> TimeSinceBoot() const override;
    [[nodiscard]] PackageVersion GetPackageVersion() const override;
};

// Values a test sets; safe from any thread.
class InMemoryOsInfo final : public IOsInfo {
public:
    [[nodiscard]] std::uint64_t DeviceFamilyVersion() const override;
    [[nodiscard]] std::optional<std::chrono::nanoseconds> TimeSinceBoot() const override;
    [[nodiscard]] PackageVersion GetPackageVersion() const override;

    void SetDeviceFamilyVersion(std::uint64_t version);
    void SetTimeSinceBoot(std::optional<std::chrono::nanoseconds> elapsed);
    void SetPackageVersion(PackageVersion version);

private:
    mutable std::mutex mutex_;
    std::uint64_t version_ = LinuxOsInfo::kDeviceFamilyVersion;
    std::optional<std::chrono::nanoseconds> sinceBoot_ = std::chrono::hours(1);
    PackageVersion package_{1, 0, 0, 0};
};

class OsInfo {
public:
    OsInfo() = delete;
    // The process's instance; a LinuxOsInfo until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<IOsInfo> Current();
    // Installs `info` (null: a fresh LinuxOsInfo) and returns the one it replaced.
    static std::shared_ptr<IOsInfo> SetCurrent(std::shared_ptr<IOsInfo> info);
};

// Installs an instance for a scope (tests).
class ScopedOsInfo {
public:
    explicit ScopedOsInfo(std::shared_ptr<IOsInfo> info)
        : previous_(OsInfo::SetCurrent(std::move(info))) {}
    ~ScopedOsInfo() { OsInfo::SetCurrent(std::move(previous_)); }
    ScopedOsInfo(const ScopedOsInfo&) = delete;
    ScopedOsInfo& operator=(const ScopedOsInfo&) = delete;

private:
    std::shared_ptr<IOsInfo> previous_;
};

}  // namespace plat::appmodel
