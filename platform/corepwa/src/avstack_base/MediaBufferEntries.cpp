// The entries of IMediaBuffer and of MediaPipelineImplList. A bare buffer is empty: type 0,
// no geometry, no bytes, timestamp 0.

#include "BufferEntries.h"

namespace plat::corepwa {

using media::BufferCore;
using media::Buffers;
using media::kIMediaBuffer;
using media::kIMediaBufferObject;
namespace arows = ::corepwa::rows::avstack_base;

namespace {

std::shared_ptr<BufferCore> Self(void* self, std::string_view entry) {
    return Buffers::Of(self, kIMediaBuffer, entry);
}

// The core's list of pipelines; the program only makes and releases it.
struct MediaPipelineList {};

}  // namespace

CORE_DEFINE_IN(avstack_base, void*, new_IMediaBuffer, ()) {
    return Shim<arows::new_IMediaBuffer, AVStackBaseCore>([&](auto) {
        return Buffers::NewHandle(Buffers::Make(kIMediaBufferObject), kIMediaBuffer);
    });
}
CORE_DEFINE_IN(avstack_base, void, delete_IMediaBuffer, (void* self)) {
    Shim<arows::delete_IMediaBuffer, AVStackBaseCore>(
        [&](auto entry) { Buffers::DeleteHandle(self, kIMediaBuffer, entry); });
}

CORE_BUFFER_DECLARED_OPS(avstack_base, AVStackBaseCore, IMediaBuffer)

CORE_BUFFER_OP_PAIR(avstack_base, AVStackBaseCore, IMediaBuffer, getWidth, , uint32_t, (void* self),
                    return media::RunBufferOp<10>(buffer, explicitCall,
                                                  [&] { return buffer.Width(); }))
CORE_BUFFER_OP_PAIR(avstack_base, AVStackBaseCore, IMediaBuffer, getHeight, , uint32_t,
                    (void* self), return media::RunBufferOp<11>(buffer, explicitCall, [&] {
                        return buffer.Height();
                    }))
CORE_BUFFER_OP_PAIR(avstack_base, AVStackBaseCore, IMediaBuffer, getStride, __SWIG_0, uint32_t,
                    (void* self, int32_t idx),
                    return media::RunBufferOp<12>(
                        buffer, explicitCall, [&] { return buffer.Stride(idx); }, idx))
CORE_BUFFER_OP_PAIR(avstack_base, AVStackBaseCore, IMediaBuffer, getStride, __SWIG_1, uint32_t,
                    (void* self), return media::RunBufferOp<13>(buffer, explicitCall, [&] {
                        return buffer.Stride(0);
                    }))
CORE_BUFFER_OP_PAIR(avstack_base, AVStackBaseCore, IMediaBuffer, setTimestamp, , void,
                    (void* self, uint64_t value),
                    media::RunBufferOp<16>(
                        buffer, explicitCall, [&] { buffer.SetTimestamp(value); }, value))

CORE_DEFINE_IN(avstack_base, void, IMediaBuffer_director_connect,
               (void* self, CORE_SLOT_PARAMS(avstack_base, IMediaBuffer, 19))) {
    Shim<arows::IMediaBuffer_director_connect, AVStackBaseCore>([&](auto entry) {
        media::ConnectSlots(Self(self, entry)->slots, slot0, slot1, slot2, slot3, slot4, slot5,
                            slot6, slot7, slot8, slot9, slot10, slot11, slot12, slot13, slot14,
                            slot15, slot16, slot17, slot18);
    });
}

CORE_DEFINE_IN(avstack_base, uint64_t, IMediaBuffer_getNowTimestamp, ()) {
    return Shim<arows::IMediaBuffer_getNowTimestamp, AVStackBaseCore>(
        [&](auto) { return media::NowTimestamp(); });
}

CORE_DEFINE_IN(avstack_base, void*, new_MediaPipelineImplList, ()) {
    return Shim<arows::new_MediaPipelineImplList, AVStackBaseCore>([&](auto) -> void* {
        return Adopt(std::make_unique<MediaPipelineList>(), media::kMediaPipelineImplList);
    });
}
CORE_DEFINE_IN(avstack_base, void, delete_MediaPipelineImplList, (void* self)) {
    Shim<arows::delete_MediaPipelineImplList, AVStackBaseCore>([&](auto entry) {
        if (self == nullptr) {
            return;
        }
        auto* list = Expect<MediaPipelineList>(self, media::kMediaPipelineImplList, entry);
        Registry::Instance().RemoveObject(list, media::kMediaPipelineImplList);
        delete list;
    });
}

}  // namespace plat::corepwa
