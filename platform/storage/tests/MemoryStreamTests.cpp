// Streams over memory, the data writer over any stream, and stream references.

#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "plat/Exception.h"
#include "plat/storage/DataWriter.h"
#include "plat/storage/InMemoryRandomAccessStream.h"
#include "plat/storage/RandomAccessStreamReference.h"

namespace plat::storage::testing {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(InMemoryStreamTest, ReadsAndWritesInPlaceAtThePosition) {
    auto stream = std::make_shared<InMemoryRandomAccessStream>(Bytes("abcdef"), "text/plain");
    EXPECT_EQ(stream->ContentType(), "text/plain");
    EXPECT_EQ(stream->ReadAsync(4).Get(), Bytes("abcd"));
    EXPECT_EQ(stream->Position(), 4u);
    // Four bytes are asked for but two are left, so the read is short and the position stops at 6.
    // A further read at the end gives an empty result and does not fail.
    EXPECT_EQ(stream->ReadAsync(4).Get(), Bytes("ef"));
    EXPECT_EQ(stream->Position(), 6u);
    EXPECT_TRUE(stream->ReadAsync(4).Get().empty());
    EXPECT_EQ(stream->ReadAtAsync(1, 2).Get(), Bytes("bc"));
    // An offset far past the end is treated like the end of the stream and not as an error.
    EXPECT_TRUE(stream->ReadAtAsync(99, 2).Get().empty());

    stream->Seek(2);
    EXPECT_EQ(stream->WriteAsync(Bytes("XY")).Get(), 2u);
    // Writing replaces the bytes at the position and inserts nothing, so the length stays 6.
    EXPECT_EQ(stream->Bytes(), Bytes("abXYef"));
    // Past the end: the gap is zeros.
    stream->Seek(8);
    (void)stream->WriteAsync(Bytes("Z")).Get();
    // The stream held 6 bytes, so indexes 6 and 7 are the gap, "Z" lands at index 8 and the size
    // becomes 9.
    EXPECT_EQ(stream->Size(), 9u);
    EXPECT_EQ(stream->Bytes()[6], 0);
    EXPECT_TRUE(stream->FlushAsync().Get());

    stream->Dispose();
    EXPECT_THROW((void)stream->Size(), ObjectDisposedException);
    // After disposal the calls themselves throw; no Get() is needed to see the failure.
    EXPECT_THROW((void)stream->ReadAsync(1), ObjectDisposedException);
    EXPECT_THROW((void)stream->WriteAsync(Bytes("a")), ObjectDisposedException);
}

TEST(DataWriterTest, StoresWhatItBufferedAtTheStreamsPosition) {
    auto stream = std::make_shared<InMemoryRandomAccessStream>(Bytes("0123456789"));
    stream->Seek(3);
    DataWriter writer(stream);
    writer.WriteBytes(Bytes("ab"));
    writer.WriteBytes(Bytes("c"));
    EXPECT_EQ(writer.UnstoredBufferLength(), 3u);
    // The bytes wait in the writer, and the stream is unchanged until StoreAsync() runs.
    EXPECT_EQ(stream->Bytes(), Bytes("0123456789"));
    EXPECT_EQ(writer.StoreAsync().Get(), 3u);
    EXPECT_EQ(writer.UnstoredBufferLength(), 0u);
    // The first store emptied the buffer, so a second one writes nothing and returns 0 instead of
    // repeating the data.
    EXPECT_EQ(writer.StoreAsync().Get(), 0u);
    EXPECT_TRUE(writer.FlushAsync().Get());
    // The store began at position 3, so "abc" took the place of "345" and the rest stayed.
    EXPECT_EQ(stream->Bytes(), Bytes("012abc6789"));

    // Detaching hands back the very same stream and ends the writer's use: later writes to it
    // throw.
    EXPECT_EQ(writer.DetachStream(), stream);
    EXPECT_THROW(writer.WriteBytes(Bytes("x")), ObjectDisposedException);
    EXPECT_THROW(DataWriter(nullptr), ArgumentNullException);
}

class FileStreamWriterTest : public StorageTest {};

TEST_F(FileStreamWriterTest, AFailedStoreKeepsWhatCameBeforeAndIsNotRepeated) {
    WriteText(Local() / "out.bin", "");
    const auto file = LocalFolder()->GetFileAsync("out.bin").Get();
    DataWriter writer(file->OpenAsync(FileAccessMode::ReadWrite).Get());
    writer.WriteBytes(Bytes("first"));
    EXPECT_EQ(writer.StoreAsync().Get(), 5u);
    // The limit takes in the five bytes already stored, so two more fit (5 + 2 = 7) and the file
    // ends up as "firstse".
    Environment().FailWriteAfter(7);
    writer.WriteBytes(Bytes("second"));
    EXPECT_THROW((void)writer.StoreAsync().Get(), PlatformException);
    EXPECT_EQ(ReadText(Local() / "out.bin"), "firstse");
    // The buffer is emptied even though the store failed, so another store would not write the
    // "se" a second time.
    EXPECT_EQ(writer.UnstoredBufferLength(), 0u);
}

TEST_F(FileStreamWriterTest, ReferencesOpenTheirFileAnewOrHandBackTheirStream) {
    WriteText(Local() / "note.txt", "hello");
    const auto file = LocalFolder()->GetFileAsync("note.txt").Get();
    const auto byFile = RandomAccessStreamReference::CreateFromFile(file);
    const auto first = byFile->OpenReadAsync().Get();
    const auto second = byFile->OpenReadAsync().Get();
    // A reference made from a file opens a new stream each time, so disposing one leaves the other
    // readable.
    EXPECT_NE(first, second);
    first->Dispose();
    EXPECT_EQ(second->ReadAsync(5).Get(), Bytes("hello"));

    const auto memory = std::make_shared<InMemoryRandomAccessStream>(Bytes("m"));
    // A reference made from a stream returns that same object, so its users share one position and
    // one lifetime.
    EXPECT_EQ(RandomAccessStreamReference::CreateFromStream(memory)->OpenReadAsync().Get(), memory);
    EXPECT_THROW((void)RandomAccessStreamReference::CreateFromFile(nullptr), ArgumentNullException);
    EXPECT_THROW((void)RandomAccessStreamReference::CreateFromStream(nullptr), ArgumentNullException);
}

}  // namespace
}  // namespace plat::storage::testing
