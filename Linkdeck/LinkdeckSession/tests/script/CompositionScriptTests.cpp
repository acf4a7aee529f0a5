/*
 * Starts the script host with the dictionary that a composed headless container provides, then
 * lets a script inside the engine list the expected names that did not arrive as objects. The
 * names come from a golden list, are written into the script's source, and the result is read back
 * as JSON. The script classes are registered before the composition is built and the host started.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkdeckBtPwa/ScriptClasses.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckSession/JavascriptEngine/JsEngineManager.h"
#include "container/Composition.h"
#include "script/HostFixture.h"

namespace LinkdeckSession::JavascriptEngine {
namespace {

using Configuration::BuildConfig;
using LinkdeckSession::Testing::Composition;
using LinkdeckSession::Testing::GoldenNames;
using LinkdeckSession::Testing::MakeEdition;
using Testing::Await;
using Testing::FixedScriptLoader;

// A script that lists every expected name its global object lacks, or holds as something other
// than an object.
std::string MissingNamesScript(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& name : names) {
        // Joins the names as quoted literals: a and b become "a", "b". They go in unescaped, so a
        // name must hold no quote or backslash.
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    }
    return "globalThis.missingWebObjects = [" + list +
           "].filter(name => typeof globalThis[name] !== \"object\" || globalThis[name] === null);";
}

// The background host's dictionary, as the composed container hands it, reaches the script
// with every name the edition's list holds.
TEST(CompositionScriptTest, TheBackgroundScriptSeesEveryNameOfTheHeadlessDictionary) {
    auto& registry = plat::jsengine::ClassRegistry::Instance();
    LinkdeckPwa::RegisterScriptClasses(registry);
    LinkdeckBtPwa::RegisterScriptClasses(registry);
    const auto golden = GoldenNames("zelvan-headless-bluetooth.txt");
    // Guards against a vacuous pass: with an empty or shortened list the script would find nothing
    // missing.
    ASSERT_EQ(golden.size(), 75U);

    Composition composition(MakeEdition(BuildConfig::Flavor::Zelvan, true, true));
    auto loader = std::make_shared<FixedScriptLoader>();
    loader->SetScript(MissingNamesScript(golden));
    auto host = composition.OnUi([&] {
        return std::make_shared<JsEngineManager>(
            composition.Get().Resolve<Polyfill::IJsEnginePolyfillFactory>(), loader);
    });
    const auto dictionary = composition.Provide();
    Await(composition.OnUi([&] { return host->Start(dictionary); }));
    EXPECT_EQ(host->CurrentState(), JsEngineManager::State::Started);

    const auto missing = composition.OnUi([&] {
        return host->Engine()->Execute({"[eval code]", "JSON.stringify(missingWebObjects)"}).ToString();
    });
    EXPECT_EQ(missing, "[]");
    Await(host->Stop());
}

}  // namespace
}  // namespace LinkdeckSession::JavascriptEngine
