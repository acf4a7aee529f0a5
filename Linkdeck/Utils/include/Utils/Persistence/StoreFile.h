#pragma once

// A store kept as one whole file: read whole, replaced whole as one step.
//
// Replacing writes a new file beside the old one (same folder, a unique name, mode 0600),
// flushes it to disk, renames it over the old one and flushes the folder: a crash or a failed
// write at any point leaves either the old file or the new one, never a part of either, and a
// failure removes the new file. The folder is created (mode 0700) when missing.
//
// Threads: blocking I/O; call it off the UI thread. Calls on one object must not overlap (each
// store serialises its own writes).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Brindlewave::Utils::Persistence {

class StoreFile {
public:
    // Writes all of `text` to the open descriptor `fd`, throwing plat::IOException on failure.
    using ContentWriter = std::function<void(int fd, std::string_view text)>;

    // `writer` replaces the plain write (tests inject failures with it).
    explicit StoreFile(std::filesystem::path path, ContentWriter writer = {});

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }

    // The file's content; none when there is no file. Throws plat::IOException when it
    // exists but cannot be read.
    [[nodiscard]] std::optional<std::string> ReadText() const;

    // Replaces the file's content with `text`. Throws plat::IOException; the old file is then
    // untouched.
    void ReplaceText(std::string_view text) const;

    // The plain writer.
    static void WriteAll(int fd, std::string_view text);

private:
    std::filesystem::path path_;
    ContentWriter writer_;
};

}  // namespace Brindlewave::Utils::Persistence
