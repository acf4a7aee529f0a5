/*
 * Starts the program on a test rig and checks the order in which its parts come up. Main returns
 * before any application object exists; draining the rig's UI loop creates the app and loads its
 * content. The fakes and the named installers write to one journal, which first shows the start-up
 * order and then the suspend and resume calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "AppTestRig.h"
#include "LinkdeckUniversalClient/Program.h"

namespace LinkdeckUniversalClient::testing {
namespace {

using namespace std::chrono_literals;

// Writes its name when it runs, so the journal shows when the container was built.
std::shared_ptr<plat::ioc::IInstaller> Named(const std::shared_ptr<Fakes>& f, std::string name) {
    // The lambda holds the fakes by shared pointer, so the journal exists whenever the container
    // runs the installer.
    return std::make_shared<FunctionInstaller>(
        [f, name = std::move(name)](plat::ioc::Container&) { f->journal.push_back(name); });
}

TEST(Program, StartsOneAppBuiltInOrder) {
    AppRig rig;
    // Kept by reference so that its address can be compared after Main: both calls must yield the
    // same object.
    const auto& callback = Program::InitializationCallback();
    EXPECT_EQ(Program::Main(rig.host, rig.Startup({Named(rig.fakes, "session installer"), FakeComponents(rig.fakes)},
                                                  {Named(rig.fakes, "shell installer")})),
              0);
    EXPECT_EQ(&Program::InitializationCallback(), &callback);
    EXPECT_EQ(plat::appmodel::Application::Current(), nullptr);  // made on the UI loop
    rig.Drain();
    const auto app = std::dynamic_pointer_cast<App>(plat::appmodel::Application::Current());
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->ContentLoaded());
    EXPECT_EQ(rig.fakes->journal,
              (Journal{"configure", "error reporting", "session installer", "shell installer"}));

    // Suspending and Resuming are subscribed last.
    rig.fakes->journal.clear();
    auto suspended = rig.host->Suspend(10s);
    rig.host->Resume();
    rig.Drain();
    EXPECT_TRUE(suspended.IsCompleted());
    EXPECT_EQ(rig.fakes->journal, (Journal{"Suspend 3000", "Resume"}));
}

}  // namespace
}  // namespace LinkdeckUniversalClient::testing
