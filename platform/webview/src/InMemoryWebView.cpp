/*
 * Drives a page's life without a browser: a navigation runs as a detached coroutine that raises
 * the starting event, obtains a document hop by hop, loads it into a fresh page and posts the
 * outcome. The counter navigation_ ties this together: each Navigate raises it, and a coroutine or
 * posted outcome carrying an older number ends without effect. Coroutines and posted items hold
 * the web view weakly, so neither keeps it alive while waiting. State is touched on the web view's
 * own context, which is why public calls check the thread and the coroutine switches back after a
 * fetch.
 */
#include <plat/webview/InMemoryWebView.h>

#include <spdlog/spdlog.h>

#include <plat/Exception.h>
#include <plat/TaskCombinators.h>
#include <plat/appmodel/PackagedFiles.h>
#include <plat/jsengine/JavaScriptEngine.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "PageDocument.h"

namespace plat::webview {

namespace {

// Hops 0 to 19 are tried; a redirect out of the twentieth ends the navigation with RedirectFailed.
constexpr int kMaxHops = 20;
constexpr std::string_view kBlank = "about:blank";
constexpr std::string_view kPackagedWeb = "ms-appx-web:///";

bool IsHttp(std::string_view uri) {
    return uri.starts_with("http://") || uri.starts_with("https://");
}

std::shared_ptr<SyncContext> RequireContext() {
    auto context = SyncContext::Current();
    if (!context) {
        throw InvalidOperationException("A web view needs the synchronization context of its thread.");
    }
    return context;
}

// A handler's response is final: a 302 given here is an unsuccessful status, not a redirect to
// follow.
Fetched FromResponse(const WebResourceResponse& response) {
    if (response.Status >= 200 && response.Status < 300) {
        return Fetched::Document(response.Body, KindOfContentType(response.ContentType));
    }
    return Fetched::Unsuccessful(static_cast<WebErrorStatus>(response.Status));
}

Fetched ReadPackaged(std::string_view relative) {
    std::filesystem::path path;
    try {
        // The query and fragment are no part of the file's name: "page.html?x=1" reads
        // "page.html". A path the resolver rejects with ArgumentException reads as NotFound, like
        // a missing file.
        path = appmodel::PackagedFiles::ResolveRelative(relative.substr(0, relative.find_first_of("?#")));
    } catch (const ArgumentException&) {
        return Fetched::Unsuccessful(WebErrorStatus::NotFound);
    }
    std::ifstream file(path, std::ios::binary);
    // Opening a directory as a stream can succeed on some platforms, so it is ruled out
    // separately.
    if (!file || std::filesystem::is_directory(path)) {
        return Fetched::Unsuccessful(WebErrorStatus::NotFound);
    }
    std::ostringstream body;
    body << file.rdbuf();
    const DocumentKind kind = path.extension() == ".js" ? DocumentKind::Script : DocumentKind::Html;
    return Fetched::Document(std::move(body).str(), kind);
}

}  // namespace

// Shared ownership is required, as posted items and navigations reach the web view through
// weak_from_this.
std::shared_ptr<InMemoryWebView> InMemoryWebView::Create(InMemoryWebViewSettings settings) {
    return std::make_shared<InMemoryWebView>(std::move(settings));
}

InMemoryWebView::InMemoryWebView(InMemoryWebViewSettings settings)
    : context_(RequireContext()),
      clock_(settings.Clock ? std::move(settings.Clock) : DefaultClock()),
      httpSource_(std::move(settings.HttpSource)),
      namespaces_(std::move(settings.ScriptNamespaces)) {}

// Canceling the held fetches lets navigations waiting on them end through their
// OperationCanceledException branch. The document goes before the runtime it was built on.
InMemoryWebView::~InMemoryWebView() {
    for (auto& [uri, held] : held_) {
        static_cast<void>(held.TrySetCanceled());
    }
    document_.reset();
    runtime_.reset();
}

void InMemoryWebView::CheckThread() const {
    if (!context_->HasThreadAccess()) {
        throw PlatformException(kWrongThread,
                                "The application called an interface that was marshalled for a different thread.");
    }
}

// Posts `raise` to run later on the context. If the web view is gone by then the item does
// nothing; otherwise the locked pointer keeps it alive until the handlers return, even if one of
// them drops the last outside reference.
template <typename F>
void InMemoryWebView::PostRaise(F raise) {
    context_->Post([weak = weak_from_this(), raise = std::move(raise)]() mutable {
        if (const auto self = weak.lock()) {
            raise(*self);
        }
    });
}

void InMemoryWebView::Navigate(const std::string& uri) {
    CheckThread();
    if (uri.empty()) {
        throw ArgumentException("The URI must not be empty.");
    }
    source_ = uri;
    // The new number makes any navigation under way stale; it notices at its next check and ends
    // with no outcome recorded.
    Detach(RunNavigation(weak_from_this(), ++navigation_, uri));
}

std::string InMemoryWebView::Source() const {
    CheckThread();
    return source_;
}

void InMemoryWebView::AddWebAllowedObject(const std::string& name, jsengine::NativeObject object) {
    CheckThread();
    pending_.emplace_back(name, std::move(object));
}

Task<std::string> InMemoryWebView::InvokeScriptAsync(const std::string& functionName,
                                                     std::vector<std::string> args) {
    CheckThread();
    TaskCompletionSource<std::string> result;
    PostRaise([result, functionName, args = std::move(args)](InMemoryWebView& self) {
        // The text is recorded before anything can fail, so Evals also lists calls that ended in
        // an error.
        if (functionName == "eval") {
            self.evals_.push_back(args.empty() ? std::string() : args[0]);
        }
        try {
            // The exchange disarms the failure as it reads it, so one call fails and the next runs
            // normally. Zero means none is set.
            if (const std::int32_t failure = std::exchange(self.failNextInvoke_, 0); failure != 0) {
                throw PlatformException(failure, "The script call failed.");
            }
            if (!self.document_) {
                throw PlatformException(kUnknownName, "Unknown name.");
            }
            result.SetResult(self.document_->Invoke(functionName, args));
        } catch (...) {
            // Every error goes into the returned task, so none escapes into the context's loop.
            result.SetException(std::current_exception());
        }
    });
    return result.GetTask();
}

bool InMemoryWebView::Focus(FocusState state) {
    CheckThread();
    focusCalls_.push_back(state);
    return true;
}

ui::Color InMemoryWebView::DefaultBackgroundColor() const {
    CheckThread();
    return background_;
}

void InMemoryWebView::SetDefaultBackgroundColor(ui::Color color) {
    CheckThread();
    background_ = color;
}

void InMemoryWebView::SetRoute(const std::string& uri, Route route) {
    CheckThread();
    routes_.insert_or_assign(uri, std::move(route));
}

void InMemoryWebView::ReleaseHeld(const std::string& uri, Route route) {
    CheckThread();
    const auto it = held_.find(uri);
    if (it == held_.end()) {
        throw InvalidOperationException("No fetch of " + uri + " is held.");
    }
    const auto held = it->second;
    // The entry is erased before completion, so code that runs because of the result already finds
    // the address no longer held. Only the route's outcome is used, not its Held flag.
    held_.erase(it);
    static_cast<void>(held.TrySetResult(std::move(route.Outcome)));
}

Task<Fetched> InMemoryWebView::Fetch(const std::string& uri) {
    // Routes come first, so a test can replace even "about:blank" or a packaged page.
    if (const auto route = routes_.find(uri); route != routes_.end()) {
        if (!route->second.Held) {
            return FromResult(route->second.Outcome);
        }
        TaskCompletionSource<Fetched> held;
        held_.insert_or_assign(uri, held);
        return held.GetTask();
    }
    if (uri == kBlank) {
        return FromResult(Fetched::Document({}, DocumentKind::Html));
    }
    if (uri.starts_with(kPackagedWeb)) {
        return FromResult(ReadPackaged(std::string_view(uri).substr(kPackagedWeb.size())));
    }
    if (IsHttp(uri) && httpSource_) {
        return httpSource_->FetchAsync(uri);
    }
    return FromResult(Fetched::Unsuccessful(WebErrorStatus::HostNameNotResolved));
}

// Static and given a weak pointer so that the web view can be destroyed while this waits; the
// context is held strongly because it is still needed to resume. After each wait the pointer is
// locked again and the number compared, since either may have changed meanwhile.
Task<void> InMemoryWebView::RunNavigation(std::weak_ptr<InMemoryWebView> weak, std::uint64_t id,
                                          std::string uri) {
    std::shared_ptr<SyncContext> context;
    if (const auto self = weak.lock()) {
        context = self->context_;
    } else {
        co_return;
    }
    for (int hop = 0;; ++hop) {
        co_await SwitchTo(context);
        auto self = weak.lock();
        if (!self || self->navigation_ != id) {
            co_return;
        }
        if (hop == kMaxHops) {
            // An empty page replaces the current one before the failure is recorded, as for other
            // unsuccessful outcomes.
            self->Load(uri, Fetched::Unsuccessful(WebErrorStatus::RedirectFailed));
            self->Record({uri, NavigationOutcome::Event::Completed, false, WebErrorStatus::RedirectFailed});
            co_return;
        }
        self->hops_.push_back(uri);
        NavigationStartingEventArgs starting{uri};
        self->NavigationStarting.Raise(starting);
        // A handler may cancel or may itself call Navigate, which changes the number. Both end
        // this navigation without a completed or failed event.
        if (starting.Cancel || self->navigation_ != id) {
            co_return;
        }
        std::optional<Fetched> fetched;
        // This depends on the address alone, so the request event is raised even when a test route
        // will serve it.
        if (IsHttp(uri)) {
            self.reset();
            co_await SwitchTo(context);
            self = weak.lock();
            if (!self || self->navigation_ != id) {
                co_return;
            }
            WebResourceRequestedEventArgs requested(WebResourceRequest{"GET", uri});
            self->WebResourceRequested.Raise(requested);
            self.reset();
            // Waits for deferrals taken by handlers. The arguments live in this frame, so a
            // handler holding one may set Response until it completes it.
            co_await requested.Settled();
            if (requested.Response) {
                fetched = FromResponse(*requested.Response);
            }
            self = weak.lock();
            if (!self || self->navigation_ != id) {
                co_return;
            }
        }
        if (!fetched) {
            Task<Fetched> fetch = self->Fetch(uri);
            self.reset();
            try {
                fetched = co_await fetch;
            } catch (const OperationCanceledException&) {
                // A canceled fetch leaves no outcome; other exceptions become an unsuccessful one
                // with status Unknown.
                co_return;
            } catch (...) {
                fetched = Fetched::Unsuccessful(WebErrorStatus::Unknown);
            }
            co_await SwitchTo(context);  // a source may complete on any thread
            self = weak.lock();
            if (!self || self->navigation_ != id) {
                co_return;
            }
        }
        if (fetched->Kind == FetchKind::Redirect) {
            uri = ResolveReference(uri, fetched->Location);
            continue;
        }
        // Load is not called here, so the previous document stays in place and the pending objects
        // wait for a later one.
        if (fetched->Kind == FetchKind::Failed) {
            self->Record({uri, NavigationOutcome::Event::Failed, false, fetched->Status});
            co_return;
        }
        // An oversized body is discarded and counts as a server error, which loads an empty page
        // below.
        if (fetched->Body.size() > kMaxDocumentBytes) {
            fetched = Fetched::Unsuccessful(WebErrorStatus::UnexpectedServerError);
        }
        const bool success = fetched->Kind == FetchKind::Document;
        self->Load(uri, *fetched);
        self->Record({uri, NavigationOutcome::Event::Completed, success, fetched->Status});
        co_return;
    }
}

void InMemoryWebView::Load(const std::string& uri, const Fetched& fetched) {
    // Taking the list empties it, so an object goes to one document; one added while the page's
    // scripts run waits for the next.
    auto objects = std::exchange(pending_, {});
    document_.reset();
    if (!runtime_) {
        runtime_ = std::make_unique<jsengine::JavaScriptRuntime>();
    }
    auto document = std::make_shared<PageDocument>(*this, *runtime_, uri);
    // Set before Start because the scripts may call back at once, and notify and navigate read the
    // current document's address. The local pointer keeps the page alive until Start returns,
    // whatever happens to document_.
    document_ = document;
    ++documentsLoaded_;
    // An unsuccessful fetch still gets a document, with the namespaces and objects but an empty
    // body.
    const Fetched body = fetched.Kind == FetchKind::Document ? fetched : Fetched::Document({}, DocumentKind::Html);
    document->Start(namespaces_, objects, body);
}

// The outcome's event is raised as an item of its own, after the document's scripts ran.
void InMemoryWebView::Record(NavigationOutcome outcome) {
    // If the page's script or the host navigates before the posted item runs, the numbers differ
    // and this outcome is neither recorded nor raised.
    const std::uint64_t id = navigation_;
    PostRaise([outcome = std::move(outcome), id](InMemoryWebView& self) {
        if (self.navigation_ != id) {
            return;
        }
        self.outcomes_.push_back(outcome);
        if (outcome.Raised == NavigationOutcome::Event::Failed) {
            self.NavigationFailed.Raise(NavigationFailedEventArgs{outcome.Uri, outcome.Status});
        } else {
            self.NavigationCompleted.Raise(
                NavigationCompletedEventArgs{outcome.Uri, outcome.IsSuccess, outcome.Status});
        }
    });
}

Task<bool> InMemoryWebView::NavigateFrame(const std::string& uri) {
    CheckThread();
    TaskCompletionSource<bool> allowed;
    PostRaise([allowed, uri](InMemoryWebView& self) {
        NavigationStartingEventArgs args{uri};
        self.FrameNavigationStarting.Raise(args);
        // Nothing is loaded and navigation_ is untouched, so a frame does not disturb a main-page
        // navigation.
        allowed.SetResult(!args.Cancel);
    });
    return allowed.GetTask();
}

Task<WebViewPermissionState> InMemoryWebView::RequestPermission(WebViewPermissionType type) {
    CheckThread();
    TaskCompletionSource<WebViewPermissionState> answer;
    PostRaise([answer, type](InMemoryWebView& self) {
        PermissionRequestedEventArgs args{type, self.document_ ? self.document_->Uri() : std::string()};
        self.PermissionRequested.Raise(args);
        // Only an unanswered request turns into Deny; Defer is passed on as it is.
        answer.SetResult(args.State == WebViewPermissionState::Unknown ? WebViewPermissionState::Deny
                                                                       : args.State);
    });
    return answer.GetTask();
}

void InMemoryWebView::Notify(const std::string& text) {
    CheckThread();
    OnPageNotify(text);
}

void InMemoryWebView::FailNextInvokeScript(std::int32_t hresult) {
    CheckThread();
    failNextInvoke_ = hresult;
}

void InMemoryWebView::RaiseNavigationCompleted(NavigationCompletedEventArgs args) {
    CheckThread();
    // Bypasses Record: the event is raised even after a newer navigation has begun, and Outcomes
    // does not list it.
    PostRaise([args = std::move(args)](InMemoryWebView& self) { self.NavigationCompleted.Raise(args); });
}

void InMemoryWebView::RaiseNavigationFailed(NavigationFailedEventArgs args) {
    CheckThread();
    PostRaise([args = std::move(args)](InMemoryWebView& self) { self.NavigationFailed.Raise(args); });
}

void InMemoryWebView::RaiseScriptNotify(ScriptNotifyEventArgs args) {
    CheckThread();
    PostRaise([args = std::move(args)](InMemoryWebView& self) { self.ScriptNotify.Raise(args); });
}

std::vector<std::string> InMemoryWebView::DocumentObjects() const {
    return document_ ? document_->ObjectNames() : std::vector<std::string>{};
}

std::string InMemoryWebView::DocumentUri() const { return document_ ? document_->Uri() : std::string(); }

void InMemoryWebView::OnPageNotify(const std::string& text) {
    // The address is taken now, not when the event is raised, so a document loaded in between does
    // not change the reported caller.
    RaiseScriptNotify(ScriptNotifyEventArgs{text, document_ ? document_->Uri() : std::string()});
}

// A link the page follows: the same as a navigation the host starts.
void InMemoryWebView::OnPageNavigate(const std::string& uri) {
    if (document_ && !uri.empty()) {
        Navigate(ResolveReference(document_->Uri(), uri));
    }
}

void InMemoryWebView::OnPageConsole(std::string level, std::string text) {
    // Logged first, as the moves below leave both strings unspecified.
    spdlog::debug("console.{}: {}", level, text);
    consoleLines_.push_back({std::move(level), std::move(text)});
}

void InMemoryWebView::OnPageError(std::string text) {
    pageErrors_.push_back(std::move(text));
}

}  // namespace plat::webview
