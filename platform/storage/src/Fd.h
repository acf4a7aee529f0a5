#pragma once

// Owned file descriptors.

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "plat/PosixFile.h"

namespace plat::storage::detail {

using UniqueFd = plat::UniqueFd;

// A descriptor shared by the items that name entries of one folder.
class SharedFd {
public:
    explicit SharedFd(UniqueFd fd) noexcept : fd_(std::move(fd)) {}
    [[nodiscard]] int Get() const noexcept { return fd_.Get(); }

private:
    UniqueFd fd_;
};

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace plat::storage::detail
