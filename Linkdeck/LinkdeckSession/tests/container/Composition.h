/*
 * Builds a process-like object graph for one Edition and lets tests drive it from their own
 * thread. Composition's members set up the UI loop, package, strings and simulated Bluetooth and
 * phone line first, then container_ runs the session's installers, and the constructor body adds
 * the fakes. Provide builds the web-object dictionary on the UI loop through OnUi, and
 * ProvidedNames lists its names for comparison with what GoldenNames reads from a text file. The
 * container and several settings are process-wide, so two Compositions must not overlap.
 */
#pragma once

// A whole process composed as the session composes it, on the in-memory platform layers, with
// fakes for what the shell registers; and the hand-written lists of the names its web-object
// dictionaries hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <plat/ioc/Exceptions.h>

#include "BleClient/BleConnectionManager.h"
#include "Common/Testing/InMemoryDuplexPipe.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "container/ContainerFixture.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckSession/Background/IBackgroundTaskController.h"
#include "LinkdeckSession/IWebObjectProvider.h"
#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "LinkdeckSession/Notifications/NotificationHandlerFactories.h"
#include "LinkdeckSession/Notifications/PushNotificationAdapter.h"
#include "LinkdeckSession/Notifications/PushNotificationHandlers.h"
#include "LinkdeckSession/UI/IUiContext.h"
#include "plat/EventLoop.h"
#include "plat/appmodel/ApiInformation.h"
#include "plat/appmodel/FullTrustProcessLauncher.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/appmodel/ResourceLoader.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/phoneline/PhoneLinePlatform.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"
#include "plat/Clock.h"
#include "DadAV/Testing/HfTestSupport.h"

namespace LinkdeckSession::Testing {

class WindowUiContext final : public UI::IUiContext {
public:
    bool IsWindowOpen() override { return true; }
    bool IsForeground() override { return true; }
};

// The calls complete without any effect, so components that use a background task can be built and
// run with none behind them.
class DiscardingBackgroundTaskController final : public Background::IBackgroundTaskController {
public:
    plat::Task<void> Send(plat::ValueSet) override { co_return; }
    plat::Task<void> Start() override { co_return; }
    plat::Task<void> Stop() override { co_return; }
    plat::Task<std::int32_t> GetProcessId() override { co_return -1; }
    plat::Task<bool> RegisterStartupTaskSafely() override { co_return true; }
};

// A whole process's container: the session's installers, the package's strings, and fakes for
// what the shell registers for session components. Work that captures its thread runs on the
// UI loop.
class Composition {
public:
    explicit Composition(const Edition& edition) : container_(edition) {
        // container_ is already built at this point and the installers have run; ExternalConfig
        // and the build settings are renewed here, before a test can resolve a component that
        // reads them.
        LinkdeckPwa::WebObjects::Config::ExternalConfig::ResetInstance();
        // The shell stores the web app's address at start-up; pinning reads it.
        ResetBuildConfigurationSettings()->SetUrl("https://app.linkdeck.test/");
        using plat::ioc::Component;
        // The RFCOMM factory hands out rfcomm_ itself, the same object MakeBluetooth gives the
        // simulated platform, so components and simulation share one loopback.
        container_.Get().Register(
            Component<WindowUiContext>().For<UI::IUiContext>(),
            Component<DiscardingBackgroundTaskController>().For<Background::IBackgroundTaskController>(),
            Component<plat::appmodel::InMemoryFullTrustProcessLauncher>().For<plat::appmodel::IFullTrustProcessLauncher>(),
            Component<plat::appmodel::InMemoryApiInformation>().For<plat::appmodel::IApiInformation>(),
            Component<Brindlewave::Testing::InMemoryDuplexPipe>().For<Brindlewave::Ipc::IIpcDuplexPipe>(),
            Component<plat::bluetooth::LoopbackRfcomm>().For<plat::bluetooth::IRfcomm>().UsingFactory(
                [rfcomm = rfcomm_](plat::ioc::Resolver&) { return rfcomm; }));
    }
    ~Composition() {
        // This body runs before the members are destroyed, so container_ is disposed of after both
        // settings have been renewed, and the address set above does not reach the next test.
        LinkdeckPwa::WebObjects::Config::ExternalConfig::ResetInstance();
        (void)ResetBuildConfigurationSettings();
    }
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    [[nodiscard]] plat::ioc::Container& Get() const { return container_.Get(); }
    [[nodiscard]] Brindlewave::Testing::RecordingLogger& Log() const { return container_.Log(); }

    // Runs `work` on the UI loop and hands back what it returned (or rethrows what it threw).
    template <typename Work>
    auto OnUi(Work work) {
        using Result = decltype(work());
        // The promise is shared with the posted lambda, so it still exists if the work ends after
        // the caller has given up waiting.
        auto done = std::make_shared<std::promise<Result>>();
        auto future = done->get_future();
        ui_->Post([done, work = std::move(work)]() mutable {
            try {
                // A promise<void> takes no value, so the void case runs the work and signals
                // completion separately.
                if constexpr (std::is_void_v<Result>) {
                    work();
                    done->set_value();
                } else {
                    done->set_value(work());
                }
            } catch (...) {
                // Catching here keeps the exception off the loop; future.get() below throws it
                // again on the caller's thread.
                done->set_exception(std::current_exception());
            }
        });
        // A stuck loop fails the test after 60 seconds instead of hanging it.
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            throw std::runtime_error("the UI loop did not finish the work");
        }
        return future.get();
    }

    [[nodiscard]] plat::jsengine::NativeObjectDictionary Provide() {
        return OnUi([this] { return Get().Resolve<IWebObjectProvider>()->Provide(); });
    }

    [[nodiscard]] std::vector<std::string> ProvidedNames() {
        std::vector<std::string> names;
        // Names keep the dictionary's own iteration order and are not sorted, so a golden file
        // must list them in that order too.
        for (const auto& [name, object] : Provide()) {
            names.push_back(name);
        }
        return names;
    }

private:
    static std::shared_ptr<LocalSettings::BuildConfigurationSettings> ResetBuildConfigurationSettings() {
        auto settings = std::make_shared<LocalSettings::BuildConfigurationSettings>();
        Brindlewave::Patterns::Singleton<LocalSettings::BuildConfigurationSettings>::SetInstance(settings);
        return settings;
    }

    // Runs while members are still being initialised, so it may use only those declared before
    // bluetooth_, such as ui_ and rfcomm_.
    [[nodiscard]] std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> MakeBluetooth() const {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = plat::DefaultClock();
        options.Context = ui_->Context();
        options.Rfcomm = rfcomm_;
        return plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
    }

    // First: the simulated platforms deliver on it, and it outlives the container.
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    plat::appmodel::ScopedPackageRoot package_{LINKDECK_SESSION_PACKAGE};
    plat::appmodel::ScopedStringResources strings_{std::make_shared<plat::appmodel::PackagedStringResources>()};
    DadAV::Testing::InlineHfThreading handsfreeThread_;
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm_ = plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<plat::bluetooth::sim::SimBluetoothPlatform> bluetooth_ = MakeBluetooth();
    std::unique_ptr<plat::bluetooth::sim::SimBluetoothPlatform::Installation> installation_ = bluetooth_->Install();
    plat::phoneline::ScopedPhoneLinePlatform phoneLine_{
        plat::phoneline::sim::SimPhoneLinePlatform::Create({ui_->Context(), bluetooth_->Store(), plat::DefaultClock()})};
    // Last, so that it is built once the loop, package, strings and simulated platforms are in
    // force, and is destroyed first, while they still exist.
    Testing::ScopedSessionContainer container_;
};

// Returns one name per non-empty line, in file order and untrimmed. A file that does not open
// records a non-fatal failure and gives an empty list, so the caller goes on to compare.
inline std::vector<std::string> GoldenNames(const std::string& file) {
    std::ifstream in(std::string(LINKDECK_SESSION_NAMES) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            names.push_back(line);
        }
    }
    return names;
}

}  // namespace LinkdeckSession::Testing
