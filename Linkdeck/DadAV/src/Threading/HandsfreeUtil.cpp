/*
 * Cancels and clears a stored token source, and reports whether this Windows build supports the
 * text reply triggers. The support check works from the build and revision numbers and keeps its
 * answer in function-level statics behind a mutex, so concurrent callers share one result.
 */
#include "DadAV/HandsfreeUtil.h"

#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "Common/Os/WindowsVersion.h"

#include "Common/Logging/Logger.h"
#include "Common/Logging/LoggingUtils.h"

namespace DadAV {

void HandsfreeUtil::DisposeToken(std::optional<plat::CancellationTokenSource>& source,
                                 std::string_view member, std::source_location file) {
    if (!source) {
        return;
    }
    // Cleared before the cancel runs its callbacks, so a callback that asks for a new wait
    // keeps its new source.
    auto ending = std::move(*source);
    source.reset();
    ending.Cancel();
    Brindlewave::UiCommon::Logger::Log("Token canceled and disposed for " +
                              Brindlewave::Logging::LoggingUtils::FileToTag(file.file_name()) + "." +
                              std::string(member) + "()",
                          "DisposeToken", file);
}

bool HandsfreeUtil::IsTriggerSupported() {
    static std::mutex mutex;
    static std::weak_ptr<const Brindlewave::Os::WindowsVersionInfo> cachedFor;
    static bool cached = false;
    const auto version = Brindlewave::Os::WindowsVersion::Current();
    std::lock_guard lock(mutex);
    // The answer is reused only while the same version object is alive. With no version, it is
    // worked out again on each call, taking build and revision as 0.
    if (version && cachedFor.lock() == version) {
        return cached;
    }
    const auto build = version ? version->Build : 0;
    const auto revision = version ? version->Revision : 0;
    // On MAX_BUGGY_BUILD the revision decides: TRIGGERS_REVISION itself passes.
    cached = build >= MIN_FIXED_BUILD || (build == MAX_BUGGY_BUILD && revision >= TRIGGERS_REVISION);
    cachedFor = version;
    Brindlewave::UiCommon::Logger::Log(
        fmt::format("Supported={0}, Windows build={1}, revision={2}", cached ? "True" : "False",
                    build, revision),
        "IsTriggerSupported");
    return cached;
}

}  // namespace DadAV
