/*
 * Answers questions about the system and the package through a replaceable source. The Linux
 * source asks the kernel and the build constants, while the in-memory one returns whatever was
 * last set, with a mutex guarding its fields. Callers reach the active source through one shared
 * slot.
 */
#include "plat/appmodel/OsInfo.h"

#include <time.h>

#include "BuildPackageVersion.h"
#include "plat/AtomicSharedPtr.h"

namespace plat::appmodel {
namespace {

// Never destroyed: the version may be read while the process winds down.
AtomicSharedPtr<IOsInfo>& Slot() {
    static auto& slot = *new AtomicSharedPtr<IOsInfo>(std::make_shared<LinuxOsInfo>());
    return slot;
}

}  // namespace

std::optional<std::chrono::nanoseconds> LinuxOsInfo::TimeSinceBoot() const {
    timespec now{};
    // CLOCK_BOOTTIME also counts time spent suspended, which CLOCK_MONOTONIC leaves out on Linux.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return std::nullopt;
    }
    // For example, tv_sec 2 and tv_nsec 500 give 2,000,000,500 ns.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

PackageVersion LinuxOsInfo::GetPackageVersion() const {
    return {build::kPackageMajor, build::kPackageMinor, build::kPackageBuild,
            build::kPackageRevision};
}

std::uint64_t InMemoryOsInfo::DeviceFamilyVersion() const {
    std::lock_guard lock(mutex_);
    return version_;
}

std::optional<std::chrono::nanoseconds> InMemoryOsInfo::TimeSinceBoot() const {
    std::lock_guard lock(mutex_);
    return sinceBoot_;
}

PackageVersion InMemoryOsInfo::GetPackageVersion() const {
    std::lock_guard lock(mutex_);
    return package_;
}

void InMemoryOsInfo::SetDeviceFamilyVersion(std::uint64_t version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}

void InMemoryOsInfo::SetTimeSinceBoot(std::optional<std::chrono::nanoseconds> elapsed) {
    std::lock_guard lock(mutex_);
    sinceBoot_ = elapsed;
}

void InMemoryOsInfo::SetPackageVersion(PackageVersion version) {
    std::lock_guard lock(mutex_);
    package_ = version;
}

std::shared_ptr<IOsInfo> OsInfo::Current() {
    return Slot().load();
}

std::shared_ptr<IOsInfo> OsInfo::SetCurrent(std::shared_ptr<IOsInfo> info) {
    // Null restores the Linux source. The caller gets the former one back and can reinstate it
    // later.
    if (!info) {
        info = std::make_shared<LinuxOsInfo>();
    }
    return Slot().exchange(std::move(info));
}

}  // namespace plat::appmodel
