#pragma once

// The callbacks one core module received from the bridge: how the core raises failures on
// the calling thread and makes string results. Held atomically: registration may race with
// calls on other threads. One instance per module, with the module's registration entries
// (CORE_DEFINE_REGISTRATIONS).

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "Modules.h"
#include "corepwa/core_abi.h"
#include "corepwa/testing.h"

namespace plat::corepwa {

class ModuleCallbacks {
public:
    explicit ModuleCallbacks(std::string_view suffix) : suffix_(suffix) {}

    void RegisterExceptions(const std::array<CoreExceptionCallback, 11>& callbacks) noexcept;
    void RegisterArguments(const std::array<CoreExceptionArgumentCallback, 3>& callbacks) noexcept;
    void RegisterString(CoreStringCallback callback) noexcept;
    void RegisterWString(CoreWStringCallback callback) noexcept;

    // Raises one failure through the matching callback; dropped (with a line on stderr)
    // when that callback was never registered.
    void Raise(testing::FaultKind kind, const std::string& message,
               const std::string& paramName) const noexcept;

    // A string result made by the registered callback; null for none or when no callback
    // is registered.
    [[nodiscard]] char* MakeString(const std::optional<std::string>& text) const;
    [[nodiscard]] char16_t* MakeWString(const std::optional<std::u16string>& text) const;

    [[nodiscard]] std::string_view Suffix() const noexcept { return suffix_; }

private:
    std::string_view suffix_;
    std::array<std::atomic<CoreExceptionCallback>, 11> exceptions_{};
    std::array<std::atomic<CoreExceptionArgumentCallback>, 3> arguments_{};
    std::atomic<CoreStringCallback> string_{nullptr};
    std::atomic<CoreWStringCallback> wstring_{nullptr};
};

// The callbacks of one module.
ModuleCallbacks& CallbacksOf(ModuleId module);
inline ModuleCallbacks& CommonCallbacks() {
    return CallbacksOf(ModuleId::common);
}

}  // namespace plat::corepwa
