// The stand-in desktop companion; see LinkdeckCompanion/Companion.h. Its log goes to standard
// error. The background task host it may end is named by $LINKDECK_BACKGROUND_HOST; without
// it, every request to end a process is refused.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Logging/Logger.h"
#include "LinkdeckCompanion/Companion.h"
#include "plat/appmodel/PackageFacts.h"
#include "plat/appmodel/UnixAppServiceTransport.h"

namespace {

using Brindlewave::UiCommon::level_enum;

// Writes info and above. Private values are left out: standard error may be anyone's
// terminal or file.
class StderrLogger final : public Brindlewave::UiCommon::ILogger {
public:
    void Log(level_enum level, std::string_view tag, std::string_view line) override {
        if (level < level_enum::info) {
            return;
        }
        std::lock_guard lock(mutex_);
        std::cerr << "linkdeck-companion [" << static_cast<int>(level) << "] " << tag << " " << line
                  << std::endl;
    }
    void LogPrivate(level_enum level, std::string_view tag, std::string_view line,
                    std::string_view) override {
        Log(level, tag, line);
    }
    void Dispose() override {}

private:
    std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
    (void)Brindlewave::UiCommon::Logger::SetLoggerImpl(std::make_shared<StderrLogger>());
    using LinkdeckCompanion::Companion;
    const auto runtimeDirectory = plat::appmodel::UnixAppServiceTransport::DefaultRuntimeDirectory();
    if (!runtimeDirectory) {
        std::cerr << "linkdeck-companion: XDG_RUNTIME_DIR is not set to an absolute path\n";
        return Companion::kExitFailed;
    }
    const char* host = std::getenv(std::string(Companion::kBackgroundHostVariable).c_str());
    LinkdeckCompanion::CompanionSettings settings{
        *runtimeDirectory, std::filesystem::read_symlink("/proc/self/exe").parent_path(),
        std::string(plat::appmodel::PackageFamilyName()), host == nullptr ? std::string() : std::string(host)};
    return Companion::Run(std::vector<std::string>(argv + 1, argv + argc), settings);
}
