#pragma once

// Small helpers of the disk object tests: waiting on a task, writing and reading fixture files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plat/Task.h"

namespace LinkdeckPwa::Testing {

template <typename T>
T Await(plat::Task<T> task) {
    EXPECT_TRUE(task.WaitFor(std::chrono::seconds(30)));
    return task.Get();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace LinkdeckPwa::Testing
