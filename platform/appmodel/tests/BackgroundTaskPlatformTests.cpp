#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "TempFolder.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/BackgroundTaskBuilder.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"
#include "plat/appmodel/NotificationTriggers.h"

namespace plat::appmodel {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 20s;

template <typename T>
T Await(const Task<T>& task) {
    if (!task.WaitFor(kDeadline)) {
        throw TimeoutException("the platform did not answer in time");
    }
    return task.Get();
}

std::shared_ptr<BackgroundTaskRegistration> RegisterTask(
    const std::shared_ptr<BackgroundTaskPlatform>& platform, const std::string& name,
    std::shared_ptr<IBackgroundTrigger> trigger) {
    BackgroundTaskBuilder builder(platform);
    builder.Name(name);
    builder.TaskEntryPoint("BackgroundWork.Tasks.BackgroundTask");
    builder.SetTrigger(std::move(trigger));
    return builder.Register();
}

// Hands each activated instance to the test, after taking one deferral.
struct Activations {
    explicit Activations(const std::shared_ptr<BackgroundTaskPlatform>& platform) {
        platform->SetActivationHandler([this](std::shared_ptr<IBackgroundTaskInstance> instance) {
            on_pool = ThreadPool::Default()->HasThreadAccess();
            auto deferral = instance->GetDeferral();
            (void)next.TrySetResult(std::make_pair(instance, deferral));
        });
    }
    std::atomic<bool> on_pool{false};
    TaskCompletionSource<std::pair<std::shared_ptr<IBackgroundTaskInstance>,
                                   std::shared_ptr<BackgroundTaskDeferral>>>
        next;
};

TEST(BackgroundTaskPlatformTest, RegistrationsPersistAndAreTheSameObjectsWhileRegistered) {
    testing::TempFolder folder;
    auto platform = BackgroundTaskPlatform::OpenFile(folder.Path());
    const auto startup =
        RegisterTask(platform, "StartupTask",
                     std::make_shared<SystemTrigger>(SystemTriggerType::SessionConnected, false));
    ASSERT_NE(startup, nullptr);
    const auto app = RegisterTask(platform, "AppTask", std::make_shared<ApplicationTrigger>());

    const auto all = platform->AllTasks();
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0], startup);
    EXPECT_EQ(all[1], app);

    auto reopened = BackgroundTaskPlatform::OpenFile(folder.Path());
    const auto seen = reopened->AllTasks();
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0]->Name(), "StartupTask");
    EXPECT_EQ(seen[0]->TaskId(), startup->TaskId());

    seen[0]->Unregister(false);
    ASSERT_EQ(platform->AllTasks().size(), 1U);  // the other process's copy sees it gone
    EXPECT_EQ(platform->AllTasks()[0], app);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "BackgroundTasks" / "registrations.json"));
}

// A device event the platform knows only by its description.
class DeviceTrigger final : public IDescribedTrigger {
public:
    [[nodiscard]] std::string KindName() const override { return "deviceEvent"; }
    [[nodiscard]] ValueSet Fields() const override {
        ValueSet fields;
        fields.Insert("device", std::string("phone"));
        fields.Insert("record", Value(std::vector<std::uint8_t>{1, 2, 3}));
        return fields;
    }
};

struct DeviceDetails final : IBackgroundTriggerDetails {
    int number = 7;
};

TEST(BackgroundTaskPlatformTest, DescribedTriggersKeepTheirFieldsAndStartWithGivenDetails) {
    testing::TempFolder folder;
    auto platform = BackgroundTaskPlatform::OpenFile(folder.Path());
    Activations activations(platform);
    ASSERT_NE(RegisterTask(platform, "DeviceTask", std::make_shared<DeviceTrigger>()), nullptr);
    ASSERT_NE(RegisterTask(platform, "AppTask", std::make_shared<ApplicationTrigger>()), nullptr);

    auto reopened = BackgroundTaskPlatform::OpenFile(folder.Path());
    const auto fields = reopened->DescribedTriggerFields("DeviceTask");
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(*fields, DeviceTrigger().Fields());
    EXPECT_EQ(reopened->DescribedTriggerFields("AppTask"), std::nullopt);
    EXPECT_EQ(reopened->EntryPointOf("DeviceTask"),
              std::optional<std::string>("BackgroundWork.Tasks.BackgroundTask"));

    EXPECT_EQ(platform->FireDescribedTrigger("otherEvent", nullptr), 0U);
    EXPECT_EQ(platform->FireDescribedTrigger("application", nullptr), 0U);
    auto details = std::make_shared<const DeviceDetails>();
    EXPECT_EQ(platform->FireDescribedTrigger("deviceEvent", details), 1U);
    auto [instance, deferral] = Await(activations.next.GetTask());
    EXPECT_EQ(instance->Task()->Name(), "DeviceTask");
    EXPECT_EQ(instance->TriggerDetails(), details);
    deferral->Complete();
}

TEST(BackgroundTaskPlatformTest, NotificationTriggersAreKindsOfTheirOwn) {
    testing::TempFolder folder;
    auto platform = BackgroundTaskPlatform::OpenFile(folder.Path());
    Activations activations(platform);
    ASSERT_NE(RegisterTask(platform, "PushTask", std::make_shared<PushNotificationTrigger>()),
              nullptr);
    ASSERT_NE(RegisterTask(platform, "Toast", std::make_shared<ToastNotificationActionTrigger>()),
              nullptr);

    auto reopened = BackgroundTaskPlatform::OpenFile(folder.Path());
    EXPECT_EQ(reopened->DescribedTriggerFields("PushTask"), std::optional<ValueSet>(ValueSet()));
    EXPECT_EQ(reopened->DescribedTriggerFields("Toast"), std::optional<ValueSet>(ValueSet()));

    EXPECT_EQ(platform->FireDescribedTrigger(ToastNotificationActionTrigger::kKindName, nullptr),
              1U);
    auto [instance, deferral] = Await(activations.next.GetTask());
    EXPECT_EQ(instance->Task()->Name(), "Toast");
    deferral->Complete();
}

TEST(BackgroundTaskPlatformTest, FiredInstanceEndsWhenItsDeferralCompletesAlsoAfterUnregister) {
    auto platform = BackgroundTaskPlatform::CreateInMemory();
    Activations activations(platform);
    const auto registration =
        RegisterTask(platform, "Net",
                     std::make_shared<SystemTrigger>(SystemTriggerType::InternetAvailable, false));
    TaskCompletionSource<Guid> completed;
    registration->Completed().Add([completed](const BackgroundTaskRegistration&,
                                              const BackgroundTaskCompletedEventArgs& args) {
        (void)completed.TrySetResult(args.InstanceId);
    });

    EXPECT_EQ(platform->FireSystemTrigger(SystemTriggerType::SessionConnected), 0U);
    EXPECT_EQ(platform->FireSystemTrigger(SystemTriggerType::InternetAvailable), 1U);
    auto [instance, deferral] = Await(activations.next.GetTask());
    EXPECT_TRUE(activations.on_pool);
    EXPECT_EQ(instance->Task(), registration);
    EXPECT_EQ(instance->TriggerDetails(), nullptr);
    EXPECT_EQ(platform->PendingDeferrals(instance->InstanceId()), 1U);

    TaskCompletionSource<BackgroundTaskCancellationReason> canceled;
    instance->Canceled().Add(
        [canceled](const IBackgroundTaskInstance&, BackgroundTaskCancellationReason reason) {
            (void)canceled.TrySetResult(reason);
        });
    registration->Unregister(true);
    EXPECT_EQ(Await(canceled.GetTask()), BackgroundTaskCancellationReason::Abort);
    EXPECT_FALSE(completed.GetTask().IsCompleted()) << "a deferral keeps the instance running";
    EXPECT_EQ(platform->RunningInstances().size(), 1U);

    deferral->Complete();
    EXPECT_EQ(Await(completed.GetTask()), instance->InstanceId());
    EXPECT_TRUE(platform->RunningInstances().empty());
    EXPECT_TRUE(platform->AllTasks().empty());
}

TEST(BackgroundTaskPlatformTest, ApplicationTriggerFiresInProcessWithItsArguments) {
    auto platform = BackgroundTaskPlatform::CreateInMemory();
    Activations activations(platform);
    auto trigger = std::make_shared<ApplicationTrigger>();
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::UnknownError);
    const auto registration = RegisterTask(platform, "OnDemand", trigger);

    ValueSet arguments;
    arguments.Insert("reason", "sync");
    EXPECT_EQ(Await(trigger->RequestAsync(arguments)), ApplicationTriggerResult::Allowed);
    auto [instance, deferral] = Await(activations.next.GetTask());
    const auto details =
        std::dynamic_pointer_cast<const ApplicationTriggerDetails>(instance->TriggerDetails());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->Arguments(), arguments);
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::CurrentlyRunning);

    ASSERT_TRUE(platform->CancelInstance(instance->InstanceId(),
                                         BackgroundTaskCancellationReason::Terminating));
    deferral->Complete();
    registration->Unregister(false);
    EXPECT_EQ(Await(trigger->RequestAsync()), ApplicationTriggerResult::UnknownError);
}

TEST(BackgroundTaskPlatformTest, ControlsRefuseOrFailTheNextRegistration) {
    auto platform = BackgroundTaskPlatform::CreateInMemory();
    const auto trigger =
        std::make_shared<SystemTrigger>(SystemTriggerType::SessionConnected, false);
    platform->RefuseNextRegister();
    EXPECT_EQ(RegisterTask(platform, "A", trigger), nullptr);
    platform->FailNextRegister(-2147024891);
    try {
        (void)RegisterTask(platform, "A", trigger);
        FAIL() << "the failing registration succeeded";
    } catch (const PlatformException& failure) {
        EXPECT_EQ(failure.HResult(), -2147024891);
    }
    EXPECT_TRUE(platform->AllTasks().empty());
    EXPECT_NE(RegisterTask(platform, "A", trigger), nullptr);
    EXPECT_THROW((void)RegisterTask(platform, "", trigger), ArgumentException);
    EXPECT_THROW((void)RegisterTask(platform, "B", nullptr), ArgumentNullException);

    EXPECT_EQ(ToString(BackgroundAccessStatus::DeniedByUser), "DeniedByUser");
    EXPECT_EQ(ToString(BackgroundTaskCancellationReason::IdleTask), "IdleTask");
    EXPECT_EQ(ToString(static_cast<BackgroundAccessStatus>(42)), "42");
    EXPECT_EQ(Await(platform->RequestAccessAsync()),
              BackgroundAccessStatus::AllowedSubjectToSystemPolicy);
}

}  // namespace
}  // namespace plat::appmodel
