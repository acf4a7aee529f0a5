#pragma once

// IWin32IpcUtils over the life-cycle pipe to the desktop companion: one request
// {"class": "IpcUtils", "function": "KillProcess", "param1": <id>}, whose answer carries the
// Boolean "Result" (whether the companion ended the process; it refuses a process that is not
// the app's background task host). The outcome is only logged.
//
// Threads: any; the object keeps no state between calls.

#include <cstdint>
#include <memory>
#include <string_view>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "LinkdeckSession/Win32IpcUtils/IWin32IpcUtils.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Win32IpcUtils {

class Win32IpcUtilsClient final : public IWin32IpcUtils {
public:
    static constexpr std::string_view kClassKey = "class";
    static constexpr std::string_view kFunctionKey = "function";
    static constexpr std::string_view kParam1Key = "param1";
    static constexpr std::string_view kResultKey = "Result";
    static constexpr std::string_view kClassName = "IpcUtils";
    static constexpr std::string_view kKillProcess = "KillProcess";

    explicit Win32IpcUtilsClient(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe);
    // For the container: takes the IIpcDuplexPipe "pipe".
    [[nodiscard]] static std::shared_ptr<Win32IpcUtilsClient> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] plat::Task<void> KillProcess(std::int32_t processId) override;

private:
    const std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> _pipe;
};

}  // namespace LinkdeckSession::Win32IpcUtils
