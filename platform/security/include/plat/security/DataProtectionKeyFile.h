#pragma once

// The per-user key of the Linux data protection: 32 random bytes in
// "<data dir>/keys/data-protection.key", the folder of mode 0700, the file of mode 0600.
//
// Two processes may start at once: the key is written to a temporary file and linked to its
// final name, and the loser of that race reads the winner's key, so both use one key.

#include <filesystem>

#include "plat/security/SecretKey.h"

namespace plat::security {

class DataProtectionKeyFile {
public:
    static constexpr const char* kFolderName = "keys";
    static constexpr const char* kFileName = "data-protection.key";

    DataProtectionKeyFile() = delete;

    [[nodiscard]] static std::filesystem::path PathIn(const std::filesystem::path& dataDir);

    // Reads the key, creating it first when there is none. Blocking file I/O: call it off the
    // UI thread. Throws plat::UnauthorizedAccessException for a key file or folder that is not
    // the user's own (another owner, not a regular file or folder, group or other bits on the
    // file), plat::IOException for a key file that is not 32 bytes or cannot be read or
    // written. Nothing it throws or logs carries key bytes.
    [[nodiscard]] static SecretKey LoadOrCreate(const std::filesystem::path& dataDir);
};

}  // namespace plat::security
