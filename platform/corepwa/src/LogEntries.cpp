// The `common` module functions that configure and write the core's log.

#include "CoreLog.h"
#include "Objects.h"
#include "Shim.h"

namespace plat::corepwa {
namespace {

std::string NarrowOrEmpty(const char* text) {
    return text == nullptr ? std::string{} : text;
}
std::string WideOrEmpty(const char16_t* text) {
    return text == nullptr ? std::string{} : ToUtf8(text);
}

}  // namespace

CORE_DEFINE(void, set_log_level, (int32_t minlevel)) {
    Shim<rows::set_log_level>([&](auto) { CoreLog::Instance().SetLevel(minlevel); });
}

CORE_DEFINE(int32_t, get_log_level, ()) {
    return Shim<rows::get_log_level>([&](auto) { return CoreLog::Instance().Level(); });
}

CORE_DEFINE(void, set_log_enable_private, (int32_t enable)) {
    Shim<rows::set_log_enable_private>(
        [&](auto) { CoreLog::Instance().SetEnablePrivate(enable != 0); });
}

CORE_DEFINE(int32_t, get_log_enable_private, ()) {
    return Shim<rows::get_log_enable_private>(
        [&](auto) { return Control::Instance().FromBool(CoreLog::Instance().EnablePrivate()); });
}

CORE_DEFINE(void, set_disable_file_log, (int32_t disable)) {
    Shim<rows::set_disable_file_log>(
        [&](auto) { CoreLog::Instance().SetDisableFileLog(disable != 0); });
}

CORE_DEFINE(void, set_log_folder, (const char16_t* folder)) {
    Shim<rows::set_log_folder>([&](auto) { CoreLog::Instance().SetFolder(WideOrEmpty(folder)); });
}

// The narrow spelling of the same setting.
CORE_DEFINE(void, set_log_directory, (const char* path)) {
    Shim<rows::set_log_directory>(
        [&](auto) { CoreLog::Instance().SetFolder(NarrowOrEmpty(path)); });
}

CORE_DEFINE(char16_t*, get_log_directory, ()) {
    return Shim<rows::get_log_directory>(
        [&](auto) { return CommonCallbacks().MakeWString(ToUtf16(CoreLog::Instance().Folder())); });
}

CORE_DEFINE(char16_t*, get_log_name, ()) {
    return Shim<rows::get_log_name>([&](auto) {
        return CommonCallbacks().MakeWString(ToUtf16(CoreLog::Instance().FileName()));
    });
}

CORE_DEFINE(uint32_t, get_log_max_index, ()) {
    return Shim<rows::get_log_max_index>([&](auto) { return CoreLog::Instance().MaxIndex(); });
}

CORE_DEFINE(void, set_log_name_prefix, (const char* prefix)) {
    Shim<rows::set_log_name_prefix>(
        [&](auto) { CoreLog::Instance().SetPrefix(NarrowOrEmpty(prefix)); });
}

CORE_DEFINE(void, set_log_name_suffix, (const char* suffix)) {
    Shim<rows::set_log_name_suffix>(
        [&](auto) { CoreLog::Instance().SetSuffix(NarrowOrEmpty(suffix)); });
}

CORE_DEFINE(void, set_log_header, (const char* header)) {
    Shim<rows::set_log_header>([&](auto) { CoreLog::Instance().SetHeader(NarrowOrEmpty(header)); });
}

CORE_DEFINE(void, bwvremote_log, (int32_t level, const char* tag, const char* msg)) {
    Shim<rows::bwvremote_log>([&](auto) {
        CoreLog::Instance().Write(level, NarrowOrEmpty(tag), NarrowOrEmpty(msg), false);
    });
}

CORE_DEFINE(void, bwvremote_log_private, (int32_t level, const char* tag, const char* msg)) {
    Shim<rows::bwvremote_log_private>([&](auto) {
        CoreLog::Instance().Write(level, NarrowOrEmpty(tag), NarrowOrEmpty(msg), true);
    });
}

// The format forms write their text literally: a caller's text is never a format string.
CORE_DEFINE(void, bwvremote_log_fmt, (int32_t level, const char* tag, const char* fmt)) {
    Shim<rows::bwvremote_log_fmt>([&](auto) {
        CoreLog::Instance().Write(level, NarrowOrEmpty(tag), NarrowOrEmpty(fmt), false);
    });
}

CORE_DEFINE(void, bwvremote_log_private_fmt, (int32_t level, const char* tag, const char* fmt)) {
    Shim<rows::bwvremote_log_private_fmt>([&](auto) {
        CoreLog::Instance().Write(level, NarrowOrEmpty(tag), NarrowOrEmpty(fmt), true);
    });
}

}  // namespace plat::corepwa
