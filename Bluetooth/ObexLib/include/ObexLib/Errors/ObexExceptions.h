#pragma once

// The OBEX library's own failures. Both derive from the general error and never from the
// time-out kind: the link above the library keeps a connection on a plain time-out but drops
// it on a fatal one, so the two must not be caught by the same handler by accident.

#include <cstdint>
#include <string>
#include <string_view>

#include "ObexLib/Utils/Bytes.h"
#include "plat/Exception.h"

namespace ObexLib::Errors {

enum class OffendingObjectType : std::int32_t {
    HEADER = 0,
    REQUEST = 1,
    RESPONSE = 2,
};

// "HEADER", "REQUEST", "RESPONSE", else the decimal value.
[[nodiscard]] std::string ToString(OffendingObjectType type);

// Malformed input the parsing mode does not tolerate. Carries the whole byte sequence that was
// being parsed, not just the bad field.
class ObexParsingException : public plat::Exception {
public:
    ObexParsingException(std::string message, OffendingObjectType type, Bytes offendingBytes);

    [[nodiscard]] OffendingObjectType GetOffendingObjectType() const noexcept { return type_; }
    [[nodiscard]] const Bytes& OffendingBytes() const noexcept { return offending_bytes_; }
    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "ObexLib.Errors.ObexParsingException";
    }

private:
    OffendingObjectType type_;
    Bytes offending_bytes_;
};

// A request could not be written in time: the link is no longer usable.
class ObexFatalTimeoutException : public plat::Exception {
public:
    ObexFatalTimeoutException();
    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "ObexLib.Errors.ObexFatalTimeoutException";
    }
};

// "System.ArgumentException" for our kinds, a demangled-free fallback for foreign ones.
[[nodiscard]] std::string TypeNameOf(const std::exception& error);

}  // namespace ObexLib::Errors
