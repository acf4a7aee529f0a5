#pragma once

// The core's element that packs the input buffers given to onFrame into HID report buffers
// (type 12) for the element registered as its target, in the input format it was made with.
// Two levels like the input sources and targets. It declares start(), stop(), registerTarget
// and onFrame again: they go to its own entries on its own share, and a subclass overrides
// them against this class; start(cb), pause, resume, refresh, flush and getName are
// IMediaElement's. Every operation throws a failure the core raised during its call.
//
// The constructors throw the core's failure of the construction (a null format is the core's
// argument-null failure); a director whose construction fails connects nothing. The context
// and the format stay the caller's. A director is made by IMediaElement::Make<Derived>():
//
//     class Counting : public HIDEventsPacker {
//     public:
//         Counting(const KVStore* context, const InputFormat* fmt)
//             : HIDEventsPacker(OverridesOf<Counting>(), context, fmt) {}
//         void onFrame(Buffer buffer) override { ++frames; HIDEventsPacker::onFrame(buffer); }
//     };

#include "CoreSwigUwp/common/KVStore.h"
#include "CoreSwigUwp/input/InputElements.h"
#include "CoreSwigUwp/input/InputFormat.h"

namespace Brindlewave::Swig::input {

class HIDEventsPacker
    : public ElementLevel<rows::delete_HIDEventsPacker, rows::HIDEventsPacker_SWIGSmartPtrUpcast,
                          rows::HIDEventsPacker_director_connect> {
public:
    // The slots `Derived` overrides: the operations this class declares against this class.
    template <class Derived>
    static constexpr Overrides OverridesOf() noexcept {
        return IMediaElement::OverridesOf<Derived, HIDEventsPacker>();
    }

    // `prependPathCode` puts the HID transport's header before each report.
    HIDEventsPacker(const common::KVStore* context, const InputFormat* fmt, bool prependPathCode);
    // The core's default for `prependPathCode`.
    HIDEventsPacker(const common::KVStore* context, const InputFormat* fmt);
    HIDEventsPacker(void* cPtr, bool cMemoryOwn) : ElementLevel(cPtr, cMemoryOwn) {}

    using IMediaElement::start;
    void start() override;
    void stop() override;
    void registerTarget(Element target) override;
    void onFrame(Buffer buffer) override;

protected:
    // A director's packer; Make connects the slots in `overrides`.
    HIDEventsPacker(Overrides overrides, const common::KVStore* context, const InputFormat* fmt,
                    bool prependPathCode);
    HIDEventsPacker(Overrides overrides, const common::KVStore* context, const InputFormat* fmt);

private:
    // The explicit entry when this object's class overrides `slot`, else the dispatching one.
    template <class Dispatching, class Explicit, class... A>
    void Run(std::size_t slot, A... args);
};

}  // namespace Brindlewave::Swig::input
