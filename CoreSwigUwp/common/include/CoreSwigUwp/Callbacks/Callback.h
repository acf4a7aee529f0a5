#pragma once

// Callback<Tag> (`X`): a callback function object of one family, in one of two forms fixed
// when it is made:
//   handler-backed  holds a program handler (`del`) and a private director (`wrapper`), and
//                   has no native function object of its own (its address is null);
//   native-backed   stands for one native function object of the core, which it owns.
// Objects are made only by the factories below and shared through std::shared_ptr: the core
// keeps a handler-backed group alive through its private director while it holds it, and a
// delivery queued for later holds the group too.
//
// Program to core ("road 1"): FromFunction(f), then makeNative, then the native object's
// address; the site keeps neither object (KindTraits<Cb<Y>>::Arg does exactly this).
// Core to program ("road 2"): Wrap(address, true), then AsDelegate().
//
// The private director (Callback::ImplPrivate) delivers the core's calls:
//   - the 63 signatures without a result: queued through the family's delivery (the UI
//     thread) holding the group and the arguments, and read `del` again when it runs; a
//     borrowed error code is copied first, on the core's thread, so the handler gets its own;
//   - the three bool signatures: the handler at once, on the core's thread;
//   - without a handler: this object's own `call`, at once, on the core's thread.
//   pin and unpin lend the native director to the core and take it back; while lent, the
//   private director keeps the group alive (`handle`), so a site may hand a function to the
//   core and keep nothing. Both take the proxy's lock; pins are not counted.
//
// A call that finds neither a handler nor a native function object (no handler, a handler
// removed after queuing, a released object) is dropped with a warning (false for the bool
// signatures), never passed to the core with a null address.

#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "Common/Logging/Logger.h"
#include "CoreSwigUwp/Callbacks/Impl.h"
#include "CoreSwigUwp/Callbacks/Kinds.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"

namespace Brindlewave::Swig {

template <class Tag, class... K>
class Callback<Tag, kinds::KindList<K...>> final
    : public OwnedProxy<typename Tag::Runtime, typename Tag::Delete>,
      public std::enable_shared_from_this<Callback<Tag, kinds::KindList<K...>>> {
    using Runtime = typename Tag::Runtime;
    using Family = typename Tag::Family;
    struct Private {};

public:
    using Result = typename ProgramResultOf<typename Family::Result>::type;
    // The program function of the handler form: what the program passes and AsDelegate gives.
    using Function = typename FunctionOf<typename Family::Result, typename Family::Kinds>::type;
    using Director = Impl<Tag>;
    using FamilyTag = Tag;

    // The handler type (`X::Delegate`): a function of the handler form, its own type per family.
    class Delegate {
    public:
        explicit Delegate(Function target) : target_(std::move(target)) {}
        Result Invoke(typename KindTraits<K>::Program... args) const {
            return target_(std::move(args)...);
        }

    private:
        Function target_;
    };

    class ImplPrivate;

    // ---- factories --------------------------------------------------------------------
    // Handler-backed, with handler `handler` (may be null).
    [[nodiscard]] static std::shared_ptr<Callback> FromHandler(
        std::shared_ptr<const Delegate> handler) {
        auto object = std::make_shared<Callback>(Private{}, nullptr, false);
        object->del_.store(std::move(handler));
        object->wrapper_ = std::make_unique<ImplPrivate>(*object);
        return object;
    }
    // Handler-backed, with a new handler calling `function`; an empty function is an
    // ArgumentNullException.
    [[nodiscard]] static std::shared_ptr<Callback> FromFunction(Function function) {
        if (!function) {
            throw plat::ArgumentNullException("Value cannot be null.", "a", nullptr);
        }
        return FromHandler(std::make_shared<const Delegate>(std::move(function)));
    }
    // Handler-backed, without a handler.
    [[nodiscard]] static std::shared_ptr<Callback> WithoutHandler() { return FromHandler(nullptr); }
    // Native-backed: a new native function object calling `director` (null for none), owned.
    [[nodiscard]] static std::shared_ptr<Callback> OnDirector(const Director* director) {
        return std::make_shared<Callback>(
            Private{},
            Runtime::template Invoke<typename Tag::OnDirector>(ProxyBase::getCPtr(director)), true);
    }
    // Native-backed: a new native copy of `other`'s function object, owned; then the pending
    // failure the copy left, if any, is thrown (the copy is released with the throw).
    [[nodiscard]] static std::shared_ptr<Callback> Copy(const Callback* other) {
        auto object = std::make_shared<Callback>(
            Private{}, Runtime::template Call<typename Tag::Copy>(ProxyBase::getCPtr(other)), true);
        Runtime::template CheckAfter<typename Tag::Copy>();
        return object;
    }
    // Around an existing native function object.
    [[nodiscard]] static std::shared_ptr<Callback> Wrap(void* cPtr, bool cMemoryOwn) {
        return std::make_shared<Callback>(Private{}, cPtr, cMemoryOwn);
    }
    // `target` itself when native-backed; otherwise a new native-backed object whose native
    // function object calls `target`'s private director.
    [[nodiscard]] static std::shared_ptr<Callback> makeNative(
        const std::shared_ptr<Callback>& target) {
        if (!target) {
            throw plat::ArgumentNullException("Value cannot be null.", "tgt", nullptr);
        }
        if (!target->wrapper_) {
            return target;
        }
        return OnDirector(target->wrapper_.get());
    }

    Callback(Private, void* cPtr, bool cMemoryOwn) noexcept
        : OwnedProxy<Runtime, typename Tag::Delete>(cPtr, cMemoryOwn) {}
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    // ---- members ----------------------------------------------------------------------
    // The forward call: the core's function object, on the calling thread.
    Result call(typename KindTraits<K>::Program... args) {
        void* self = this->CPtr();
        if (self == nullptr) {
            UiCommon::Logger::Log(UiCommon::level_enum::warn,
                                  std::string(Tag::name) +
                                      " has no handler and no native function object; "
                                      "the call is dropped");
            return Result();
        }
        const std::tuple<typename KindTraits<K>::Arg...> core{args...};
        return std::apply(
            [self](const auto&... arg) -> Result {
                if constexpr (std::is_void_v<Result>) {
                    Runtime::template Invoke<typename Tag::Call>(self, arg.get()...);
                } else {
                    return Runtime::template Invoke<typename Tag::Call>(self, arg.get()...) != 0;
                }
            },
            core);
    }

    // A program function bound to this object (held strongly) that runs `call`.
    [[nodiscard]] Function AsDelegate() {
        return [self = this->shared_from_this()](typename KindTraits<K>::Program... args) {
            return self->call(std::move(args)...);
        };
    }

    // The handler the private director delivers to; read anew at each delivery.
    [[nodiscard]] std::shared_ptr<const Delegate> del() const { return del_.load(); }
    void set_del(std::shared_ptr<const Delegate> handler) { del_.store(std::move(handler)); }

    // The private director of a handler-backed object, null for a native-backed one.
    [[nodiscard]] ImplPrivate* wrapper() const noexcept { return wrapper_.get(); }

private:
    plat::AtomicSharedPtr<const Delegate> del_;
    std::unique_ptr<ImplPrivate> wrapper_;
};

template <class Tag, class... K>
class Callback<Tag, kinds::KindList<K...>>::ImplPrivate final : public Impl<Tag> {
    using Base = Impl<Tag>;

public:
    explicit ImplPrivate(Callback& parent)
        : Base(Base::OverridesOf(&ImplPrivate::pin, &ImplPrivate::unpin, &ImplPrivate::call)),
          parent_(parent) {}

    // Lends the native director to the core and keeps the group alive; again while lent,
    // nothing changes.
    void pin() override {
        std::lock_guard lock(this->Mutex());
        if (handle_) {
            return;
        }
        this->ClearOwnership();
        handle_ = parent_.weak_from_this().lock();
    }

    // Takes the native director back (false), or, released while lent, leaves it to the
    // core to delete (true). Dropping the keep-alive can end the whole group, this object
    // included: it goes last, after the lock, and nothing is touched after it.
    bool unpin() override {
        std::shared_ptr<Callback> keepAlive;
        bool coreDeletes = false;
        {
            std::lock_guard lock(this->Mutex());
            if (!handle_) {
                return false;
            }
            keepAlive = std::move(handle_);
            if (this->CPtr() != nullptr) {
                this->RestoreOwnership();
            } else {
                coreDeletes = true;
            }
        }
        return coreDeletes;
    }

    // Whether the core has pinned this director (the keep-alive is set).
    [[nodiscard]] bool Lent() const {
        std::lock_guard lock(this->Mutex());
        return static_cast<bool>(handle_);
    }

protected:
    Result call(typename KindTraits<K>::Program... args) override {
        if constexpr (std::is_void_v<Result>) {
            const auto handler = parent_.del();
            if (!handler) {
                parent_.call(std::move(args)...);
                return;
            }
            if constexpr (!Tag::Delivery::kQueues) {
                handler->Invoke(std::move(args)...);
                return;
            }
            auto group = parent_.weak_from_this().lock();
            if (!group) {
                return;
            }
            Tag::Delivery::Post(
                [group = std::move(group),
                 values = std::make_tuple(KindTraits<K>::ForDeferral(std::move(args))...)] {
                    const auto handler = group->del();
                    if (!handler) {
                        UiCommon::Logger::Log(
                            UiCommon::level_enum::warn,
                            std::string(Tag::name) + " handler was removed; the call is dropped");
                        return;
                    }
                    std::apply([&](const auto&... value) { handler->Invoke(value...); }, values);
                });
        } else {
            if (const auto handler = parent_.del()) {
                return handler->Invoke(std::move(args)...);
            }
            return parent_.call(std::move(args)...);
        }
    }

private:
    Callback& parent_;
    std::shared_ptr<Callback> handle_;  // under the proxy's lock
};

}  // namespace Brindlewave::Swig
