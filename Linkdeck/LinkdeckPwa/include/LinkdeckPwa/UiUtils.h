#pragma once

// Window chrome the page adjusts: the title bar's colours and an image's placement. Static
// only; script cannot construct it.

#include <memory>
#include <string>

#include <plat/ui/Image.h>

namespace LinkdeckPwa {

class UiUtils {
public:
    UiUtils() = delete;

    // Callable from any thread: posts the work to the main dispatcher and returns. A colour
    // text that does not parse fails the posted work, which the dispatcher reports.
    static void SetTitleBarTheme(const std::string& foregroundColorHex,
                                 const std::string& backgroundColorHex,
                                 const std::string& backgroundInactiveHex);
    // Left, top, height, width, in that order, on the calling thread. Throws
    // plat::ArgumentNullException for a null image.
    static void UpdateImagePositionAndSize(const std::shared_ptr<plat::ui::Image>& imageToUpdate,
                                           plat::ui::Rect referenceToUse);
};

}  // namespace LinkdeckPwa
