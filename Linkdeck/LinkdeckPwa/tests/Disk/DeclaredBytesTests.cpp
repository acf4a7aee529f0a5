// Reading a stream by its declared size when it holds fewer bytes, or hands them out in pieces.

#include <gtest/gtest.h>

#include <algorithm>

#include "LinkdeckPwa/DeclaredBytes.h"
#include "plat/Exception.h"
#include "plat/storage/InMemoryRandomAccessStream.h"

namespace LinkdeckPwa {
namespace {

// Declares `declared` bytes whatever it holds, and gives at most `piece` bytes per read.
class DeclaredStream final : public plat::storage::InMemoryRandomAccessStream {
public:
    // The bytes go to the base stream, while the declared size and the piece limit stay here, so
    // what is announced and what can be read vary independently.
    DeclaredStream(std::vector<std::uint8_t> bytes, std::uint64_t declared, std::uint32_t piece)
        : InMemoryRandomAccessStream(std::move(bytes)), declared_(declared), piece_(piece) {}
    // Replaces the true length of the held bytes, so a reader that trusts Size sees the announced
    // figure.
    [[nodiscard]] std::uint64_t Size() const override { return declared_; }
    plat::Task<std::vector<std::uint8_t>> ReadAsync(std::uint32_t count) override {
        // A read may return fewer bytes than asked for without the stream being at its end. With
        // ten bytes held and a piece of 3, a reader asking for the rest each time gets 3, 3, 3 and
        // then 1.
        return InMemoryRandomAccessStream::ReadAsync(std::min(count, piece_));
    }

private:
    std::uint64_t declared_;
    std::uint32_t piece_;
};

TEST(DeclaredBytesTest, GivesTheBytesReadNeverAZeroTail) {
    const std::vector<std::uint8_t> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> held;
        std::uint64_t declared;
        std::uint32_t piece;
        std::vector<std::uint8_t> expected;
    };
    // When 4 bytes are held and 10 declared, the result has length 4, not 4 bytes followed by six
    // zeros. When 10 are held and 4 declared, reading stops at the declared size.
    const std::vector<Case> cases{
        {"as declared", ten, 10, 100, ten},
        {"in pieces of three", ten, 10, 3, ten},
        {"shorter than declared", {1, 2, 3, 4}, 10, 100, {1, 2, 3, 4}},
        {"empty", {}, 0, 100, {}},
        {"longer than declared", ten, 4, 100, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeclaredStream stream(c.held, c.declared, c.piece);
        EXPECT_EQ(ReadDeclaredBytes(stream).Get(), c.expected);
    }
    // The stream holds nothing, so only the declared 2147483648 bytes, one more than a signed
    // 32-bit integer can hold, can cause the exception.
    DeclaredStream huge({}, std::uint64_t{1} << 31, 100);
    EXPECT_THROW((void)ReadDeclaredBytes(huge).Get(), plat::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace LinkdeckPwa
