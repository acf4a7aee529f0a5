#pragma once

// The web view the app runs headless in: no browser engine. Each loaded document gets a fresh
// script engine on the web view's thread, with the binder's namespaces and the objects added
// since the previous document loaded, and a small window: `window.external.notify(text)`,
// `location.href` (setting it, or `location.assign`, navigates the main page),
// `setTimeout`/`clearTimeout` on the web view's clock, and `console.log/warn/error`. A
// JavaScript body runs as the page's script; an HTML body runs its inline scripts in order.
// An uncaught page error is recorded; the navigation still succeeds.
//
// Documents come, first match wins, from a test route for the exact text; "about:blank";
// "ms-appx-web:///<path>" from the package folder; http and https from the document source
// when one is given; else the navigation ends false, HostNameNotResolved.
//
// Lives on the synchronization context it was made on and must be destroyed there (it ends
// the current document's engine).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <plat/Clock.h>
#include <plat/SyncContext.h>
#include <plat/TaskCompletionSource.h>
#include <plat/webview/DocumentSource.h>
#include <plat/webview/IWebView.h>

namespace plat::jsengine {
class JavaScriptRuntime;
}

namespace plat::webview {

class PageDocument;

struct InMemoryWebViewSettings {
    std::shared_ptr<IClock> Clock;                 // null: the process's default clock
    std::shared_ptr<IDocumentSource> HttpSource;   // null: http and https do not resolve
    std::vector<std::string> ScriptNamespaces;     // put on every document's global
};

// What a test route serves for one exact address.
struct Route {
    bool Held = false;
    Fetched Outcome;
    [[nodiscard]] static Route Document(std::string text, DocumentKind kind = DocumentKind::Html) {
        return {false, Fetched::Document(std::move(text), kind)};
    }
    [[nodiscard]] static Route Unsuccessful(WebErrorStatus status) {
        return {false, Fetched::Unsuccessful(status)};
    }
    [[nodiscard]] static Route Failed(WebErrorStatus status) { return {false, Fetched::Failed(status)}; }
    [[nodiscard]] static Route Redirect(std::string to) { return {false, Fetched::Redirect(std::move(to))}; }
    // Waits until ReleaseHeld gives its outcome.
    [[nodiscard]] static Route Hold() { return {true, {}}; }
};

struct NavigationOutcome {
    enum class Event { Completed, Failed };
    std::string Uri;
    Event Raised = Event::Completed;
    bool IsSuccess = false;
    WebErrorStatus Status = WebErrorStatus::Unknown;
    friend bool operator==(const NavigationOutcome&, const NavigationOutcome&) = default;
};

struct ConsoleLine {
    std::string Level;  // "log", "warn" or "error"
    std::string Text;
    friend bool operator==(const ConsoleLine&, const ConsoleLine&) = default;
};

class InMemoryWebView final : public IWebView,
                              public std::enable_shared_from_this<InMemoryWebView> {
public:
    // Throws InvalidOperationException when the calling thread has no synchronization context.
    [[nodiscard]] static std::shared_ptr<InMemoryWebView> Create(InMemoryWebViewSettings settings = {});
    ~InMemoryWebView() override;

    void Navigate(const std::string& uri) override;
    [[nodiscard]] std::string Source() const override;
    void AddWebAllowedObject(const std::string& name, jsengine::NativeObject object) override;
    [[nodiscard]] Task<std::string> InvokeScriptAsync(const std::string& functionName,
                                                      std::vector<std::string> args) override;
    bool Focus(FocusState state) override;
    [[nodiscard]] ui::Color DefaultBackgroundColor() const override;
    void SetDefaultBackgroundColor(ui::Color color) override;

    // Test controls; on the web view's thread like the rest.
    void SetRoute(const std::string& uri, Route route);
    // Completes the held fetch of `uri` with `route`'s outcome.
    void ReleaseHeld(const std::string& uri, Route route);
    // A frame navigation: raises FrameNavigationStarting; true when nobody canceled. Frames
    // run no script.
    [[nodiscard]] Task<bool> NavigateFrame(const std::string& uri);
    // The page asks for a permission; the state after the handlers (Unknown reads Deny).
    [[nodiscard]] Task<WebViewPermissionState> RequestPermission(WebViewPermissionType type);
    // The page calls window.external.notify(text).
    void Notify(const std::string& text);
    void FailNextInvokeScript(std::int32_t hresult);
    // Raw raises, posted like the real ones.
    void RaiseNavigationCompleted(NavigationCompletedEventArgs args);
    void RaiseNavigationFailed(NavigationFailedEventArgs args);
    void RaiseScriptNotify(ScriptNotifyEventArgs args);

    // Records.
    [[nodiscard]] const std::vector<std::string>& Hops() const noexcept { return hops_; }
    [[nodiscard]] const std::vector<NavigationOutcome>& Outcomes() const noexcept { return outcomes_; }
    // The objects the current document was given, in order (empty without a document).
    [[nodiscard]] std::vector<std::string> DocumentObjects() const;
    // The address of the current document (empty without one).
    [[nodiscard]] std::string DocumentUri() const;
    [[nodiscard]] std::size_t DocumentsLoaded() const noexcept { return documentsLoaded_; }
    [[nodiscard]] const std::vector<std::string>& Evals() const noexcept { return evals_; }
    [[nodiscard]] const std::vector<FocusState>& FocusCalls() const noexcept { return focusCalls_; }
    [[nodiscard]] const std::vector<std::string>& PageErrors() const noexcept { return pageErrors_; }
    [[nodiscard]] const std::vector<ConsoleLine>& ConsoleLines() const noexcept { return consoleLines_; }

    // Called by the current document.
    void OnPageNotify(const std::string& text);
    void OnPageNavigate(const std::string& uri);
    void OnPageConsole(std::string level, std::string text);
    void OnPageError(std::string text);
    [[nodiscard]] const std::shared_ptr<IClock>& Clock() const noexcept { return clock_; }
    [[nodiscard]] const std::shared_ptr<SyncContext>& Context() const noexcept { return context_; }

    explicit InMemoryWebView(InMemoryWebViewSettings settings);  // use Create()

private:
    void CheckThread() const;
    [[nodiscard]] Task<Fetched> Fetch(const std::string& uri);
    void Load(const std::string& uri, const Fetched& fetched);
    void Record(NavigationOutcome outcome);
    template <typename F>
    void PostRaise(F raise);
    static Task<void> RunNavigation(std::weak_ptr<InMemoryWebView> weak, std::uint64_t id,
                                    std::string uri);

    std::shared_ptr<SyncContext> context_;
    std::shared_ptr<IClock> clock_;
    std::shared_ptr<IDocumentSource> httpSource_;
    std::vector<std::string> namespaces_;
    std::unique_ptr<jsengine::JavaScriptRuntime> runtime_;
    std::shared_ptr<PageDocument> document_;
    std::vector<std::pair<std::string, jsengine::NativeObject>> pending_;
    std::map<std::string, Route> routes_;
    std::map<std::string, TaskCompletionSource<Fetched>> held_;
    std::string source_;
    std::uint64_t navigation_ = 0;
    ui::Color background_{255, 255, 255, 255};
    std::int32_t failNextInvoke_ = 0;
    std::size_t documentsLoaded_ = 0;
    std::vector<std::string> hops_;
    std::vector<NavigationOutcome> outcomes_;
    std::vector<std::string> evals_;
    std::vector<FocusState> focusCalls_;
    std::vector<std::string> pageErrors_;
    std::vector<ConsoleLine> consoleLines_;
};

}  // namespace plat::webview
