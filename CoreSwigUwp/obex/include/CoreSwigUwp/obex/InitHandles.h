#pragma once

// The two opaque handles Sms::init takes. Nothing in the program makes one from a native
// handle; it can only pass empty ones.

#include "CoreSwigUwp/OpaqueHandle.h"

namespace Brindlewave::Swig::obex {

struct AndroidNotificationClientTag;
struct SmsCacheTag;

class SWIGTYPE_p_boost__shared_ptrT_brindlewave__AndroidNotificationClient_t
    : public OpaqueHandle<AndroidNotificationClientTag> {
public:
    using OpaqueHandle::OpaqueHandle;
};
class SWIGTYPE_p_boost__shared_ptrT_brindlewave__SmsCache_t : public OpaqueHandle<SmsCacheTag> {
public:
    using OpaqueHandle::OpaqueHandle;
};

using AndroidNotificationClientHandle =
    SWIGTYPE_p_boost__shared_ptrT_brindlewave__AndroidNotificationClient_t;
using SmsCacheHandle = SWIGTYPE_p_boost__shared_ptrT_brindlewave__SmsCache_t;

}  // namespace Brindlewave::Swig::obex
