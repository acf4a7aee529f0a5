/*
 * Checks basic script-facing classes by evaluating JavaScript against the registered LinkdeckPwa
 * namespace. Simple cases compare the value of a snippet's last expression with a string, while
 * the asynchronous one reports through done() and is read with Outcome(). Native objects a script
 * needs are first made into engine globals, which is done on the script loop because the engine
 * belongs to it. Native state changed by a script is then read back from the test thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <plat/jsengine/JavaScriptEngine.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/InitArgsProvider.h"
#include "plat/ui/ApplicationView.h"
#include "plat/ui/Image.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "Support/ScriptEngineFixture.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckPwa {
namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptRuntime;
using plat::jsengine::JavaScriptValue;
using plat::jsengine::NativeObject;

class BasicsScriptTest : public Testing::ScriptEngineFixture {
protected:
    BasicsScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckPwa") {}
};

TEST_F(BasicsScriptTest, DictionariesFromScript) {
    struct Case {
        const char* code;
        const char* result;
    };
    // Array elements are evaluated left to right, so one snippet can show a sequence. In the
    // second case setKey('a', 2) gives false and the following get('a') still gives 1: an existing
    // key is not overwritten. Dictionaries of different classes are unequal even with the same
    // content, and a log level of 5 reads back as 4.
    const std::vector<Case> cases = {
        {"const W = LinkdeckPwa.WebObjects;"
         "try { new W.ObjectDictionary(); 'made' } catch (e) { e.number === -2147467263 }",
         "true"},
        {"const d = new LinkdeckPwa.WebObjects.ObjectDictionary({a: 1, b: 'x', c: true});"
         "[d.count, d.get('a'), d.get('b'), d.hasKey('c'), d.get('missing') === '',"
         " d.setKey('a', 2), d.get('a'), d.getKeys().join('|'), d.toString()].join(',')",
         "3,1,x,true,true,false,1,a|b|c,[a]: [1], [b]: [x], [c]: [True]"},
        {"try { new LinkdeckPwa.WebObjects.ObjectDictionary({}).setKey(null, 1); 'set' }"
         " catch (e) { e.number === -2147467261 }",
         "true"},
        {"try { new LinkdeckPwa.WebObjects.ObjectDictionary({}).setKey('f', () => 1); 'set' }"
         " catch (e) { e instanceof TypeError }",
         "true"},
        {"const s = new LinkdeckPwa.WebObjects.StringDictionary({n: 2.5, f: false});"
         "const t = new LinkdeckPwa.WebObjects.StringDictionary({n: 2.5, f: false});"
         "const o = new LinkdeckPwa.WebObjects.ObjectDictionary({n: 2.5, f: false});"
         "[s.get('n'), s.get('f'), s.equals(t), s.equals(o), o.equals(s), s.equals(null)].join(',')",
         "2.5,False,true,false,false,false"},
        {"const f = new LinkdeckPwa.WebObjects.DataStructures.ObjectDictionaryFactory();"
         "f.create().count", "0"},
        {"const B = LinkdeckPwa.BackgroundConsts; B.type_ARG_NAME + B.type_ARG_NAME", "__type__type"},
        {"const l = new LinkdeckPwa.WebObjects.LogWrapper(); l.init(5, true);"
         "l.log(9, 'clamped'); [l.getLevel(), l.isPrivateEnabled()].join(',')",
         "4,false"},
    };
    for (const auto& c : cases) {
        // The snippet is added to the failure message, since the line number is the same for all
        // cases.
        EXPECT_EQ(Eval(c.code), c.result) << c.code;
    }
}

TEST_F(BasicsScriptTest, LoadArgsAsyncResolvesBeforeArgsLoadedRuns) {
    const auto provider = Testing::RunOn(*script_, [] {
        return std::make_shared<WebObjects::InitArgsProvider>();
    });
    auto arg = std::make_shared<WebObjects::InitArgument>();
    arg->SetType(1);
    arg->SetData(plat::Value("payload"));
    provider->AddArg(arg);
    Testing::RunOn(*script_, [this, provider] {
        engine_->SetGlobalVariable("provider",
                                   engine_->CreateWindowsRuntimeObject(NativeObject::Of(provider)));
    });
    // The listener reports 'event first' if the promise's continuation has not yet set got.
    // Otherwise it reports count, type and data, here 1, 1 and payload.
    static_cast<void>(Eval(
        "let got = null;"
        "provider.addEventListener('argsloaded', () => done(got === null ? 'event first' : got));"
        "provider.loadArgsAsync().then(args => {"
        "  got = args.length + ':' + args[0].type + ':' + args[0].data; });"));
    EXPECT_EQ(Outcome(), "1:1:payload");
}

TEST_F(BasicsScriptTest, UiUtilsOffersItsStaticsButNoConstructor) {
    const auto image = std::make_shared<plat::ui::Image>();
    const auto view = std::make_shared<plat::ui::ApplicationView>();
    // The current view is process-wide state, so the old one is kept and put back at the end for
    // later tests.
    const auto previous = plat::ui::ApplicationView::SetCurrentView(view);
    Testing::RunOn(*script_, [this, image] {
        engine_->SetGlobalVariable("image", engine_->CreateWindowsRuntimeObject(NativeObject::Of(image)));
    });
    EXPECT_EQ(Eval("try { new LinkdeckPwa.UiUtils(); 'made' } catch (e) { 'refused' }"), "refused");
    static_cast<void>(Eval("LinkdeckPwa.UiUtils.updateImagePositionAndSize(image, {x: 1, y: 2, width: 3, height: 4});"
                           "LinkdeckPwa.UiUtils.setTitleBarTheme('#fff', '#000', '#111');"));
    // Lets work still queued on the script loop finish before the image and the title bar are read
    // here.
    Testing::Flush(*script_);
    EXPECT_EQ(image->CanvasLeft(), 1);
    EXPECT_EQ(image->CanvasTop(), 2);
    EXPECT_EQ(image->Width(), 3);
    EXPECT_EQ(image->Height(), 4);
    // The short form '#fff' doubles each digit, giving 255 per channel, and alpha defaults to
    // opaque. The three colours passed in differ, so a mixed-up argument would show.
    EXPECT_EQ(view->TitleBar().Get(plat::ui::TitleBarColor::Foreground), (plat::ui::Color{255, 255, 255, 255}));
    // Three colours lead to seven writes, as some of them fill more than one title bar slot.
    EXPECT_EQ(view->TitleBar().Writes().size(), 7u);
    plat::ui::ApplicationView::SetCurrentView(previous);
}

}  // namespace
}  // namespace LinkdeckPwa
