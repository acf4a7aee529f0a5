#pragma once

// Base types of core classes, without operations of their own: their Dispose never reaches
// the core, owned or not; it only clears the address.

#include "CoreSwigUwp/ProxyBase.h"

namespace Brindlewave::Swig::common {

class noncopyable : public ProxyBase {
public:
    noncopyable(void* cPtr, bool cMemoryOwn) noexcept : ProxyBase(cPtr, cMemoryOwn) {}
    noncopyable(noncopyable&&) noexcept = default;
    noncopyable& operator=(noncopyable&&) noexcept = default;
    ~noncopyable() override { DisposeNoThrow(); }
};

class boost_exception : public ProxyBase {
public:
    boost_exception(void* cPtr, bool cMemoryOwn) noexcept : ProxyBase(cPtr, cMemoryOwn) {}
    boost_exception(boost_exception&&) noexcept = default;
    boost_exception& operator=(boost_exception&&) noexcept = default;
    ~boost_exception() override { DisposeNoThrow(); }
};

}  // namespace Brindlewave::Swig::common
