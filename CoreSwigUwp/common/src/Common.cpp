/*
 * Forwards the core's module-level logging settings, log writes and global error category to
 * native entries. Every member first makes sure the base error value has been obtained, so a
 * failure there stops the member before its own entry runs. Arguments are converted on the way in:
 * flags and levels to 32-bit integers, text to the narrow or wide form the entry takes. Settings
 * are not kept on this side; getters ask the core each time.
 */
#include "CoreSwigUwp/common/Common.h"

namespace Brindlewave::Swig::common {
namespace {

using Runtime = CommonPINVOKE;

// Flags cross as a 32-bit integer, exactly 1 or 0.
std::int32_t ToCore(bool value) {
    return value ? 1 : 0;
}
std::int32_t ToCore(level_enum_spdlog level) {
    return static_cast<std::int32_t>(level);
}

// Every member's first step: the module value the core must answer before anything else.
void Loaded() {
    (void)Common::BWV_ERROR_BASE();
}

}  // namespace

std::int32_t Common::BWV_ERROR_BASE() {
    // Fetched on the first call and kept for the life of the process; concurrent first callers
    // wait for that one fetch. If Invoke throws, the static stays uninitialised and the next call
    // asks the core again.
    static const std::int32_t base = Runtime::Invoke<rows::BWV_ERROR_BASE_get>();
    return base;
}

void Common::set_log_level(level_enum_spdlog minlevel) {
    Loaded();
    Runtime::Invoke<rows::set_log_level>(ToCore(minlevel));
}

level_enum_spdlog Common::get_log_level() {
    Loaded();
    // The cast does no range check: 3 becomes warn, but a number outside 0 to 6 would come back as
    // an unnamed level.
    return static_cast<level_enum_spdlog>(Runtime::Invoke<rows::get_log_level>());
}

void Common::set_log_enable_private(bool enable) {
    Loaded();
    Runtime::Invoke<rows::set_log_enable_private>(ToCore(enable));
}

bool Common::get_log_enable_private() {
    Loaded();
    return Runtime::InvokeBool<rows::get_log_enable_private>();
}

void Common::set_disable_file_log(bool disable) {
    Loaded();
    Runtime::Invoke<rows::set_disable_file_log>(ToCore(disable));
}

void Common::set_log_folder(const Text& folder) {
    Loaded();
    // This entry takes wide text, unlike the directory, prefix, suffix and header setters, which
    // pass narrow text.
    Runtime::Invoke<rows::set_log_folder>(WideArg(folder));
}

void Common::set_log_directory(const Text& path) {
    Loaded();
    Runtime::Invoke<rows::set_log_directory>(NarrowArg(path));
}

Text Common::get_log_directory() {
    Loaded();
    return Runtime::InvokeText<rows::get_log_directory>();
}

Text Common::get_log_name() {
    Loaded();
    return Runtime::InvokeText<rows::get_log_name>();
}

std::uint32_t Common::get_log_max_index() {
    Loaded();
    return Runtime::Invoke<rows::get_log_max_index>();
}

void Common::set_log_name_prefix(const Text& prefix) {
    Loaded();
    Runtime::Invoke<rows::set_log_name_prefix>(NarrowArg(prefix));
}

void Common::set_log_name_suffix(const Text& suffix) {
    Loaded();
    Runtime::Invoke<rows::set_log_name_suffix>(NarrowArg(suffix));
}

void Common::set_log_header(const Text& header) {
    Loaded();
    Runtime::Invoke<rows::set_log_header>(NarrowArg(header));
}

void Common::bwvremote_log(level_enum_spdlog level, const Text& tag, const Text& msg) {
    Loaded();
    Runtime::Invoke<rows::bwvremote_log>(ToCore(level), NarrowArg(tag), NarrowArg(msg));
}

void Common::bwvremote_log_private(level_enum_spdlog level, const Text& tag, const Text& msg) {
    Loaded();
    Runtime::Invoke<rows::bwvremote_log_private>(ToCore(level), NarrowArg(tag), NarrowArg(msg));
}

void Common::bwvremote_log_fmt(level_enum_spdlog level, const Text& tag, const Text& fmt) {
    Loaded();
    Runtime::Invoke<rows::bwvremote_log_fmt>(ToCore(level), NarrowArg(tag), NarrowArg(fmt));
}

void Common::bwvremote_log_private_fmt(level_enum_spdlog level, const Text& tag, const Text& fmt) {
    Loaded();
    Runtime::Invoke<rows::bwvremote_log_private_fmt>(ToCore(level), NarrowArg(tag), NarrowArg(fmt));
}

std::optional<SwigErrorCategory> Common::GlobalCategory() {
    Loaded();
    void* address = Runtime::Invoke<rows::GlobalCategory_get>();
    if (address == nullptr) {
        return std::nullopt;
    }
    // Passing false leaves ownership with the core, so disposing this proxy clears its addresses
    // without deleting the category.
    return std::optional<SwigErrorCategory>(std::in_place, address, false);
}

}  // namespace Brindlewave::Swig::common
