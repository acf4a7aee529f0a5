#include "DadAV/HandsfreeUtil.h"

#include <string>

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

}  // namespace DadAV
