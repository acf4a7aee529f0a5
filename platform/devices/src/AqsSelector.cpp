#include "plat/devices/AqsSelector.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plat/Exception.h"

namespace plat::devices {
namespace {

constexpr std::string_view kDevObjectTypeKey = "System.Devices.DevObjectType";
constexpr std::string_view kBooleanTrue = "System.StructuredQueryType.Boolean#True";
constexpr std::string_view kBooleanFalse = "System.StructuredQueryType.Boolean#False";
constexpr std::string_view kParamName = "selector";

[[noreturn]] void Reject(std::string_view reason, std::size_t offset) {
    // The selector itself stays out of the message: it may come from script and be huge.
    throw ArgumentException("Invalid device selector: " + std::string(reason) + " at offset " +
                                std::to_string(offset) + ".",
                            std::string(kParamName), nullptr);
}

[[nodiscard]] char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// A comparison's right-hand side. Quoted text that reads as a braced GUID keeps both forms, so
// it equals a GUID property as well as the same text.
struct QuotedText {
    std::string text;
    std::optional<Guid> guid;
};
using SelectorValue = std::variant<QuotedText, std::int64_t, bool>;

}  // namespace

class AqsSelector::Node {
public:
    struct Comparison {
        std::string key;
        bool equal = true;
        SelectorValue value;
    };
    struct Junction {
        bool all = true;  // AND when true, OR when false
        std::vector<std::shared_ptr<const Node>> operands;
    };

    explicit Node(Comparison comparison) : content_(std::move(comparison)) {}
    explicit Node(Junction junction) : content_(std::move(junction)) {}

    [[nodiscard]] bool Matches(DeviceInformationKind kind, const DeviceProperties& properties) const {
        if (const auto* comparison = std::get_if<Comparison>(&content_)) {
            return ValueEquals(*comparison, kind, properties) == comparison->equal;
        }
        const auto& junction = std::get<Junction>(content_);
        for (const auto& operand : junction.operands) {
            if (operand->Matches(kind, properties) != junction.all) {
                return !junction.all;
            }
        }
        return junction.all;
    }

private:
    [[nodiscard]] static bool ValueEquals(const Comparison& comparison, DeviceInformationKind kind,
                                          const DeviceProperties& properties) {
        if (comparison.key == kDevObjectTypeKey) {
            const auto* number = std::get_if<std::int64_t>(&comparison.value);
            return number != nullptr && *number == static_cast<std::int64_t>(kind);
        }
        const PropertyValue* property = properties.Find(comparison.key);
        if (property == nullptr) {
            return false;
        }
        return std::visit(
            [property](const auto& expected) { return PropertyEquals(*property, expected); },
            comparison.value);
    }

    [[nodiscard]] static bool PropertyEquals(const PropertyValue& property, const QuotedText& expected) {
        if (const auto* text = std::get_if<std::string>(&property)) {
            if (EqualsIgnoringAsciiCase(*text, expected.text)) {
                return true;
            }
            // The same GUID written with or without braces, in either case.
            const auto parsed = Guid::TryParse(*text);
            return expected.guid && parsed && *parsed == *expected.guid;
        }
        const auto* guid = std::get_if<Guid>(&property);
        return guid != nullptr && expected.guid && *guid == *expected.guid;
    }
    [[nodiscard]] static bool PropertyEquals(const PropertyValue& property, std::int64_t expected) {
        const auto* number = std::get_if<std::int64_t>(&property);
        return number != nullptr && *number == expected;
    }
    [[nodiscard]] static bool PropertyEquals(const PropertyValue& property, bool expected) {
        const auto* flag = std::get_if<bool>(&property);
        return flag != nullptr && *flag == expected;
    }

    std::variant<Comparison, Junction> content_;
};

namespace {

using Node = AqsSelector::Node;

// Recursive descent over the text. Recursion deepens only at "(", which the nesting cap
// bounds, so hostile input cannot exhaust the stack; every step consumes input, so the work
// is linear in the (capped) length.
class SelectorParser {
public:
    explicit SelectorParser(std::string_view text) : text_(text) {}

    [[nodiscard]] std::shared_ptr<const Node> ParseAll() {
        auto root = ParseOrList(0);
        SkipSpace();
        if (!AtEnd()) {
            Reject(Peek() == ')' ? "unbalanced ')'" : "unexpected text", pos_);
        }
        return root;
    }

private:
    [[nodiscard]] std::shared_ptr<const Node> ParseOrList(std::size_t depth) {
        return ParseJunction(depth, "OR", false);
    }

    [[nodiscard]] std::shared_ptr<const Node> ParseAndList(std::size_t depth) {
        return ParseJunction(depth, "AND", true);
    }

    // One junction of operands (AND) or of AND-lists (OR); a single operand stands alone.
    [[nodiscard]] std::shared_ptr<const Node> ParseJunction(std::size_t depth, std::string_view keyword,
                                                            bool all) {
        Node::Junction junction{all, {}};
        junction.operands.push_back(all ? ParseOperand(depth) : ParseAndList(depth));
        while (ConsumeKeyword(keyword)) {
            junction.operands.push_back(all ? ParseOperand(depth) : ParseAndList(depth));
        }
        if (junction.operands.size() == 1) {
            return std::move(junction.operands.front());
        }
        return std::make_shared<const Node>(std::move(junction));
    }

    [[nodiscard]] std::shared_ptr<const Node> ParseOperand(std::size_t depth) {
        SkipSpace();
        if (AtEnd()) {
            Reject("missing condition", pos_);
        }
        if (Peek() == '(') {
            if (depth + 1 > AqsSelector::kMaxNesting) {
                Reject("nesting too deep", pos_);
            }
            ++pos_;
            auto inner = ParseOrList(depth + 1);
            SkipSpace();
            if (AtEnd() || Peek() != ')') {
                Reject("missing ')'", pos_);
            }
            ++pos_;
            return inner;
        }
        return ParseComparison();
    }

    [[nodiscard]] std::shared_ptr<const Node> ParseComparison() {
        const std::size_t keyStart = pos_;
        const std::string_view key = TakeWord();
        if (key.empty()) {
            Reject("expected a property name", keyStart);
        }
        if (key == "AND" || key == "OR") {
            Reject("missing condition", keyStart);
        }
        for (const char c : key) {
            if (c == '#') {
                Reject("invalid property name", keyStart);
            }
        }
        Node::Comparison comparison;
        comparison.key = std::string(key);
        if (Consume(":=")) {
            comparison.equal = true;
        } else if (Consume(":<>")) {
            comparison.equal = false;
        } else {
            Reject("expected ':=' or ':<>'", pos_);
        }
        comparison.value = ParseValue();
        return std::make_shared<const Node>(std::move(comparison));
    }

    [[nodiscard]] SelectorValue ParseValue() {
        SkipSpace();
        const std::size_t start = pos_;
        if (!AtEnd() && Peek() == '"') {
            const std::size_t close = text_.find('"', pos_ + 1);
            if (close == std::string_view::npos) {
                Reject("unterminated quoted text", start);
            }
            QuotedText quoted{std::string(text_.substr(pos_ + 1, close - pos_ - 1)), std::nullopt};
            pos_ = close + 1;
            if (quoted.text.starts_with('{')) {
                quoted.guid = Guid::TryParse(quoted.text);
                if (!quoted.guid) {
                    Reject("malformed GUID", start);
                }
            }
            return quoted;
        }
        const std::string_view word = TakeWord();
        if (word == kBooleanTrue) {
            return true;
        }
        if (word == kBooleanFalse) {
            return false;
        }
        std::int64_t number = 0;
        const char* const first = word.data();
        const char* const last = word.data() + word.size();
        if (!word.empty()) {
            const auto [end, error] = std::from_chars(first, last, number);
            if (error == std::errc() && end == last) {
                return number;
            }
        }
        Reject("expected a value", start);
    }

    // A run of characters that may form a name or a bare value.
    [[nodiscard]] std::string_view TakeWord() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsWordChar(Peek())) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    [[nodiscard]] static bool IsWordChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '#' || c == '-';
    }

    // The keyword as a whole word, surrounded by space or a parenthesis.
    [[nodiscard]] bool ConsumeKeyword(std::string_view keyword) {
        SkipSpace();
        if (text_.substr(pos_, keyword.size()) != keyword) {
            return false;
        }
        const std::size_t after = pos_ + keyword.size();
        if (after < text_.size() && IsWordChar(text_[after])) {
            return false;
        }
        pos_ = after;
        return true;
    }

    [[nodiscard]] bool Consume(std::string_view token) {
        if (text_.substr(pos_, token.size()) != token) {
            return false;
        }
        pos_ += token.size();
        return true;
    }

    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) {
            ++pos_;
        }
    }

    [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }
    [[nodiscard]] char Peek() const { return text_[pos_]; }

    std::string_view text_;
    std::size_t pos_ = 0;
};

[[nodiscard]] bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

AqsSelector::AqsSelector() = default;

AqsSelector AqsSelector::Parse(std::string_view text) {
    if (text.size() > kMaxLength) {
        Reject("longer than the limit", kMaxLength);
    }
    if (IsBlank(text)) {
        return AqsSelector();
    }
    return AqsSelector(SelectorParser(text).ParseAll());
}

bool AqsSelector::Matches(DeviceInformationKind kind, const DeviceProperties& properties) const {
    return root_ == nullptr || root_->Matches(kind, properties);
}

}  // namespace plat::devices
