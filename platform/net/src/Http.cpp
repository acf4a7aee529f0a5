#include "plat/net/Http.h"

#include <algorithm>
#include <array>

namespace plat::net {
namespace {

[[nodiscard]] bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto fold = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return fold(x) == fold(y);
           });
}

constexpr std::array<std::string_view, 11> kContentHeaders = {"Allow",
                                                              "Content-Disposition",
                                                              "Content-Encoding",
                                                              "Content-Language",
                                                              "Content-Length",
                                                              "Content-Location",
                                                              "Content-MD5",
                                                              "Content-Range",
                                                              "Content-Type",
                                                              "Expires",
                                                              "Last-Modified"};

}  // namespace

void HttpHeaders::Insert(std::string_view name, std::string_view value) {
    auto first = std::find_if(fields_.begin(), fields_.end(),
                              [&](const Field& field) { return SameName(field.first, name); });
    if (first == fields_.end()) {
        fields_.emplace_back(name, value);
        return;
    }
    first->second = value;
    fields_.erase(std::remove_if(std::next(first), fields_.end(),
                                 [&](const Field& field) { return SameName(field.first, name); }),
                  fields_.end());
}

void HttpHeaders::Append(std::string_view name, std::string_view value) {
    fields_.emplace_back(name, value);
}

std::optional<std::string> HttpHeaders::Lookup(std::string_view name) const {
    for (const auto& [fieldName, value] : fields_) {
        if (SameName(fieldName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

bool HttpHeaders::Remove(std::string_view name) {
    return std::erase_if(fields_, [&](const Field& field) { return SameName(field.first, name); }) >
           0;
}

std::optional<std::string_view> CanonicalContentHeaderName(std::string_view name) {
    const auto* known = std::find_if(kContentHeaders.begin(), kContentHeaders.end(),
                                     [&](std::string_view member) { return SameName(member, name); });
    if (known == kContentHeaders.end()) {
        return std::nullopt;
    }
    return *known;
}

bool IsContentHeader(std::string_view name) { return CanonicalContentHeaderName(name).has_value(); }

std::string HttpRequestMessage::ToString() const {
    return "Method: " + Method + ", RequestUri: '" + RequestUri + "'";
}

}  // namespace plat::net
