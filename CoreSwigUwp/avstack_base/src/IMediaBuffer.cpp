#include "CoreSwigUwp/avstack_base/IMediaBuffer.h"

#include <string>

#include "plat/Exception.h"

namespace Brindlewave::Swig::avstack_base {

namespace {

void ConnectEntries(void* self, auto... slots) {
    AVStackBasePINVOKE::Invoke<rows::IMediaBuffer_director_connect>(self, slots...);
}

}  // namespace

// Operation `op` (overload suffix `ov`) through the explicit entry when this object's class
// overrides slot `slot`, else the dispatching one.
#define MEDIA_BUFFER_CALL(slot, op, ov, ...)                                                  \
    (overrides_[slot]                                                                         \
         ? AVStackBasePINVOKE::Invoke<rows::IMediaBuffer_##op##SwigExplicitIMediaBuffer##ov>( \
               CPtr() __VA_OPT__(, ) __VA_ARGS__)                                             \
         : AVStackBasePINVOKE::Invoke<rows::IMediaBuffer_##op##ov>(CPtr() __VA_OPT__(, )      \
                                                                       __VA_ARGS__))

IMediaBuffer::IMediaBuffer()
    : OwnedProxy(AVStackBasePINVOKE::Call<rows::new_IMediaBuffer>(), true) {
    director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr());
}

IMediaBuffer::IMediaBuffer(Overrides overrides)
    : OwnedProxy(AVStackBasePINVOKE::Call<rows::new_IMediaBuffer>(), true), overrides_(overrides) {}

IMediaBuffer::~IMediaBuffer() {
    DisposeNoThrow();
}

void IMediaBuffer::ConnectSlots() {
    BindSlots(director_);
    std::lock_guard lock(Mutex());
    if (CPtr() == nullptr) {
        return;
    }
    director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr());
    slotsConnected_ = true;
}

void* IMediaBuffer::KeptCopies::Keep(std::size_t slot, Buffer copy) {
    void* handle = ProxyBase::getCPtr(copy.get());
    Buffer previous;
    {
        std::lock_guard lock(mutex);
        previous = std::exchange(copies[std::this_thread::get_id()][slot], std::move(copy));
    }
    return handle;
}

void IMediaBuffer::DropKeptCopies() noexcept {
    std::map<std::thread::id, std::array<Buffer, 6>> dropped;
    std::lock_guard lock(kept_->mutex);
    dropped.swap(kept_->copies);
}

void IMediaBuffer::ThrowNoByteAccess(const char* operation) {
    throw plat::NotSupportedException(std::string(operation) +
                                      " has no byte access to the core's buffer");
}

IMediaBuffer::Buffer IMediaBuffer::copy(std::uint8_t type, std::uint64_t timestamp) {
    return Wrap(MEDIA_BUFFER_CALL(0, copy, __SWIG_0, type, timestamp));
}
IMediaBuffer::Buffer IMediaBuffer::copy(std::uint8_t type) {
    return Wrap(MEDIA_BUFFER_CALL(1, copy, __SWIG_1, type));
}
IMediaBuffer::Buffer IMediaBuffer::copy() {
    return Wrap(MEDIA_BUFFER_CALL(2, copy, __SWIG_2));
}
IMediaBuffer::Buffer IMediaBuffer::soft_copy(std::uint8_t type, std::uint64_t timestamp) {
    return Wrap(MEDIA_BUFFER_CALL(3, soft_copy, __SWIG_0, type, timestamp));
}
IMediaBuffer::Buffer IMediaBuffer::soft_copy(std::uint8_t type) {
    return Wrap(MEDIA_BUFFER_CALL(4, soft_copy, __SWIG_1, type));
}
IMediaBuffer::Buffer IMediaBuffer::soft_copy() {
    return Wrap(MEDIA_BUFFER_CALL(5, soft_copy, __SWIG_2));
}
IMediaBuffer::Bytes IMediaBuffer::map() {
    ThrowNoByteAccess("map()");
}
IMediaBuffer::Bytes IMediaBuffer::map(std::int32_t) {
    ThrowNoByteAccess("map(index)");
}
void IMediaBuffer::unmap() {
    MEDIA_BUFFER_CALL(8, unmap, );
}
std::uint8_t IMediaBuffer::getType() {
    return MEDIA_BUFFER_CALL(9, getType, );
}
std::uint32_t IMediaBuffer::getWidth() {
    return MEDIA_BUFFER_CALL(10, getWidth, );
}
std::uint32_t IMediaBuffer::getHeight() {
    return MEDIA_BUFFER_CALL(11, getHeight, );
}
std::uint32_t IMediaBuffer::getStride(std::int32_t idx) {
    return MEDIA_BUFFER_CALL(12, getStride, __SWIG_0, idx);
}
std::uint32_t IMediaBuffer::getStride() {
    return MEDIA_BUFFER_CALL(13, getStride, __SWIG_1);
}
std::uint32_t IMediaBuffer::getSize() {
    return MEDIA_BUFFER_CALL(14, getSize, );
}
std::uint64_t IMediaBuffer::getTimestamp() {
    return MEDIA_BUFFER_CALL(15, getTimestamp, );
}
void IMediaBuffer::setTimestamp(std::uint64_t value) {
    MEDIA_BUFFER_CALL(16, setTimestamp, , value);
}
IMediaBuffer::Bytes IMediaBuffer::getRawBuffer() {
    ThrowNoByteAccess("getRawBuffer()");
}
void* IMediaBuffer::getRawMediaContext() {
    return MEDIA_BUFFER_CALL(18, getRawMediaContext, );
}

std::uint64_t IMediaBuffer::getNowTimestamp() {
    return AVStackBasePINVOKE::Call<rows::IMediaBuffer_getNowTimestamp>();
}

void IMediaBuffer::Dispose() {
    std::lock_guard lock(Mutex());
    if (slotsConnected_ && CPtr() != nullptr) {
        slotsConnected_ = false;
        director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); }, CPtr(),
                          true);
    }
    DropKeptCopies();
    OwnedProxy::Dispose();
}

}  // namespace Brindlewave::Swig::avstack_base
