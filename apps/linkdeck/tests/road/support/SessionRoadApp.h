#pragma once

// The session's composed container under a web view that loads the road page through the HTTP
// source, its dictionary offered to the page as the host offers it. The simulated platforms
// are the composition's; a test adds its phone to them.

#include <memory>
#include <mutex>
#include <string>

#include "CoreSwigUwp/obex/ObexPINVOKE.h"
#include "DadAV/IPhoneTriggerConsumer.h"
#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "ObexWrapper/CoreObexHost.h"
#include "container/Composition.h"
#include "corepwa/host.h"
#include "corepwa/testing.h"
#include "plat/jsengine/ClassRegistry.h"
#include "plat/net/HttpBaseProtocolFilter.h"
#include "plat/net/HttpClient.h"
#include "plat/webview/HttpDocumentSource.h"
#include "plat/webview/InMemoryWebView.h"
#include "support/PageReports.h"

namespace Linkdeck::RoadTest {

class SessionRoadApp {
public:
    SessionRoadApp(PageReports& reports, std::string trustFile)
        : reports_(reports), trustFile_(std::move(trustFile)) {
        static std::once_flag registered;
        std::call_once(registered, [] {
            LinkdeckPwa::RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
            LinkdeckBtPwa::RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        });
        Brindlewave::Swig::obex::ObexPINVOKE::EnsureRegistered();
        composition_.OnUi([] { ObexWrapper::RegisterCoreObexHost(); });
    }
    ~SessionRoadApp() { Quit(); }
    SessionRoadApp(const SessionRoadApp&) = delete;
    SessionRoadApp& operator=(const SessionRoadApp&) = delete;

    [[nodiscard]] const auto& Bluetooth() const { return composition_.Bluetooth(); }
    [[nodiscard]] const auto& PhoneLine() const { return composition_.PhoneLine(); }

    void Open(const std::string& url) {
        composition_.OnUi([this, url] {
            auto filter = plat::net::HttpBaseProtocolFilter::Create({trustFile_});
            auto client = std::make_shared<plat::net::HttpClient>(filter);
            view_ = plat::webview::InMemoryWebView::Create(
                {nullptr, std::make_shared<plat::webview::HttpDocumentSource>(client), {"DadAV", "LinkdeckBtPwa"}});
            view_->ScriptNotify.Add([&reports = reports_](const plat::webview::ScriptNotifyEventArgs& e) {
                reports.Record(e.Value);
            });
            for (const auto& [name, object] : composition_.Get().Resolve<LinkdeckSession::IWebObjectProvider>()->Provide()) {
                view_->AddWebAllowedObject(name, object);
            }
            view_->Navigate(url);
        });
    }

    // What the phone-call task does when the phone's line rings.
    void TriggerIncomingCall(const std::string& callId) {
        composition_.OnUi([this, callId] {
            composition_.Get().Resolve<DadAV::IPhoneTriggerConsumer>()->OnIncomingCall(callId);
        });
    }

    void Quit() {
        if (closed_) {
            return;
        }
        closed_ = true;
        composition_.OnUi([this] { view_.reset(); });
        plat::corepwa::host::RegisterObexHost({});
        plat::corepwa::testing::RunOnCoreThread([] {});
        // The container goes on the UI thread, as the app's does, and what its disposal
        // posted there runs before the loop ends.
        composition_.OnUi([] { Brindlewave::DI::ClassContainer::Unregister(); });
        for (int round = 0; round < 3; ++round) {
            composition_.OnUi([] {});
        }
    }

private:
    PageReports& reports_;
    const std::string trustFile_;
    LinkdeckSession::Testing::Composition composition_{
        LinkdeckSession::Testing::MakeEdition(LinkdeckSession::Configuration::BuildConfig::Flavor::Zelvan)};
    std::shared_ptr<plat::webview::InMemoryWebView> view_;
    bool closed_ = false;
};

}  // namespace Linkdeck::RoadTest
