#pragma once

// A sequence as one line of log text.

#include <concepts>
#include <iterator>
#include <ranges>
#include <sstream>
#include <string>
#include <utility>

namespace Brindlewave::Logging {

class IEnumerableExtensions {
public:
    IEnumerableExtensions() = delete;

    // One element: its text as is. Two or more: each text in single quotes, joined by ", "
    // ("'a', 'b', 'c'"). None: "".
    template <std::ranges::input_range Range, typename Formatter>
    requires std::convertible_to<
        std::invoke_result_t<Formatter&, std::ranges::range_reference_t<Range>>, std::string>
    [[nodiscard]] static std::string ToStringEnumerable(Range&& sequence, Formatter val) {
        std::string first;
        std::string joined;
        std::size_t count = 0;
        for (auto&& element : sequence) {
            std::string text = val(std::forward<decltype(element)>(element));
            if (count == 0) {
                first = std::move(text);
            } else {
                if (count == 1) {
                    joined.append("'").append(first).append("'");
                }
                joined.append(", '").append(text).append("'");
            }
            ++count;
        }
        return count <= 1 ? first : joined;
    }

    // The same with each element's default text form (what `operator<<` writes).
    template <std::ranges::input_range Range>
    [[nodiscard]] static std::string ToStringEnumerable(Range&& sequence) {
        return ToStringEnumerable(std::forward<Range>(sequence), [](const auto& element) {
            if constexpr (std::convertible_to<decltype(element), std::string>) {
                return std::string(element);
            } else {
                std::ostringstream out;
                out << element;
                return std::move(out).str();
            }
        });
    }
};

}  // namespace Brindlewave::Logging
