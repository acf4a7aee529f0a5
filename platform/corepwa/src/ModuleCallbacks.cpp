/*
 * Stores a module's callbacks in atomic slots and calls through them to raise failures or make
 * strings. Registration fills the slots one by one without a lock, so a racing call may meet old
 * and new pointers side by side. Each use loads its slot once, so the pointer tested for null is
 * the one called.
 */
#include "ModuleCallbacks.h"

#include <cstdio>
#include <utility>

namespace plat::corepwa {

void ModuleCallbacks::RegisterExceptions(
    const std::array<CoreExceptionCallback, 11>& callbacks) noexcept {
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        exceptions_[i].store(callbacks[i]);
    }
}

void ModuleCallbacks::RegisterArguments(
    const std::array<CoreExceptionArgumentCallback, 3>& callbacks) noexcept {
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        arguments_[i].store(callbacks[i]);
    }
}

void ModuleCallbacks::RegisterString(CoreStringCallback callback) noexcept {
    string_.store(callback);
}

void ModuleCallbacks::RegisterWString(CoreWStringCallback callback) noexcept {
    wstring_.store(callback);
}

void ModuleCallbacks::Raise(testing::FaultKind kind, const std::string& message,
                            const std::string& paramName) const noexcept {
    // Kinds 0 to 10 pick a plain exception slot, 11 to 13 an argument slot, whose callback also
    // gets paramName. Kind 12 gives 12 - 11 = 1, the second argument callback. An empty slot or a
    // higher number ends at the stderr line.
    const auto index = static_cast<std::size_t>(kind);
    if (index < exceptions_.size()) {
        if (auto callback = exceptions_[index].load()) {
            callback(message.c_str());
            return;
        }
    } else if (index - exceptions_.size() < arguments_.size()) {
        if (auto callback = arguments_[index - exceptions_.size()].load()) {
            callback(message.c_str(), paramName.c_str());
            return;
        }
    }
    std::fprintf(stderr, "core_pwa: no callback registered for %.*s to raise \"%s\"\n",
                 static_cast<int>(suffix_.size()), suffix_.data(), message.c_str());
}

char* ModuleCallbacks::MakeString(const std::optional<std::string>& text) const {
    auto callback = string_.load();
    // Empty text still goes to the callback; only absent text gives null.
    if (!text || callback == nullptr) {
        return nullptr;
    }
    return callback(text->c_str());
}

char16_t* ModuleCallbacks::MakeWString(const std::optional<std::u16string>& text) const {
    auto callback = wstring_.load();
    if (!text || callback == nullptr) {
        return nullptr;
    }
    return callback(text->c_str());
}

namespace {
template <std::size_t... I>
std::array<ModuleCallbacks, kModuleCount> MakeAll(std::index_sequence<I...>) {
    // The atomics make the elements impossible to copy or move, so they are built in place. Table
    // order must match the ModuleId values that index the array.
    return {ModuleCallbacks(kModuleTables[I].suffix)...};
}
}  // namespace

ModuleCallbacks& CallbacksOf(ModuleId module) {
    static auto all = MakeAll(std::make_index_sequence<kModuleCount>{});
    return all[static_cast<std::size_t>(module)];
}

}  // namespace plat::corepwa
