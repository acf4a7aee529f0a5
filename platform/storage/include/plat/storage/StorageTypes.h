#pragma once

// The option and kind enumerations of the storage layer.

#include <cstdint>

namespace plat::storage {

enum class CreationCollisionOption : std::int32_t {
    GenerateUniqueName = 0,
    ReplaceExisting = 1,
    FailIfExists = 2,
    OpenIfExists = 3,
};

enum class NameCollisionOption : std::int32_t {
    GenerateUniqueName = 0,
    ReplaceExisting = 1,
    FailIfExists = 2,
};

enum class StorageDeleteOption : std::int32_t {
    Default = 0,
    PermanentDelete = 1,
};

enum class StorageItemTypes : std::uint32_t {
    None = 0,
    File = 1,
    Folder = 2,
};

enum class FileAccessMode : std::int32_t {
    Read = 0,
    ReadWrite = 1,
};

// The operations a test can make fail through StorageEnvironment::FailNext.
enum class StorageOperation : std::int32_t {
    GetItem,
    CreateFile,
    CreateFolder,
    Copy,
    Move,
    Rename,
    Delete,
    List,
    Open,
    Properties,
};

}  // namespace plat::storage
