#pragma once

// The core's input context: the override slots of its 13 operations and its 15 signals (views
// of the object), kept under shared ownership. The HID input client holds a share, connects
// its own listeners to the signals and calls the operations on the core's thread.

#include <array>
#include <cstdint>

#include "CallbackClasses.h"
#include "SharedObjects.h"
#include "Overridable.h"
#include "corepwa/input_slots.h"

namespace plat::corepwa::input {

inline constexpr ClassId kContext{"IInputContext"};
inline constexpr ClassId kContextObject{"IInputContext object"};
inline constexpr ClassId kPoint{"IInputContext_Point"};
inline constexpr ClassId kRect{"IInputContext_Rect"};

using ContextSlots = ::corepwa::slots::input::IInputContext;

enum class SignalIndex : std::size_t {
#define CORE_CONTEXT_SIGNAL(name, family) name,
#include "corepwa/input_context_signals.def"
    count
};
constexpr std::size_t kSignalCount = static_cast<std::size_t>(SignalIndex::count);

inline const std::array<const ClassId*, kSignalCount>& SignalClasses() {
    static const std::array<const ClassId*, kSignalCount> classes{
#define CORE_CONTEXT_SIGNAL(name, family) &callbacks::Classes<callbacks::abi::family>::signal,
#include "corepwa/input_context_signals.def"
    };
    return classes;
}

class ContextCore : public Overridable<ContextSlots> {
public:
    ContextCore() = default;
    ContextCore(const ContextCore&) = delete;
    ContextCore& operator=(const ContextCore&) = delete;

    void Publish() {
        const Registry::Key owner{this, &kContextObject};
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            Registry::Instance().AddView(&signals_[i], *SignalClasses()[i], owner);
        }
    }
    [[nodiscard]] callbacks::SignalCore& Signal(SignalIndex index) noexcept {
        return signals_[static_cast<std::size_t>(index)];
    }

private:
    std::array<callbacks::SignalCore, kSignalCount> signals_;
};

using Contexts = SharedObjects<ContextCore>;

struct PointRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct RectRecord {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};


}  // namespace plat::corepwa::input
