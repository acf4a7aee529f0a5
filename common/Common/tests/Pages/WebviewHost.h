#pragma once

// A stand-in for a page class, so that the facade sees a call site in "Pages/WebviewHost".

#include <string_view>

namespace Brindlewave::Tests::Pages {

class WebviewHost {
public:
    static void Start();
    static void StartWithText(std::string_view text);
    static void StartPrivate(std::string_view text);
};

}  // namespace Brindlewave::Tests::Pages
