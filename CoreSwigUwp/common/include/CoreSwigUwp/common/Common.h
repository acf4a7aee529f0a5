#pragma once

// The module functions of `common`: the core log's settings and lines, and two module
// values (the global error category and the base of the core's error codes). None of them
// throws a failure the core raised: it stays pending until the next member that checks.
//
// Before any of them reaches its own entry, the module value BWV_ERROR_BASE is read from
// the core, once per process.

#include <cstdint>
#include <optional>

#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/common/error_code.h"
#include "CoreSwigUwp/common/level_enum_spdlog.h"

namespace Brindlewave::Swig::common {

class Common {
public:
    Common() = delete;

    static void set_log_level(level_enum_spdlog minlevel);
    [[nodiscard]] static level_enum_spdlog get_log_level();
    static void set_log_enable_private(bool enable);
    [[nodiscard]] static bool get_log_enable_private();
    static void set_disable_file_log(bool disable);
    // Wide: a folder of any script reaches the core intact.
    static void set_log_folder(const Text& folder);
    static void set_log_directory(const Text& path);
    [[nodiscard]] static Text get_log_directory();
    [[nodiscard]] static Text get_log_name();
    [[nodiscard]] static std::uint32_t get_log_max_index();
    static void set_log_name_prefix(const Text& prefix);
    static void set_log_name_suffix(const Text& suffix);
    static void set_log_header(const Text& header);
    static void bwvremote_log(level_enum_spdlog level, const Text& tag, const Text& msg);
    static void bwvremote_log_private(level_enum_spdlog level, const Text& tag, const Text& msg);
    // The text is written as given: the core never expands it.
    static void bwvremote_log_fmt(level_enum_spdlog level, const Text& tag, const Text& fmt);
    static void bwvremote_log_private_fmt(level_enum_spdlog level, const Text& tag,
                                          const Text& fmt);

    // The core's global category, borrowed (each read a new proxy), or none.
    [[nodiscard]] static std::optional<SwigErrorCategory> GlobalCategory();
    // The first code of the core's own error range, read once.
    [[nodiscard]] static std::int32_t BWV_ERROR_BASE();
};

}  // namespace Brindlewave::Swig::common
