/*
 * Checks that the container composed for an edition yields the expected web objects and that its
 * components can be built. The name tests compare the dictionary with golden files; the resolution
 * test walks the container's registrations and collects failures, excusing those that
 * TakesValuesAtResolution lists. Two further tests cover a handler that depends on a feature and
 * the sharing of objects between two dictionaries. A Composition is made afresh for each edition
 * under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <plat/ioc/Exceptions.h>

#include "BleClient/BleConnectionManager.h"
#include "Common/Testing/InMemoryDuplexPipe.h"
#include "container/Composition.h"
#include "LinkdeckSession/Notifications/NotificationActivationHandlers.h"
#include "LinkdeckSession/Notifications/NotificationHandlerFactories.h"

namespace LinkdeckSession::Container {
namespace {

using Configuration::BuildConfig;
using LinkdeckPwa::Feature;
using Testing::Edition;
using Testing::MakeEdition;
using Testing::Composition;
using Testing::GoldenNames;

// count repeats the length of the file, so a name dropped from both the dictionary and its golden
// file still fails until the number is changed too.
struct GoldenCase {
    const char* file;
    Edition edition;
    std::size_t count;
};

void ExpectGoldenNames(const GoldenCase& c) {
    SCOPED_TRACE(c.file);
    const auto golden = GoldenNames(c.file);
    EXPECT_EQ(golden.size(), c.count);
    Composition composition(c.edition);
    // Vector equality checks order as well as content, so a reordered dictionary fails even with
    // the same names.
    EXPECT_EQ(composition.ProvidedNames(), golden);
}

// The two trailing true arguments are bluetooth and headless. For Zelvan the headless dictionary
// holds 81 - 75 = 6 names fewer than the windowed one.
const std::vector<GoldenCase>& BluetoothCases() {
    static const std::vector<GoldenCase> cases = {
        {"zelvan-window-bluetooth.txt", MakeEdition(BuildConfig::Flavor::Zelvan), 81},
        {"zelvan-headless-bluetooth.txt", MakeEdition(BuildConfig::Flavor::Zelvan, true, true), 75},
        {"quessel-headless-bluetooth.txt", MakeEdition(BuildConfig::Flavor::Quessel, true, true), 53}};
    return cases;
}

TEST(CompositionTest, TheDictionaryOfABluetoothFreeWindowIsTheGoldenList) {
    ExpectGoldenNames({"quessel-window-no-bluetooth.txt", MakeEdition(BuildConfig::Flavor::Quessel, false), 55});
}

TEST(CompositionTest, TheDictionariesWithBluetoothAreTheGoldenLists) {
    for (const auto& c : BluetoothCases()) {
        ExpectGoldenNames(c);
    }
}

// Components built with values only their caller has, and the one parameter each lacks when
// the container alone is asked.
const std::map<std::string, std::string>& TakesValuesAtResolution() {
    // Keys must equal model.Name() exactly, with or without a namespace prefix, as in ISdpAwaiter.
    // An entry permits a failure but does not require one.
    static const std::map<std::string, std::string> parameters = {
        {"LinkdeckPwa.WebObjects.UrlLauncher", "uri"},
        {"Brindlewave.Bluetooth.BleClient.Gatt.GenericGattService", "serviceUuid"},
        {"Brindlewave.Bluetooth.BleClient.BleCentral", "peripheral"},
        {"ISdpAwaiter", "deviceId"},
        {"Brindlewave.Bluetooth.ISdpAwaiter_Recovery", "deviceId"},
        {"LinkdeckSession.Notifications.PushNotificationHandlerComposite", "handlers"},
        {"LinkdeckSession.Notifications.NotificationActivationHandlerComposite", "handlers"},
        {"LinkdeckSession.Notifications.PushNotificationAdapter", "handler"},
    };
    return parameters;
}

// Each registered component, built once on the UI thread; what failed, as "name: why".
std::vector<std::string> ResolveEveryComponent(Composition& composition) {
    return composition.OnUi([&] {
        auto& container = composition.Get();
        std::vector<std::string> failures;
        // Asking by first service plus name singles out this registration even where several
        // components offer the same service. A failure is noted and the walk goes on, so one run
        // shows them all.
        for (const auto& model : container.Components()) {
            try {
                (void)container.ResolveService(model.Services().front(), model.Name(), {});
            } catch (const plat::ioc::DependencyResolutionException& e) {
                const auto known = TakesValuesAtResolution().find(model.Name());
                // Both the component and the missing parameter must match. ISdpAwaiter lacking
                // deviceId is passed over; ISdpAwaiter lacking another parameter, or a component
                // not in the table, is reported.
                if (known == TakesValuesAtResolution().end() || known->second != e.Parameter()) {
                    failures.push_back(model.Name() + ": " + e.what());
                }
            } catch (const std::exception& e) {
                failures.push_back(model.Name() + ": " + e.what());
            }
        }
        return failures;
    });
}

TEST(CompositionTest, EveryRegisteredComponentIsBuiltAndTheChainsCompose) {
    for (const auto& edition : {MakeEdition(BuildConfig::Flavor::Zelvan), MakeEdition(BuildConfig::Flavor::Zelvan, true, true),
                                MakeEdition(BuildConfig::Flavor::Quessel, false), MakeEdition(BuildConfig::Flavor::Quessel, true, true),
                                MakeEdition(BuildConfig::Flavor::Pellador)}) {
        // Packs the edition into one number for the failure message: the tens digit is bluetooth
        // and the units digit headless, so a value ending in 10 is a window with Bluetooth and 11
        // a headless process with it.
        SCOPED_TRACE(static_cast<int>(edition.flavor) * 100 + edition.bluetooth * 10 + edition.headless);
        Composition composition(edition);
        (void)composition.Provide();
        EXPECT_EQ(ResolveEveryComponent(composition), std::vector<std::string>{});
        // The walk builds the factories but does not call them, so the handler chains are made
        // here.
        composition.OnUi([&] {
            auto& container = composition.Get();
            EXPECT_NE(container.Resolve<Notifications::PushNotificationHandlerFactory>()->CreateMainProcHandler(), nullptr);
            EXPECT_NE(container.Resolve<Notifications::NotificationActivationHandlerFactory>()->CreateMainProcHandler(),
                      nullptr);
        });
        // The container is disposed here, with everything it built.
    }
}

TEST(CompositionTest, WithoutTheWelcomeToastOnlyTheWelcomeHandlerIsMissing) {
    for (const auto flavor : {BuildConfig::Flavor::Zelvan, BuildConfig::Flavor::Pellador}) {
        SCOPED_TRACE(static_cast<int>(flavor));
        Composition composition(MakeEdition(flavor));
        // Read after the Composition is built, since its container installs the BuildConfig for
        // this flavor. The local copy also gives find and end the same list.
        const auto features = BuildConfig::Instance()->Features();
        const bool welcome = std::ranges::find(features, Feature::WelcomeToast) != features.end();
        // Pins which flavor takes which branch below; without it a changed feature list could
        // leave one branch unrun and the test still green.
        EXPECT_EQ(welcome, flavor == BuildConfig::Flavor::Pellador);
        composition.OnUi([&] {
            auto& container = composition.Get();
            if (welcome) {
                EXPECT_NE(container.Resolve<Notifications::NotificationActivationHandlerWelcome>(), nullptr);
            } else {
                // The exception type matters: it tells a handler that is not registered from one
                // that could not be built.
                EXPECT_THROW((void)container.Resolve<Notifications::NotificationActivationHandlerWelcome>(),
                             plat::ioc::ComponentNotFoundException);
            }
            EXPECT_NE(container.Resolve<Notifications::NotificationActivationHandlerSmsOrApp>(), nullptr);
            EXPECT_NE(container.Resolve<Notifications::NotificationActivationHandlerShare>(), nullptr);
            EXPECT_NE(container.Resolve<Notifications::NotificationActivationRouter>(), nullptr);
            EXPECT_NE(container.Resolve<Notifications::NotificationActivationHandlerFactory>()->CreateMainProcHandler(),
                      nullptr);
        });
    }
}

TEST(CompositionTest, ASecondDictionaryHoldsTheSameSingletonsAndSubscribesNothingAgain) {
    Composition composition(MakeEdition(BuildConfig::Flavor::Zelvan));
    const auto first = composition.Provide();
    auto& container = composition.Get();
    const auto pipe = container.Resolve<Brindlewave::Ipc::IIpcDuplexPipe>();
    const auto ble = container.Resolve<Brindlewave::Bluetooth::BleClient::IBleConnectionManager>();
    const auto pipeHandlers = pipe->MessageReceived().HandlerCount();
    const auto bleHandlers = ble->ConnectionStateUpdated().HandlerCount();
    // The counts are taken after the first dictionary. Requiring at least one handler keeps the
    // later comparison from passing as 0 == 0.
    EXPECT_GE(pipeHandlers, 1U) << "the tray handler listens to the companion's pipe";
    EXPECT_GE(bleHandlers, 1U) << "the LE wrapper listens to the connection manager";

    const auto second = composition.Provide();
    EXPECT_EQ(pipe->MessageReceived().HandlerCount(), pipeHandlers);
    EXPECT_EQ(ble->ConnectionStateUpdated().HandlerCount(), bleHandlers);

    ASSERT_EQ(first.size(), second.size());
    const std::set<std::string> transient = {"PhoneUnlockSuggestion", "BtConnectionPolicy", "BleConnectionPolicy"};
    for (const auto& [name, object] : first) {
        SCOPED_TRACE(name);
        const auto* again = second.Find(name);
        // ASSERT rather than EXPECT, because again is dereferenced next. With equal sizes and
        // every name of the first found in the second, both hold the same names.
        ASSERT_NE(again, nullptr);
        // Checks both directions: a shared object listed as transient fails just as a new object
        // that is not listed.
        EXPECT_EQ(again->Pointer() == object.Pointer(), !transient.contains(name));
    }
}

}  // namespace
}  // namespace LinkdeckSession::Container
