#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothPairing/BtPairingManager.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "PairingInstaller.h"
#include "PairingTestSupport.h"
#include "SimFixture.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Bluetooth::Pairing {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::sim::PairingSetup;
using plat::bluetooth::sim::PhoneAnswer;
using plat::devices::DevicePairingKinds;
using plat::devices::DevicePairingResultStatus;

class RecordingReporter final : public IPairingAnalyticsReporter {
public:
    void ReportPairingSucceeded(BluetoothType) override { ++succeeded; }
    void ReportPairingNotAttempted(BluetoothType type) override { notAttempted.push_back(type); }
    void ReportPairingFailed(BluetoothType, DevicePairingResultStatus status) override {
        failed.push_back(status);
    }
    int succeeded = 0;
    std::vector<BluetoothType> notAttempted;
    std::vector<DevicePairingResultStatus> failed;
};

// Answers each candidate when the test says so.
class ScriptedPairingProvider final : public IDevicePairingProvider {
public:
    plat::Task<std::shared_ptr<IDevicePairingWrapper>> GetDevicePairing(
        std::shared_ptr<PairingDeviceInfo> deviceInfo, plat::CancellationToken) override {
        return requests[deviceInfo->Id].GetTask();
    }
    std::map<std::string, plat::TaskCompletionSource<std::shared_ptr<IDevicePairingWrapper>>> requests;
};

// A pairing object that holds something, and says when it lets it go.
class HeldPairing final : public IDevicePairingWrapper, public plat::IDisposable {
public:
    explicit HeldPairing(std::shared_ptr<plat::devices::IDeviceInformationPairing> pairing)
        : _pairing(std::move(pairing)) {}
    std::shared_ptr<plat::devices::IDeviceInformationPairing> Pairing() override { return _pairing; }
    void Dispose() override { ++disposals; }
    int disposals = 0;

private:
    std::shared_ptr<plat::devices::IDeviceInformationPairing> _pairing;
};

// The error code of a pairing failure, or none when the task did not fail with one.
std::optional<BtPairingError> ErrorOf(const plat::Task<void>& task) {
    try {
        task.Get();
    } catch (const BtPairingException& failure) {
        return failure.Error();
    } catch (...) {
    }
    return std::nullopt;
}

class ManagerTest : public Bluetooth::Testing::SimFixture {
protected:
    void Compose(std::uint64_t build = 22621) {
        version.emplace(Testing::PackedWindowsBuild(build));
        rows.registry = registry;
        rows.reporter = reporter;
        DI::ClassContainer::Register({std::make_shared<Testing::PairingInstaller>(rows)});
        auto factory = DI::ClassContainer::Resolve<Factory::IClassFactory>();
        // Each pass would otherwise restart at once, and the loop would never be idle.
        factory->Resolve<BtPairingConfig>()->SetWatcherAutoContinue(false);
        manager = factory->Resolve<IBtPairingManager>();
        (void)manager->DevicePaired().Add(
            [this](const std::shared_ptr<PairingDeviceInfo>& device) { paired.push_back(device->Id); });
        (void)manager->DevicePairingRequested().Add([this](const std::string& pin, int kind) {
            prompts.emplace_back(pin, kind);
        });
        (void)manager->DualPairingNotFound().Add([this](BluetoothType type) { notFound.push_back(type); });
    }
    ~ManagerTest() override {
        manager.reset();
        loop->RunUntilIdle();
        DI::ClassContainer::Unregister();
        loop->RunUntilIdle();
    }

    void StartClassic() { Drain(manager->StartPairingSession(BluetoothType::CLASSIC)); }
    std::shared_ptr<PairingDeviceInfo> FindPhone() {
        return Drain(manager->WaitForDevice(predicates.GetMatchNamePredicate("Pixel Classic"), 10s));
    }
    template <typename Predicate>
    void Pass(plat::Duration limit, Predicate done) {
        ASSERT_TRUE(Testing::PassTime(*loop, *clock, limit, done));
    }
    void Pass(plat::Duration limit) {
        Pass(limit, [] { return false; });
    }
    template <typename T>
    void Finish(const plat::Task<T>& task) {
        Pass(120s, [&] { return task.IsCompleted(); });
        ASSERT_TRUE(task.IsCompleted());
    }
    // A classic pairing through the custom ceremony, up to its first prompt.
    plat::Task<void> PairWithCustomPrompt(DevicePairingKinds prompt, std::string pin) {
        rows.customActivator = true;
        Compose();
        PairingSetup setup;
        setup.Prompt = prompt;
        setup.Pin = std::move(pin);
        phone->SetPairing(BluetoothTransport::Classic, setup);
        StartClassic();
        auto pairing =
            manager->PairWithDevice(FindPhone(), BtPairingConfig::GetSupportedPairingKinds(), false);
        WaitForPrompt();
        return pairing;
    }
    void WaitForPrompt() {
        ASSERT_TRUE(Testing::PumpUntil(*loop, [&] { return !prompts.empty(); }));
    }

    plat::ScopedDefaultClock onClock{clock};
    std::optional<Os::ScopedWindowsVersion> version;
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
    Testing::PairingRows rows;
    std::shared_ptr<IBtPairingManager> manager;
    PairingDevicePredicateProvider predicates;
    std::vector<std::string> paired;
    std::vector<std::pair<std::string, int>> prompts;
    std::vector<BluetoothType> notFound;
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(ManagerTest, AClassicPhonePairsAfterItsServicesAndThenItsLeCounterpart) {
    Compose();
    StartClassic();
    const auto phoneInfo = FindPhone();
    ASSERT_NE(phoneInfo, nullptr);
    EXPECT_EQ(phoneInfo->Id, ClassicId());
    auto pairing = manager->PairWithAnyDevice({phoneInfo}, BtPairingConfig::GetSupportedPairingKinds(), true);
    Finish(pairing);
    pairing.Get();
    EXPECT_EQ(paired, (std::vector<std::string>{ClassicId(), LeId()}));
    EXPECT_TRUE(phoneInfo->Paired);
    EXPECT_TRUE(phone->IsPaired(BluetoothTransport::Classic));
    EXPECT_EQ(Testing::CountLogged(log, "PairingWizard KPI 10"), 1U);
    EXPECT_EQ(Testing::CountLogged(log, "after waiting for sdp"), 1U);
    EXPECT_EQ(Testing::CountLogged(log, "Failed waiting for sdp"), 0U);
    EXPECT_EQ(Testing::CountLogged(log, "after initiating pairing. status=Paired"), 1U);
    EXPECT_EQ(reporter->succeeded, 1);
    Drain(manager->StopPairingSession());
    EXPECT_TRUE(reporter->notAttempted.empty());
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(ManagerTest, WithoutACounterpartTheDualWaitGivesUpAfterThirtySeconds) {
    Compose(22620);
    // Time alone drives this pairing.
    DI::ClassContainer::Resolve<BtPairingConfig>()->SetWaitForSdpPostPairing(false);
    StartClassic();
    auto pairing = manager->PairWithDevice(FindPhone(), BtPairingConfig::GetSupportedPairingKinds(), true);
    Pass(29900ms);
    EXPECT_EQ(paired, std::vector<std::string>{ClassicId()});
    EXPECT_EQ(Testing::CountLogged(log, "Config forbids waiting for sdp post pairing."), 1U);
    EXPECT_FALSE(pairing.IsCompleted());
    Finish(pairing);
    EXPECT_EQ(notFound, std::vector<BluetoothType>{BluetoothType::LE});
    EXPECT_EQ(ErrorOf(pairing), BtPairingError::DualPairingNotFound);
    EXPECT_EQ(Testing::CountLogged(log, "dual pairing not found"), 1U);
}

TEST_F(ManagerTest, TheCustomCeremonyRelaysItsPromptAndTakesTheAnswer) {
    auto pairing = PairWithCustomPrompt(DevicePairingKinds::ConfirmPinMatch, "482913");
    EXPECT_EQ(prompts, (std::vector<std::pair<std::string, int>>{{"482913", 8}}));
    manager->AcceptPairing(std::nullopt);
    Finish(pairing);
    pairing.Get();
    EXPECT_EQ(paired, std::vector<std::string>{ClassicId()});
}

TEST_F(ManagerTest, AWrongPinFailsThePairingWithThePlatformsStatus) {
    auto pairing = PairWithCustomPrompt(DevicePairingKinds::ProvidePin, "1234");
    EXPECT_EQ(prompts.front().second, 4);
    manager->AcceptPairing("9999");
    Finish(pairing);
    try {
        pairing.Get();
        ADD_FAILURE() << "the pairing should fail";
    } catch (const BtPairingFailedException& failure) {
        EXPECT_EQ(failure.Status(), DevicePairingResultStatus::AuthenticationFailure);
    }
    EXPECT_EQ(reporter->failed, std::vector<DevicePairingResultStatus>{
                                    DevicePairingResultStatus::AuthenticationFailure});
    EXPECT_TRUE(paired.empty());
}

TEST_F(ManagerTest, AStopDuringThePairingEndsItAndFreesTheLock) {
    for (const bool custom : {false, true}) {
        SCOPED_TRACE(custom ? "custom" : "simple");
        rows.customActivator = custom;
        Compose();
        PairingSetup setup;
        setup.Prompt = custom ? DevicePairingKinds::ConfirmPinMatch : DevicePairingKinds::None;
        setup.Answer = PhoneAnswer::WaitForUser;
        phone->SetPairing(BluetoothTransport::Classic, setup);
        StartClassic();
        auto pairing =
            manager->PairWithDevice(FindPhone(), BtPairingConfig::GetSupportedPairingKinds(), false);
        if (custom) {
            WaitForPrompt();
        } else {
            loop->RunUntilIdle();
        }
        EXPECT_FALSE(pairing.IsCompleted());
        auto stopping = manager->StopPairingSession();
        Finish(stopping);
        stopping.Get();
        ASSERT_TRUE(pairing.IsCompleted());
        if (custom) {
            try {
                pairing.Get();
                ADD_FAILURE() << "the pairing should fail";
            } catch (const BtPairingFailedException& failure) {
                EXPECT_EQ(failure.Status(), DevicePairingResultStatus::NotPaired);
            }
        } else {
            EXPECT_TRUE(pairing.IsCanceled());
        }
        EXPECT_EQ(Testing::CountLogged(log, "Pairing aborted"), custom ? 2U : 1U);
        // The lock is free again: a new session starts.
        StartClassic();
        Drain(manager->StopPairingSession());
        manager.reset();
        DI::ClassContainer::Unregister();
        prompts.clear();
        version.reset();
    }
}

TEST_F(ManagerTest, TheRaceTakesTheFirstSuccessOrTheLastFailure) {
    auto scripted = std::make_shared<ScriptedPairingProvider>();
    rows.classicProvider = scripted;
    Compose();
    StartClassic();
    const auto real = FindPhone();
    const auto ghost = Testing::Candidate("ghost", "Ghost");
    const auto pairingObject =
        Drain(plat::devices::Enumeration()->CreateFromIdAsync(ClassicId(), {})).Pairing();

    auto pairing = manager->PairWithAnyDevice({ghost, real}, BtPairingConfig::GetSupportedPairingKinds(), false);
    loop->RunUntilIdle();
    scripted->requests["ghost"].SetException(
        std::make_exception_ptr(BtPairingException(BtPairingError::PairingDeviceNotFound)));
    scripted->requests[ClassicId()].SetResult(std::make_shared<SimplePairingWrapper>(pairingObject));
    Finish(pairing);
    pairing.Get();
    EXPECT_EQ(paired, std::vector<std::string>{ClassicId()});

    scripted->requests.clear();
    auto failing = manager->PairWithAnyDevice({ghost, real}, BtPairingConfig::GetSupportedPairingKinds(), false);
    loop->RunUntilIdle();
    scripted->requests[ClassicId()].SetException(
        std::make_exception_ptr(BtPairingException(BtPairingError::PairingConnectDeviceTimeout)));
    loop->RunUntilIdle();
    EXPECT_FALSE(failing.IsCompleted());
    scripted->requests["ghost"].SetException(
        std::make_exception_ptr(BtPairingException(BtPairingError::PairingDeviceNotFound)));
    Finish(failing);
    EXPECT_EQ(ErrorOf(failing), BtPairingError::PairingDeviceNotFound);
    EXPECT_EQ(ErrorOf(manager->PairWithAnyDevice({}, DevicePairingKinds::None, false)),
              BtPairingError::PairingDeviceNotFound);

    // A request that loses the race but succeeds later has what it holds released.
    scripted->requests.clear();
    auto winner = std::make_shared<HeldPairing>(pairingObject);
    auto late = std::make_shared<HeldPairing>(pairingObject);
    auto racing = manager->PairWithAnyDevice({ghost, real}, BtPairingConfig::GetSupportedPairingKinds(), false);
    loop->RunUntilIdle();
    scripted->requests[ClassicId()].SetResult(winner);
    Finish(racing);
    racing.Get();
    EXPECT_EQ(winner->disposals, 1);
    scripted->requests["ghost"].SetResult(late);
    EXPECT_EQ(late->disposals, 1);
}

TEST_F(ManagerTest, SessionsReportWhetherAPairingWasAttempted) {
    Compose();
    Drain(manager->StopPairingSession());
    EXPECT_TRUE(reporter->notAttempted.empty());
    StartClassic();
    // A second start closes the first session: its watcher stops and it counts as unattempted.
    Drain(manager->StartPairingSession(BluetoothType::LE));
    EXPECT_EQ(reporter->notAttempted, std::vector<BluetoothType>{BluetoothType::CLASSIC});
    Drain(manager->StopPairingSession());
    EXPECT_EQ(reporter->notAttempted, (std::vector<BluetoothType>{BluetoothType::CLASSIC, BluetoothType::LE}));
}

TEST_F(ManagerTest, WaitingForAnAbsentPhoneFailsWithDeviceNotFound) {
    Compose();
    EXPECT_EQ(ErrorOf(manager->PairWithAnyDevice({}, DevicePairingKinds::None, false)),
              BtPairingError::PairingSessionNotStarted);
    EXPECT_THROW(manager->RefreshDevices(), BtPairingException);
    EXPECT_THROW((void)manager->GetDevices(), BtPairingException);
    StartClassic();
    const auto nobody = predicates.GetMatchNamePredicate("Nobody");
    auto timedOut = manager->WaitForDevice(nobody, 5s);
    Advance(4999ms);
    EXPECT_FALSE(timedOut.IsCompleted());
    Advance(1ms);
    ASSERT_TRUE(timedOut.IsCompleted());
    EXPECT_THROW(timedOut.Get(), BtPairingException);
    // A refresh ends a pending wait the same way and starts a new search.
    auto refreshed = manager->WaitForDevice(nobody, 60s);
    manager->RefreshDevices();
    loop->RunUntilIdle();
    ASSERT_TRUE(refreshed.IsCompleted());
    EXPECT_THROW(refreshed.Get(), BtPairingException);
    EXPECT_EQ(manager->GetDevices().size(), 1U);
    EXPECT_EQ(Testing::CountLogged(log, "StartWatcher()"), 2U);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Pairing
