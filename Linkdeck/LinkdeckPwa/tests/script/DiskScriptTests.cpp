// A page's use of a wrapped file (open, ranged read, copy into its own array, a thumbnail)
// and of the small disk objects it constructs itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <plat/jsengine/JavaScriptEngine.h>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "Common/Cipher/PassthroughCipher.h"
#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/LocalStorage/LocalStorageOverSettings.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "Support/Loops.h"
#include "Support/Process.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/LocalSettings.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa {
namespace {

using plat::jsengine::JavaScriptEngine;
using plat::jsengine::JavaScriptRuntime;
using plat::jsengine::JavaScriptValue;
using plat::jsengine::NativeObject;

// Wraps the file behind `item` a second time and reads through the new wrapper. The bounds of read
// are inclusive: read(2, 5) of "hello disk" gives the 4 bytes "llo ", and read(0, 1000) stops at
// the end of the file with 10. Copying those 10 into a one-byte array must throw. A rejection
// anywhere is passed to done() as text, so the test fails with the message instead of running into
// the timeout.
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

// Builds the path provider over the native `store` and the settings over the native `values`, so
// what the script writes ends up in objects the test holds. Before setPath the path is null, which
// the template prints as "null". The last two numbers reported are the first bytes of the
// thumbnail.
constexpr const char* kConstructingScript = R"js(
(async () => {
    const D = LinkdeckPwa.WebObjects.Disk;
    const provider = new D.UserSelectedDownloadsFolderPathProvider(store);
    const before = provider.getPath();
    provider.setPath('/home/u/Downloads');
    const settings = new D.PersistentSettingsStorage(values);
    settings.setItem('k', 'v');
    const disk = new LinkdeckPwa.DiskUtils();
    const thumb = await disk.getStorageFileThumbnailWithLength(item, 32);
    const bytes = new Uint8Array(thumb.size);
    thumb.getBuffer(bytes);
    done(`${before} ${provider.getPath()} ${store.getItem(provider.getLocalStorageKey())} ${settings.getItem('k')} ` +
         `${thumb.isIcon} ${bytes[0]} ${bytes[1]}`);
})().catch(error => done('failed: ' + error.message));
)js";

// Works under LocalCacheFolder with relative paths: makes a folder, writes the bytes 104 and 105
// ("hi"), lists the folder and zips the result. A path that climbs out with '..' must be refused.
// The archive's path comes last in the report because it varies from run to run, so the test can
// cut it off after a fixed prefix.
constexpr const char* kRootedHandleScript = R"js(
(async () => {
    const disk = new LinkdeckPwa.DiskIoOperationsFactory().createDiskOperations('LocalCacheFolder');
    await disk.mkdir('bundle');
    const out = await disk.open('bundle/a.txt');
    await out.write(new Uint8Array([104, 105]));
    await out.close();
    const files = await disk.listStorageFiles('bundle');
    const zipper = new LinkdeckPwa.WebObjects.Disk.FilesZipper();
    const archive = await zipper.createTempZipFromFiles(files, 'packed', 1);
    let refused = 'not refused';
    try { await disk.getFile('../x'); } catch (e) { refused = 'refused'; }
    done(`${files.length} ${files[0].name} ${archive.name} ${refused} ${archive.path}`);
})().catch(error => done('failed: ' + error.message));
)js";

// Runs `script` on a script thread with `globals` set, and gives what it passed to done().
std::string RunScript(const char* script, const std::vector<std::pair<std::string, NativeObject>>& globals) {
    auto loop = plat::EventLoop::Start("script");
    plat::TaskCompletionSource<std::string> outcome;
    // Declared out here so that they live across the separate loop steps, but created and released
    // only on the loop's thread.
    std::unique_ptr<JavaScriptRuntime> runtime;
    std::shared_ptr<JavaScriptEngine> engine;
    Testing::RunOn(*loop, [&] {
        RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
        runtime = std::make_unique<JavaScriptRuntime>();
        engine = runtime->CreateEngine();
        // Comes after registration, which supplies the classes the namespace exposes to the
        // script.
        engine->InitializeWindowsRuntimeNamespace("LinkdeckPwa");
        for (const auto& [name, object] : globals) {
            engine->SetGlobalVariable(name, engine->CreateWindowsRuntimeObject(object));
        }
        // Capturing outcome by reference works because the engine holding this function is
        // released before outcome goes out of scope. Only the first call to done() counts; a call
        // without arguments gives an empty string.
        engine->SetGlobalVariable(
            "done", engine->CreateFunction([&outcome](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                                      std::span<const JavaScriptValue> args) {
                outcome.TrySetResult(args.empty() ? "" : args[0].ToString());
                return e.UndefinedValue();
            }));
        // Returns once the async function reaches its first await. The rest runs on the loop,
        // which is why the result is awaited on the calling thread.
        static_cast<void>(engine->Execute({"[eval code]", script}));
    });
    auto result = outcome.GetTask();
    const bool finished = result.WaitFor(std::chrono::seconds(20));
    // Done after a timeout too. The engine goes before the runtime that created it.
    Testing::RunOn(*loop, [&] {
        engine.reset();
        runtime.reset();
    });
    // Get() is called only on a finished task, as it would otherwise block for a script that never
    // calls done().
    return finished ? result.Get() : "timed out";
}

TEST(DiskScriptTest, AScriptConstructsTheSmallDiskObjectsAndTheDiskUtilities) {
    plat::appmodel::testing::TempFolder temp;
    plat::storage::ScopedStorageEnvironment scope(temp.Path() / "data");
    plat::appmodel::ScopedLocalSettings settings;
    const auto local = plat::storage::ApplicationDataFolders::LocalFolder();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when it is opened below. A stream does not create folders, so LocalState has to
    // exist by now.
    std::ofstream(temp.Path() / "data" / "LocalState" / "note.txt") << "hello disk";
    const auto wrapper = WebObjects::Disk::StorageItemWrapper::CreateStorageItemWrapper(
        local->GetFileAsync("note.txt").Get());
    const auto store = std::make_shared<WebObjects::LocalStorage::LocalStorageOverSettings>();
    store->SetCipher(std::make_shared<Brindlewave::Cipher::PassthroughCipher>());
    const auto values = settings.Root().Values();

    EXPECT_EQ(RunScript(kConstructingScript, {{"item", NativeObject::Of(wrapper)},
                                              {"store", NativeObject::Of(store)},
                                              {"values", NativeObject::Of(values)}}),
              "null /home/u/Downloads /home/u/Downloads v true 255 216");
    // The script looked the path up through getLocalStorageKey(); this pins the key itself, since
    // paths saved under another name would no longer be found.
    EXPECT_EQ(store->GetItem("UserSelectedDownloadsFolderPath"), "/home/u/Downloads");
}

TEST(DiskScriptTest, AScriptReadsAWrappedFileIntoItsOwnArray) {
    plat::appmodel::testing::TempFolder temp;
    plat::storage::ScopedStorageEnvironment scope(temp.Path() / "data");
    const auto local = plat::storage::ApplicationDataFolders::LocalFolder();
    std::ofstream(temp.Path() / "data" / "LocalState" / "note.txt") << "hello disk";
    const auto wrapper = WebObjects::Disk::StorageItemWrapper::CreateStorageItemWrapper(
        local->GetFileAsync("note.txt").Get());
    // The two spaces after "llo" are the fourth byte of the ranged read and the template's
    // separator.
    EXPECT_EQ(RunScript(kScript, {{"item", NativeObject::Of(wrapper)}}),
              "n12 TempState note.txt note.txt 4 llo  hello disk refused");
}

TEST(DiskScriptTest, AScriptWritesThroughARootedHandleAndZipsWhatItWrote) {
    plat::appmodel::testing::TempFolder temp;
    plat::storage::ScopedStorageEnvironment scope(temp.Path() / "data");
    const auto outcome = RunScript(kRootedHandleScript, {});
    const std::string expected = "1 a.txt packed.zip refused ";
    // Fatal, because the substr below would throw on an outcome shorter than the prefix. The whole
    // outcome is printed, so a script error or "timed out" can be read.
    ASSERT_EQ(outcome.substr(0, expected.size()), expected) << outcome;
    const auto archive = outcome.substr(expected.size());
    EXPECT_EQ(std::filesystem::path(archive), temp.Path() / "data" / "TempState" / "packed.zip");
    // An outside tool checks the archive, so the zip code is not judged by its own reader: -t
    // tests the integrity, and -p below prints the entry's content to standard output.
    EXPECT_EQ(Testing::RunProcess({LINKDECKPWA_UNZIP, "-tqq", archive}).exitCode, 0);
    EXPECT_EQ(Testing::RunProcess({LINKDECKPWA_UNZIP, "-p", archive, "a.txt"}).output, "hi");
}

}  // namespace
}  // namespace LinkdeckPwa
