#pragma once

// A web view as the app's host drives it. A web view is bound to the synchronization context
// it was made on (the UI thread): every member is called there, and elsewhere throws
// PlatformException kWrongThread. Every event is raised there as its own posted item, never
// inside the call that caused it; the answers a handler gives (Cancel, Response, a
// permission's state) are read after the last handler.

#include <string>
#include <vector>

#include <plat/Event.h>
#include <plat/Task.h>
#include <plat/jsengine/ClassRegistry.h>
#include <plat/ui/Color.h>
#include <plat/webview/WebViewTypes.h>

namespace plat::webview {

class IWebView {
public:
    IWebView() = default;
    IWebView(const IWebView&) = delete;
    IWebView& operator=(const IWebView&) = delete;
    virtual ~IWebView() = default;

    // Starts a main-page navigation to `uri`, kept and reported as given; a newer navigation
    // supersedes one under way. Throws ArgumentException for an empty text.
    virtual void Navigate(const std::string& uri) = 0;
    // The address last given to Navigate (empty before the first).
    [[nodiscard]] virtual std::string Source() const = 0;
    // Offers `object` to the next document that loads, as the global `name`.
    virtual void AddWebAllowedObject(const std::string& name, jsengine::NativeObject object) = 0;
    // Runs in the current document, posted: "eval" evaluates args[0] globally, any other name
    // calls that global function with the texts. The result is text as is, "" for undefined
    // or null, the script text of other values. Fails with PlatformException kScriptError
    // (the error's text) when the script throws, kUnknownName when there is no such function.
    [[nodiscard]] virtual Task<std::string> InvokeScriptAsync(const std::string& functionName,
                                                              std::vector<std::string> args) = 0;
    virtual bool Focus(FocusState state) = 0;
    [[nodiscard]] virtual ui::Color DefaultBackgroundColor() const = 0;
    virtual void SetDefaultBackgroundColor(ui::Color color) = 0;

    Event<NavigationStartingEventArgs&> NavigationStarting;
    Event<NavigationStartingEventArgs&> FrameNavigationStarting;
    Event<WebResourceRequestedEventArgs&> WebResourceRequested;
    Event<const NavigationCompletedEventArgs&> NavigationCompleted;
    Event<const NavigationFailedEventArgs&> NavigationFailed;
    Event<PermissionRequestedEventArgs&> PermissionRequested;
    Event<const ScriptNotifyEventArgs&> ScriptNotify;
};

}  // namespace plat::webview
