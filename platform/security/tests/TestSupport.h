/*
 * Helpers for tests that wait on tasks, need bytes from text or need a scratch folder on disk.
 * Await bounds each wait, and FailureCode builds on it to turn a platform failure into a number to
 * compare.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "plat/Exception.h"
#include "plat/Task.h"

namespace plat::security::testing {

inline constexpr std::chrono::seconds kDeadline{20};

template <typename T>
T Await(const Task<T>& task) {
    // A task that hangs fails its test after 20 seconds. FailureCode does not catch this
    // std::runtime_error, so a timeout is not mistaken for a result of 0.
    if (!task.WaitFor(kDeadline)) {
        throw std::runtime_error("the task did not complete within the deadline");
    }
    return task.Get();
}

// The HRESULT of the platform failure a task ended with (0 when it did not fail so).
template <typename T>
std::int32_t FailureCode(const Task<T>& task) {
    try {
        (void)Await(task);
    } catch (const plat::Exception& failure) {
        return failure.HResult();
    }
    return 0;
}

inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // An odd last digit is dropped: "abc" gives the single byte 0xAB.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

inline std::vector<std::uint8_t> BytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X's, so it needs a mutable string.
        auto pattern = (std::filesystem::temp_directory_path() / "linkdeck-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw IOException("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace plat::security::testing
