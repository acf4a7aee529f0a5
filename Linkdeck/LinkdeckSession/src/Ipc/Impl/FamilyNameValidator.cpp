/*
 * Decides whether a peer process belongs to this application: its executable must sit in the
 * application's binary directory and it must run under our effective user. Callers first pass the
 * stream's optional credentials through RequireProcess, then give the result to Validate. Each
 * refusal is logged and thrown as UnauthorizedAccessException.
 */
#include "LinkdeckSession/Ipc/Impl/FamilyNameValidator.h"

#include <unistd.h>

#include <system_error>
#include <utility>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Ipc/Impl/Constants.h"
#include "plat/Exception.h"

namespace LinkdeckSession::Ipc::Impl {

namespace fs = std::filesystem;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

namespace {

[[noreturn]] void Refuse(std::string_view reason) {
    Logger::Log(level_enum::err, reason, "Validate");
    throw plat::UnauthorizedAccessException(std::string(reason));
}

fs::path Canonical(const fs::path& path) {
    std::error_code ignored;
    // On an error this overload returns an empty path instead of throwing.
    return fs::weakly_canonical(path, ignored);
}

}  // namespace

FamilyNameValidator::FamilyNameValidator(fs::path appBinaryDirectory)
    : appBinaryDirectory_(Canonical(appBinaryDirectory)) {}

std::shared_ptr<FamilyNameValidator> FamilyNameValidator::Create(plat::ioc::Resolver& resolver) {
    const auto settings = resolver.Component<BgTaskPipeSettings>("settings");
    return std::make_shared<FamilyNameValidator>(settings->appBinaryDirectory);
}

// The result refers into the argument, so the caller must keep the optional alive while using it.
const plat::net::PeerCredentials& FamilyNameValidator::RequireProcess(
    const std::optional<plat::net::PeerCredentials>& peer) {
    if (!peer || peer->pid <= 0) {
        Refuse(kNoPid);
    }
    return *peer;
}

void FamilyNameValidator::Validate(const plat::net::PeerCredentials& process) const {
    if (process.executable.empty()) {
        Refuse(kNoDiagnostics);
    }
    // The directory must be equal, not merely a parent: with "/opt/app", "/opt/app/host" passes
    // and "/opt/app/sub/host" does not. The empty test matters because two paths that both failed
    // to resolve would otherwise compare equal.
    if (appBinaryDirectory_.empty() ||
        Canonical(fs::path(process.executable).parent_path()) != appBinaryDirectory_) {
        Refuse(kNotPackaged);
    }
    if (process.uid != ::geteuid()) {
        Refuse(kNotOurs);
    }
}

}  // namespace LinkdeckSession::Ipc::Impl
