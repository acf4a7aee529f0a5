#pragma once

// What every proxy of a native core object is: the object's address and whether the proxy
// owns it (and so deletes it when disposed). A borrowed proxy (owns false) refers to an
// object inside another and is valid only while that owner lives and the element is
// unchanged; disposing it never deletes anything.
//
// Proxies are move-only. Dispose() is idempotent and safe from several threads at once (a
// recursive per-proxy mutex: the levels of a class hierarchy take it again); the destructor
// disposes and never throws. After Dispose the address is null, and members pass null on.

#include <atomic>
#include <mutex>
#include <utility>

namespace Brindlewave::Swig {

class ProxyBase {
public:
    ProxyBase(const ProxyBase&) = delete;
    ProxyBase& operator=(const ProxyBase&) = delete;
    virtual ~ProxyBase() = default;

    // The proxy's address; null for a null proxy.
    [[nodiscard]] static void* getCPtr(const ProxyBase* proxy) noexcept {
        return proxy == nullptr ? nullptr : proxy->CPtr();
    }
    [[nodiscard]] void* CPtr() const noexcept { return swigCPtr_.load(std::memory_order_acquire); }
    [[nodiscard]] bool OwnsNative() const noexcept {
        return swigCMemOwn_.load(std::memory_order_acquire);
    }

    // Under the proxy's lock: when the address is not null, first clears the owns flag and
    // deletes the native object if it was owned, then clears the address.
    virtual void Dispose() {
        std::lock_guard lock(mutex_);
        if (void* address = CPtr()) {
            if (swigCMemOwn_.exchange(false)) {
                DeleteNative(address);
            }
            swigCPtr_.store(nullptr, std::memory_order_release);
        }
    }

    // A borrowed proxy whose loan ended (the core's call that lent it returned): null from
    // now on, so a late use passes null instead of a dangling address. An owning proxy is
    // left as it is.
    void EndLoan() noexcept {
        std::lock_guard lock(mutex_);
        if (!OwnsNative()) {
            ClearAddress();
        }
    }

protected:
    // The owns flag first, then the address.
    ProxyBase(void* cPtr, bool cMemoryOwn) noexcept : swigCMemOwn_(cMemoryOwn), swigCPtr_(cPtr) {}

    ProxyBase(ProxyBase&& other) noexcept {
        std::lock_guard lock(other.mutex_);
        swigCMemOwn_.store(other.swigCMemOwn_.exchange(false));
        swigCPtr_.store(other.swigCPtr_.exchange(nullptr));
    }
    // Disposes what this proxy held, then takes over `other`'s object.
    ProxyBase& operator=(ProxyBase&& other) noexcept {
        if (this != &other) {
            DisposeNoThrow();
            std::scoped_lock lock(mutex_, other.mutex_);
            swigCMemOwn_.store(other.swigCMemOwn_.exchange(false));
            swigCPtr_.store(other.swigCPtr_.exchange(nullptr));
        }
        return *this;
    }

    // Deletes the native object (classes without a delete entry delete nothing).
    virtual void DeleteNative(void* /*address*/) {}

    void DisposeNoThrow() noexcept {
        try {
            Dispose();
        } catch (...) {
            // A destructor must not throw; what Dispose reports here has no caller.
        }
    }
    void ClearOwnership() noexcept { swigCMemOwn_.store(false); }
    // Takes the native object back (a director the core had borrowed).
    void RestoreOwnership() noexcept { swigCMemOwn_.store(true); }
    void ClearAddress() noexcept { swigCPtr_.store(nullptr, std::memory_order_release); }
    [[nodiscard]] std::recursive_mutex& Mutex() const noexcept { return mutex_; }

private:
    std::atomic<bool> swigCMemOwn_{false};
    std::atomic<void*> swigCPtr_{nullptr};
    mutable std::recursive_mutex mutex_;
};

// A proxy whose native object is deleted by the entry of `DeleteRow`.
template <class Runtime, class DeleteRow>
class OwnedProxy : public ProxyBase {
public:
    ~OwnedProxy() override { DisposeNoThrow(); }
    OwnedProxy(OwnedProxy&&) noexcept = default;
    OwnedProxy& operator=(OwnedProxy&&) noexcept = default;

protected:
    using ProxyBase::ProxyBase;
    void DeleteNative(void* address) override { Runtime::template Invoke<DeleteRow>(address); }
};

}  // namespace Brindlewave::Swig
