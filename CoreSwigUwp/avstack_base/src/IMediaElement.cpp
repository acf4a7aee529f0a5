/*
 * Bridges a native media element and C++ subclasses in both directions. Program calls go through
 * MEDIA_ELEMENT_CALL, which picks the explicit entry for an overridden slot, so that a base call
 * made inside an override does not come back to that override. Core calls arrive through the
 * director's slots, which ConnectSlots binds for overridden operations and which reach the object
 * through a weak pointer. A subclass object is therefore built first, held by a shared_ptr next,
 * and connected last. ConnectSlots and Dispose share Mutex(), the handle and slotsConnected_, so
 * connecting and releasing cannot interleave.
 */
#include "CoreSwigUwp/avstack_base/IMediaElement.h"

#include <map>
#include <mutex>
#include <thread>

namespace Brindlewave::Swig::avstack_base {

namespace {

using CompletionKind = KindTraits<kinds::Cb<::corepwa::callbacks::common::ErrorCodeCallback>>;

void ConnectEntries(void* self, auto... slots) {
    AVStackBasePINVOKE::Invoke<rows::IMediaElement_director_connect>(self, slots...);
}

// A null handle becomes a null pointer, not a proxy around null, so an override can test its
// argument directly. Any other handle is taken over: the proxy is created as its owner.
template <class Proxy>
std::shared_ptr<Proxy> Owned(void* handle) {
    return handle == nullptr ? nullptr : std::make_shared<Proxy>(handle, true);
}

}  // namespace

// Operation `op` (overload suffix `ov`) through the explicit entry when this object's class
// overrides slot `slot`, else the dispatching one.
#define MEDIA_ELEMENT_CALL(slot, op, ov, ...)                                                   \
    (overrides_[slot]                                                                           \
         ? AVStackBasePINVOKE::Invoke<rows::IMediaElement_##op##SwigExplicitIMediaElement##ov>( \
               CPtr() __VA_OPT__(, ) __VA_ARGS__)                                               \
         : AVStackBasePINVOKE::Invoke<rows::IMediaElement_##op##ov>(CPtr() __VA_OPT__(, )       \
                                                                        __VA_ARGS__))

// No Bind has run yet, so the director is connected with no override behind it.
IMediaElement::IMediaElement()
    : OwnedProxy(AVStackBasePINVOKE::Call<rows::new_IMediaElement>(), true) {
    director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr());
}

// Connects nothing, because weak_from_this() is still empty during construction and slots bound
// here could never lock their object. ConnectSlots has to follow once a shared_ptr holds the
// object.
IMediaElement::IMediaElement(Overrides overrides)
    : OwnedProxy(AVStackBasePINVOKE::Call<rows::new_IMediaElement>(), true),
      overrides_(overrides) {}

IMediaElement::~IMediaElement() {
    DisposeNoThrow();
}

void IMediaElement::ConnectSlots() {
    // The slots must not hold a strong reference: director_ belongs to this object, so a
    // shared_ptr captured in its slots would keep the object alive for good.
    std::weak_ptr<IMediaElement> weak = weak_from_this();
    // Each slot call converts the core's values first (so what the core handed over is
    // released even when the object is gone), then holds the object for the override.
    const auto plain = [weak](void (IMediaElement::*op)()) {
        // Once the object has expired the call does nothing. While it runs, the locked pointer
        // keeps the object from being destroyed under the override.
        return [weak, op] {
            if (const auto self = weak.lock()) {
                ((*self).*op)();
            }
        };
    };
    if (overrides_[0]) {
        director_.Bind<0>([weak](void* callback) {
            // Wrapped even when null: the override always receives a callable function.
            auto completion = common::ErrorCodeCallback::Wrap(callback, true)->AsDelegate();
            if (const auto self = weak.lock()) {
                self->start(std::move(completion));
            }
        });
    }
    if (overrides_[1]) {
        // The cast selects the start without parameters; the bare name is ambiguous between the
        // two overloads.
        director_.Bind<1>(plain(static_cast<void (IMediaElement::*)()>(&IMediaElement::start)));
    }
    if (overrides_[2]) {
        director_.Bind<2>(plain(&IMediaElement::stop));
    }
    if (overrides_[3]) {
        director_.Bind<3>(plain(&IMediaElement::pause));
    }
    if (overrides_[4]) {
        director_.Bind<4>(plain(&IMediaElement::resume));
    }
    if (overrides_[5]) {
        director_.Bind<5>([weak](void* target) {
            auto element = Owned<IMediaElement>(target);
            if (const auto self = weak.lock()) {
                self->registerTarget(std::move(element));
            }
        });
    }
    if (overrides_[6]) {
        director_.Bind<6>([weak](void* buffer) {
            auto frame = Owned<IMediaBuffer>(buffer);
            if (const auto self = weak.lock()) {
                self->onFrame(std::move(frame));
            }
        });
    }
    if (overrides_[7]) {
        director_.Bind<7>(plain(&IMediaElement::refresh));
    }
    if (overrides_[8]) {
        director_.Bind<8>(plain(&IMediaElement::flush));
    }
    if (overrides_[9]) {
        // The text stays valid until the slot's next call on the same thread; by then the
        // core has copied it.
        struct Names {
            // Guards the map, since several threads may ask for the name at once. Inserting into a
            // std::map leaves other elements in place, so one thread's first call does not move
            // another thread's text.
            std::mutex mutex;
            std::map<std::thread::id, Text> byThread;
        };
        auto names = std::make_shared<Names>();
        director_.Bind<9>([weak, names]() -> const char* {
            const auto self = weak.lock();
            // The override runs before the lock is taken, so a getName that is slow or calls back
            // into this slot does not block on the names mutex. An expired object answers with an
            // empty Text.
            Text name = self ? self->getName() : Text{};
            std::lock_guard lock(names->mutex);
            auto& kept = names->byThread[std::this_thread::get_id()];
            kept = std::move(name);
            return NarrowArg(kept);
        });
    }
    // The object may already have been disposed, in which case there is no handle to connect and
    // the flag stays false.
    std::lock_guard lock(Mutex());
    if (CPtr() == nullptr) {
        return;
    }
    HandSlotsToCore(director_);
    slotsConnected_ = true;
}

void IMediaElement::HandSlotsToCore(const Director& director) {
    director.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr());
}

void IMediaElement::start(Completion cb) {
    // A named local keeps the converted completion alive until the native call below has returned.
    const CompletionKind::Arg completion(cb);
    MEDIA_ELEMENT_CALL(0, start, __SWIG_0, completion.get());
}
void IMediaElement::start() {
    MEDIA_ELEMENT_CALL(1, start, __SWIG_1);
}
void IMediaElement::stop() {
    MEDIA_ELEMENT_CALL(2, stop, );
}
void IMediaElement::pause() {
    MEDIA_ELEMENT_CALL(3, pause, );
}
void IMediaElement::resume() {
    MEDIA_ELEMENT_CALL(4, resume, );
}
void IMediaElement::registerTarget(Element target) {
    MEDIA_ELEMENT_CALL(5, registerTarget, , ProxyBase::getCPtr(target.get()));
}
void IMediaElement::onFrame(Buffer buffer) {
    MEDIA_ELEMENT_CALL(6, onFrame, , ProxyBase::getCPtr(buffer.get()));
}
void IMediaElement::refresh() {
    MEDIA_ELEMENT_CALL(7, refresh, );
}
void IMediaElement::flush() {
    MEDIA_ELEMENT_CALL(8, flush, );
}
Text IMediaElement::getName() {
    // Makes the same choice as MEDIA_ELEMENT_CALL, written out because a text result goes through
    // InvokeText.
    return overrides_[9] ? AVStackBasePINVOKE::InvokeText<
                               rows::IMediaElement_getNameSwigExplicitIMediaElement>(CPtr())
                         : AVStackBasePINVOKE::InvokeText<rows::IMediaElement_getName>(CPtr());
}

void IMediaElement::Dispose() {
    std::lock_guard lock(Mutex());
    // The director is connected one last time, with true, while the handle is still valid;
    // releasing first would leave nothing to name in that call. Clearing the flag beforehand keeps
    // a repeated Dispose from doing it again. An element whose slots were never handed over skips
    // straight to the release.
    if (slotsConnected_ && CPtr() != nullptr) {
        slotsConnected_ = false;
        director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr(),
                          true);
    }
    OwnedProxy::Dispose();
}

}  // namespace Brindlewave::Swig::avstack_base
