#pragma once

// The operation entries of a media buffer class, shared by IMediaBuffer and the input buffers
// (which declare some of the operations again under their own names). A dispatching entry
// runs the program's override when its slot is connected, else the core's own; an explicit
// entry always runs the core's own. The copy an override returns stays the program's: the
// core takes a share of its own before the entry returns.

#include "MediaObjects.h"

namespace plat::corepwa::media {

template <std::size_t N>
using BufferSlot = ::corepwa::slots::avstack_base::IMediaBuffer::Slot<N>::Entry;

// The core's own share of a buffer the program handed back; null for null.
[[nodiscard]] inline void* TakeShare(void* programHandle, std::string_view entry) {
    return programHandle == nullptr
               ? nullptr
               : Buffers::NewHandle(Buffers::Of(programHandle, kIMediaBuffer, entry),
                                    kIMediaBuffer);
}

// Operation `Slot` on `buffer`: the override (through `call`) unless `explicitCall`, else `own`.
template <std::size_t Slot, class Own, class... A>
auto RunBufferOp(BufferCore& buffer, bool explicitCall, Own&& own, A... args) {
    if (explicitCall) {
        return own();
    }
    return buffer.slots.Dispatch(
        Slot,
        [&](callbacks::ErasedEntry entry) {
            return reinterpret_cast<BufferSlot<Slot>>(entry)(args...);
        },
        own);
}

template <std::size_t Slot, class... A>
void* RunCopy(BufferCore& buffer, bool explicitCall, std::string_view entry, bool share,
              std::uint8_t type, std::uint64_t timestamp, A... args) {
    if (!explicitCall) {
        bool overridden = false;
        void* handed = buffer.slots.Dispatch(
            Slot,
            [&](callbacks::ErasedEntry slot) -> void* {
                overridden = true;
                return reinterpret_cast<BufferSlot<Slot>>(slot)(args...);
            },
            [] { return static_cast<void*>(nullptr); });
        if (overridden) {
            return TakeShare(handed, entry);
        }
    }
    return Buffers::NewHandle(buffer.Copy(type, timestamp, share), kIMediaBuffer);
}

}  // namespace plat::corepwa::media

// The dispatching and the explicit entry of operation `op` (overload suffix `ov`, empty for
// none) of class `Cls` in module `mod`, whose shims count in `CoreT`. `Self(self, entry)` gives
// the buffer; `body` runs with `buffer` (BufferCore&), `explicitCall` and `entry`.
#define CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, op, ov, result, params, body)                    \
    CORE_DEFINE_IN(mod, result, Cls##_##op##ov, params) {                                     \
        return ::plat::corepwa::Shim<::corepwa::rows::mod::Cls##_##op##ov, CoreT>(            \
            [&](auto entry) -> result {                                                       \
                [[maybe_unused]] const bool explicitCall = false;                             \
                auto& buffer = *Self(self, entry);                                            \
                body;                                                                         \
            });                                                                               \
    }                                                                                         \
    CORE_DEFINE_IN(mod, result, Cls##_##op##SwigExplicit##Cls##ov, params) {                  \
        return ::plat::corepwa::Shim<::corepwa::rows::mod::Cls##_##op##SwigExplicit##Cls##ov, \
                                     CoreT>([&](auto entry) -> result {                       \
            [[maybe_unused]] const bool explicitCall = true;                                  \
            auto& buffer = *Self(self, entry);                                                \
            body;                                                                             \
        });                                                                                   \
    }

// The 22 entries of the operations every buffer class declares: copy and soft_copy (three
// forms each), unmap, getType, getSize, getTimestamp, getRawMediaContext.
#define CORE_BUFFER_DECLARED_OPS(mod, CoreT, Cls)                                                  \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, copy, __SWIG_0, void*,                                    \
                        (void* self, uint8_t type, uint64_t timestamp),                            \
                        return media::RunCopy<0>(buffer, explicitCall, entry, false, type,         \
                                                 timestamp, type, timestamp))                      \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, copy, __SWIG_1, void*, (void* self, uint8_t type),        \
                        return media::RunCopy<1>(buffer, explicitCall, entry, false, type,         \
                                                 buffer.Timestamp(), type))                        \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, copy, __SWIG_2, void*, (void* self),                      \
                        return media::RunCopy<2>(buffer, explicitCall, entry, false,               \
                                                 buffer.Type(), buffer.Timestamp()))               \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, soft_copy, __SWIG_0, void*,                               \
                        (void* self, uint8_t type, uint64_t timestamp),                            \
                        return media::RunCopy<3>(buffer, explicitCall, entry, true, type,          \
                                                 timestamp, type, timestamp))                      \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, soft_copy, __SWIG_1, void*, (void* self, uint8_t type),   \
                        return media::RunCopy<4>(buffer, explicitCall, entry, true, type,          \
                                                 buffer.Timestamp(), type))                        \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, soft_copy, __SWIG_2, void*, (void* self),                 \
                        return media::RunCopy<5>(buffer, explicitCall, entry, true, buffer.Type(), \
                                                 buffer.Timestamp()))                              \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, unmap, , void, (void* self),                              \
                        media::RunBufferOp<8>(buffer, explicitCall, [&] { buffer.Unmap(); }))      \
    CORE_BUFFER_OP_PAIR(                                                                           \
        mod, CoreT, Cls, getType, , uint8_t, (void* self),                                         \
        return media::RunBufferOp<9>(buffer, explicitCall, [&] { return buffer.Type(); }))         \
    CORE_BUFFER_OP_PAIR(                                                                           \
        mod, CoreT, Cls, getSize, , uint32_t, (void* self),                                        \
        return media::RunBufferOp<14>(buffer, explicitCall, [&] { return buffer.Size(); }))        \
    CORE_BUFFER_OP_PAIR(                                                                           \
        mod, CoreT, Cls, getTimestamp, , uint64_t, (void* self),                                   \
        return media::RunBufferOp<15>(buffer, explicitCall, [&] { return buffer.Timestamp(); }))   \
    CORE_BUFFER_OP_PAIR(mod, CoreT, Cls, getRawMediaContext, , void*, (void* self),                \
                        return media::RunBufferOp<18>(buffer, explicitCall, [&] {                  \
                            return static_cast<void*>(buffer.Context());                           \
                        }))
