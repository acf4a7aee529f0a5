#pragma once

#include <string_view>

#include "plat/ui/Color.h"

namespace plat::ui {

class ColorHelper {
public:
    ColorHelper() = delete;
    // "#" and 3, 4, 6 or 8 hex digits (alpha first when present, short forms doubled digit by
    // digit, alpha 255 when absent), or a named colour: the CSS names and Transparent, in any
    // case. Anything else throws plat::FormatException naming the text.
    [[nodiscard]] static Color ToColor(std::string_view text);
};

}  // namespace plat::ui
