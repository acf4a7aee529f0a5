/*
 * Keeps the entry points in a name-ordered map and passes an instance to the one stored under the
 * requested name.
 */
#include "BgTaskHost/EntryPointTable.h"

#include "Common/Logging/Logger.h"

namespace BgTaskHost {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

void EntryPointTable::Register(std::string name, EntryPoint entryPoint) {
    entries_[std::move(name)] = std::move(entryPoint);
}

bool EntryPointTable::Contains(std::string_view name) const {
    // The map's transparent std::less<> lets a string_view be looked up without building a
    // std::string.
    return entries_.find(name) != entries_.end();
}

std::vector<std::string> EntryPointTable::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) {
        names.push_back(name);
    }
    return names;
}

void EntryPointTable::Run(
    const std::string& name,
    const std::shared_ptr<plat::appmodel::IBackgroundTaskInstance>& instance) const {
    const auto found = entries_.find(name);
    // An empty std::function counts as unknown too, because calling it would throw
    // std::bad_function_call.
    if (found == entries_.end() || !found->second) {
        Logger::Log(level_enum::err, "no task class for the entry point " + name);
        return;
    }
    found->second(instance);
}

}  // namespace BgTaskHost
