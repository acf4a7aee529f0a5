#include "Common/Logging/LoggingUtils.h"

#include <fmt/format.h>

#include <random>

namespace Brindlewave::Logging {
namespace {

constexpr std::string_view kSeparators = "/\\";
constexpr std::string_view kAnonymousNamespace = "(anonymous namespace)";
constexpr std::string_view kOperator = "operator";
constexpr std::string_view kConstructorName = ".ctor";

[[nodiscard]] bool IsIdentifierChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '~';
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
        const std::string_view rest = signature.substr(i);
        if (rest.starts_with(kAnonymousNamespace)) {
            i += kAnonymousNamespace.size() - 1;
            continue;
        }
        const bool word_start = i == 0 || !IsIdentifierChar(signature[i - 1]);
        if (angle_depth == 0 && word_start && rest.starts_with(kOperator) &&
            (rest.size() == kOperator.size() || !IsIdentifierChar(rest[kOperator.size()]))) {
            // "operator()" and "operator<" would confuse the bracket count.
            const std::size_t after = i + kOperator.size();
            const std::size_t paren = signature.substr(after).starts_with("()")
                                          ? signature.find('(', after + 2)
                                          : signature.find('(', after);
            return {paren, i};
        }
        const char c = signature[i];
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

std::string LoggingUtils::FileToTag(std::string_view file) {
    const std::size_t last = file.find_last_of(kSeparators);
    std::string_view folder;
    std::string_view name = file;
    if (last != std::string_view::npos) {
        name = file.substr(last + 1);
        const std::string_view before = file.substr(0, last);
        const std::size_t previous = before.find_last_of(kSeparators);
        folder = previous == std::string_view::npos ? before : before.substr(previous + 1);
    }
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    if (last == std::string_view::npos) {
        return std::string(name);
    }
    std::string tag;
    tag.reserve(folder.size() + 1 + name.size());
    tag.append(folder).append(".").append(name);
    return tag;
}

std::string LoggingUtils::UniqueTag(std::string_view clsName) {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> distribution(0, 9998);
    return fmt::format("{}-{:04d}", clsName, distribution(generator));
}

std::string LoggingUtils::MemberName(std::string_view signature) {
    if (const std::size_t with = signature.find(" [with "); with != std::string_view::npos) {
        signature = signature.substr(0, with);
    }
    const NameEnd end = FindParameterList(signature);
    if (end.paren == std::string_view::npos) {
        return std::string(signature);
    }
    if (end.operator_start != std::string_view::npos) {
        std::string_view name = signature.substr(end.operator_start, end.paren - end.operator_start);
        return std::string(name);
    }
    const std::string_view head = signature.substr(0, end.paren);
    const std::string_view name = LastIdentifier(head);
    if (name.empty()) {
        return std::string(signature);
    }
    // A constructor is the member named like the class that holds it: "ns::C::C".
    std::string_view qualifier = DropTemplateArguments(head);
    qualifier = qualifier.substr(0, qualifier.size() - name.size());
    if (qualifier.ends_with("::")) {
        qualifier.remove_suffix(2);
        if (LastIdentifier(qualifier) == name) {
            return std::string(kConstructorName);
        }
    }
    return std::string(name);
}

}  // namespace Brindlewave::Logging
