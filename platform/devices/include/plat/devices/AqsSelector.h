#pragma once

// Device selectors: the subset of the advanced query syntax the system's selectors use.
//
//   selector   := "" | or-list
//   or-list    := and-list { "OR" and-list }
//   and-list   := operand { "AND" operand }
//   operand    := "(" or-list ")" | Key ":=" value | Key ":<>" value
//   value      := "quoted text" | "{GUID}" (quoted) | integer
//               | System.StructuredQueryType.Boolean#True | ...#False
//
// Keys are property names; "System.Devices.DevObjectType" compares with the device's kind.
// Text compares without regard to ASCII case; a quoted GUID also equals a GUID property; a
// value of another type than the property's, or an absent property, is unequal. Selectors come
// from script too, so length and nesting are capped: anything else, or beyond the caps, is a
// plat::ArgumentException.

#include <cstddef>
#include <memory>
#include <string_view>

#include "plat/devices/DeviceInformation.h"

namespace plat::devices {

class AqsSelector {
public:
    static constexpr std::size_t kMaxLength = 4096;
    static constexpr std::size_t kMaxNesting = 16;

    // The empty selector: matches every device.
    AqsSelector();

    [[nodiscard]] static AqsSelector Parse(std::string_view text);

    [[nodiscard]] bool Matches(DeviceInformationKind kind, const DeviceProperties& properties) const;

    class Node;

private:
    explicit AqsSelector(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
    // Null for the empty selector. Shared: a selector is an immutable value.
    std::shared_ptr<const Node> root_;
};

}  // namespace plat::devices
