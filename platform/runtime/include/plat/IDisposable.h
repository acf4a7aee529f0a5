#pragma once

// An object that holds something it must give back (a handle, a subscription, a worker) and
// does so when told, independently of when its last reference goes.

namespace plat {

class IDisposable {
public:
    IDisposable() = default;
    IDisposable(const IDisposable&) = delete;
    IDisposable& operator=(const IDisposable&) = delete;
    virtual ~IDisposable() = default;

    // Releases what the object holds. Calling it again does nothing; what a member does after
    // disposal is up to the implementing class (typically ObjectDisposedException).
    virtual void Dispose() = 0;
};

}  // namespace plat
