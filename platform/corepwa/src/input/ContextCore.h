#pragma once

// The core's input context: the override slots of its 13 operations and its 15 signals (views
// of the object), kept under shared ownership. The HID input client holds a share, connects
// its own listeners to the signals and calls the operations on the core's thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    virtual ~ContextCore() = default;

    // Operation `N` as the core runs it: a composite answers itself, else slot `N`.
    template <std::size_t N, class R, class... A>
    R Run(A... args);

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

// The core's own context over a main context and secondary ones kept under text ids: its
// operations go to the main context (invalid-operation without one), and what any member
// raises is raised again on the composite's own signals, on the raising thread. A second
// context under an id replaces the first.
class CompositeCore final : public ContextCore,
                            public std::enable_shared_from_this<CompositeCore> {
public:
    ~CompositeCore() override;

    void SetMain(std::shared_ptr<ContextCore> context);
    void AddSecondary(std::string id, std::shared_ptr<ContextCore> context);
    void RemoveSecondary(const std::string& id);

    template <std::size_t N, class R, class... A>
    R Forward(A... args) {
        const auto main = Main();
        if (!main) {
            throw CoreError{testing::FaultKind::InvalidOperation,
                            "The composite has no main input context", {}};
        }
        return main->template Run<N, R>(args...);
    }

private:
    struct Member {
        std::shared_ptr<ContextCore> context;
        std::vector<std::shared_ptr<SlotState>> relays;
    };
    [[nodiscard]] std::shared_ptr<ContextCore> Main() const;
    [[nodiscard]] Member Relay(std::shared_ptr<ContextCore> context);
    static void Drop(Member& member);

    mutable std::mutex mutex_;
    Member main_;
    std::map<std::string, Member> secondary_;
};

template <std::size_t N, class R, class... A>
R ContextCore::Run(A... args) {
    if (auto* composite = dynamic_cast<CompositeCore*>(this)) {
        return composite->template Forward<N, R>(args...);
    }
    return this->template Dispatch<N, R>(args...);
}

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
