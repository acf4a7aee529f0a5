// Page bodies from a server through the inline-script scanner: every script it finds must be
// a piece of the page and hold no closing tag of its own.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <plat/webview/DocumentSource.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    std::string lowered(page);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& script : plat::webview::InlineScripts(page)) {
        std::string lowerScript(script);
        std::transform(lowerScript.begin(), lowerScript.end(), lowerScript.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (page.find(script) == std::string_view::npos || lowerScript.find("</script") != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
