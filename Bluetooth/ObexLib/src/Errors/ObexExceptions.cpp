#include "ObexLib/Errors/ObexExceptions.h"

#include <typeinfo>

namespace ObexLib::Errors {

std::string ToString(OffendingObjectType type) {
    switch (type) {
        case OffendingObjectType::HEADER:
            return "HEADER";
        case OffendingObjectType::REQUEST:
            return "REQUEST";
        case OffendingObjectType::RESPONSE:
            return "RESPONSE";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

ObexParsingException::ObexParsingException(std::string message, OffendingObjectType type,
                                           Bytes offendingBytes)
    : plat::Exception(std::move(message)),
      type_(type),
      offending_bytes_(std::move(offendingBytes)) {}

// The base kind fills in its generic text when given none; this error has none of its own.
ObexFatalTimeoutException::ObexFatalTimeoutException()
    : plat::Exception("Exception of type 'ObexLib.Errors.ObexFatalTimeoutException' was thrown.") {}

std::string TypeNameOf(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const plat::Exception*>(&error)) {
        return std::string(ours->TypeName());
    }
    return typeid(error).name();
}

}  // namespace ObexLib::Errors
