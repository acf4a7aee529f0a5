#pragma once

// One loaded document: its script engine, its timers and the window it sees. Owned by the
// web view and used only on its thread; ending it ends the engine (the binder removes what it
// installed in native objects) and drops its timers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <plat/Clock.h>
#include <plat/jsengine/JavaScriptEngine.h>
#include <plat/webview/DocumentSource.h>

namespace plat::webview {

class InMemoryWebView;

class PageDocument : public std::enable_shared_from_this<PageDocument> {
public:
    using Objects = std::vector<std::pair<std::string, jsengine::NativeObject>>;

    PageDocument(InMemoryWebView& view, jsengine::JavaScriptRuntime& runtime, std::string uri);
    ~PageDocument();
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    // Sets up the global and runs the body's scripts; page errors are recorded, not thrown.
    void Start(const std::vector<std::string>& namespaces, const Objects& objects, const Fetched& body);
    // See IWebView::InvokeScriptAsync.
    [[nodiscard]] std::string Invoke(const std::string& functionName, const std::vector<std::string>& args);

    [[nodiscard]] const std::string& Uri() const noexcept { return uri_; }
    [[nodiscard]] const std::vector<std::string>& ObjectNames() const noexcept { return objectNames_; }

private:
    void InstallWindow();
    void RunScript(const std::string& name, const std::string& text);
    std::int64_t StartTimer(jsengine::JavaScriptFunction callback, Duration due);
    void FireTimer(std::int64_t id);
    [[nodiscard]] jsengine::JavaScriptValue Text(const std::string& text);
    [[nodiscard]] jsengine::JavaScriptValue Number(double value);

    InMemoryWebView& view_;
    std::string uri_;
    std::vector<std::string> objectNames_;
    std::shared_ptr<jsengine::JavaScriptEngine> engine_;
    // Declared after the engine: the timers and their callbacks go first.
    std::map<std::int64_t, std::pair<std::unique_ptr<ITimer>, jsengine::JavaScriptFunction>> timers_;
    std::int64_t nextTimer_ = 0;
};

}  // namespace plat::webview
