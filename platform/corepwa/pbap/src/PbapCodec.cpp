#include "corepwa/pbap/PbapCodec.h"

#include <sstream>

#include <pugixml.hpp>

#include "Text.h"
#include "corepwa/map/MapError.h"

namespace plat::corepwa::pbap {

namespace {
constexpr const char* kListingRoot = "vCard-listing";
}  // namespace

AppParam PropertySelectorParam(std::uint64_t bits) {
    AppParam param{tags::PropertySelector, {}};
    for (int shift = 56; shift >= 0; shift -= 8) {
        param.value.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return param;
}

AppParam TextParam(std::uint8_t tag, std::string_view text) {
    return {tag, Bytes(text.begin(), text.end())};
}

std::vector<ListingEntry> ParseListing(std::string_view bytes) {
    if (bytes.size() > kMaxPhoneBody) {
        throw PbapFormatError("listing larger than allowed");
    }
    try {
        map::RequireUtf8(bytes, kListingRoot);
    } catch (const map::MapFormatError& error) {
        throw PbapFormatError(error.what());
    }
    pugi::xml_document document;
    const auto result =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw PbapFormatError(std::string("malformed vCard-listing: ") + result.description());
    }
    const auto root = document.document_element();
    if (std::string_view(root.name()) != kListingRoot) {
        throw PbapFormatError("expected vCard-listing");
    }
    std::vector<ListingEntry> entries;
    for (const auto& card : root.children("card")) {
        const auto handle = card.attribute("handle");
        if (!handle || std::string_view(handle.value()).empty()) {
            throw PbapFormatError("card without handle");
        }
        entries.push_back({handle.value(), card.attribute("name").as_string()});
    }
    return entries;
}

std::string BuildListing(const std::vector<ListingEntry>& entries) {
    pugi::xml_document document;
    auto root = document.append_child(kListingRoot);
    root.append_attribute("version").set_value("1.0");
    for (const auto& entry : entries) {
        auto card = root.append_child("card");
        card.append_attribute("handle").set_value(entry.handle.c_str());
        card.append_attribute("name").set_value(entry.name.c_str());
    }
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

CallType CallTypeOf(std::string_view parameter) {
    const auto upper = text::Upper(text::Trim(parameter));
    if (upper == "MISSED") return CallType::Missed;
    if (upper == "RECEIVED") return CallType::Received;
    if (upper == "DIALED") return CallType::Dialed;
    return CallType::Unknown;
}

}  // namespace plat::corepwa::pbap
