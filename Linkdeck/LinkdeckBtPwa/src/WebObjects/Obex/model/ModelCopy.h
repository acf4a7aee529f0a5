#pragma once

// What every model conversion shares: a model field from what the core property gives
// (texts as they are, lists copied, byte vectors to bytes or null, maps to a TextMap or null,
// enumerations mapped) and a core vector of models converted element by element.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"

namespace LinkdeckBtPwa::Obex::model::detail {

template <typename Core>
auto Copy(const Core& value) {
    namespace common = Brindlewave::Swig::common;
    if constexpr (std::is_same_v<Core, std::shared_ptr<common::ByteVector>> ||
                  std::is_same_v<Core, std::shared_ptr<common::MapStringWString>>) {
        return SwigToWA::FromSwig(value.get());
    } else if constexpr (std::is_same_v<Core, std::shared_ptr<common::StringVector>> ||
                         std::is_same_v<Core, std::shared_ptr<common::WStringVector>>) {
        return std::optional<std::vector<std::string>>(SwigToWA::FromSwig(value.get()));
    } else if constexpr (std::is_enum_v<Core>) {
        return SwigToWA::FromSwig(value);
    } else {
        return value;
    }
}

template <typename Model, typename CoreVector>
std::vector<std::shared_ptr<Model>> CopyAll(const CoreVector* items) {
    std::vector<std::shared_ptr<Model>> out;
    if (items == nullptr) {
        return out;
    }
    const std::int32_t count = items->Count();
    out.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        out.push_back(SwigToWA::FromSwig(items->get(i).get()));
    }
    return out;
}

}  // namespace LinkdeckBtPwa::Obex::model::detail
