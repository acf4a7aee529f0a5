#include "plat/appmodel/User.h"

#include <unistd.h>

#include <mutex>
#include <utility>

#include "plat/TaskCombinators.h"

namespace plat::appmodel {

namespace {

struct UsersOverride {
    std::mutex mutex;
    std::optional<std::vector<std::shared_ptr<User>>> users;
};

UsersOverride& Override() {
    static auto& instance = *new UsersOverride();
    return instance;
}

}  // namespace

Task<std::vector<std::shared_ptr<User>>> User::FindAllAsync() {
    {
        auto& state = Override();
        std::lock_guard lock(state.mutex);
        if (state.users) return FromResult(*state.users);
    }
    std::vector<std::shared_ptr<User>> users{std::make_shared<User>(
        std::to_string(::getuid()), UserAuthenticationStatus::LocallyAuthenticated, UserType::LocalUser)};
    return FromResult(std::move(users));
}

std::optional<std::vector<std::shared_ptr<User>>> User::SetUsersOverride(
    std::optional<std::vector<std::shared_ptr<User>>> users) {
    auto& state = Override();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.users, std::move(users));
}

}  // namespace plat::appmodel
