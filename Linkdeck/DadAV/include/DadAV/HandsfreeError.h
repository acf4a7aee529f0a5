#pragma once

// An error the hands-free web object hands to script with its connection-error event.
// Immutable once built.

#include <string>
#include <utility>

namespace DadAV {

class HandsfreeError final {
public:
    HandsfreeError(bool popup, std::string title, std::string text)
        : _popup(popup), _title(std::move(title)), _text(std::move(text)) {}

    // Whether the page shows the error as a pop-up.
    [[nodiscard]] bool popup() const noexcept { return _popup; }
    [[nodiscard]] const std::string& title() const noexcept { return _title; }
    [[nodiscard]] const std::string& text() const noexcept { return _text; }

private:
    bool _popup;
    std::string _title;
    std::string _text;
};

}  // namespace DadAV
