/*
 * Exercises the in-memory device store: queries, lookups, watchers, injected failures and the slot
 * that holds the current enumeration. Most tests give the store a ManualLoop, so results and
 * events wait until the test runs the loop. That makes it possible to check the state between a
 * call and its delivery, and to queue several changes before any is seen. The fixture starts with
 * a paired phone and an unpaired watch, and WatcherLog turns events into text that is compared as
 * a whole sequence. One test uses real threads instead, to check order and exclusivity of the
 * handlers.
 */
#include "plat/devices/InMemoryDeviceStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/ManualLoop.h"
#include "plat/ThreadPool.h"

namespace plat::devices {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 20s;

constexpr const char* kSignal = "System.Devices.Aep.SignalStrength";
constexpr const char* kPaired = "System.Devices.Aep.IsPaired";
constexpr const char* kAddress = "System.Devices.Aep.DeviceAddress";
constexpr const char* kPairedQuery =
    "System.Devices.Aep.IsPaired:=System.StructuredQueryType.Boolean#True";

// The signal also goes into the instance id, so -60 gives "BTHLE\DEV_-60" and records with
// different signals get different instance ids. The address is the same for all of them.
DeviceRecord Endpoint(std::string id, std::string name, bool paired, std::int64_t signal) {
    return {std::move(id),
            std::move(name),
            DeviceInformationKind::AssociationEndpoint,
            {{kPaired, paired},
             {kSignal, signal},
             {"System.Devices.DeviceInstanceId", std::string("BTHLE\\DEV_" + std::to_string(signal))},
             {kAddress, std::string("aa:bb:cc:dd:ee:ff")}},
            nullptr};
}

// Writes each watcher event as one line, so a test compares the whole sequence at once.
class WatcherLog {
public:
    // The handlers capture this, so the log has to stay alive and at the same address for as long
    // as the watcher can raise events.
    explicit WatcherLog(IDeviceWatcher& watcher) {
        watcher.Added().Add([this](const DeviceInformation& device) {
            std::string line = "added " + device.Id() + " " + device.Name();
            // The signal appears only if the watcher asked for that property. A watcher created
            // with kSignal logs "added phone Pixel -60", and one without it logs "added phone
            // Pixel".
            if (const auto* signal = device.Properties().FindAs<std::int64_t>(kSignal)) {
                line += " " + std::to_string(*signal);
            }
            lines_.push_back(line);
        });
        watcher.Updated().Add([this](const DeviceInformationUpdate& update) {
            std::string line = "updated " + update.Id;
            // Only the names are logged, so the line shows exactly which properties an update
            // carried and in what order.
            for (const auto& [name, value] : update.Properties.Entries()) {
                line += " " + name;
            }
            lines_.push_back(line);
        });
        watcher.Removed().Add(
            [this](const DeviceInformationUpdate& update) { lines_.push_back("removed " + update.Id); });
        watcher.EnumerationCompleted().Add([this] { lines_.push_back("completed"); });
        watcher.Stopped().Add([this] { lines_.push_back("stopped"); });
    }

    // The lines since the last call.
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }

private:
    std::vector<std::string> lines_;
};

class InMemoryDeviceStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualLoop> loop_ = ManualLoop::Create();
    std::shared_ptr<InMemoryDeviceStore> store_ = InMemoryDeviceStore::Create(loop_);

    void SetUp() override {
        store_->Add(Endpoint("phone", "Pixel", true, -60));
        store_->Add(Endpoint("watch", "Watch", false, -70));
    }

    // Runs a task to its end on the manual loop and returns its result. The first check insists
    // that the task is still pending when it is handed over, so an operation that finishes inside
    // its own call fails the test. The loop must run before Get, since nothing else drives the
    // store's context here.
    template <typename T>
    T Run(const Task<T>& task) {
        EXPECT_FALSE(task.IsCompleted()) << "completed inside the call";
        loop_->RunUntilIdle();
        EXPECT_TRUE(task.IsCompleted());
        return task.Get();
    }

    // The failure the task ends with once the loop ran, or null.
    template <typename T>
    std::exception_ptr FailureOf(const Task<T>& task) {
        EXPECT_FALSE(task.IsCompleted()) << "completed inside the call";
        loop_->RunUntilIdle();
        if (!task.IsFaulted()) {
            return nullptr;
        }
        // Get rethrows the failure held by the task. Capturing it as an exception_ptr lets the
        // table loop inspect the result code later, in one place.
        try {
            (void)task.Get();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

TEST_F(InMemoryDeviceStoreTest, FindAllReportsMatchesWithTheRequestedProperties) {
    // The query selects the phone alone, since the watch is unpaired. The display name and
    // instance id come first in the result without being requested, followed by the requested
    // names in the order given.
    const auto found = Run(store_->FindAllAsync(kPairedQuery, {kSignal, "System.Devices.Aep.Unknown"}));
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1u);
    const auto& phone = found->front();
    EXPECT_EQ(phone.Id(), "phone");
    EXPECT_EQ(phone.Kind(), DeviceInformationKind::AssociationEndpoint);
    std::vector<std::string> names;
    for (const auto& [name, value] : phone.Properties().Entries()) {
        names.push_back(name);
    }
    // Only what was asked for, beside name and instance id; an unknown property is empty.
    EXPECT_EQ(names, (std::vector<std::string>{"System.ItemNameDisplay", "System.Devices.DeviceInstanceId",
                                               kSignal, "System.Devices.Aep.Unknown"}));
    EXPECT_EQ(*phone.Properties().FindAs<std::string>("System.ItemNameDisplay"), "Pixel");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*phone.Properties().Find("System.Devices.Aep.Unknown")));

    // An empty selector matches both seeded records, and an empty property list is accepted.
    EXPECT_EQ(Run(store_->FindAllAsync("", {}))->size(), 2u);
}

TEST_F(InMemoryDeviceStoreTest, FailuresArriveThroughTheTask) {
    struct Case {
        const char* name;
        // The call is wrapped in a function so that a row arms its injected failure immediately
        // before the operation it is meant for. If the failures were armed while the table is
        // built, an earlier row could use them up.
        std::function<std::exception_ptr()> call;
        std::int32_t hresult;
    };
    // A malformed selector has to surface through the returned task here. CreateWatcher differs:
    // it returns no task and throws directly.
    const auto findAll = [this](const char* selector) { return FailureOf(store_->FindAllAsync(selector, {})); };
    const auto createFromId = [this](const char* id) { return FailureOf(store_->CreateFromIdAsync(id, {})); };
    const Case cases[] = {
        {"bad selector", [&] { return findAll("System.Devices.Aep.IsPaired:="); }, HResults::Argument},
        {"injected find failure",
         [&] {
             store_->FailNext(DeviceStoreOperation::FindAll, static_cast<std::int32_t>(0x800706BA));
             return findAll("");
         },
         static_cast<std::int32_t>(0x800706BA)},
        {"unknown id", [&] { return createFromId("nobody"); }, kElementNotFound},
        {"empty id", [&] { return createFromId(""); }, HResults::Argument},
        {"injected lookup failure",
         [&] {
             store_->FailNext(DeviceStoreOperation::CreateFromId, static_cast<std::int32_t>(0x800710DF));
             return createFromId("phone");
         },
         static_cast<std::int32_t>(0x800710DF)},
    };
    for (const auto& c : cases) {
        const auto failure = c.call();
        ASSERT_TRUE(failure) << c.name;
        try {
            std::rethrow_exception(failure);
        } catch (const Exception& error) {
            EXPECT_EQ(error.HResult(), c.hresult) << c.name;
        }
    }
    // Each control fires once.
    EXPECT_EQ(Run(store_->CreateFromIdAsync("phone", {})).Name(), "Pixel");
    // The next query then yields no collection at all, which callers must tell apart from a
    // collection with no entries. The query after that gives a collection again.
    store_->AnswerNoCollectionNext();
    EXPECT_FALSE(Run(store_->FindAllAsync("", {})).has_value());
    EXPECT_TRUE(Run(store_->FindAllAsync("", {})).has_value());
}

TEST_F(InMemoryDeviceStoreTest, WatcherEnumeratesThenReportsLiveChangesUntilStopped) {
    const auto watcher = store_->CreateWatcher(kPairedQuery, {kSignal}, DeviceInformationKind::AssociationEndpoint);
    WatcherLog log(*watcher);
    EXPECT_EQ(watcher->Status(), DeviceWatcherStatus::Created);
    // This record is paired and so satisfies the selector, but its kind differs from the one the
    // watcher was created for. It must therefore never show up in the log.
    store_->Add({"other-kind", "Container", DeviceInformationKind::AssociationEndpointContainer,
                 {{kPaired, true}}, nullptr});

    watcher->Start();
    EXPECT_TRUE(log.Take().empty()) << "raised inside Start";
    loop_->RunUntilIdle();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"added phone Pixel -60", "completed"}));
    EXPECT_EQ(watcher->Status(), DeviceWatcherStatus::EnumerationCompleted);

    // Seven changes follow and six lines are expected. This first update names only the signal,
    // because the address was not requested, and the second touches only the address and so
    // reports nothing. Pairing the watch brings it into the selector, which is reported as added;
    // unpairing the phone takes it out, which is reported as removed. The rename is reported
    // although the display name was not requested.
    store_->UpdateProperties("phone", {{kSignal, std::int64_t{-50}}, {kAddress, std::string("x")}});
    store_->UpdateProperties("phone", {{kAddress, std::string("not reported")}});
    store_->UpdateProperties("watch", {{kPaired, true}});
    store_->UpdateProperties("phone", {{kPaired, false}});
    store_->UpdateProperties("watch", {{"System.ItemNameDisplay", std::string("Renamed")}});
    store_->Remove("watch");
    store_->Add(Endpoint("tablet", "Tablet", true, -80));
    loop_->RunUntilIdle();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "updated phone System.Devices.Aep.SignalStrength",
                              "added watch Watch -70",
                              "removed phone",
                              "updated watch System.ItemNameDisplay",
                              "removed watch",
                              "added tablet Tablet -80",
                          }));
    // An unreported change is still stored: the text "not reported" has 12 characters, whereas the
    // original address has 17.
    EXPECT_EQ(store_->Find("phone")->Properties.FindAs<std::string>(kAddress)->size(), 12u);

    watcher->Stop();
    EXPECT_EQ(watcher->Status(), DeviceWatcherStatus::Stopping);
    // The tablet matches and its signal was requested, so this change would be reported by a
    // running watcher. Once Stop has been called it is dropped, and only the stopped event remains
    // to be delivered.
    store_->UpdateProperties("tablet", {{kSignal, std::int64_t{-1}}});
    EXPECT_TRUE(log.Take().empty()) << "Stopped inside Stop";
    loop_->RunUntilIdle();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"stopped"}));
    EXPECT_EQ(watcher->Status(), DeviceWatcherStatus::Stopped);
    EXPECT_EQ(store_->ActiveWatcherCount(), 0u);
}

TEST_F(InMemoryDeviceStoreTest, StopBeforeCompletionDeliversWhatWasQueuedButNoCompletion) {
    const auto watcher = store_->CreateWatcher("", {}, std::nullopt);
    WatcherLog log(*watcher);
    watcher->Start();
    // The loop has not run yet, but Start has already taken both devices into the enumeration. The
    // watch is therefore reported as added first and removed afterwards, instead of being left
    // out.
    store_->Remove("watch");
    watcher->Stop();
    store_->Add(Endpoint("tablet", "Tablet", true, -80));  // after the stop: not reported
    loop_->RunUntilIdle();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"added phone Pixel", "added watch Watch",
                                                    "removed watch", "stopped"}));

    // A restart enumerates afresh.
    watcher->Start();
    // The second enumeration reflects the store as it is now: the watch is gone, and the tablet
    // whose arrival went unreported is included.
    loop_->RunUntilIdle();
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"added phone Pixel", "added tablet Tablet", "completed"}));
}

TEST_F(InMemoryDeviceStoreTest, StartOutsideCreatedStoppedOrAbortedThrows) {
    const auto watcher = store_->CreateWatcher("", {}, std::nullopt);
    watcher->Start();
    EXPECT_THROW(watcher->Start(), InvalidOperationException);  // Started
    loop_->RunUntilIdle();
    EXPECT_THROW(watcher->Start(), InvalidOperationException);  // EnumerationCompleted
    // Holding stops keeps the watcher in Stopping for as long as the test needs, so that Start can
    // be tried in that state too. A watcher held this way still counts as active.
    store_->HoldStops();
    watcher->Stop();
    EXPECT_THROW(watcher->Start(), InvalidOperationException);  // Stopping
    watcher->Stop();  // does nothing while stopping
    EXPECT_EQ(store_->ActiveWatcherCount(), 1u);
}

TEST_F(InMemoryDeviceStoreTest, HeldStopsAndAbortsEachReportOneStopped) {
    const auto held = store_->CreateWatcher("", {}, std::nullopt);
    const auto running = store_->CreateWatcher("", {}, std::nullopt);
    const auto releasedLater = store_->CreateWatcher("", {}, std::nullopt);
    WatcherLog heldLog(*held);
    WatcherLog runningLog(*running);
    WatcherLog releasedLog(*releasedLater);
    for (const auto& watcher : {held, running, releasedLater}) {
        watcher->Start();
    }
    loop_->RunUntilIdle();
    (void)heldLog.Take();
    (void)runningLog.Take();
    (void)releasedLog.Take();

    store_->HoldStops();
    // With stops held, running the loop to idle must produce no stopped event. The watcher stays
    // in Stopping until it is aborted or the stop is released.
    held->Stop();
    loop_->RunUntilIdle();
    EXPECT_TRUE(heldLog.Take().empty());
    EXPECT_EQ(held->Status(), DeviceWatcherStatus::Stopping);

    // The abort reaches the watcher waiting in Stopping as well as the two still running. Each
    // reports stopped once and ends as Aborted, so the pending stop does not add a second event.
    store_->AbortWatchers();
    loop_->RunUntilIdle();
    EXPECT_EQ(heldLog.Take(), (std::vector<std::string>{"stopped"}));
    EXPECT_EQ(runningLog.Take(), (std::vector<std::string>{"stopped"}));
    EXPECT_EQ(held->Status(), DeviceWatcherStatus::Aborted);
    EXPECT_EQ(running->Status(), DeviceWatcherStatus::Aborted);
    EXPECT_EQ(releasedLog.Take(), (std::vector<std::string>{"stopped"}));

    // Aborted watchers start again; a stop held then released reports once.
    releasedLater->Start();
    // Stop comes before the loop runs, so the two queued devices are still delivered but no
    // completion is. Because the stop was released before the abort, the final status is Stopped
    // and not Aborted.
    releasedLater->Stop();
    store_->ReleaseStops();
    store_->AbortWatchers();  // a stop on its way is left to finish
    loop_->RunUntilIdle();
    EXPECT_EQ(releasedLog.Take(),
              (std::vector<std::string>{"added phone Pixel", "added watch Watch", "stopped"}));
    EXPECT_EQ(releasedLater->Status(), DeviceWatcherStatus::Stopped);
}

TEST_F(InMemoryDeviceStoreTest, InjectedAndArgumentFailuresAreThrownByTheCall) {
    EXPECT_THROW((void)store_->CreateWatcher("(", {}, std::nullopt), ArgumentException);
    store_->FailNext(DeviceStoreOperation::CreateWatcher, static_cast<std::int32_t>(0x800706BA));
    EXPECT_THROW((void)store_->CreateWatcher("", {}, std::nullopt), PlatformException);

    const auto watcher = store_->CreateWatcher("", {}, std::nullopt);
    // An injected start failure must leave the watcher in Created, so that the same watcher can be
    // started again without being replaced.
    store_->FailNext(DeviceStoreOperation::StartWatcher, static_cast<std::int32_t>(0x800706BA));
    EXPECT_THROW(watcher->Start(), PlatformException);
    EXPECT_EQ(watcher->Status(), DeviceWatcherStatus::Created);
    EXPECT_NO_THROW(watcher->Start());

    // Adding under an id that is taken or empty throws, while updating or removing an unknown id
    // just returns false. None of these calls changes the store, so it still holds two records.
    EXPECT_THROW(store_->Add(Endpoint("phone", "Twice", true, 0)), ArgumentException);
    EXPECT_THROW(store_->Add(Endpoint("", "Nameless", true, 0)), ArgumentException);
    EXPECT_FALSE(store_->UpdateProperties("nobody", {{kSignal, std::int64_t{1}}}));
    EXPECT_FALSE(store_->Remove("nobody"));
    EXPECT_EQ(store_->Records().size(), 2u);
}

// Changes made on another thread reach the handlers on the store's context, one at a time and
// in order, on a single-thread loop and on a pool whose threads would otherwise race.
TEST(InMemoryDeviceStoreThreadTest, ChangesFromAnotherThreadArriveInOrderOnTheContext) {
    const auto loop = EventLoop::Start("devices-test");
    const auto pool = std::make_shared<ThreadPool>(4, "devices-pool");
    // The pool has four threads and could run handlers side by side, so the store itself has to
    // keep them in sequence there. The event loop has one thread and covers the simpler case.
    const std::shared_ptr<SyncContext> contexts[] = {loop->Context(), pool};
    for (const auto& context : contexts) {
        const auto store = InMemoryDeviceStore::Create(context);
        store->Add(Endpoint("phone", "Pixel", true, 0));
        const auto watcher = store->CreateWatcher("", {kSignal}, std::nullopt);

        constexpr std::int64_t kUpdates = 200;
        std::vector<std::int64_t> seen;  // the handlers never overlap, so no lock
        std::atomic<int> inHandler{0};
        std::atomic<bool> overlapped{false};
        std::atomic<bool> offContext{false};
        std::promise<void> completed;
        std::promise<void> stopped;
        watcher->Updated().Add([&](const DeviceInformationUpdate& update) {
            // fetch_add returns the count before the increment, so anything but 0 means another
            // handler is still inside. Both flags stay set once raised, so a single violation
            // among the 200 updates is enough to fail the test.
            overlapped = overlapped || inHandler.fetch_add(1) != 0;
            offContext = offContext || !context->HasThreadAccess();
            seen.push_back(*update.Properties.FindAs<std::int64_t>(kSignal));
            inHandler.fetch_sub(1);
        });
        // A promise can be set only once, so the completed and stopped events must each arrive no
        // more than once per watcher. Both promises are created anew for each context.
        watcher->EnumerationCompleted().Add([&] { completed.set_value(); });
        watcher->Stopped().Add([&] { stopped.set_value(); });
        watcher->Start();
        // Waiting here keeps the initial enumeration apart from the updates and ensures that the
        // later Stop cannot cut off the completion event.
        ASSERT_EQ(completed.get_future().wait_for(kDeadline), std::future_status::ready);

        std::thread source([&] {
            for (std::int64_t i = 1; i <= kUpdates; ++i) {
                store->UpdateProperties("phone", {{kSignal, i}});
            }
            // Stop is called on the same thread after the last update, so the stopped event must
            // follow all 200 updates. Waiting for that event is what allows the test thread to
            // read seen without a lock.
            watcher->Stop();
        });
        source.join();
        ASSERT_EQ(stopped.get_future().wait_for(kDeadline), std::future_status::ready);
        EXPECT_FALSE(overlapped);
        EXPECT_FALSE(offContext);
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(kUpdates));
        for (std::int64_t i = 0; i < kUpdates; ++i) {
            // Values start at 1 and indexes at 0, so seen[0] must be 1 and seen[199] must be 200.
            // A lost, repeated or reordered update shows up as a mismatch.
            EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
        }
    }
    loop->ShutdownGracefully().Wait();
}

}  // namespace
}  // namespace plat::devices

namespace plat::devices {
namespace {

TEST(EnumerationSlotTest, ScopedOverrideInstallsAndRestores) {
    const auto original = Enumeration();
    ASSERT_NE(original, nullptr);
    const auto store = InMemoryDeviceStore::Create(ManualLoop::Create());
    {
        // The override lasts as long as this object, so the check after the block sees the
        // original enumeration again.
        ScopedDeviceEnumeration scope(store);
        EXPECT_EQ(Enumeration(), store);
    }
    EXPECT_EQ(Enumeration(), original);

    // Clearing the slot installs a fresh empty store, never null.
    const auto previous = SetEnumeration(nullptr);
    const auto fresh = Enumeration();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, previous);
    // No loop is run here before Get, so the fresh store has to complete its tasks without help
    // from the test.
    EXPECT_TRUE(fresh->FindAllAsync("", {}).Get()->empty());
    // The slot is shared with other code in the process, so the earlier enumeration is put back
    // before the test ends.
    SetEnumeration(previous);
}

}  // namespace
}  // namespace plat::devices
