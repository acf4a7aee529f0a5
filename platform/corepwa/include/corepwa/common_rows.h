#pragma once

// One descriptor type per entry of the `common` module, made from the shared table:
// `Row::fn` is the entry, `Row::name` its member part, `Row::checks` whether the bridge
// looks for a pending failure after it, `Row::index` its position in the table. The bridge calls
// entries through these types and the stand-in core defines its shims against them, so both read
// the same row.

#include <cstddef>
#include <string_view>

#include "corepwa/core_abi.h"

namespace corepwa::rows::common {

// The rows' positions in the table.
namespace position {
enum : std::size_t {
#define CORE_ENTRY(result, member, params, checks) member,
#include "corepwa/common_entries.def"
};
}  // namespace position

#define CORE_ENTRY(result, member, params, checks_)                \
    struct member {                                                \
        using Signature = result params noexcept;                  \
        static constexpr Signature* fn = &CORE_FN(common, member); \
        static constexpr std::string_view name = #member;          \
        static constexpr bool checks = checks_;                    \
        static constexpr std::size_t index = position::member;     \
    };
#include "corepwa/common_entries.def"

// Every member name in table order (the conformance check and the test API use it).
inline constexpr std::string_view kAllNames[] = {
#define CORE_ENTRY(result, member, params, checks) #member,
#include "corepwa/common_entries.def"
};

inline constexpr std::string_view kPrefix = "core_BrindlewavefSwigfcommon_";
inline constexpr std::string_view kSuffix = "___";

}  // namespace corepwa::rows::common
