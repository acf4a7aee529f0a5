/*
 * Builds a script host over the fixture's clock, storage, cache and reporter, and gives tests on
 * another thread ways to start it, evaluate code in it and search its log. Starting and evaluating
 * are run on the engine loop and waited for from outside it. The constructor registers the classes
 * and initializes the container's cache before making the host, and the destructor stops the host
 * while those members still exist.
 */
#include "script/HostFixture.h"

#include <mutex>

#include <plat/jsengine/ScriptClass.h>

#include "LinkdeckPwa/ScriptClasses.h"

namespace LinkdeckSession::JavascriptEngine::Testing {

using plat::jsengine::NativeObject;
using plat::jsengine::NativeObjectDictionary;

void RegisterHostFixtureClasses() {
    static std::once_flag once;
    // Fixtures are built once per test but share one registry, so later constructions skip the
    // registration.
    std::call_once(once, [] {
        auto& registry = plat::jsengine::ClassRegistry::Instance();
        LinkdeckPwa::RegisterScriptClasses(registry);
        plat::jsengine::ScriptClass<Reporter>(registry, "HostFixture.Reporter")
            .Method("Report", &Reporter::Report)
            .Event("Ping", &Reporter::Ping);
    });
}

HostFixture::HostFixture() {
    RegisterHostFixtureClasses();
    containerCache_->Init(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    host_ = MakeHost(loader_);
}

std::shared_ptr<JsEngineManager> HostFixture::MakeHost(
    std::shared_ptr<IJsEngineScriptLoader> loader) {
    // The URL and storage are looked up when a polyfill asks, so a test may change url_ after
    // construction, before it starts the host. The lambdas hold this, so they must not be called
    // after the fixture is gone.
    Polyfill::PolyfillSources sources{
        [this] { return url_; },
        [] { return std::make_shared<Brindlewave::Cipher::PassthroughCipher>(); },
        [this] { return storage_; },
        clock_,
    };
    return std::make_shared<JsEngineManager>(
        std::make_shared<Polyfill::PolyfillFactory>(clients_, std::move(sources)),
        std::move(loader), clock_);
}

HostFixture::~HostFixture() {
    // An exception leaving a destructor would end the process, so a failed stop is recorded as a
    // test failure instead.
    try {
        Await(host_->Stop());
    } catch (const std::exception& error) {
        ADD_FAILURE() << "Stop failed: " << error.what();
    }
}

NativeObjectDictionary HostFixture::Dictionary() const {
    NativeObjectDictionary dictionary;
    dictionary.Insert("reporter", NativeObject::Of(reporter_));
    dictionary.Insert("UwpLocalCache", NativeObject::Of(containerCache_));
    return dictionary;
}

plat::Task<void> HostFixture::StartOnLoop() {
    return LinkdeckPwa::Testing::RunOn(*loop_, [this] { return host_->Start(Dictionary()); });
}

void HostFixture::Start(const std::optional<std::string>& script) {
    loader_->SetScript(script);
    Await(StartOnLoop());
}

std::string HostFixture::Eval(const std::string& code) {
    // Needs a current engine: Engine() is null once the host has stopped.
    return LinkdeckPwa::Testing::RunOn(*loop_, [this, code] {
        return host_->Engine()->Execute({"[eval code]", code}).ToString();
    });
}

bool HostFixture::Logged(const std::string& text) const {
    const auto texts = logger_->Texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& line) { return line.ends_with(text); });
}

bool HostFixture::LoggedContaining(const std::string& part) const {
    const auto texts = logger_->Texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

void HostFixture::Settle() {
    // A flush runs what is queued, but that work may post more. Four passes cover short chains of
    // follow-ups, not endless ones.
    for (int i = 0; i < 4; ++i) {
        LinkdeckPwa::Testing::Flush(*loop_);
    }
}

}  // namespace LinkdeckSession::JavascriptEngine::Testing
