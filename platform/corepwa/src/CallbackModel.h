#pragma once

// The stand-in core's callable values. The state lives in three family-independent classes
// (CallbackModel.cpp); a thin typed layer per signature family `Fam` (a family type of
// corepwa/common_callbacks.h) adds the calls:
//
//   DirectorCore    a native director: the three entry points the program connected, and the
//                   holds that function objects keep on it. The first hold calls its pin
//                   entry, the last release its unpin entry (the core's own when the entry is
//                   null); an unpin answering non-zero asks the core to delete the director.
//   FunctionCore    a typed callable that calls a director, a test's recorder, a listener of
//                   the core's own (Typed<Fam>::Listener), or nothing.
//                   Every copy is a new object; one that calls a director adds a hold.
//   SignalCore      slots holding copies of function objects; emitted on the caller's thread
//                   over a snapshot of the slot list, without the lock.
//
// Values the core hands to a director become the receiver's: an owned object or a function
// object goes over as a new copy (made through the module's own copy entries), a borrowed
// error code as the caller's address. No reverse call runs under a lock but the director's
// own transition lock, which keeps a first hold and a last release in order; a director's
// state lives on (shared) until the last function object and caller let go of it, so the
// program may delete the director inside its own unpin.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Objects.h"
#include "Shim.h"
#include "corepwa/common_callbacks.h"

namespace plat::corepwa::callbacks {

namespace abi = ::corepwa::callbacks;

// The registry identities of a family's three classes ("X", "XImpl", "SignalX").
template <class Fam>
struct Classes;

using ErasedEntry = void (*)();

// ---- directors --------------------------------------------------------------------------
struct DirectorRecord;

class DirectorCore {
public:
    using PinEntry = void (*)();
    using UnpinEntry = std::int32_t (*)();

    explicit DirectorCore(const ClassId& cls);
    DirectorCore(const DirectorCore&) = delete;
    DirectorCore& operator=(const DirectorCore&) = delete;
    ~DirectorCore();

    // Records the entry points (the call entry erased to a plain function pointer); calls none.
    void Connect(PinEntry pin, UnpinEntry unpin, ErasedEntry call);
    [[nodiscard]] ErasedEntry Call() const { return call_.load(); }
    [[nodiscard]] std::int32_t Holds() const { return holds_.load(); }

    // A new hold; the first pins, synchronously.
    void AddHold();
    // Lets one hold go; the last unpins, and a non-zero answer deletes the director. Nothing
    // of the program's is touched after the unpin entry returns.
    void ReleaseHold(const std::shared_ptr<DirectorCore>& self);

    // The live directors, by address (all families).
    static void* New(const ClassId& cls);
    static std::shared_ptr<DirectorCore> Find(const void* address, const ClassId& cls,
                                              std::string_view entry);
    // The program's delete; a director that function objects still hold is misuse.
    static void Delete(const void* address, const ClassId& cls, std::string_view entry);

private:
    static void Remove(const std::shared_ptr<DirectorCore>& director);

    const ClassId& cls_;
    std::atomic<PinEntry> pin_{nullptr};
    std::atomic<UnpinEntry> unpin_{nullptr};
    std::atomic<ErasedEntry> call_{nullptr};
    std::recursive_mutex transitions_;
    std::atomic<std::int32_t> holds_{0};
    std::shared_ptr<DirectorRecord> record_;
};

// ---- function objects -------------------------------------------------------------------
struct RecorderCore {
    std::shared_ptr<testing::RecorderLog> log;
    std::int32_t answer = 0;
};

class FunctionCore {
public:
    FunctionCore(std::shared_ptr<DirectorCore> director, std::shared_ptr<RecorderCore> recorder,
                 std::shared_ptr<const void> listener = nullptr);
    FunctionCore(const FunctionCore& other);
    FunctionCore& operator=(const FunctionCore&) = delete;
    ~FunctionCore();

    [[nodiscard]] const std::shared_ptr<DirectorCore>& Director() const { return director_; }
    [[nodiscard]] const std::shared_ptr<RecorderCore>& Recorder() const { return recorder_; }
    // The core's own listener: a std::function of the family's core signature.
    [[nodiscard]] const std::shared_ptr<const void>& Listener() const { return listener_; }

    // Objects handed out by address, owned by whoever receives them.
    static void* New(FunctionCore object, const ClassId& cls);
    static void* NewCopy(const void* other, const ClassId& cls, std::string_view entry);
    static FunctionCore* Find(const void* address, const ClassId& cls, std::string_view entry);
    static void Delete(void* address, const ClassId& cls, std::string_view entry);

private:
    std::shared_ptr<DirectorCore> director_;
    std::shared_ptr<RecorderCore> recorder_;
    std::shared_ptr<const void> listener_;
};

// ---- signals ----------------------------------------------------------------------------
class SignalSlot;

class SignalCore {
public:
    SignalCore() = default;
    SignalCore(const SignalCore&) = delete;
    SignalCore& operator=(const SignalCore&) = delete;
    ~SignalCore();

    // A connection handle (owned by the caller) on a new slot with a copy of `callback`; null
    // adds nothing and gives a handle that is not connected.
    void* Connect(std::optional<std::int32_t> group, void* callback, const ClassId& functionCls,
                  std::string_view entry);
    // Calls `call` with each slot's copy over a snapshot of the slots, taken under the lock
    // and walked without it: grouped slots by ascending group, then ungrouped ones, each in
    // connection order; a slot disconnected or blocked by then is passed over.
    void Emit(const std::function<void(const FunctionCore&)>& call);
    [[nodiscard]] std::uint32_t NumSlots();
    void DisconnectAll();
    // A slot of the core's own calling `object`; disconnected through the returned state.
    [[nodiscard]] std::shared_ptr<SlotState> ConnectOwn(FunctionCore object);

    static void* New(const ClassId& cls);
    static SignalCore* Find(const void* address, const ClassId& cls, std::string_view entry);
    static void Delete(void* address, const ClassId& cls, std::string_view entry);

private:
    void PruneLocked();

    std::mutex mutex_;
    std::vector<std::shared_ptr<SignalSlot>> slots_;
    std::uint64_t nextId_ = 0;
};

// ---- owned objects that cross by copy ---------------------------------------------------
template <class P>
struct OwnedObject;

template <>
struct OwnedObject<abi::error_code> {
    static void* Copy(void* address) { return CORE_FN(common, new_error_code__SWIG_2)(address); }
    static std::string Describe(void* address, std::string_view entry) {
        return fmt::format("error_code({})", Expect<ErrorCode>(address, kErrorCode, entry)->value);
    }
};

#define CORE_CB_CONTAINER(P)                                                                     \
    template <>                                                                                  \
    struct OwnedObject<abi::P> {                                                                 \
        static void* Copy(void* address) { return CORE_FN(common, new_##P##__SWIG_1)(address); } \
        static std::string Describe(void* address, std::string_view) {                           \
            return fmt::format(#P "({})", CORE_FN(common, P##_size)(address));                   \
        }                                                                                        \
    };
CORE_CB_CONTAINER(ByteVector)
CORE_CB_CONTAINER(MapStringString)
CORE_CB_CONTAINER(MapStringWString)
CORE_CB_CONTAINER(MapUintWString)
CORE_CB_CONTAINER(MapWstringWstring)
#undef CORE_CB_CONTAINER

// ---- per kind: what a receiver gets, and how a recorder writes it -----------------------
std::string DescribeText(const char* text);
std::string DescribeText(const char16_t* text);

template <class K>
struct KindOps {
    // Numbers and bools (a bool as the raw integer the sender gave).
    static auto Pass(typename K::Core value, std::string_view) { return value; }
    static std::string Describe(typename K::Core value, std::string_view) {
        if constexpr (std::is_pointer_v<typename K::Core>) {
            return DescribeText(value);
        } else {
            return fmt::format("{}", value);
        }
    }
    static void Keep(typename K::Core, std::vector<std::shared_ptr<void>>& kept, std::string_view) {
        kept.emplace_back();
    }
};

template <class P>
struct KindOps<abi::Own<P>> {
    static void* Pass(void* value, std::string_view) {
        return value == nullptr ? nullptr : OwnedObject<P>::Copy(value);
    }
    static std::string Describe(void* value, std::string_view entry) {
        return value == nullptr ? "<null>" : OwnedObject<P>::Describe(value, entry);
    }
    static void Keep(void*, std::vector<std::shared_ptr<void>>& kept, std::string_view) {
        kept.emplace_back();
    }
};

template <>
struct KindOps<abi::BrwErrorCode> {
    static void* Pass(void* value, std::string_view) { return value; }
    static std::string Describe(void* value, std::string_view entry) {
        return value == nullptr ? "<null>" : OwnedObject<abi::error_code>::Describe(value, entry);
    }
    static void Keep(void*, std::vector<std::shared_ptr<void>>& kept, std::string_view) {
        kept.emplace_back();
    }
};

// Shared objects cross as handles, each one counted reference of its own (SharedObject<P>:
// `Copy` makes a new one, `Describe` writes it); borrowed objects as the sender's address
// (BorrowedObject<P>::Describe). The module that has P specialises them.
template <class P>
struct SharedObject;
template <class P>
struct BorrowedObject;

template <class P>
struct KindOps<abi::Shared<P>> {
    static void* Pass(void* value, std::string_view entry) {
        return value == nullptr ? nullptr : SharedObject<P>::Copy(value, entry);
    }
    static std::string Describe(void* value, std::string_view entry) {
        return value == nullptr ? "<null>" : SharedObject<P>::Describe(value, entry);
    }
    static void Keep(void*, std::vector<std::shared_ptr<void>>& kept, std::string_view) {
        kept.emplace_back();
    }
};

template <class P>
struct KindOps<abi::Brw<P>> {
    static void* Pass(void* value, std::string_view) { return value; }
    static std::string Describe(void* value, std::string_view entry) {
        return value == nullptr ? "<null>" : BorrowedObject<P>::Describe(value, entry);
    }
    static void Keep(void*, std::vector<std::shared_ptr<void>>& kept, std::string_view) {
        kept.emplace_back();
    }
};

template <class T>
struct KindOps<abi::Opaque<T>> {
    static void* Pass(void* value, std::string_view) { return value; }
    static std::string Describe(void* value, std::string_view) {
        return value == nullptr ? "<null>" : "opaque";
    }
    static void Keep(void*, std::vector<std::shared_ptr<void>>& kept, std::string_view) {
        kept.emplace_back();
    }
};

// A recorder's own copy of a function object it received (null for null).
std::shared_ptr<void> KeepFunction(void* value, const ClassId& cls, std::string_view entry);

template <class Y>
struct KindOps<abi::Cb<Y>> {
    static void* Pass(void* value, std::string_view entry) {
        return value == nullptr ? nullptr
                                : FunctionCore::NewCopy(value, Classes<Y>::function, entry);
    }
    static std::string Describe(void* value, std::string_view) {
        return value == nullptr ? "<null>" : "callback";
    }
    static void Keep(void* value, std::vector<std::shared_ptr<void>>& kept,
                     std::string_view entry) {
        kept.push_back(KeepFunction(value, Classes<Y>::function, entry));
    }
};

// ---- the typed layer of one family ------------------------------------------------------
template <class Fam, class Kinds = typename Fam::Kinds>
struct Typed;

template <class Fam, class... K>
struct Typed<Fam, abi::KindList<K...>> {
    using Result = typename Fam::CoreResult;
    using Listener = std::function<Result(typename K::Core...)>;

    // A function object of the core's own, calling `listener` with the values as sent.
    [[nodiscard]] static FunctionCore Own(Listener listener) {
        return FunctionCore(nullptr, nullptr, std::make_shared<const Listener>(std::move(listener)));
    }

    // Calls a function object: its director with the receiver's values, its recorder, or the
    // core's own listener.
    static Result Invoke(const FunctionCore& object, [[maybe_unused]] std::string_view entry,
                         typename K::Core... args) {
        if (const auto& director = object.Director()) {
            if (const auto call = director->Call()) {
                return CallDirector(call, entry, args...);
            }
        } else if (const auto& recorder = object.Recorder()) {
            testing::RecordedCall call;
            call.thread = std::this_thread::get_id();
            (call.values.push_back(KindOps<K>::Describe(args, entry)), ...);
            (KindOps<K>::Keep(args, call.callbacks, entry), ...);
            recorder->log->Add(std::move(call));
            return static_cast<Result>(recorder->answer);
        } else if (const auto& listener = object.Listener()) {
            return (*static_cast<const Listener*>(listener.get()))(args...);
        }
        return Result();
    }

    static Result CallDirector(ErasedEntry call, [[maybe_unused]] std::string_view entry,
                               typename K::Core... args) {
        const auto typed = reinterpret_cast<typename Fam::CallEntry>(call);
        return typed(KindOps<K>::Pass(args, entry)...);
    }

    // The slots' result is the last one's, 0 with none.
    static Result Emit(SignalCore& signal, std::string_view entry, typename K::Core... args) {
        if constexpr (std::is_void_v<Result>) {
            signal.Emit([&](const FunctionCore& target) { Invoke(target, entry, args...); });
        } else {
            Result last{};
            signal.Emit([&](const FunctionCore& target) { last = Invoke(target, entry, args...); });
            return last;
        }
    }

    // A borrowed error code is required: null is the caller's argument-null failure.
    static void CheckRequired(typename K::Core... args) {
        CheckEach(std::index_sequence_for<K...>{}, args...);
    }

private:
    template <std::size_t... I>
    static void CheckEach(std::index_sequence<I...>, typename K::Core... args) {
        (CheckOne<K>(I, args), ...);
    }
    template <class Kind>
    static void CheckOne([[maybe_unused]] std::size_t index,
                         [[maybe_unused]] typename Kind::Core value) {
        if constexpr (std::is_same_v<Kind, abi::BrwErrorCode>) {
            if (value == nullptr) {
                RaiseArgumentNull(fmt::format("arg{}", index));
            }
        }
    }
};

}  // namespace plat::corepwa::callbacks
