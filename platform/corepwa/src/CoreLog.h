#pragma once

// The core's own log: settings the program gives through the `common` module functions, and
// a rotating file that opens at the first line written once a folder is set, header first.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "corepwa/testing.h"

namespace spdlog {
class logger;
}

namespace plat::corepwa {

class CoreLog {
public:
    static CoreLog& Instance();

    void SetLevel(std::int32_t level);
    [[nodiscard]] std::int32_t Level() const;
    void SetEnablePrivate(bool enable);
    [[nodiscard]] bool EnablePrivate() const;
    void SetDisableFileLog(bool disable);
    void SetFolder(std::string folder);
    [[nodiscard]] std::string Folder() const;
    [[nodiscard]] std::string FileName() const;
    [[nodiscard]] std::uint32_t MaxIndex() const;
    void SetPrefix(std::string prefix);
    void SetSuffix(std::string suffix);
    void SetHeader(std::string header);

    // Writes one line. `isPrivate` lines show "[redacted]" in place of the message while
    // private logging is off. The message is written as given, never expanded.
    void Write(std::int32_t level, std::string_view tag, std::string_view message, bool isPrivate);

    [[nodiscard]] testing::LogSettings Settings() const;
    [[nodiscard]] std::vector<std::string> WrittenLines() const;
    void Reset();

private:
    CoreLog();
    void CloseLocked();
    bool OpenLocked();
    [[nodiscard]] std::string FileNameLocked() const;

    mutable std::mutex mutex_;
    testing::LogSettings settings_;
    std::shared_ptr<spdlog::logger> file_;
    std::vector<std::string> written_;
};

}  // namespace plat::corepwa
