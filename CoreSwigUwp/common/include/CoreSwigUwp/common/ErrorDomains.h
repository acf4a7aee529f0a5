#pragma once

// The 57 error-code domain classes of the core (55 domains and the two markers that bound
// the core's number space). Each makes an owned error_code of its domain from a number
// (passed unchanged, no range check) and names its numbers in the nested ErrorCode:
// ErrorValue_Success 0, ErrorValue_BeforeFirst = first - 1, the members from the first value
// on, ErrorValue_AfterLast one past the last member.

#include <cstdint>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/common/CommonPINVOKE.h"
#include "CoreSwigUwp/common/error_code.h"

namespace Brindlewave::Swig::common {

#define CORE_DOMAIN(cls, first, ...)                                                         \
    class cls : public OwnedProxy<CommonPINVOKE, rows::delete_##cls> {                       \
    public:                                                                                  \
        enum ErrorCode : std::int32_t {                                                      \
            ErrorValue_Success = 0,                                                          \
            ErrorValue_BeforeFirst = (first)-1,                                              \
            __VA_ARGS__,                                                                     \
            ErrorValue_AfterLast                                                             \
        };                                                                                   \
        static constexpr std::int32_t kFirstValue = (first);                                 \
        cls() : OwnedProxy(CommonPINVOKE::Invoke<rows::new_##cls>(), true) {}                \
        cls(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}          \
        cls(cls&&) noexcept = default;                                                       \
        cls& operator=(cls&&) noexcept = default;                                            \
        [[nodiscard]] static error_code getErrorCode(std::int32_t value) {                   \
            return error_code(CommonPINVOKE::Invoke<rows::cls##_getErrorCode>(value), true); \
        }                                                                                    \
    };
#include "corepwa/error_domains.def"

}  // namespace Brindlewave::Swig::common
