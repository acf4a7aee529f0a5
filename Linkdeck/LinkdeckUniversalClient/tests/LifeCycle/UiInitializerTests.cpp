#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <plat/Clock.h>
#include <plat/Exception.h>
#include <plat/ioc/Component.h>
#include <plat/ioc/Container.h>
#include <plat/ioc/Exceptions.h>
#include <plat/ioc/IInstaller.h>
#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/ScriptClass.h>
#include <plat/net/NetworkInformation.h>
#include <plat/ui/Theme.h>
#include <plat/webview/InMemoryWebView.h>

#include "../UI/PageFixture.h"
#include "Common/CommonComponent/ISubscribable.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/App/AppBlockedStateProvider.h"
#include "LinkdeckPwa/WebObjects/App/AppThemeManager.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckPwa/WebObjects/Container/ContainerInputListener.h"
#include "LinkdeckPwa/WebObjects/InitArgsProvider.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckSession/Backend/PinningHandler.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/IWebObjectProvider.h"
#include "LinkdeckUniversalClient/LifeCycle/UiInitializer.h"
#include "LinkdeckUniversalClient/Resources/LoadingPageZelvan.h"

namespace {

using namespace LinkdeckUniversalClient::testing;
using LinkdeckPwa::Feature;
using LinkdeckSession::Configuration::BuildConfig;
using LinkdeckUniversalClient::LifeCycle::UiInitializer;
using plat::ioc::Component;
using plat::webview::InMemoryWebView;

constexpr const char* kUrl = "https://app.linkdeck.invalid/start";

class NoCertificates final : public LinkdeckSession::Backend::ITrustedCertificatesProvider {
public:
    const std::vector<plat::security::X509Certificate>& Provide() override { return none_; }

private:
    std::vector<plat::security::X509Certificate> none_;
};

// A web object that can be silenced, noting whether the page's web view host was still
// started when it was.
class SilencedObject final : public CommonComponent::Subscribable {
public:
    std::shared_ptr<InMemoryWebView>* view = nullptr;
    std::vector<bool> offWhileStarted;

    void SetIsInvocable(bool value) noexcept override {
        if (!value) {
            offWhileStarted.push_back(*view && (*view)->NavigationStarting.HasHandlers());
        }
        Subscribable::SetIsInvocable(value);
    }
};

class OneObjectProvider final : public LinkdeckSession::IWebObjectProvider {
public:
    explicit OneObjectProvider(std::shared_ptr<SilencedObject> object) : object_(std::move(object)) {}
    plat::jsengine::NativeObjectDictionary Provide() override {
        ++provided;
        plat::jsengine::NativeObjectDictionary objects;
        objects.Insert("Silenced", plat::jsengine::NativeObject::Of(object_));
        return objects;
    }
    int provided = 0;

private:
    std::shared_ptr<SilencedObject> object_;
};

void RegisterScriptClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& registry = plat::jsengine::ClassRegistry::Instance();
        LinkdeckBtPwa::RegisterScriptClasses(registry);  // declares the subscribable group
        plat::jsengine::ScriptClass<SilencedObject>(registry, "UiInitializerTests.SilencedObject")
            .Implements<CommonComponent::ISubscribable>();
    });
}

// The window process's container with what the host page needs, on the in-memory web view;
// the test's thread is the UI thread.
class UiInitializerTest : public PageFixture {
protected:
    UiInitializerTest() {
        RegisterScriptClass();
        object_->view = &view_;
        config_->SetNavigationUrl(std::nullopt);
        LinkdeckPwa::WebObjects::Config::ExternalConfig::SetInstance(config_);
        SetFixed("NavigationUrl", kUrl);
        SetFixed("OfflinePagePath", "ms-appx-web:///offline.html");
        SetFixed("ComingSoonPagePath", "ms-appx-web:///soon.html");
        SetFixed("HasAppTransparency", "false");
        savedFeatures_ = BuildConfig::Instance()->Features();
        BuildConfig::Instance()->SetFeaturesForUnitTest({Feature::Sms});
        Brindlewave::DI::ClassContainer::Register({std::make_shared<Installer>(provider_, inputListenerMissing_)});
    }
    ~UiInitializerTest() override {
        clock_->Advance(std::chrono::minutes(2));  // lets a navigation attempt's time-out pass
        DrainUi();
        initializer_.reset();
        window_->SetContent(nullptr);
        view_.reset();
        DrainUi();
        Brindlewave::DI::ClassContainer::Unregister();
        BuildConfig::Instance()->SetFeaturesForUnitTest(savedFeatures_);
        LinkdeckPwa::WebObjects::Config::ExternalConfig::ResetInstance();
    }

    class Installer final : public plat::ioc::IInstaller {
    public:
        Installer(std::shared_ptr<OneObjectProvider> provider, std::shared_ptr<bool> inputListenerMissing)
            : provider_(std::move(provider)), inputListenerMissing_(std::move(inputListenerMissing)) {}
        void Install(plat::ioc::Container& container) override {
            using namespace LinkdeckPwa::WebObjects;
            container.Register(
                Component<App::AppBlockedStateProvider>(),
                Component<LinkdeckSession::Backend::PinningHandler>()
                    .For<LinkdeckSession::Backend::CertificatePinningHandler>()
                    .UsingFactory([](plat::ioc::Resolver&) {
                        return std::make_shared<LinkdeckSession::Backend::PinningHandler>(
                            std::make_shared<NoCertificates>(), "https://app.linkdeck.invalid");
                    }),
                Component<InitArgsProvider>().For<IInitArgsProvider>(),
                // Required by the host page; the test may take it away.
                Component<Container::ContainerInputListener>().LifestyleTransient().UsingFactory(
                    [missing = inputListenerMissing_,
                     listener = std::make_shared<Container::ContainerInputListener>()](plat::ioc::Resolver&) {
                        if (*missing) {
                            throw plat::ioc::ComponentNotFoundException("ContainerInputListener", "");
                        }
                        return listener;
                    }),
                Component<ResourceProvider>().UsingFactory([](plat::ioc::Resolver&) {
                    return std::make_shared<ResourceProvider>(
                        "LinkdeckSession/Resources", "LinkdeckSession/Resources_Fixed",
                        "LinkdeckSession/Resources_Zelvan", "LinkdeckSession/Resources_Zelvan_Fixed");
                }),
                Component<App::AppThemeManager>(),
                Component<OneObjectProvider>().For<LinkdeckSession::IWebObjectProvider>().UsingFactory(
                    [provider = provider_](plat::ioc::Resolver&) { return provider; }));
        }

    private:
        std::shared_ptr<OneObjectProvider> provider_;
        std::shared_ptr<bool> inputListenerMissing_;
    };

    // The initializer over in-memory web views that serve the web application's address
    // (`serve` false: the address does not answer).
    void MakeInitializer(bool serve) {
        initializer_ = std::make_shared<UiInitializer>([this, serve] {
            view_ = InMemoryWebView::Create({clock_, nullptr, {}});
            if (serve) {
                view_->SetRoute(kUrl, plat::webview::Route::Document("<script>var linkdeckLoaded = true;</script>"));
            }
            return view_;
        });
    }

    plat::SyncContextScope uiScope_{ui_};
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock_{clock_};
    plat::net::ScopedNetworkInformation network_{std::make_shared<plat::net::InMemoryNetworkInformation>()};
    std::shared_ptr<LinkdeckPwa::WebObjects::Config::ExternalConfig> config_ =
        std::make_shared<LinkdeckPwa::WebObjects::Config::ExternalConfig>();
    std::vector<Feature> savedFeatures_;
    std::shared_ptr<bool> inputListenerMissing_ = std::make_shared<bool>(false);
    std::shared_ptr<SilencedObject> object_ = std::make_shared<SilencedObject>();
    std::shared_ptr<OneObjectProvider> provider_ = std::make_shared<OneObjectProvider>(object_);
    std::shared_ptr<InMemoryWebView> view_;
    std::shared_ptr<UiInitializer> initializer_;
};

TEST_F(UiInitializerTest, TheLoadedPageDismissesTheLoadingPageAndTheHostPageBecomesTheContent) {
    const struct {
        bool serve;
        TitleBarPair pair;
    } cases[] = {{true, kOnlinePair}, {false, kOfflinePair}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serve ? "the web application loads" : "the offline page stands in");
        MakeInitializer(c.serve);
        const auto init = initializer_->Init();
        ASSERT_TRUE(init.IsCompleted());
        init.Get();
        EXPECT_NE(std::dynamic_pointer_cast<LinkdeckUniversalClient::Resources::LoadingPageZelvan>(window_->Content()),
                  nullptr);
        const auto page = initializer_->Page();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Linkdeck()->WebObjects().size(), 1U);

        DrainUi();
        EXPECT_EQ(window_->Content(), page);
        EXPECT_EQ(TitleBar(), c.pair);
        initializer_->TearDown().Get();
        EXPECT_EQ(window_->Content(), nullptr) << "the torn-down page is no longer shown";
    }
    EXPECT_EQ(provider_->provided, 2);
}

TEST_F(UiInitializerTest, TearDownSilencesTheWebObjectsBeforeThePageStops) {
    MakeInitializer(true);
    initializer_->Init().Get();
    DrainUi();
    ASSERT_TRUE(view_->NavigationStarting.HasHandlers());
    ASSERT_TRUE(object_->IsInvocable());

    initializer_->TearDown().Get();
    EXPECT_EQ(object_->offWhileStarted, std::vector<bool>{true});
    EXPECT_FALSE(object_->IsInvocable());
    EXPECT_FALSE(view_->NavigationStarting.HasHandlers());
    EXPECT_EQ(initializer_->Page(), nullptr);
    // Once down, a second teardown has nothing to do.
    initializer_->TearDown().Get();
    EXPECT_EQ(object_->offWhileStarted.size(), 1U);
}

TEST_F(UiInitializerTest, APageThatFailsToStartIsNotKeptAndInitMayBeTriedAgain) {
    MakeInitializer(true);
    *inputListenerMissing_ = true;
    EXPECT_THROW(initializer_->Init().Get(), plat::ioc::ComponentNotFoundException);
    EXPECT_EQ(initializer_->Page(), nullptr);
    initializer_->TearDown().Get();
    EXPECT_TRUE(object_->offWhileStarted.empty());

    *inputListenerMissing_ = false;
    initializer_->Init().Get();
    DrainUi();
    EXPECT_EQ(window_->Content(), initializer_->Page());
}

TEST_F(UiInitializerTest, InitFromAnotherThreadRunsOnTheMainDispatcher) {
    MakeInitializer(true);
    plat::Task<void> init;
    std::thread([&] { init = initializer_->Init(); }).join();
    EXPECT_FALSE(init.IsCompleted());
    EXPECT_EQ(window_->Content(), nullptr);
    DrainUi();
    ASSERT_TRUE(init.IsCompleted());
    init.Get();
    EXPECT_EQ(window_->Content(), initializer_->Page());
}

TEST_F(UiInitializerTest, InitRefusesASecondUiAndAMissingMainDispatcher) {
    MakeInitializer(true);
    initializer_->Init().Get();
    EXPECT_THROW(initializer_->Init().Get(), plat::InvalidOperationException);
    EXPECT_EQ(provider_->provided, 1);

    Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(nullptr);
    EXPECT_THROW(initializer_->TearDown().Get(), plat::InvalidOperationException);
}

}  // namespace
