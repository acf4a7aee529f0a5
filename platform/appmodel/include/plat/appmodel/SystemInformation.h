#pragma once

// What the machine says about itself: the operating system's name and the maker, model and
// SKU of the device, for error reports. Components read the process's instance through
// `SystemInformation::Current()`, which tests replace.
//
// Every call is safe from any thread.

#include <memory>
#include <mutex>
#include <string>

namespace plat::appmodel {

class ISystemInformation {
public:
    ISystemInformation() = default;
    ISystemInformation(const ISystemInformation&) = delete;
    ISystemInformation& operator=(const ISystemInformation&) = delete;
    virtual ~ISystemInformation() = default;

    [[nodiscard]] virtual std::string OperatingSystem() const = 0;
    [[nodiscard]] virtual std::string SystemManufacturer() const = 0;
    [[nodiscard]] virtual std::string SystemProductName() const = 0;
    [[nodiscard]] virtual std::string SystemSku() const = 0;
};

// uname's system name ("Linux"), and the firmware's DMI answers in /sys/class/dmi/id
// ("sys_vendor", "product_name", "product_sku"), each "" when it cannot be read (a virtual
// machine or a container may have none). Read on each call, first line only.
class LinuxSystemInformation final : public ISystemInformation {
public:
    explicit LinuxSystemInformation(std::string dmiFolder = "/sys/class/dmi/id");

    [[nodiscard]] std::string OperatingSystem() const override;
    [[nodiscard]] std::string SystemManufacturer() const override;
    [[nodiscard]] std::string SystemProductName() const override;
    [[nodiscard]] std::string SystemSku() const override;

private:
    [[nodiscard]] std::string ReadDmi(const char* name) const;

    std::string dmiFolder_;
};

// Values a test sets.
class InMemorySystemInformation final : public ISystemInformation {
public:
    struct Values {
        std::string OperatingSystem;
        std::string SystemManufacturer;
        std::string SystemProductName;
        std::string SystemSku;
    };

    explicit InMemorySystemInformation(Values values = {}) : values_(std::move(values)) {}

    [[nodiscard]] std::string OperatingSystem() const override;
    [[nodiscard]] std::string SystemManufacturer() const override;
    [[nodiscard]] std::string SystemProductName() const override;
    [[nodiscard]] std::string SystemSku() const override;

    void Set(Values values);

private:
    mutable std::mutex mutex_;
    Values values_;
};

class SystemInformation {
public:
    SystemInformation() = delete;
    // The process's instance; a LinuxSystemInformation until one is installed. Never null.
    [[nodiscard]] static std::shared_ptr<ISystemInformation> Current();
    // Installs `info` (null: a fresh LinuxSystemInformation) and returns the one it replaced.
    static std::shared_ptr<ISystemInformation> SetCurrent(std::shared_ptr<ISystemInformation> info);
};

class ScopedSystemInformation {
public:
    explicit ScopedSystemInformation(std::shared_ptr<ISystemInformation> info)
        : previous_(SystemInformation::SetCurrent(std::move(info))) {}
    ~ScopedSystemInformation() { SystemInformation::SetCurrent(std::move(previous_)); }
    ScopedSystemInformation(const ScopedSystemInformation&) = delete;
    ScopedSystemInformation& operator=(const ScopedSystemInformation&) = delete;

private:
    std::shared_ptr<ISystemInformation> previous_;
};

}  // namespace plat::appmodel
