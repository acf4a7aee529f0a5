#pragma once

// The background task host's entry points: each activation runs the task class its
// registration names, looked up by that full type name. The table is filled by the host's
// composition with the task classes it knows; tests fill their own.
//
// Threads: filled before the host listens, then only read, from any thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plat/appmodel/BackgroundTaskInstance.h"

namespace BgTaskHost {

class EntryPointTable {
public:
    using EntryPoint = std::function<void(std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>)>;

    // The entry points of the worker's task classes.
    static constexpr std::string_view kBackgroundTask = "BackgroundWork.Tasks.BackgroundTask";
    static constexpr std::string_view kAppServiceTask = "BackgroundWork.Tasks.AppServiceTask";
    static constexpr std::string_view kPhoneTask = "BackgroundWork.Tasks.PhoneTask";
    static constexpr std::string_view kPreinstallTask = "BackgroundWork.Tasks.PreinstallTask";

    // Adds or replaces the entry point `name`.
    void Register(std::string name, EntryPoint entryPoint);
    [[nodiscard]] bool Contains(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> Names() const;

    // Runs `instance` through the entry point `name`. An unknown one logs an err line and
    // returns, so the instance ends at once. A throwing entry point's failure escapes to the
    // platform, which ends the instance with it.
    void Run(const std::string& name,
             const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& instance) const;

private:
    std::map<std::string, EntryPoint, std::less<>> entries_;
};

}  // namespace BgTaskHost
