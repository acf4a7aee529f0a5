#pragma once

// Reading a stream whose declared size may not match what it holds by the time it is read.

#include <cstdint>
#include <vector>

#include "plat/Task.h"
#include "plat/storage/IRandomAccessStream.h"

namespace LinkdeckPwa {

// Reads from the stream's position until a read gives nothing, into a buffer of the declared
// size, and gives the bytes actually read: a stream shorter than declared gives what it had,
// never a zero tail. Over 2^31 - 1 declared bytes: ArgumentOutOfRangeException.
plat::Task<std::vector<std::uint8_t>> ReadDeclaredBytes(plat::storage::IRandomAccessStream& stream);

}  // namespace LinkdeckPwa
