#pragma once

// The call manager's flags and the caller identity the app hands the platform for a
// caller-identity request. Both go through the process's phone-line root (Platform()); without
// one there is no call and an origin is dropped.

#include <memory>
#include <string>

namespace plat::storage {
class StorageFile;
}

namespace plat::phoneline {

class PhoneCallManager {
public:
    PhoneCallManager() = delete;
    // An Incoming call exists.
    [[nodiscard]] static bool IsCallIncoming();
    // A Dialing, Talking or Held call exists.
    [[nodiscard]] static bool IsCallActive();
};

struct PhoneCallOrigin {
    std::string DisplayName;
    // Null: no picture.
    std::shared_ptr<storage::StorageFile> DisplayPicture;
};

class PhoneCallOriginManager {
public:
    PhoneCallOriginManager() = delete;
    // Shows `origin` for the call the request `requestId` asked about.
    static void SetCallOrigin(const std::string& requestId, const PhoneCallOrigin& origin);
};

}  // namespace plat::phoneline
