// A page's use of a wrapped file: open, ranged read, copy into its own array.

#include <gtest/gtest.h>

#include <fstream>

#include <plat/jsengine/JavaScriptEngine.h>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "Support/Loops.h"
#include "plat/TaskCompletionSource.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa {
namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptRuntime;
using plat::jsengine::JavaScriptValue;
using plat::jsengine::NativeObject;

constexpr const char* kScript = R"js(
(async () => {
    const D = LinkdeckPwa.WebObjects.Disk;
    const again = new D.StorageItemWrapper(item.storageFile);
    await again.open();
    const part = await again.read(2, 5);
    const whole = await again.read(0, 1000);
    const bytes = new Uint8Array(whole.size);
    whole.getBuffer(bytes);
    again.close();
    let refused = '';
    try { whole.getBuffer(new Uint8Array(1)); } catch (e) { refused = 'refused'; }
    const partBytes = new Uint8Array(part.size);
    part.getBuffer(partBytes);
    const props = new D.FileProperties();
    props.size = 12;
    props.name = 'n';
    const temp = D.Utils.getStorageFolderFromString('TemporaryFolder');
    done(`${props.name}${props.size} ${temp.name} ${item.name} ${item.storageFile.name} ${part.size} ${String.fromCharCode(...partBytes)} ` +
         `${String.fromCharCode(...bytes)} ${refused}`);
})().catch(error => done('failed: ' + error.message));
)js";

TEST(DiskScriptTest, AScriptReadsAWrappedFileIntoItsOwnArray) {
    plat::appmodel::testing::TempFolder temp;
    plat::storage::ScopedStorageEnvironment scope(temp.Path() / "data");
    const auto local = plat::storage::ApplicationDataFolders::LocalFolder();
    std::ofstream(temp.Path() / "data" / "LocalState" / "note.txt") << "hello disk";
    const auto wrapper = WebObjects::Disk::StorageItemWrapper::CreateStorageItemWrapper(
        local->GetFileAsync("note.txt").Get());

    auto script = plat::EventLoop::Start("script");
    plat::TaskCompletionSource<std::string> outcome;
    std::unique_ptr<JavaScriptRuntime> runtime;
    std::shared_ptr<JavaScriptEngine> engine;
    Testing::RunOn(*script, [&] {
        RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        runtime = std::make_unique<JavaScriptRuntime>();
        engine = runtime->CreateEngine();
        engine->InitializeWindowsRuntimeNamespace("LinkdeckPwa");
        engine->SetGlobalVariable("item", engine->CreateWindowsRuntimeObject(NativeObject::Of(wrapper)));
        engine->SetGlobalVariable(
            "done", engine->CreateFunction([&outcome](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                                      std::span<const JavaScriptValue> args) {
                outcome.TrySetResult(args.empty() ? "" : args[0].ToString());
                return e.UndefinedValue();
            }));
        static_cast<void>(engine->Execute({"[eval code]", kScript}));
    });
    auto result = outcome.GetTask();
    ASSERT_TRUE(result.WaitFor(std::chrono::seconds(20)));
    EXPECT_EQ(result.Get(), "n12 TempState note.txt note.txt 4 llo  hello disk refused");
    Testing::RunOn(*script, [&] {
        engine.reset();
        runtime.reset();
    });
}

}  // namespace
}  // namespace LinkdeckPwa
