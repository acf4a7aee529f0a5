/*
 * Puts the process-wide state a session container depends on into a known condition, fills the
 * container, and clears it again on destruction. MakeEdition describes the process to imitate;
 * ScopedSessionContainer turns that Edition into an initialised BuildConfig and a Windows version,
 * then runs the installers. Scopes must not overlap, since a new one unregisters the container of
 * the one before.
 */
#pragma once

// A process's container as the session builds it: a fresh build configuration for the chosen
// edition, a chosen Windows build, in-memory settings and a direct Bluetooth dispatcher, then
// ClassContainer::Register(Installers::All()). Everything process-wide is put back at the end.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Os/WindowsVersion.h"
#include "Common/Patterns/Singleton.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Container/Installers.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/ioc/Component.h"
#include "plat/registry/InMemoryRegistry.h"

namespace LinkdeckSession::Testing {

// 10.0.<build>.0 as the device family packs it.
[[nodiscard]] inline std::uint64_t PackedWindowsBuild(std::uint64_t build) {
    // Major version in the top 16 bits, build in bits 16 to 31, minor and revision zero. For 22631
    // (0x5867) the result is 0x000A000058670000. A build above 65535 would spill into the minor
    // version.
    return (std::uint64_t{10} << 48) | (build << 16);
}

struct Edition {
    Configuration::BuildConfig::Flavor flavor = Configuration::BuildConfig::Flavor::Zelvan;
    bool bluetooth = true;
    bool headless = false;
    std::uint64_t windowsBuild = 22631;
    // Replaces the edition's feature list when set.
    std::optional<std::vector<LinkdeckPwa::Feature>> features;
};

// Leaves features unset; a caller who needs another list fills it in afterwards. The defaults
// repeat those in Edition and have to be kept in step.
[[nodiscard]] inline Edition MakeEdition(Configuration::BuildConfig::Flavor flavor, bool bluetooth = true,
                                         bool headless = false, std::uint64_t windowsBuild = 22631) {
    Edition edition;
    edition.flavor = flavor;
    edition.bluetooth = bluetooth;
    edition.headless = headless;
    edition.windowsBuild = windowsBuild;
    return edition;
}

class ScopedSessionContainer {
public:
    explicit ScopedSessionContainer(const Edition& edition)
        : version_(PackedWindowsBuild(edition.windowsBuild)) {
        using Configuration::BuildConfig;
        auto config = std::make_shared<BuildConfig>();
        config->Init(edition.flavor, edition.bluetooth, "", edition.headless);
        // An empty list still counts as set and is passed on; only nullopt keeps the flavor's own
        // list.
        if (edition.features) {
            config->SetFeaturesForUnitTest(*edition.features);
        }
        // Must come before Register: the configured features decide what gets registered, for
        // example the welcome toast's activation handler.
        Brindlewave::Patterns::Singleton<BuildConfig>::SetInstance(std::move(config));
        Brindlewave::DI::ClassContainer::Unregister();
        Brindlewave::DI::ClassContainer::Register(Container::Installers::All());
        // What the shell supplies to session components.
        Get().Register(plat::ioc::Component<plat::registry::IRegistry>().UsingFactory(
            [](plat::ioc::Resolver&) { return std::make_shared<plat::registry::InMemoryRegistry>(); }));
    }
    ~ScopedSessionContainer() {
        // The container goes first, while the log, settings, version and dispatcher scopes still
        // hold. BuildConfig is then replaced by a fresh one on which Init has not been called
        // here, not by the instance that was there before.
        Brindlewave::DI::ClassContainer::Unregister();
        Brindlewave::Patterns::Singleton<Configuration::BuildConfig>::SetInstance(
            std::make_shared<Configuration::BuildConfig>());
    }
    ScopedSessionContainer(const ScopedSessionContainer&) = delete;
    ScopedSessionContainer& operator=(const ScopedSessionContainer&) = delete;

    // Looked up at each call, not kept, so the reference must not be used after this scope ends.
    [[nodiscard]] plat::ioc::Container& Get() const { return *Brindlewave::DI::ClassContainer::Required(); }
    [[nodiscard]] Brindlewave::Testing::RecordingLogger& Log() const { return *log_; }

private:
    Brindlewave::Testing::ScopedRecordingLogger log_;
    plat::appmodel::ScopedLocalSettings settings_;
    Brindlewave::Os::ScopedWindowsVersion version_;
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher bluetooth_{
        std::make_shared<Brindlewave::Threading::DirectDispatcher>()};
};

}  // namespace LinkdeckSession::Testing
