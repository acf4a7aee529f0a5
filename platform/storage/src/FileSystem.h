#pragma once

// The descriptor-level steps every storage operation is built from. Each throws the layer's
// exception for its errno (see StorageItems.h); none names a path in its message.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Fd.h"
#include "plat/Exception.h"
#include "plat/storage/StorageTypes.h"

namespace plat::storage::detail {

// EXDEV from a rename: the caller may copy instead.
class CrossDeviceException : public IOException {
public:
    CrossDeviceException() : IOException("The item is on another file system.") {}
};

[[noreturn]] void ThrowErrno(int error);
[[noreturn]] void ThrowHResult(std::int32_t hresult);

// A desired name: non-empty, at most 255 bytes, not "." or "..", no "/", "\\" or NUL.
void ValidateName(std::string_view name);
// A relative path split on "/" and "\\", each part a valid name, no drive form first.
[[nodiscard]] std::vector<std::string> SplitRelativePath(std::string_view path);
[[nodiscard]] std::string JoinPath(const std::vector<std::string>& parts, std::size_t count);

// Opens `relative` beneath `dirfd`: links are followed only while they stay beneath it.
// Returns the descriptor or -errno (EXDEV or ELOOP for a link leading out).
[[nodiscard]] int OpenBeneath(int dirfd, const std::string& relative, int flags);
// As OpenBeneath, throwing; a link leading out is UnauthorizedAccessException.
[[nodiscard]] UniqueFd OpenBeneathOrThrow(int dirfd, const std::string& relative, int flags);
[[nodiscard]] struct stat StatFd(int fd);
// Whether the entry exists, without following it; fills `out`.
[[nodiscard]] bool StatEntry(int dirfd, const std::string& name, struct stat& out);

// Whether `path` is `root` or lies beneath it (by path components).
[[nodiscard]] bool IsAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& root);

// The real path of an open descriptor.
[[nodiscard]] std::filesystem::path RealPathOf(int fd);

// A fresh hidden sibling name, ".<random>.partial"; listings skip such names.
[[nodiscard]] std::string PartialName();
[[nodiscard]] bool IsPartialName(std::string_view name);
// The n-th unique candidate (n >= 2): "name (n).ext".
[[nodiscard]] std::string UniqueCandidate(const std::string& name, int n);

// Renames without replacing (EEXIST when taken); falls back to link+unlink where refused.
// Returns 0 or -errno.
[[nodiscard]] int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);
// Puts `from` at `desired` in `toDir` by the collision option; returns the name taken.
std::string Place(int fromDir, const std::string& from, int toDir, const std::string& desired,
                  NameCollisionOption option);

// Removes an entry; a folder with everything in it, following no link. Stops at the first
// failure, leaving the rest. `path` is the entry's display path (for injected faults).
void RemoveEntry(int dirfd, const std::string& name, const std::filesystem::path& path);

// Copies the bytes of `source` into a new hidden sibling in `toDir`, synced, and returns its
// name; the sibling is removed when the copy fails.
[[nodiscard]] std::string WritePartialCopy(int source, int toDir);

// Removes a hidden sibling unless released.
class PartialGuard {
public:
    PartialGuard(int dirfd, std::string name) : dirfd_(dirfd), name_(std::move(name)) {}
    ~PartialGuard();
    PartialGuard(const PartialGuard&) = delete;
    PartialGuard& operator=(const PartialGuard&) = delete;
    void Release() noexcept { released_ = true; }

private:
    int dirfd_;
    std::string name_;
    bool released_ = false;
};

}  // namespace plat::storage::detail
