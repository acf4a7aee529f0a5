/*
 * Gives each storage test a temporary folder with a storage environment rooted in its "data"
 * subfolder, plus helpers that go to the disk directly. Tests can therefore prepare and check
 * files without relying on the storage classes they exercise.
 */
#pragma once

// A fresh data root per test, a snapshot of a tree for "nothing changed" checks, and small
// file helpers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../../appmodel/tests/TempFolder.h"
#include "plat/storage/StorageEnvironment.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage::testing {

namespace fs = std::filesystem;

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so check
// existence separately where the difference matters.
inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every entry beneath `root` with its kind and content (links by target, not followed).
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = fs::relative(it->path(), root).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be recorded as a folder.
        if (it->is_symlink()) {
            entries[relative] = "link:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            entries[relative] = "folder";
        } else {
            entries[relative] = "file:" + ReadText(it->path());
        }
    }
    return entries;
}

class StorageTest : public ::testing::Test {
protected:
    StorageTest() : scope_(temp_.Path() / "data") {}

    [[nodiscard]] fs::path Root() const { return temp_.Path(); }
    [[nodiscard]] fs::path Local() const { return temp_.Path() / "data" / "LocalState"; }
    [[nodiscard]] StorageEnvironment& Environment() const { return scope_.Environment(); }
    [[nodiscard]] std::shared_ptr<StorageFolder> LocalFolder() const { return ApplicationDataFolders::LocalFolder(); }

private:
    // Must stay declared before the scope, whose constructor argument uses its path; it is also
    // destroyed after the scope.
    appmodel::testing::TempFolder temp_;
    ScopedStorageEnvironment scope_;
};

}  // namespace plat::storage::testing
