#include "Common/Logging/LoggingUtils.h"

#include <fmt/format.h>

#include <random>

#include "TagParts.h"

namespace Brindlewave::Logging {
namespace {

constexpr std::string_view kAnonymousNamespace = "(anonymous namespace)";
constexpr std::string_view kOperator = "operator";
constexpr std::string_view kConstructorName = ".ctor";

// Position of the last "/" or "\\" in `text` before `end`, or npos.
[[nodiscard]] std::size_t LastSeparator(std::string_view text, std::size_t end) noexcept {
    for (std::size_t i = end; i-- > 0;) {
        if (text[i] == '/' || text[i] == '\\') {
            return i;
        }
    }
    return std::string_view::npos;
}

[[nodiscard]] bool IsIdentifierChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '~';
}

// Removes a trailing "<...>" (balanced) from `text`.
[[nodiscard]] std::string_view DropTemplateArguments(std::string_view text) noexcept {
    if (text.empty() || text.back() != '>') {
        return text;
    }
    int depth = 0;
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == '>') {
            ++depth;
        } else if (text[i] == '<' && --depth == 0) {
            return text.substr(0, i);
        }
    }
    return text;
}

// The identifier at the end of `text` (after template arguments are dropped).
[[nodiscard]] std::string_view LastIdentifier(std::string_view text) noexcept {
    text = DropTemplateArguments(text);
    std::size_t start = text.size();
    while (start > 0 && IsIdentifierChar(text[start - 1])) {
        --start;
    }
    return text.substr(start);
}

// Position of the parameter list's "(" and, for operators, where the operator's name starts.
struct NameEnd {
    std::size_t paren = std::string_view::npos;
    std::size_t operator_start = std::string_view::npos;
};

[[nodiscard]] NameEnd FindParameterList(std::string_view signature) noexcept {
    int angle_depth = 0;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '(' && signature.substr(i).starts_with(kAnonymousNamespace)) {
            i += kAnonymousNamespace.size() - 1;
            continue;
        }
        if (c == 'o' && angle_depth == 0 && (i == 0 || !IsIdentifierChar(signature[i - 1]))) {
            const std::string_view rest = signature.substr(i);
            if (rest.starts_with(kOperator) &&
                (rest.size() == kOperator.size() || !IsIdentifierChar(rest[kOperator.size()]))) {
                // "operator()" and "operator<" would confuse the bracket count.
                const std::size_t after = i + kOperator.size();
                const std::size_t paren = signature.substr(after).starts_with("()")
                                              ? signature.find('(', after + 2)
                                              : signature.find('(', after);
                return {paren, i};
            }
        }
        if (c == '<') {
            ++angle_depth;
        } else if (c == '>' && angle_depth > 0) {
            --angle_depth;
        } else if (c == '(' && angle_depth == 0) {
            return {i, std::string_view::npos};
        }
    }
    return {};
}

}  // namespace

namespace detail {

TagParts SplitTag(std::string_view file) noexcept {
    TagParts parts;
    const std::size_t last = LastSeparator(file, file.size());
    std::string_view name = file;
    if (last != std::string_view::npos) {
        name = file.substr(last + 1);
        const std::string_view before = file.substr(0, last);
        const std::size_t previous = LastSeparator(before, before.size());
        parts.folder = previous == std::string_view::npos ? before : before.substr(previous + 1);
        parts.has_folder = true;
    }
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    parts.stem = name;
    return parts;
}

}  // namespace detail

std::string LoggingUtils::FileToTag(std::string_view file) {
    const detail::TagParts parts = detail::SplitTag(file);
    if (!parts.has_folder) {
        return std::string(parts.stem);
    }
    std::string tag;
    tag.reserve(parts.folder.size() + 1 + parts.stem.size());
    tag.append(parts.folder).append(".").append(parts.stem);
    return tag;
}

std::string LoggingUtils::UniqueTag(std::string_view clsName) {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> distribution(0, 9998);
    return fmt::format("{}-{:04d}", clsName, distribution(generator));
}

std::string_view LoggingUtils::MemberName(std::string_view signature) {
    if (signature.ends_with(']')) {
        if (const std::size_t with = signature.rfind(" [with "); with != std::string_view::npos) {
            signature = signature.substr(0, with);
        }
    }
    const NameEnd end = FindParameterList(signature);
    if (end.paren == std::string_view::npos) {
        return signature;
    }
    if (end.operator_start != std::string_view::npos) {
        return signature.substr(end.operator_start, end.paren - end.operator_start);
    }
    const std::string_view head = signature.substr(0, end.paren);
    const std::string_view name = LastIdentifier(head);
    if (name.empty()) {
        return signature;
    }
    // A constructor is the member named like the class that holds it: "ns::C::C".
    std::string_view qualifier = DropTemplateArguments(head);
    qualifier = qualifier.substr(0, qualifier.size() - name.size());
    if (qualifier.ends_with("::")) {
        qualifier.remove_suffix(2);
        if (LastIdentifier(qualifier) == name) {
            return kConstructorName;
        }
    }
    return name;
}

}  // namespace Brindlewave::Logging
