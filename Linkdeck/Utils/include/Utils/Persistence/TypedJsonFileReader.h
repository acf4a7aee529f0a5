#pragma once

// Reads one JSON file into a type through nlohmann's from_json. Load never throws: a missing
// file gives nullopt quietly; a file that cannot be read or does not convert gives nullopt
// and one err line "Unable to read file: <path>".

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Brindlewave::Utils::Persistence {

class TypedJsonFileReader {
public:
    explicit TypedJsonFileReader(std::filesystem::path filePath) : filePath_(std::move(filePath)) {}

    template <typename T>
    [[nodiscard]] std::optional<T> Load() const {
        auto json = ReadJson();
        if (!json) {
            return std::nullopt;
        }
        try {
            return json->get<T>();
        } catch (...) {
            LogFailure();
            return std::nullopt;
        }
    }

    [[nodiscard]] const std::filesystem::path& FilePath() const noexcept { return filePath_; }

private:
    // The parsed file; nullopt (logged unless the file is missing) when there is none.
    [[nodiscard]] std::optional<nlohmann::json> ReadJson() const;
    void LogFailure() const;

    std::filesystem::path filePath_;
};

}  // namespace Brindlewave::Utils::Persistence
