#pragma once

// Text as it crosses the bridge to the native core. `Text` is UTF-8 and keeps none (a null
// pointer at the boundary) apart from empty. Narrow text is the Linux codeset, UTF-8, so it
// passes through unchanged and arrives intact; wide text is converted to and from UTF-16,
// with U+FFFD for what does not convert (bad UTF-8, an unpaired surrogate).

#include <optional>
#include <string>
#include <string_view>

namespace Brindlewave::Swig {

using Text = std::optional<std::string>;

[[nodiscard]] std::u16string ToUtf16(std::string_view text);
[[nodiscard]] std::string FromUtf16(std::u16string_view text);

// A narrow argument: the text's own bytes for the duration of the call, null for none.
[[nodiscard]] inline const char* NarrowArg(const Text& text) noexcept {
    return text ? text->c_str() : nullptr;
}

// A wide argument: a UTF-16 copy that lives until the end of the full expression holding
// the call, null for none.
class WideArg {
public:
    explicit WideArg(const Text& text) {
        if (text) {
            wide_ = ToUtf16(*text);
        }
    }
    WideArg(const WideArg&) = delete;
    WideArg& operator=(const WideArg&) = delete;

    [[nodiscard]] const char16_t* get() const noexcept { return wide_ ? wide_->c_str() : nullptr; }
    operator const char16_t*() const noexcept { return get(); }  // NOLINT: passed to entries

private:
    std::optional<std::u16string> wide_;
};

}  // namespace Brindlewave::Swig
