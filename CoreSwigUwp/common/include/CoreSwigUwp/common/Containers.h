#pragma once

// The container proxies of `common`: for now their ownership surface (default constructor,
// wrap of an address, getCPtr, Dispose); their members come with the containers' own work.

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"

namespace Brindlewave::Swig::common {

#define SWIG_COMMON_CONTAINER_SHELL(Name)                                                 \
    class Name : public OwnedProxy<CommonPINVOKE, rows::delete_##Name> {                  \
    public:                                                                               \
        /* A new empty native container, owned. */                                        \
        Name() : OwnedProxy(CommonPINVOKE::Invoke<rows::new_##Name##__SWIG_0>(), true) {} \
        Name(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}      \
        Name(Name&&) noexcept = default;                                                  \
        Name& operator=(Name&&) noexcept = default;                                       \
    }

SWIG_COMMON_CONTAINER_SHELL(ByteVector);
SWIG_COMMON_CONTAINER_SHELL(IntVector);
SWIG_COMMON_CONTAINER_SHELL(UintVector);
SWIG_COMMON_CONTAINER_SHELL(StringVector);
SWIG_COMMON_CONTAINER_SHELL(WStringVector);
SWIG_COMMON_CONTAINER_SHELL(MapStringString);
SWIG_COMMON_CONTAINER_SHELL(MapStringWString);
SWIG_COMMON_CONTAINER_SHELL(MapWStringString);
SWIG_COMMON_CONTAINER_SHELL(MapWstringWstring);
SWIG_COMMON_CONTAINER_SHELL(MapUintWString);
SWIG_COMMON_CONTAINER_SHELL(KVStoreMap);

#undef SWIG_COMMON_CONTAINER_SHELL

}  // namespace Brindlewave::Swig::common
