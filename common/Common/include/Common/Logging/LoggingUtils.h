#pragma once

// Tags and member names for log lines.

#include <string>
#include <string_view>

namespace Brindlewave::Logging {

class LoggingUtils {
public:
    LoggingUtils() = delete;

    // The tag of a source file: its folder, ".", and its name without the last extension.
    // Both "/" and "\\" separate ("a/Tasks/AsyncLock.cpp" and "a\\Tasks\\AsyncLock.cpp" give
    // "Tasks.AsyncLock"; "LinkdeckUniversalClient/App.xaml.cpp" gives
    // "LinkdeckUniversalClient.App.xaml"). A path without a separator gives the file's stem.
    [[nodiscard]] static std::string FileToTag(std::string_view file);

    // `clsName` + "-" + a fresh pseudo-random number from 0000 to 9998, zero-padded to four
    // digits ("PendingTasksStore-0042"), for per-instance tags. Safe from any thread.
    [[nodiscard]] static std::string UniqueTag(std::string_view clsName);

    // The member name the log shows for a compiler's function signature (as
    // std::source_location::function_name() gives it): the last identifier before the
    // parameter list, ".ctor" for a constructor, the enclosing member for a lambda; a
    // trailing " [with ...]" and template arguments are dropped.
    // "void ns::C::Start(int)" -> "Start", "ns::C::C()" -> ".ctor",
    // "ns::C::Run()::<lambda()>" -> "Run". The result views `signature` (or a literal), so
    // it lives as long as `signature` does.
    [[nodiscard]] static std::string_view MemberName(std::string_view signature);
};

}  // namespace Brindlewave::Logging
