// A page turning a placeholder into a streamed file and answering with the real file while
// another program reads the streamed file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <plat/jsengine/JavaScriptEngine.h>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "Common/Testing/RecordingLogger.h"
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

// Keeps the wrapper on globalThis because the answering script is a separate run in the same
// engine and needs the same object. A failure also goes to done, as text that cannot match the
// expected path.
constexpr const char* kMake = R"js(
(async () => {
    globalThis.streamed = new LinkdeckPwa.WebObjects.Disk.StreamedStorageItemWrapper(null);
    const made = await streamed.createStreamedStorageFile(placeholder, new Uint8Array([1, 2, 3]));
    done(made.path);
})().catch(error => done('failed: ' + error.message));
)js";

// The parts are evaluated from left to right, so the null answer arrives after the real file was
// given, and markAsSuccess is read after both calls.
constexpr const char* kAnswer = R"js(
done(`${streamed.setStorageFileTaskResult(real)} ${streamed.setStorageFileTaskResult(null)} ${streamed.markAsSuccess}`);
)js";

// One script engine on its own thread; each step runs a script and gives what it passed to done().
class Page {
public:
    // Builds the engine on the loop thread and publishes each named object before any script can
    // run. The done function reads outcome_ through this at call time, so it settles whichever
    // source the current Run installed.
    explicit Page(const std::vector<std::pair<std::string, NativeObject>>& globals) {
        Testing::RunOn(*loop_, [&] {
            RegisterScriptClasses(plat::jsengine::ClassRegistry::Instance());
            runtime_ = std::make_unique<JavaScriptRuntime>();
            engine_ = runtime_->CreateEngine();
            engine_->InitializeWindowsRuntimeNamespace("LinkdeckPwa");
            for (const auto& [name, object] : globals) {
                engine_->SetGlobalVariable(name, engine_->CreateWindowsRuntimeObject(object));
            }
            engine_->SetGlobalVariable(
                "done",
                engine_->CreateFunction([this](JavaScriptEngine& e, bool, const JavaScriptValue&,
                                               std::span<const JavaScriptValue> args) {
                    outcome_.TrySetResult(args.empty() ? "" : args[0].ToString());
                    return e.UndefinedValue();
                }));
        });
    }
    // Releases the engine on its own thread while the loop still exists; loop_ is declared first
    // and so is destroyed last.
    ~Page() {
        Testing::RunOn(*loop_, [&] {
            engine_.reset();
            runtime_.reset();
        });
    }

    // Call it from outside the loop thread and one step at a time: it blocks until done is called,
    // and the script needs the loop to get there.
    std::string Run(const char* script) {
        // A completion source takes one result, so each step needs a new one. It is replaced
        // before the script starts, or a quick done would settle the old one.
        outcome_ = plat::TaskCompletionSource<std::string>();
        auto result = outcome_.GetTask();
        Testing::RunOn(*loop_, [&] {
            static_cast<void>(engine_->Execute({"[eval code]", script}));
        });
        // A script that never calls done gives "timed out" after 20 seconds, which fails the
        // caller's comparison instead of hanging the test.
        return result.WaitFor(std::chrono::seconds(20)) ? result.Get() : "timed out";
    }

private:
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("script");
    std::unique_ptr<JavaScriptRuntime> runtime_;
    std::shared_ptr<JavaScriptEngine> engine_;
    plat::TaskCompletionSource<std::string> outcome_;
};

TEST(StreamedFileScriptTest, AReaderStartedBeforeThePagesAnswerGetsTheRealBytes) {
    plat::appmodel::testing::TempFolder temp;
    // Puts the app's storage under the temporary folder, so TempState and LocalState below are the
    // directories behind the two folder objects.
    plat::storage::ScopedStorageEnvironment scope(temp.Path() / "data");
    Brindlewave::Testing::ScopedRecordingLogger log;
    const auto tempFolder = plat::storage::ApplicationDataFolders::TemporaryFolder();
    const auto local = plat::storage::ApplicationDataFolders::LocalFolder();
    // Both files share a name and differ in folder and content: this one is empty, the next holds
    // 20 bytes. Each temporary stream closes at the end of its statement, so the content is on
    // disk before the file is opened.
    std::ofstream(temp.Path() / "data" / "TempState" / "photo.jpg") << "";
    std::ofstream(temp.Path() / "data" / "LocalState" / "photo.jpg") << "bytes from the phone";
    const auto placeholder = WebObjects::Disk::StorageItemWrapper::CreateStorageItemWrapper(
        tempFolder->GetFileAsync("photo.jpg").Get());
    const auto real = WebObjects::Disk::StorageItemWrapper::CreateStorageItemWrapper(
        local->GetFileAsync("photo.jpg").Get());
    {
        Page page(
            {{"placeholder", NativeObject::Of(placeholder)}, {"real", NativeObject::Of(real)}});
        const auto streamedPath = page.Run(kMake);
        // The streamed file must take over the placeholder's path. Stopping here also keeps an
        // error text from being used as a path in the shell command.
        ASSERT_EQ(streamedPath, placeholder->Path());

        const auto out = temp.Path() / "early";
        // The reader is a separate process, and std::system blocks until it ends, so it gets a
        // thread. The command is built in the capture and belongs to that thread.
        std::thread cat([command = "cat '" + streamedPath + "' > '" + out.string() + "'"] {
            EXPECT_EQ(std::system(command.c_str()), 0);
        });
        // The log line is the signal that the writer is waiting for the real file. Answering
        // before it appears could let the reader start late, and the case under test would not
        // occur.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto asked = [&] {
            const auto texts = log->Texts();
            return std::find(texts.begin(), texts.end(),
                             "StreamedFileWriter() Waiting for storageFile") != texts.end();
        };
        while (!asked() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_TRUE(asked());
        // The real file is accepted, the null that follows is refused, and markAsSuccess reads
        // false.
        EXPECT_EQ(page.Run(kAnswer), "true false false");
        // The output is complete only once cat has exited, so the comparison has to wait for it.
        cat.join();
        // cmp exits with 0 only for identical files, so the reader got neither the empty
        // placeholder nor the three bytes passed at creation.
        const auto cmp = "cmp '" + out.string() + "' '" + real->Path() + "'";
        EXPECT_EQ(std::system(cmp.c_str()), 0);
    }
}

}  // namespace
}  // namespace LinkdeckPwa
