// The conversions of the core's shared containers, which every model's conversion uses.

#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"

#include <algorithm>
#include <type_traits>

namespace LinkdeckBtPwa::Obex::model {
namespace {

namespace common = Brindlewave::Swig::common;

template <typename Vector>
std::vector<std::string> CopyTexts(const Vector* texts) {
    std::vector<std::string> out;
    if (texts == nullptr) {
        return out;
    }
    const std::int32_t count = texts->Count();
    out.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        out.push_back(texts->get(i).value_or(std::string()));
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> SwigToWA::FromSwig(const common::ByteVector* bytes) {
    if (bytes == nullptr) {
        return std::nullopt;
    }
    const std::int32_t count = bytes->Count();
    if (count <= 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
    bytes->CopyTo(out);
    return out;
}

std::vector<std::string> SwigToWA::FromSwig(const common::StringVector* texts) { return CopyTexts(texts); }

std::vector<std::string> SwigToWA::FromSwig(const common::WStringVector* texts) { return CopyTexts(texts); }

std::optional<TextMap> SwigToWA::FromSwig(const common::MapStringWString* map) {
    if (map == nullptr || map->Count() <= 0) {
        return std::nullopt;
    }
    TextMap out;
    for (auto&& [key, value] : *map) {
        out.Set(key.value_or(std::string()), value.value_or(std::string()));
    }
    return out;
}

std::shared_ptr<common::StringVector> SwigToWA::ToSwig(const std::optional<std::vector<std::string>>& texts) {
    auto out = std::make_shared<common::StringVector>();
    if (texts) {
        for (const auto& text : *texts) {
            out->Add(Brindlewave::Swig::Text(text));
        }
    }
    return out;
}

std::shared_ptr<common::ByteVector> SwigToWA::ToSwig(std::span<const std::uint8_t> bytes) {
    return std::make_shared<common::ByteVector>(bytes);
}

}  // namespace LinkdeckBtPwa::Obex::model
