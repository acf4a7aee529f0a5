#pragma once

// One start-up argument a native producer holds for the page. Its fields mean what producers
// and the web application agree on.

#include <cstdint>
#include <mutex>

#include <plat/jsengine/ClassRegistry.h>

namespace LinkdeckPwa::WebObjects {

// The values of `InitArgument::Type` native producers use.
enum class InitArgType : std::int32_t {
    ToastActivation = 0,
    PushNotifReceived = 1,
};

class InitArgument {
public:
    [[nodiscard]] std::int32_t Type() const noexcept { return type_; }
    void SetType(std::int32_t value) noexcept { type_ = value; }
    [[nodiscard]] double Expiry() const noexcept { return expiry_; }
    void SetExpiry(double value) noexcept { expiry_ = value; }
    [[nodiscard]] const plat::jsengine::ScriptAny& Data() const noexcept { return data_; }
    void SetData(plat::jsengine::ScriptAny value) { data_ = std::move(value); }

private:
    std::int32_t type_ = 0;
    double expiry_ = 0;
    plat::jsengine::ScriptAny data_;
};

}  // namespace LinkdeckPwa::WebObjects
