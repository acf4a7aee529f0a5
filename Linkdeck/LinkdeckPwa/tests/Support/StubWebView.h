#pragma once

// A web view with no documents at all: it records where it was sent, and the test raises its
// events by hand.

#include <string>
#include <vector>

#include <plat/Task.h>
#include <plat/webview/IWebView.h>

namespace LinkdeckPwa::Testing {

class StubWebView final : public plat::webview::IWebView {
public:
    void Navigate(const std::string& uri) override { navigations.push_back(uri); }
    [[nodiscard]] std::string Source() const override { return navigations.empty() ? "" : navigations.back(); }
    void AddWebAllowedObject(const std::string& name, plat::jsengine::NativeObject) override {
        objects.push_back(name);
    }
    [[nodiscard]] plat::Task<std::string> InvokeScriptAsync(const std::string&, std::vector<std::string>) override {
        return plat::FromResult(std::string("true"));
    }
    bool Focus(plat::webview::FocusState) override { return true; }
    [[nodiscard]] plat::ui::Color DefaultBackgroundColor() const override { return {}; }
    void SetDefaultBackgroundColor(plat::ui::Color) override {}

    void Complete(bool success, plat::webview::WebErrorStatus status = plat::webview::WebErrorStatus::Unknown) {
        NavigationCompleted.Raise({Source(), success, status});
    }

    std::vector<std::string> navigations;
    std::vector<std::string> objects;
};

}  // namespace LinkdeckPwa::Testing
