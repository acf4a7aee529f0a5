/*
 * Wraps either a file or a ready stream behind one way to open it for reading; the two factories
 * refuse null and set exactly one of the two.
 */
#include "plat/storage/RandomAccessStreamReference.h"

#include "plat/Exception.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {

std::shared_ptr<RandomAccessStreamReference> RandomAccessStreamReference::CreateFromFile(
    std::shared_ptr<StorageFile> file) {
    if (!file) throw ArgumentNullException("The file is null.");
    return std::make_shared<RandomAccessStreamReference>(std::move(file), nullptr);
}

std::shared_ptr<RandomAccessStreamReference> RandomAccessStreamReference::CreateFromStream(
    std::shared_ptr<IRandomAccessStream> stream) {
    if (!stream) throw ArgumentNullException("The stream is null.");
    return std::make_shared<RandomAccessStreamReference>(nullptr, std::move(stream));
}

Task<std::shared_ptr<IRandomAccessStream>> RandomAccessStreamReference::OpenReadAsync() const {
    // The stream is handed out as the same object each time, so its readers share one position,
    // while a file is asked to open anew.
    if (stream_) co_return stream_;
    co_return co_await file_->OpenReadAsync();
}

}  // namespace plat::storage
