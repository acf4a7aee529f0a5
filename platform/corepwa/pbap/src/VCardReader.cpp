#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "Text.h"
#include "corepwa/pbap/PbapCodec.h"
#include "corepwa/pbap/VCard.h"

namespace plat::corepwa::pbap {

namespace {

using text::EqualsNoCase;
using text::Upper;

// One physical line, CR and LF left out.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        auto line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

bool IsContinuation(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

bool Is(std::string_view line, std::string_view wanted) {
    return EqualsNoCase(text::Trim(line), wanted);
}

struct Parameter {
    std::string name;  // capitals
    std::string value;
};

struct Property {
    std::string name;  // capitals, the group left out
    std::vector<Parameter> parameters;
    std::string value;

    [[nodiscard]] bool Has(std::string_view name_, std::string_view value_) const {
        return std::any_of(parameters.begin(), parameters.end(), [&](const Parameter& p) {
            return p.name == name_ && EqualsNoCase(p.value, value_);
        });
    }
    [[nodiscard]] std::string First(std::string_view name_) const {
        for (const auto& p : parameters) {
            if (p.name == name_) return Upper(p.value);
        }
        return {};
    }
};

class CardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits at `separator` outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string Unquoted(std::string_view value) {
    value = text::Trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

// "TYPE=CELL,PREF", "CELL", "ENCODING=b", "QUOTED-PRINTABLE", ...
void AddParameter(std::vector<Parameter>& parameters, std::string_view token) {
    const auto equals = token.find('=');
    if (equals == std::string_view::npos) {
        const auto bare = Upper(text::Trim(token));
        const bool encoding = bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" ||
                              bare == "7BIT";
        parameters.push_back({encoding ? "ENCODING" : "TYPE", bare});
        return;
    }
    const auto name = Upper(text::Trim(token.substr(0, equals)));
    for (const auto part : SplitOutsideQuotes(token.substr(equals + 1), ',')) {
        parameters.push_back({name, Unquoted(part)});
    }
}

// "[group.]NAME[;params]:value"; none for a line without a colon.
std::optional<Property> ParseHeader(std::string_view line) {
    bool quoted = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos) return std::nullopt;
    const auto tokens = SplitOutsideQuotes(line.substr(0, colon), ';');
    auto name = text::Trim(tokens.front());
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    Property property;
    property.name = Upper(name);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (!text::Trim(tokens[i]).empty()) AddParameter(property.parameters, tokens[i]);
    }
    property.value = std::string(line.substr(colon + 1));
    return property;
}

// A text value's bytes as UTF-8 after its encoding and charset.
std::string TextOf(const Property& property) {
    std::string bytes = property.Has("ENCODING", "QUOTED-PRINTABLE")
                            ? text::DecodeQuotedPrintable(property.value)
                            : property.value;
    if (property.Has("CHARSET", "ISO-8859-1")) {
        return text::Latin1ToUtf8(bytes);
    }
    return text::SanitizeUtf8(bytes);
}

// The parts of a structured value, split at unescaped ";", each unescaped. 2.1 knows only "\;".
std::vector<std::string> Parts(std::string_view value, bool v30, bool structured) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == ';' || (v30 && (next == ',' || next == '\\'))) {
                parts.back().push_back(next);
                ++i;
                continue;
            }
            if (v30 && (next == 'n' || next == 'N')) {
                parts.back().push_back('\n');
                ++i;
                continue;
            }
        }
        if (c == ';' && structured) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(c);
    }
    return parts;
}

std::string Joined(const std::vector<std::string>& name) {
    // Prefixes, given, additional, family, suffixes.
    static constexpr std::size_t kOrder[] = {3, 1, 2, 0, 4};
    std::string out;
    for (const auto index : kOrder) {
        if (index >= name.size()) continue;
        const auto part = text::Trim(name[index]);
        if (part.empty()) continue;
        if (!out.empty()) out.push_back(' ');
        out.append(part);
    }
    return out;
}

std::string PhotoType(std::string type) {
    if (type.starts_with("IMAGE/")) type.erase(0, 6);
    return type;
}

void Apply(Card& card, const Property& property, bool v30) {
    const auto& name = property.name;
    if (name == "VERSION") {
        card.version = std::string(text::Trim(property.value));
    } else if (name == "FN") {
        card.formattedName = Parts(TextOf(property), v30, false).front();
    } else if (name == "N") {
        card.name = Parts(TextOf(property), v30, true);
    } else if (name == "ORG") {
        card.organization = Parts(TextOf(property), v30, true).front();
    } else if (name == "TEL") {
        Telephone telephone;
        telephone.number = std::string(text::Trim(TextOf(property)));
        for (const auto& parameter : property.parameters) {
            if (parameter.name != "TYPE") continue;
            const auto type = Upper(parameter.value);
            if (type == "PREF") {
                telephone.preferred = true;
            } else if (!type.empty()) {
                telephone.types.push_back(type);
            }
        }
        card.telephones.push_back(std::move(telephone));
    } else if (name == "PHOTO") {
        const auto value = property.First("VALUE");
        card.photoType = PhotoType(property.First("TYPE"));
        if (property.Has("ENCODING", "BASE64") || property.Has("ENCODING", "B")) {
            auto bytes = text::DecodeBase64(property.value);
            if (!bytes) throw CardError("PHOTO is not base64");
            card.photo = std::move(*bytes);
        } else if (value == "URI" || value == "URL") {
            card.photoUrl = TextOf(property);
        }
    } else if (name == "X-IRMC-CALL-DATETIME") {
        card.callKind = property.First("TYPE");
        card.callDateTime = std::string(text::Trim(TextOf(property)));
    }
}

bool IsV30(std::span<const std::string_view> lines) {
    for (const auto line : lines) {
        const auto trimmed = text::Trim(line);
        if (trimmed.size() > 8 && EqualsNoCase(trimmed.substr(0, 8), "VERSION:")) {
            return text::Trim(trimmed.substr(8)) != "2.1";
        }
    }
    return false;
}

// The lines between BEGIN:VCARD and END:VCARD.
Card ParseCard(std::span<const std::string_view> lines) {
    const bool v30 = IsV30(lines);
    Card card;
    std::size_t at = 0;
    while (at < lines.size()) {
        std::string line(lines[at++]);
        if (text::Trim(line).empty()) continue;
        const bool quotedPrintable =
            Upper(std::string_view(line).substr(0, line.find(':'))).find("QUOTED-PRINTABLE") !=
            std::string::npos;
        while (at < lines.size()) {
            if (quotedPrintable && line.ends_with('=')) {
                // A soft line break: the next line is the value's own, indented or not.
                line.pop_back();
                line.append(lines[at++]);
            } else if (IsContinuation(lines[at])) {
                // Folded: in 3.0 the CRLF and one white space go, in 2.1 only the CRLF.
                line.append(lines[at++].substr(v30 ? 1 : 0));
            } else {
                break;
            }
        }
        auto property = ParseHeader(line);
        if (!property) continue;
        if (!v30 && property->Has("ENCODING", "BASE64")) {
            // 2.1 base64 runs to a blank line, its lines indented or not. A line with a colon
            // cannot be base64: it is the next property of a writer that left the blank out.
            while (at < lines.size() && !text::Trim(lines[at]).empty() &&
                   lines[at].find(':') == std::string_view::npos) {
                property->value.append(lines[at++]);
            }
        }
        Apply(card, *property, v30);
    }
    if (card.formattedName.empty()) {
        card.formattedName = Joined(card.name);
    }
    return card;
}

std::size_t SpanBytes(std::span<const std::string_view> lines) {
    if (lines.empty()) return 0;
    return static_cast<std::size_t>(lines.back().data() + lines.back().size() -
                                    lines.front().data());
}

}  // namespace

ParsedCards ParseCards(std::string_view bytes) {
    ParsedCards parsed;
    const auto lines = SplitLines(bytes);
    std::size_t index = 0;
    std::size_t at = 0;
    const auto skip = [&](const std::string& why) {
        parsed.skipped.push_back(fmt::format("card {}: {}", index, why));
        ++index;
    };
    while (at < lines.size()) {
        if (!Is(lines[at], "BEGIN:VCARD")) {
            ++at;
            continue;
        }
        const auto begin = at++;
        while (at < lines.size() && !Is(lines[at], "END:VCARD") && !Is(lines[at], "BEGIN:VCARD")) {
            ++at;
        }
        if (at == lines.size() || !Is(lines[at], "END:VCARD")) {
            skip("no END:VCARD");
            continue;
        }
        const std::span<const std::string_view> card(lines.data() + begin, at - begin + 1);
        ++at;
        if (SpanBytes(card) > kMaxCardBytes) {
            skip("larger than allowed");
            continue;
        }
        try {
            auto read = ParseCard(card.subspan(1, card.size() - 2));
            read.handle = fmt::format("{}.vcf", index++);
            parsed.cards.push_back(std::move(read));
        } catch (const CardError& error) {
            skip(error.what());
        }
    }
    return parsed;
}

std::vector<std::pair<std::string, std::string>> NumbersByType(const Card& card) {
    std::vector<std::pair<std::string, std::string>> numbers;
    std::map<std::string, int> seen;
    for (const auto& telephone : card.telephones) {
        const std::string type = telephone.types.empty() ? "VOICE" : telephone.types.front();
        const int count = ++seen[type];
        numbers.emplace_back(count == 1 ? type : fmt::format("{}{}", type, count), telephone.number);
    }
    return numbers;
}

std::string MainNumber(const Card& card) {
    for (const auto& telephone : card.telephones) {
        if (telephone.preferred) return telephone.number;
    }
    return card.telephones.empty() ? std::string() : card.telephones.front().number;
}

}  // namespace plat::corepwa::pbap
