#include "ObexLib/Configuration/ObexLibConfig.h"

namespace ObexLib::Configuration {

std::string ToString(ObexLibParsingMode mode) {
    switch (mode) {
        case ObexLibParsingMode::STRICT:
            return "STRICT";
        case ObexLibParsingMode::ROBUST:
            return "ROBUST";
    }
    return std::to_string(static_cast<std::int32_t>(mode));
}

}  // namespace ObexLib::Configuration
