#pragma once

// One class level of a proxy over a core object kept under shared ownership. Each level holds
// its own handle (one counted reference) and its own owns flag; the base part is the proxy's
// ProxyBase, the levels above it are SharedLevel members. A derived proxy lists its level as
// a base class before the proxy it derives from, so the level owns the derived handle before
// the base part is built from the class's upcast entry (always owned): when building the base
// part throws, the derived handle is released with the level. Its Dispose releases its own
// level, then the base part's, under the proxy's recursive lock:
//
//     class Sms : private SharedLevel<ObexPINVOKE, rows::delete_Sms>, public IBluetoothService {
//     public:
//         Sms(void* cPtr, bool cMemoryOwn)
//             : SharedLevel(cPtr, cMemoryOwn), IBluetoothService(Upcast(cPtr), true) {}
//         void Dispose() override {
//             std::lock_guard lock(Mutex());
//             ReleaseLevel();
//             IBluetoothService::Dispose();
//         }
//     };

#include <atomic>

namespace Brindlewave::Swig {

template <class Runtime, class DeleteRow>
class SharedLevel {
public:
    SharedLevel(void* cPtr, bool cMemoryOwn) noexcept : own_(cMemoryOwn), cPtr_(cPtr) {}
    SharedLevel(const SharedLevel&) = delete;
    SharedLevel& operator=(const SharedLevel&) = delete;
    ~SharedLevel() {
        try {
            ReleaseLevel();
        } catch (...) {
            // A destructor must not throw; the release has no caller to report to.
        }
    }

    // This level's handle; null once released.
    [[nodiscard]] void* LevelHandle() const noexcept { return cPtr_.load(); }
    [[nodiscard]] bool OwnsLevel() const noexcept { return own_.load(); }

protected:
    // Releases this level's reference once when owned, then forgets the handle.
    void ReleaseLevel() {
        if (void* handle = cPtr_.exchange(nullptr)) {
            if (own_.exchange(false)) {
                Runtime::template Invoke<DeleteRow>(handle);
            }
        }
    }

private:
    std::atomic<bool> own_;
    std::atomic<void*> cPtr_;
};

}  // namespace Brindlewave::Swig
