#pragma once

// Files whose content is produced when someone reads them (`StorageFile::
// ReplaceWithStreamedFileAsync`). Each read calls the file's handler with a
// `StreamedFileDataRequest`; the handler writes the data and disposes the request, or fails
// it. Several reads may be served at once.
//
// Here a streamed file is a FIFO (mode 0600) that replaced the placeholder atomically. One
// thread per live streamed file waits for an outside reader to open it, serves that reader
// through the handler, then waits again; readers that open it at the same moment share one
// pipe. A FIFO carries no error: Incomplete and Failed close the pipe early, so an outside
// reader sees the data end. In-process reads of the path (open, copy), through whichever
// StorageFile names it, are served through the handler too and see the two outcomes as
// distinct failures: Incomplete is PlatformException 0x80070026, Failed is IOException. Such
// a read holds its worker thread until the handler finishes. Any other FIFO, device or socket
// is refused with IOException, so no worker thread blocks on one.
//
// The waiting thread lives as long as the streamed file: deleting the file through the layer,
// or dropping the last StorageFile object that came from the replacement, releases it first,
// and a read in flight then ends as Failed.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "plat/Task.h"

namespace plat::storage {

enum class StreamedFileFailureMode : std::int32_t {
    Failed = 0,
    CurrentlyUnavailable = 1,
    Incomplete = 2
};

namespace detail {
// Where one read's data goes (a pipe to an outside reader, or memory for an in-process one).
class StreamSink;
}  // namespace detail

class StreamedFileDataRequest {
public:
    explicit StreamedFileDataRequest(std::shared_ptr<detail::StreamSink> sink)
        : sink_(std::move(sink)) {}
    // A request dropped without an ending fails its read.
    ~StreamedFileDataRequest();
    StreamedFileDataRequest(const StreamedFileDataRequest&) = delete;
    StreamedFileDataRequest& operator=(const StreamedFileDataRequest&) = delete;

    // Appends to the data, on the thread pool. A reader that went away makes later writes do
    // nothing; after an ending, ObjectDisposedException.
    Task<void> WriteAsync(std::vector<std::uint8_t> bytes);
    // Ends the data early with `mode`; later endings do nothing.
    void FailAndClose(StreamedFileFailureMode mode);
    // Ends the data: it is complete.
    void Dispose();

private:
    std::shared_ptr<detail::StreamSink> sink_;
};

using StreamedFileDataRequestedHandler =
    std::function<void(std::shared_ptr<StreamedFileDataRequest>)>;

}  // namespace plat::storage
