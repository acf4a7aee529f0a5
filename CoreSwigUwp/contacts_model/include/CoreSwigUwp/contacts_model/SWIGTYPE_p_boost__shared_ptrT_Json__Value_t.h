#pragma once

// The opaque handle of a contact's JSON value: it designates the value inside its contact,
// owns nothing and is valid only while that contact lives.

#include "CoreSwigUwp/OpaqueHandle.h"

namespace Brindlewave::Swig::contacts_model {

struct JsonValueTag;

class SWIGTYPE_p_boost__shared_ptrT_Json__Value_t : public OpaqueHandle<JsonValueTag> {
public:
    using OpaqueHandle::OpaqueHandle;

protected:
    SWIGTYPE_p_boost__shared_ptrT_Json__Value_t() noexcept = default;
};

}  // namespace Brindlewave::Swig::contacts_model
