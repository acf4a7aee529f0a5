/*
 * Runs a WebviewHost page against an in-memory web view, a loop drained by hand and a clock
 * advanced by hand, and checks what the page wires up, in which order, and what it lets go of.
 * Build sets the build features, registers the container and creates the page, which in turn
 * creates the view; Start and OnNavigatedFrom or Stop then resolve components, and each recorded
 * resolution lands in one shared list. Features, container, dispatcher, external config and high
 * contrast are state of the whole process, so the fixture puts them back. A test that builds more
 * than once must drop page and view and unregister the container between rounds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <plat/Clock.h>
#include <plat/Exception.h>
#include <plat/ManualLoop.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>
#include <plat/ioc/Exceptions.h>
#include <plat/ioc/IInstaller.h>
#include <plat/net/NetworkInformation.h>
#include <plat/ui/AccessibilitySettings.h>
#include <plat/ui/CoreDispatcher.h>
#include <plat/ui/Theme.h>
#include <plat/webview/InMemoryWebView.h>

#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/App/AppBlockedStateProvider.h"
#include "LinkdeckPwa/WebObjects/App/AppExitHandler.h"
#include "LinkdeckPwa/WebObjects/App/AppThemeManager.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDragOutHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerDropHandler.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerInputListener.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckSession/Backend/PinningHandler.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoading.h"
#include "LinkdeckUniversalClient/Pages/Pwa/WebviewHost.h"
#include "plat/appmodel/ResourceLoader.h"

namespace {

using LinkdeckPwa::Feature;
using LinkdeckPwa::WebObjects::App::AppExitHandler;
using LinkdeckPwa::WebObjects::App::AppThemeManager;
using LinkdeckPwa::WebObjects::Config::ExternalConfig;
using LinkdeckPwa::WebObjects::Container::ContainerDragOutHandler;
using LinkdeckPwa::WebObjects::Container::ContainerDropHandler;
using LinkdeckPwa::WebObjects::Container::ContainerInputListener;
using LinkdeckSession::Configuration::BuildConfig;
using LinkdeckUniversalClient::Pages::Pwa::WebviewHost;
using plat::ioc::Component;
using plat::ui::AccessibilitySettings;
using plat::ui::Color;
using plat::webview::InMemoryWebView;

constexpr std::string_view kFixed = "LinkdeckSession/Resources_Fixed";
constexpr const char* kUrl = "https://app.linkdeck.invalid/start";
// The fixture stores this under SystemColorWindowColor, and it is the background expected wherever
// high contrast decides the colour.
constexpr Color kSystemWindow{255, 10, 20, 30};
// The alpha channel comes first, so this is white with zero opacity.
constexpr Color kTransparent{0, 255, 255, 255};

// Supplies an empty certificate list, so the pinning handler is built with its host address alone.
class NoCertificates final : public LinkdeckSession::Backend::ITrustedCertificatesProvider {
public:
    const std::vector<plat::security::X509Certificate>& Provide() override { return none_; }

private:
    // Provide returns a reference, so the list has to live as long as the provider and cannot be a
    // local.
    std::vector<plat::security::X509Certificate> none_;
};

// Lets a test decide when arguments count as loaded: added arguments are dropped, nothing is ever
// waiting, and the event fires only when the test raises it.
class RaisableArgs final : public LinkdeckPwa::WebObjects::IInitArgsProvider {
public:
    void AddArg(std::shared_ptr<LinkdeckPwa::WebObjects::InitArgument>) override {}
    bool IsWaitingForLoad() override { return false; }
    void OnLoadStarted() override {}
    plat::EventToken add_ArgsLoaded(LinkdeckPwa::WebObjects::ArgsLoadedDelegate handler) override {
        return loaded.Add(std::move(handler));
    }
    void remove_ArgsLoaded(plat::EventToken token) override { loaded.Remove(token); }
    // Public so that tests can raise it and, through HasHandlers, check that a destroyed page has
    // unsubscribed.
    plat::Event<> loaded;
};

// Counts script loads and leaves their end to the test, through one completion source shared by
// every call.
class CountingLoader final : public LinkdeckSession::JavascriptEngine::IJsEngineScriptLoader {
public:
    [[nodiscard]] LinkdeckSession::JavascriptEngine::CachePolicyOptions CachePolicy() const override { return {}; }
    void SetCachePolicy(LinkdeckSession::JavascriptEngine::CachePolicyOptions) override {}
    plat::Task<std::optional<std::string>> Load() override {
        ++loads;
        return result.GetTask();  // never completes: the page must not wait for it
    }
    int loads = 0;
    // All loads return the task of this one source, so a single exception or result settles every
    // load of the test, earlier or later. It can be settled once, which is why the fixture's
    // destructor uses TrySetResult: a test may already have failed it.
    plat::TaskCompletionSource<std::optional<std::string>> result;
};

// One resolution of a page component: which, and whether the web view host was started then.
struct Use {
    std::string component;
    // The default lets an expected entry such as {"drop"} mean "resolved while the host was not
    // running".
    bool hostStarted = false;
    friend bool operator==(const Use&, const Use&) = default;
};

// Makes a failed list comparison readable: {"drop", true} prints as drop+started, {"drop", false}
// as drop.
std::ostream& operator<<(std::ostream& out, const Use& use) {
    return out << use.component << (use.hostStarted ? "+started" : "");
}

// The process's container with the page's components, each resolution recorded; resources,
// build features and the system's high contrast, each put back afterwards.
class WebviewHostTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the config, the resources and
    // the loop already exist here.
    WebviewHostTest() {
        AccessibilitySettings::SetSystemHighContrast(false);
        // With no override in the external config, the page navigates to the NavigationUrl
        // resource, which is set to kUrl below.
        config_->SetNavigationUrl(std::nullopt);
        ExternalConfig::SetInstance(config_);
        resources_->Set(kFixed, "NavigationUrl", kUrl);
        resources_->Set(kFixed, "OfflinePagePath", "ms-appx-web:///offline.html");
        resources_->Set(kFixed, "ComingSoonPagePath", "ms-appx-web:///soon.html");
        resources_->Set(kFixed, "HasAppTransparency", "false");
        plat::ui::Application::Current().Resources().SetColor("SystemColorWindowColor", kSystemWindow);
        // Taken before any Build replaces the features, so the destructor can restore the set the
        // process had.
        savedFeatures_ = BuildConfig::Instance()->Features();
        // Work posted to the main thread goes to the manual loop and runs only when a test drains
        // it.
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(
            std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(std::make_shared<plat::ui::CoreDispatcher>(loop)));
    }
    // Pending work is finished while everything it may touch still exists: the load is settled,
    // time-outs pass and the loop drains. Only then do page and view go, followed by the
    // process-wide state.
    ~WebviewHostTest() override {
        (void)loader->result.TrySetResult(std::nullopt);
        clock->Advance(std::chrono::minutes(2));  // lets a navigation attempt's time-out pass
        loop->RunUntilIdle();
        page.reset();
        view.reset();
        // Runs whatever the release of page and view posted, while the container and the
        // dispatcher are still in place.
        loop->RunUntilIdle();
        // The registered factories hold a reference to this fixture, so the container must not
        // stay registered after it.
        Brindlewave::DI::ClassContainer::Unregister();
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(nullptr);
        BuildConfig::Instance()->SetFeaturesForUnitTest(savedFeatures_);
        ExternalConfig::ResetInstance();
        plat::ui::Application::Current().Resources().SetColor(
            "SystemColorWindowColor", plat::ui::ResourceDictionary::kDefaultSystemWindowColor);
        AccessibilitySettings::SetSystemHighContrast(false);
    }

    // Registers the page's components. It and its factories refer to the fixture, so the page
    // receives the same objects that the test inspects.
    class Installer final : public plat::ioc::IInstaller {
    public:
        Installer(WebviewHostTest& test, bool withInputListener) : test_(test), withInputListener_(withInputListener) {}
        void Install(plat::ioc::Container& container) override {
            container.Register(Component<LinkdeckPwa::WebObjects::App::AppBlockedStateProvider>());
            container.Register(Component<LinkdeckSession::Backend::PinningHandler>()
                                   .For<LinkdeckSession::Backend::CertificatePinningHandler>()
                                   .UsingFactory([](plat::ioc::Resolver&) {
                                       return std::make_shared<LinkdeckSession::Backend::PinningHandler>(
                                           std::make_shared<NoCertificates>(), "https://app.linkdeck.invalid");
                                   }));
            // The factory hands out the fixture's own object, so raising its event from a test
            // reaches the page.
            container.Register(Component<RaisableArgs>().For<LinkdeckPwa::WebObjects::IInitArgsProvider>().UsingFactory(
                [&test = test_](plat::ioc::Resolver&) { return test.args; }));
            container.Register(Component<CountingLoader>()
                                   .For<LinkdeckSession::JavascriptEngine::IJsEngineScriptLoader>()
                                   .UsingFactory([&test = test_](plat::ioc::Resolver&) { return test.loader; }));
            Recorded<ContainerDropHandler>(container, "drop", test_.drop);
            Recorded<ContainerDragOutHandler>(container, "dragOut", test_.dragOut);
            // Left out by one test, so that resolving the listener throws.
            if (withInputListener_) {
                Recorded<ContainerInputListener>(container, "input", test_.input);
            }
            Recorded<AppExitHandler>(container, "exit", test_.exit);
            Recorded<AppThemeManager>(container, "theme", test_.theme);
        }

    private:
        // Registers a component whose every resolution adds an entry to the list and returns the
        // same fixture-owned instance.
        template <typename T>
        void Recorded(plat::ioc::Container& container, const char* name, const std::shared_ptr<T>& instance) {
            // Transient, so that the factory runs at each resolution. If the container kept the
            // first instance, the resolutions made when the page stops would go unrecorded.
            container.Register(Component<T>().LifestyleTransient().UsingFactory([&test = test_, name, instance](plat::ioc::Resolver&) {
                // The view is null until the page's factory has made it, so an earlier resolution
                // counts as not started. After that, a NavigationStarting handler is the sign of a
                // running host.
                test.uses.push_back({name, test.view && test.view->NavigationStarting.HasHandlers()});
                return instance;
            }));
        }
        WebviewHostTest& test_;
        bool withInputListener_;
    };

    // Sets the features, then registers the container, then creates the page, since the page
    // depends on both. On return the view exists but the page is not started, so a test can still
    // add routes or change features.
    void Build(std::vector<Feature> features, bool withInputListener = true) {
        BuildConfig::Instance()->SetFeaturesForUnitTest(std::move(features));
        Brindlewave::DI::ClassContainer::Register({std::make_shared<Installer>(*this, withInputListener)});
        page = WebviewHost::Create({}, [this] {
            view = InMemoryWebView::Create({clock, nullptr, {}});
            // The route has to be known before Start navigates to the address.
            view->SetRoute(kUrl, plat::webview::Route::Document("<script>var linkdeckLoaded = true;</script>"));
            return view;
        });
    }

    // Waits until the system's change has been raised to the page (raises run in the order
    // the objects were made), then runs what the page posted to the UI thread.
    void SwitchHighContrast(bool on) {
        // Made after the page, so its handler runs after the page's and marks the moment the page
        // has been told.
        AccessibilitySettings probe;
        // The handler captures a copy, which shares its state with this source, so completing the
        // copy ends the wait below.
        plat::TaskCompletionSource<void> raised;
        (void)probe.HighContrastChanged().Add([raised] { raised.TrySetResult(); });
        AccessibilitySettings::SetSystemHighContrast(on);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(raised.GetTask().WaitFor(std::chrono::seconds(20)));
        loop->RunUntilIdle();
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    // Members are built in the order written and destroyed in reverse, so the loop, the clock and
    // the resources each stand before the scope that installs them.
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    plat::SyncContextScope scope{loop};
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock{clock};
    plat::net::ScopedNetworkInformation network{std::make_shared<plat::net::InMemoryNetworkInformation>()};
    std::shared_ptr<ExternalConfig> config_ = std::make_shared<ExternalConfig>();
    std::shared_ptr<plat::appmodel::InMemoryStringResources> resources_ =
        std::make_shared<plat::appmodel::InMemoryStringResources>();
    plat::appmodel::ScopedStringResources scopedResources_{resources_};
    std::vector<Feature> savedFeatures_;

    std::shared_ptr<RaisableArgs> args = std::make_shared<RaisableArgs>();
    std::shared_ptr<CountingLoader> loader = std::make_shared<CountingLoader>();
    // Takes the manual clock, which must therefore be declared above.
    std::shared_ptr<ContainerDropHandler> drop = ContainerDropHandler::Create(clock);
    std::shared_ptr<ContainerDragOutHandler> dragOut = std::make_shared<ContainerDragOutHandler>();
    std::shared_ptr<ContainerInputListener> input = std::make_shared<ContainerInputListener>();
    std::shared_ptr<AppExitHandler> exit = std::make_shared<AppExitHandler>();
    std::shared_ptr<AppThemeManager> theme = std::make_shared<AppThemeManager>(
        std::make_shared<LinkdeckPwa::WebObjects::ResourceProvider>("LinkdeckSession/Resources", std::string(kFixed),
                                                                     "LinkdeckSession/Resources_Zelvan",
                                                                     "LinkdeckSession/Resources_Zelvan_Fixed"));
    // Resolutions in the order they happened. Tests that check more than one phase clear it in
    // between.
    std::vector<Use> uses;
    std::shared_ptr<InMemoryWebView> view;
    // Holds the page under test; declared after the view and the web objects, so it would also be
    // destroyed before them.
    std::shared_ptr<WebviewHost> page;
};

// Either container feature alone brings in drop, drag-out and exit handling, while
// BackgroundWorker alone decides the script reload. For MediaTab with BackgroundWorker, the start
// resolves five components, two raises give two loads, and leaving resolves four.
TEST_F(WebviewHostTest, FeaturesDecideTheWiringItsOrderAndTheScriptReload) {
    const struct {
        const char* name;
        std::vector<Feature> features;
        bool containerFeatures;
    } builds[] = {
        {"neither", {Feature::Sms}, false},
        {"MediaTab", {Feature::MediaTab}, true},
        {"ShareFeed", {Feature::ShareFeed}, true},
    };
    for (const auto& build : builds) {
        for (const bool backgroundWorker : {false, true}) {
            SCOPED_TRACE(std::string(build.name) + (backgroundWorker ? " + BackgroundWorker" : ""));
            // A copy, because the table is const and its row is used again for the second round.
            auto features = build.features;
            if (backgroundWorker) features.push_back(Feature::BackgroundWorker);
            // The fixture lives through all six rounds, so the list and the counter start afresh
            // in each.
            uses.clear();
            loader->loads = 0;
            Build(features);
            page->Start();
            loop->RunUntilIdle();
            // No entry is marked started: every component has to be resolved before the host
            // begins to listen to the web view.
            const std::vector<Use> started = build.containerFeatures
                ? std::vector<Use>{{"drop"}, {"dragOut"}, {"input"}, {"exit"}, {"theme"}}
                : std::vector<Use>{{"input"}, {"theme"}};
            EXPECT_EQ(uses, started);
            EXPECT_TRUE(view->NavigationStarting.HasHandlers());  // the host started last
            EXPECT_EQ(view->Source(), kUrl);
            EXPECT_TRUE(page->RootElement()->KeyDown.HasHandlers());
            EXPECT_EQ(page->DropElement()->Drop.HasHandlers(), build.containerFeatures);

            // Raised twice to show that each raise triggers a load, even though the first one is
            // still pending.
            args->loaded.Raise();
            args->loaded.Raise();
            EXPECT_EQ(loader->loads, backgroundWorker ? 2 : 0);

            // Drops the entries of the start, so that the next comparison sees only what leaving
            // the page resolves.
            uses.clear();
            page->OnNavigatedFrom();
            // Drag-out now comes before drop, the reverse of the start, and the theme manager is
            // not resolved again.
            const std::vector<Use> stopped = build.containerFeatures
                ? std::vector<Use>{{"dragOut"}, {"drop"}, {"input"}, {"exit"}}
                : std::vector<Use>{{"input"}};
            EXPECT_EQ(uses, stopped);  // each after the host stopped
            EXPECT_FALSE(page->RootElement()->KeyDown.HasHandlers());
            EXPECT_FALSE(page->DropElement()->Drop.HasHandlers());

            // Lets the navigation's time-out pass, so that nothing still pending accounts for a
            // view that stays alive.
            clock->Advance(std::chrono::minutes(2));
            loop->RunUntilIdle();
            // The web objects outlive a stopped page (the page's document holds them), so
            // none may keep its web view.
            const std::weak_ptr<plat::webview::IWebView> stoppedView = view;
            // Page and view are the fixture's two strong holds. Once they are gone, an expired
            // weak pointer proves that no web object, args provider or loader kept the view.
            page.reset();
            view.reset();
            EXPECT_TRUE(stoppedView.expired());
            // Clears the way for the next round's Build, which registers the container again.
            Brindlewave::DI::ClassContainer::Unregister();
        }
    }
}

// The page is built without container features, started with them and stopped without them. Both
// resolution lists follow the features in force at that moment, not those of the build.
TEST_F(WebviewHostTest, FeaturesAreReadAtEveryUse) {
    Build({Feature::Sms});
    BuildConfig::Instance()->SetFeaturesForUnitTest({Feature::MediaTab});
    page->Start();
    // The loop has not been drained, so these resolutions happen inside Start itself.
    EXPECT_EQ(uses, (std::vector<Use>{{"drop"}, {"dragOut"}, {"input"}, {"exit"}, {"theme"}}));
    uses.clear();
    BuildConfig::Instance()->SetFeaturesForUnitTest({Feature::Sms});
    page->Stop();
    EXPECT_EQ(uses, (std::vector<Use>{{"input"}}));
}

TEST_F(WebviewHostTest, NavigatesToTheAddressTheUrlChoiceMade) {
    // The trailing slash is dropped on the way: the route below and the expected source are the
    // address without it.
    config_->SetNavigationUrl("https://beta.linkdeck-staging.invalid/");  // a trusted override
    Build({Feature::Sms});
    view->SetRoute("https://beta.linkdeck-staging.invalid", plat::webview::Route::Document("<p>beta</p>"));
    page->Start();
    loop->RunUntilIdle();
    EXPECT_EQ(view->Source(), "https://beta.linkdeck-staging.invalid");
}

// The listener is resolved before the host starts, so the exception leaves Start with no handler
// on the web view.
TEST_F(WebviewHostTest, AMissingInputListenerFailsStartBeforeTheHostStarts) {
    Build({Feature::Sms}, /*withInputListener=*/false);
    EXPECT_THROW(page->Start(), plat::ioc::ComponentNotFoundException);
    EXPECT_FALSE(view->NavigationStarting.HasHandlers());
}

// High contrast wins over transparency: with it on, even "true" gives the system window colour.
// Only the exact text "true" turns transparency on, so "True" leaves the colour alone. Switching
// high contrast off applies the transparent colour if the text is "true"; otherwise the system
// colour stays.
TEST_F(WebviewHostTest, HighContrastAndTransparencyDecideTheWebViewBackground) {
    const struct {
        const char* name;
        bool highContrast;
        const char* transparency;
        std::optional<bool> switchTo;  // a later change of the system setting
        std::optional<Color> expected;  // none: unchanged
    } cases[] = {
        {"on, \"true\"", true, "true", std::nullopt, kSystemWindow},
        {"on, \"false\"", true, "false", std::nullopt, kSystemWindow},
        {"off, \"true\"", false, "true", std::nullopt, kTransparent},
        {"off, \"True\"", false, "True", std::nullopt, std::nullopt},
        {"off, switched on", false, "True", true, kSystemWindow},
        {"on, switched off", true, "false", false, kSystemWindow},  // nothing is restored
        {"on, switched off, \"true\"", true, "true", false, kTransparent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Build, because the page colours the view while it is being created; no case
        // calls Start.
        AccessibilitySettings::SetSystemHighContrast(c.highContrast);
        resources_->Set(kFixed, "HasAppTransparency", c.transparency);
        Build({Feature::Sms});
        if (c.switchTo) {
            SwitchHighContrast(*c.switchTo);
        }
        // An untouched view supplies the expected colour for "unchanged", so the web view's
        // default is not written into the test.
        const auto fresh = InMemoryWebView::Create({clock, nullptr, {}});
        EXPECT_EQ(view->DefaultBackgroundColor(), c.expected.value_or(fresh->DefaultBackgroundColor()));
        // The old page goes before the next round changes the setting, so only one page reacts to
        // it.
        page.reset();
        view.reset();
        Brindlewave::DI::ClassContainer::Unregister();
    }
}

// The page is never started here, so the pinning check must already be in place once the page has
// been created.
TEST_F(WebviewHostTest, APlainHttpRequestOfTheWebViewIsAnswered403ByThePinning) {
    Build({Feature::Sms});
    // Stays empty if no response was set, and an empty optional does not equal 403.
    std::optional<int> status;
    (void)view->WebResourceRequested.Add([&](plat::webview::WebResourceRequestedEventArgs& e) {
        if (e.Response) status = e.Response->Status;
    });
    // Same host as kUrl, but plain http.
    view->Navigate("http://app.linkdeck.invalid/plain");
    loop->RunUntilIdle();
    EXPECT_EQ(status, 403);
    EXPECT_FALSE(view->Outcomes().empty());
    EXPECT_FALSE(view->Outcomes().back().IsSuccess);
}

// The page subscribes to the arguments event when it is created, so the raise starts a load
// without Start.
TEST_F(WebviewHostTest, AFailedScriptLoadIsLoggedAndAGonePageLoadsNothing) {
    Build({Feature::Sms, Feature::BackgroundWorker});
    args->loaded.Raise();
    loader->result.SetException(std::make_exception_ptr(plat::InvalidOperationException("no script today")));
    // Runs the page's continuation on the failed task, which writes the log line.
    loop->RunUntilIdle();
    bool logged = false;
    for (const auto& line : log->Lines()) {
        // Level and text must be found in the same line; an error about something else does not
        // count.
        logged |= line.level == Brindlewave::UiCommon::level_enum::err &&
                  line.line.find("no script today") != std::string::npos;
    }
    EXPECT_TRUE(logged);

    page.reset();
    view.reset();
    args->loaded.Raise();
    // Still the one load from the first raise: the second found no page to call.
    EXPECT_EQ(loader->loads, 1);
    EXPECT_FALSE(args->loaded.HasHandlers());
}

}  // namespace
