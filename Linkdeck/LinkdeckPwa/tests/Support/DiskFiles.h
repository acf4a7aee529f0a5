#pragma once

// Small helpers of the disk object tests: waiting on a task, writing and reading fixture files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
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

// Every entry beneath `root`: "folder" or "file:" and its content.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        entries[std::filesystem::relative(entry.path(), root).string()] =
            entry.is_directory() ? "folder" : "file:" + ReadText(entry.path());
    }
    return entries;
}

// A wrapper around the file or folder at an absolute path the storage layer lets the app reach.
inline std::shared_ptr<WebObjects::Disk::StorageItemWrapper> FileAt(const std::filesystem::path& path) {
    return std::make_shared<WebObjects::Disk::StorageItemWrapper>(
        Await(plat::storage::StorageFile::GetFileFromPathAsync(path.string())));
}
inline std::shared_ptr<WebObjects::Disk::StorageFolderWrapper> FolderAt(const std::filesystem::path& path) {
    return std::make_shared<WebObjects::Disk::StorageFolderWrapper>(
        Await(plat::storage::StorageFolder::GetFolderFromPathAsync(path.string())));
}

}  // namespace LinkdeckPwa::Testing
