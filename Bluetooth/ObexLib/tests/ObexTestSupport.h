#pragma once

// Helpers shared by the OBEX library's tests: hex text, trace files, log inspection.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "Common/Testing/RecordingLogger.h"
#include "ObexLib/Utils/Bytes.h"

namespace ObexLib::Testing {

inline Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int high = -1;
    for (const char c : hex) {
        const int value = nibble(c);
        if (value < 0) {
            continue;  // blanks and separators
        }
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const auto byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// A trace kept as hex text in tests/data/<name>.hex.
Bytes Trace(const std::string& name);

// Lines of `level` whose text contains `fragment`.
inline int CountLines(const Brindlewave::Testing::RecordingLogger& logger,
                      Brindlewave::UiCommon::level_enum level, std::string_view fragment) {
    int count = 0;
    for (const auto& line : logger.Lines()) {
        const auto& text = line.is_private ? line.pii : line.line;
        if (line.level == level && text.find(fragment) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// Runs `action`, expects an exception of type E whose message is exactly `message`.
template <typename E, typename F>
void ExpectThrowWithMessage(F&& action, std::string_view message) {
    try {
        action();
        ADD_FAILURE() << "expected an exception with message: " << message;
    } catch (const E& error) {
        EXPECT_EQ(std::string_view(error.what()), message);
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception type, message: " << other.what();
    }
}

}  // namespace ObexLib::Testing
