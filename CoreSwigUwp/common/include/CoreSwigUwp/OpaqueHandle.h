#pragma once

// A handle to something inside the core that the program never owns, releases or calls: it
// only keeps the address and hands it back. Copyable; `Tag` keeps the kinds of handle apart.

namespace Brindlewave::Swig {

template <class Tag>
class OpaqueHandle {
public:
    // `futureUse` is ignored: nothing is owned either way.
    OpaqueHandle(void* cPtr, bool /*futureUse*/) noexcept : swigCPtr_(cPtr) {}

    // The address; null for none.
    [[nodiscard]] static void* getCPtr(const OpaqueHandle* handle) noexcept {
        return handle == nullptr ? nullptr : handle->swigCPtr_;
    }
    [[nodiscard]] void* CPtr() const noexcept { return swigCPtr_; }

protected:
    OpaqueHandle() noexcept = default;

private:
    void* swigCPtr_ = nullptr;
};

}  // namespace Brindlewave::Swig
