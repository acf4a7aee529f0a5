#pragma once

// A way to open a stream later: over a file (opened for reading anew each time) or over a
// stream that already exists (handed back as it is).

#include <memory>

#include "plat/Task.h"
#include "plat/storage/IRandomAccessStream.h"

namespace plat::storage {

class StorageFile;

class RandomAccessStreamReference {
public:
    // ArgumentNullException for a null file or stream.
    [[nodiscard]] static std::shared_ptr<RandomAccessStreamReference> CreateFromFile(std::shared_ptr<StorageFile> file);
    [[nodiscard]] static std::shared_ptr<RandomAccessStreamReference> CreateFromStream(
        std::shared_ptr<IRandomAccessStream> stream);

    Task<std::shared_ptr<IRandomAccessStream>> OpenReadAsync() const;

    RandomAccessStreamReference(std::shared_ptr<StorageFile> file, std::shared_ptr<IRandomAccessStream> stream)
        : file_(std::move(file)), stream_(std::move(stream)) {}

private:
    std::shared_ptr<StorageFile> file_;
    std::shared_ptr<IRandomAccessStream> stream_;
};

}  // namespace plat::storage
