#pragma once

// Fixtures of tests/data and small byte helpers.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace LinkdeckPwa::Testing {

using Bytes = std::vector<std::uint8_t>;

// The bytes of tests/data/<name>.bin (made by the command named in <name>.txtpb).
inline Bytes Fixture(const std::string& name) {
    const std::string path = std::string(LINKDECKPWA_TEST_DATA) + "/" + name + ".bin";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing fixture " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// `size` bytes of a pattern that shows a shifted or truncated copy: byte i is (i * 7 + seed).
inline Bytes Pattern(std::size_t size, std::uint8_t seed = 0) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return bytes;
}

}  // namespace LinkdeckPwa::Testing
