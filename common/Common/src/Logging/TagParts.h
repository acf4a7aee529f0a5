#pragma once

// The two halves of a source file's tag, as views into the path, so that the facade can build
// the tag without allocating.

#include <string_view>

namespace Brindlewave::Logging::detail {

struct TagParts {
    std::string_view folder;  // empty, and no ".", when the path has no separator
    std::string_view stem;
    bool has_folder = false;
};

[[nodiscard]] TagParts SplitTag(std::string_view file) noexcept;

}  // namespace Brindlewave::Logging::detail
