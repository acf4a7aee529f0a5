#include "plat/appmodel/SystemInformation.h"

#include <sys/utsname.h>

#include <filesystem>
#include <fstream>

#include "plat/AtomicSharedPtr.h"

namespace plat::appmodel {
namespace {

// Never destroyed: read while the process winds down.
AtomicSharedPtr<ISystemInformation>& Slot() {
    static auto& slot =
        *new AtomicSharedPtr<ISystemInformation>(std::make_shared<LinuxSystemInformation>());
    return slot;
}

}  // namespace

LinuxSystemInformation::LinuxSystemInformation(std::string dmiFolder)
    : dmiFolder_(std::move(dmiFolder)) {}

std::string LinuxSystemInformation::OperatingSystem() const {
    ::utsname names{};
    return ::uname(&names) == 0 ? std::string(names.sysname) : std::string();
}

std::string LinuxSystemInformation::SystemManufacturer() const { return ReadDmi("sys_vendor"); }
std::string LinuxSystemInformation::SystemProductName() const { return ReadDmi("product_name"); }
std::string LinuxSystemInformation::SystemSku() const { return ReadDmi("product_sku"); }

std::string LinuxSystemInformation::ReadDmi(const char* name) const {
    std::ifstream file(std::filesystem::path(dmiFolder_) / name);
    std::string line;
    if (!file || !std::getline(file, line)) {
        return {};
    }
    return line;
}

std::string InMemorySystemInformation::OperatingSystem() const {
    std::lock_guard lock(mutex_);
    return values_.OperatingSystem;
}
std::string InMemorySystemInformation::SystemManufacturer() const {
    std::lock_guard lock(mutex_);
    return values_.SystemManufacturer;
}
std::string InMemorySystemInformation::SystemProductName() const {
    std::lock_guard lock(mutex_);
    return values_.SystemProductName;
}
std::string InMemorySystemInformation::SystemSku() const {
    std::lock_guard lock(mutex_);
    return values_.SystemSku;
}
void InMemorySystemInformation::Set(Values values) {
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
}

std::shared_ptr<ISystemInformation> SystemInformation::Current() { return Slot().load(); }

std::shared_ptr<ISystemInformation> SystemInformation::SetCurrent(
    std::shared_ptr<ISystemInformation> info) {
    if (!info) {
        info = std::make_shared<LinuxSystemInformation>();
    }
    return Slot().exchange(std::move(info));
}

}  // namespace plat::appmodel
