/*
 * Ties a directory on disk to the lifetime of one object: the constructor creates it and the
 * destructor deletes the tree.
 */
#pragma once

// A fresh folder under the system's temporary directory, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace LinkdeckPwa::Testing {

class TempFolder {
public:
    TempFolder() {
        auto pattern =
            (std::filesystem::temp_directory_path() / "linkdeckpwa-test-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so pattern names the
        // folder only after this call.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace LinkdeckPwa::Testing
