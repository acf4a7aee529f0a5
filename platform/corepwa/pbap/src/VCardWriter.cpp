#include <fmt/format.h>

#include "Text.h"
#include "corepwa/pbap/VCard.h"

namespace plat::corepwa::pbap {

namespace {

std::string Escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == ';' || c == ',') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out.push_back(c);
        }
    }
    return out;
}

// A content line folded at 75 octets, never inside a UTF-8 sequence.
void AppendLine(std::string& out, std::string_view line) {
    constexpr std::size_t kOctets = 75;
    std::size_t width = kOctets;
    while (line.size() > width) {
        std::size_t cut = width;
        while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        width = kOctets - 1;
    }
    out.append(line);
    out += "\r\n";
}

}  // namespace

std::string BuildCard(const Card& card) {
    std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    AppendLine(out, "FN:" + Escaped(card.formattedName));
    std::string name = "N:";
    for (std::size_t i = 0; i < card.name.size(); ++i) {
        if (i != 0) name.push_back(';');
        name += Escaped(card.name[i]);
    }
    AppendLine(out, name);
    for (const auto& telephone : card.telephones) {
        std::string types;
        for (const auto& type : telephone.types) {
            types += (types.empty() ? "" : ",") + type;
        }
        if (telephone.preferred) types += types.empty() ? "PREF" : ",PREF";
        AppendLine(out, fmt::format("TEL{}:{}", types.empty() ? "" : ";TYPE=" + types,
                                    Escaped(telephone.number)));
    }
    if (!card.organization.empty()) AppendLine(out, "ORG:" + Escaped(card.organization));
    if (!card.photo.empty()) {
        AppendLine(out, fmt::format("PHOTO;ENCODING=b{}:{}",
                                    card.photoType.empty() ? "" : ";TYPE=" + card.photoType,
                                    text::EncodeBase64(card.photo)));
    } else if (!card.photoUrl.empty()) {
        AppendLine(out, "PHOTO;VALUE=uri:" + card.photoUrl);
    }
    if (!card.callDateTime.empty()) {
        AppendLine(out, fmt::format("X-IRMC-CALL-DATETIME{}:{}",
                                    card.callKind.empty() ? "" : ";TYPE=" + card.callKind,
                                    card.callDateTime));
    }
    out += "END:VCARD\r\n";
    return out;
}

}  // namespace plat::corepwa::pbap
