/*
 * Parses a JSON file into an optional value, turning a missing, unreadable or malformed file into
 * nullopt instead of an exception.
 */
#include "Utils/Persistence/TypedJsonFileReader.h"

#include <fstream>
#include <system_error>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Utils::Persistence {

std::optional<nlohmann::json> TypedJsonFileReader::ReadJson() const {
    std::error_code error;
    // Absence is an ordinary result and is not logged; the error_code overload reports trouble
    // without throwing, as this call is outside the try.
    if (!std::filesystem::exists(filePath_, error)) {
        return std::nullopt;
    }
    try {
        std::ifstream in(filePath_, std::ios::binary);
        if (!in) {
            LogFailure();
            return std::nullopt;
        }
        return nlohmann::json::parse(in);
    } catch (...) {
        LogFailure();
        return std::nullopt;
    }
}

void TypedJsonFileReader::LogFailure() const {
    UiCommon::Logger::Log(UiCommon::level_enum::err, "Unable to read file: " + filePath_.string(),
                          "Load");
}

}  // namespace Brindlewave::Utils::Persistence
