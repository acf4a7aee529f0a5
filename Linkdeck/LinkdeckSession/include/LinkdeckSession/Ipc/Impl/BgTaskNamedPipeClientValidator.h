#pragma once

// The window process's check of the pipe's server: the configured background task host
// binary, running the app.

#include <memory>
#include <string>
#include <string_view>

#include "LinkdeckSession/Ipc/Impl/FamilyNameValidator.h"
#include "LinkdeckSession/Ipc/Interfaces/IPipeClientValidator.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Ipc::Impl {

class BgTaskNamedPipeClientValidator final : public Interfaces::IPipeClientValidator {
public:
    // Followed by the server's executable.
    static constexpr std::string_view kSpoofing =
        "seems that the server process is NOT backgroundTaskHost.exe. spoofing? ";

    BgTaskNamedPipeClientValidator(std::shared_ptr<const FamilyNameValidator> family,
                                   std::string backgroundHostPath);
    // For the container: takes the FamilyNameValidator and the BgTaskPipeSettings.
    [[nodiscard]] static std::shared_ptr<BgTaskNamedPipeClientValidator> Create(
        plat::ioc::Resolver& resolver);

    // "Cannot get process id"; then the server's executable must equal the background host
    // path exactly (paths are case-sensitive here), else kSpoofing with the executable; then
    // the family check.
    void Validate(const plat::net::IByteStream& clientStream) override;

private:
    const std::shared_ptr<const FamilyNameValidator> family_;
    const std::string backgroundHostPath_;
};

}  // namespace LinkdeckSession::Ipc::Impl
