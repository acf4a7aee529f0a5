#pragma once

// The users of this machine as the app sees them. Linux gives one: the local user running
// the process, locally authenticated. Tests set the list, the empty one included.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/Task.h"

namespace plat::appmodel {

enum class UserAuthenticationStatus : std::int32_t {
    Unauthenticated = 0,
    LocallyAuthenticated = 1,
    RemotelyAuthenticated = 2,
};

enum class UserType : std::int32_t {
    LocalUser = 0,
    RemoteUser = 1,
    LocalGuest = 2,
    RemoteGuest = 3,
};

class User {
public:
    User(std::string nonRoamableId, UserAuthenticationStatus status, UserType type)
        : id_(std::move(nonRoamableId)), status_(status), type_(type) {}

    [[nodiscard]] const std::string& NonRoamableId() const noexcept { return id_; }
    [[nodiscard]] UserAuthenticationStatus AuthenticationStatus() const noexcept { return status_; }
    [[nodiscard]] UserType Type() const noexcept { return type_; }

    // The process's user, or the list a test set. Completes at once; safe from any thread.
    [[nodiscard]] static Task<std::vector<std::shared_ptr<User>>> FindAllAsync();
    // Replaces the list (none: back to the process's user) and returns the previous override.
    static std::optional<std::vector<std::shared_ptr<User>>> SetUsersOverride(
        std::optional<std::vector<std::shared_ptr<User>>> users);

private:
    std::string id_;
    UserAuthenticationStatus status_;
    UserType type_;
};

}  // namespace plat::appmodel
