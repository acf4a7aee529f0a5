/*
 * Checks that feature switches are read from the registry and that registry changes are raised on
 * the UI loop, and that the active device indicator stores its values before raising. The registry
 * fixture puts a helper over a chosen registry into the global class container, then builds the
 * wrapper on the UI loop. Tests edit the registry from their own thread, and Raises counts the
 * resulting events and lets the test wait for them. An edit meant to be noticed has to wait until
 * the watch is armed. Most tests use the in-memory registry, and one uses a hive file on disk.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <plat/TaskCompletionSource.h>
#include <plat/ioc/Component.h>
#include <plat/registry/FileRegistry.h>
#include <plat/registry/InMemoryRegistry.h>

#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckPwa/WebObjects/ActiveDeviceIndicator.h"
#include "LinkdeckPwa/WebObjects/RegistryWrapper.h"
#include "Support/Loops.h"
#include "Support/TempFolder.h"
#include "Utils/Registry/RegistryHelper.h"
#include "Utils/Registry/RegistryProvider.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using namespace std::chrono_literals;
using plat::registry::Hive;
using plat::registry::RegistryValue;
using Utils::Registry::RegistryHelper;

constexpr const char* kFeatures = R"(SOFTWARE\Policies\Marlo\Features)";

// Registers a factory that wraps the given registry in a provider and a helper. The factory
// captures its own shared pointer, so it doesn't depend on this installer staying alive.
class HelperInstaller final : public plat::ioc::IInstaller {
public:
    explicit HelperInstaller(std::shared_ptr<plat::registry::IRegistry> registry) : registry_(std::move(registry)) {}
    void Install(plat::ioc::Container& container) override {
        container.Register(plat::ioc::Component<RegistryHelper>().UsingFactory([registry = registry_](plat::ioc::Resolver&) {
            return std::make_shared<RegistryHelper>(std::make_shared<Utils::Registry::RegistryProvider>(registry));
        }));
    }

private:
    std::shared_ptr<plat::registry::IRegistry> registry_;
};

// Counts RegistryChanged raises on the UI loop; `Next()` waits for the next one.
class Raises {
public:
    void Raised() {
        // The count and the completion change under one lock, as raises come from the UI loop
        // while the test thread reads them.
        std::lock_guard lock(mutex_);
        ++count_;
        next_.TrySetResult();
    }
    // Takes the task under the lock but waits without it, because Raised needs the same mutex to
    // complete the task. A raise that came before the call also satisfies the wait. The source is
    // renewed only after the wait, so callers wait for one raise before they make the next edit.
    void WaitForNext() {
        plat::Task<void> next;
        {
            std::lock_guard lock(mutex_);
            next = next_.GetTask();
        }
        // On a timeout this assertion returns from the helper only, so the source isn't renewed
        // and the calling test carries on with a recorded failure.
        ASSERT_TRUE(next.WaitFor(20s));
        std::lock_guard lock(mutex_);
        next_ = plat::TaskCompletionSource<void>();
    }
    [[nodiscard]] int Count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    int count_ = 0;
    plat::TaskCompletionSource<void> next_;
};

class RegistryWrapperTest : public ::testing::Test {
protected:
    // The wrapper is built without arguments and reaches the registry through the class container,
    // so registration has to come before construction.
    void Use(std::shared_ptr<plat::registry::IRegistry> registry) {
        Brindlewave::DI::ClassContainer::Register({std::make_shared<HelperInstaller>(std::move(registry))});
        wrapper_ = Testing::RunOn(*ui_, [] { return std::make_shared<RegistryWrapper>(); });
        (void)wrapper_->add_RegistryChanged([this] {
            EXPECT_TRUE(ui_->HasThreadAccess());
            raises_.Raised();
        });
    }
    // The watch is armed (again).
    void AwaitArmed() { ASSERT_TRUE(registry_->WhenArmed(1).WaitFor(20s)); }
    void StartWatching() {
        Testing::RunOn(*ui_, [this] { wrapper_->Start("Features"); });
    }
    bool Enabled(const std::string& name) {
        return Testing::RunOn(*ui_, [this, name] { return wrapper_->IsFeatureEnabled(name); });
    }
    // The wrapper goes first, on its own loop, while the loop and the raise counter its handler
    // uses still exist. The container is emptied after that, so the next test can register its own
    // helper.
    ~RegistryWrapperTest() override {
        Testing::RunOn(*ui_, [this] { wrapper_.reset(); });
        Brindlewave::DI::ClassContainer::Unregister();
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<plat::registry::InMemoryRegistry> registry_ = std::make_shared<plat::registry::InMemoryRegistry>();
    std::shared_ptr<RegistryWrapper> wrapper_;
    Raises raises_;
};

TEST_F(RegistryWrapperTest, FeatureSwitchesDefaultToOnAndOnlyOneIsOn) {
    Use(registry_);
    StartWatching();
    EXPECT_TRUE(Enabled("Sms")) << "no folder";
    // Writing another value creates the folder, so the first row below covers a folder that exists
    // without the Sms value, unlike the check above.
    registry_->SetValue(Hive::LocalMachine, kFeatures, "Other", RegistryValue::Dword(0));
    struct Case {
        std::optional<std::uint32_t> value;
        bool enabled;
        const char* line;
    };
    // A missing value counts as on, and among the numbers tried only 1 does: 0 and 2 both switch
    // the feature off. The row without a value has to stay first, because the values written by
    // later rows remain in the registry.
    for (const auto& c : std::vector<Case>{{std::nullopt, true, "Feature 'Sms' in registry is '(null)'"},
                                           {0, false, "Feature 'Sms' in registry is '0'"},
                                           {1, true, "Feature 'Sms' in registry is '1'"},
                                           {2, false, "Feature 'Sms' in registry is '2'"}}) {
        if (c.value) {
            registry_->SetValue(Hive::LocalMachine, kFeatures, "Sms", RegistryValue::Dword(*c.value));
        }
        EXPECT_EQ(Enabled("Sms"), c.enabled);
        // The log keeps growing over the rows, so the text is searched for anywhere. Each row
        // expects a different quoted value, so a line from an earlier row can't satisfy a later
        // one.
        const auto texts = log_->Texts();
        EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                               [&](const std::string& t) { return t.find(c.line) != std::string::npos; }),
                  texts.end())
            << c.line;
    }
}

TEST_F(RegistryWrapperTest, EachChangeRaisesOnceAndTheWatchSurvivesTheFolderGoing) {
    registry_->CreateKey(Hive::LocalMachine, kFeatures);
    Use(registry_);
    StartWatching();
    // Waits for the watch before editing, since a change made while it is unarmed could pass
    // unnoticed and leave WaitForNext to time out.
    const auto changeAndWait = [this](auto edit) {
        AwaitArmed();
        edit();
        raises_.WaitForNext();
    };
    changeAndWait([this] { registry_->SetValue(Hive::LocalMachine, kFeatures, "Sms", RegistryValue::Dword(0)); });
    changeAndWait([this] { registry_->SetValue(Hive::LocalMachine, kFeatures, "Sms", RegistryValue::Dword(1)); });
    // Once the watch is armed again and the loop flushed, a second raise for the same edit would
    // have had its chance to show up in the count.
    AwaitArmed();
    Testing::Flush(*ui_);
    EXPECT_EQ(raises_.Count(), 2);

    // Deleting the watched folder is a change of its own, and so is the write that brings the
    // folder back. With the two edits before, that makes 4 raises.
    changeAndWait([this] { (void)registry_->DeleteKey(Hive::LocalMachine, kFeatures); });
    changeAndWait([this] { registry_->SetValue(Hive::LocalMachine, kFeatures, "Sms", RegistryValue::Dword(2)); });
    EXPECT_EQ(raises_.Count(), 4);
}

TEST_F(RegistryWrapperTest, TheWatchIsReArmedWhileEventsAreOff) {
    registry_->CreateKey(Hive::LocalMachine, kFeatures);
    Use(registry_);
    StartWatching();
    wrapper_->SetIsInvocable(false);
    // The first wait makes sure the edit is seen, and the second shows that the watch was armed
    // again although no event was raised for it.
    AwaitArmed();
    registry_->SetValue(Hive::LocalMachine, kFeatures, "Sms", RegistryValue::Dword(0));
    AwaitArmed();
    Testing::Flush(*ui_);
    EXPECT_EQ(raises_.Count(), 0);
    // The change made while events were off isn't replayed: after the next edit the count is 1,
    // not 2.
    wrapper_->SetIsInvocable(true);
    registry_->SetValue(Hive::LocalMachine, kFeatures, "Sms", RegistryValue::Dword(1));
    raises_.WaitForNext();
    EXPECT_EQ(raises_.Count(), 1);
}

TEST_F(RegistryWrapperTest, RewritingTheHiveFileRaisesOnce) {
    const Testing::TempFolder folder;
    const auto write = [&](int value) {
        // The temporary stream closes at the end of the statement, so the whole text is in the
        // file when write returns. The raw string keeps both backslashes of each pair, which JSON
        // reads as one.
        std::ofstream(folder.Path() / "LocalMachine.json")
            << R"({"SOFTWARE\\Policies\\Marlo\\Features": {"Sms": {"dword": )" << value << "}}}";
    };
    write(0);
    auto registry = std::make_shared<plat::registry::FileRegistry>(
        plat::registry::FileRegistry::Options{folder.Path(), [](std::string_view) {}});
    Use(registry);
    StartWatching();
    EXPECT_FALSE(Enabled("Sms"));
    ASSERT_TRUE(registry->WhenArmed(1).WaitFor(20s));
    // Rewriting the file first truncates it and then fills it, yet the whole rewrite must show up
    // as a single raise.
    write(1);
    raises_.WaitForNext();
    ASSERT_TRUE(registry->WhenArmed(1).WaitFor(20s));
    Testing::Flush(*ui_);
    EXPECT_EQ(raises_.Count(), 1);
    EXPECT_TRUE(Enabled("Sms"));
}

TEST(ActiveDeviceIndicatorTest, SetActiveDeviceStoresBothThenRaises) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    ActiveDeviceIndicator indicator;
    EXPECT_FALSE(indicator.IsIos().has_value());
    std::vector<std::pair<bool, std::optional<bool>>> seen;
    (void)indicator.add_ActiveDeviceChanged([&] { seen.emplace_back(indicator.ActiveDevice(), indicator.IsIos()); });
    indicator.SetActiveDevice(true, false);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::optional<bool>>>{{true, false}}));
    EXPECT_EQ(log->Texts().back(), "SetActiveDevice() ActiveDevice=True, isIos=False");
}

}  // namespace

}  // namespace LinkdeckPwa::WebObjects
