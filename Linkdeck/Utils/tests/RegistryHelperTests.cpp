/*
 * Tests registry reads and change listeners through the real RegistryHelper and RegistryProvider,
 * over stores that need no system registry. The read tests use an in-memory store and check
 * results, log lines and closed handles. The listening tests run once per StoreKind: a StoreDriver
 * hides whether the store is in memory or made of JSON files, WhenArmed tells when a listener is
 * ready for a change, and CallbackProbe records what the callback did. A listening test typically
 * prepares its keys, starts the listener through Helper(), waits for the arming and then makes the
 * change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>

#include "Common/Testing/RecordingLogger.h"
#include "Utils/Registry/RegistryHelper.h"
#include "Utils/Registry/RegistryProvider.h"
#include "plat/ThreadPool.h"
#include "plat/registry/FileRegistry.h"
#include "plat/registry/InMemoryRegistry.h"

namespace Utils::Registry {
namespace {

using namespace std::chrono_literals;
using Brindlewave::Testing::LoggedLine;
using Brindlewave::Testing::ScopedRecordingLogger;
using Brindlewave::UiCommon::level_enum;
using plat::registry::InMemoryRegistry;
using plat::registry::RegistryValue;

// An upper bound for waits on other threads; a wait returns as soon as its task is done, so only a
// failing test takes this long.
constexpr auto kDeadline = 10s;
constexpr const char* kPolicy = R"(SOFTWARE\Policies\Marlo)";

// Counts the closes that reach the real provider.
class CountingProvider final : public IRegistryProvider {
public:
    explicit CountingProvider(std::shared_ptr<plat::registry::IRegistry> registry)
        : inner_(std::move(registry)) {}
    std::int32_t OpenKey(Hive hive, std::string_view subKey, bool forNotify,
                         KeyHandle& hKey) override {
        return inner_.OpenKey(hive, subKey, forNotify, hKey);
    }
    std::optional<std::string> ReadValueString(KeyHandle hKey, std::string_view name) override {
        return inner_.ReadValueString(hKey, name);
    }
    std::optional<std::int32_t> ReadValueInt(KeyHandle hKey, std::string_view name) override {
        return inner_.ReadValueInt(hKey, name);
    }
    std::int32_t ListenForNextChange(KeyHandle hKey, const ChangeSignal& signal) override {
        return inner_.ListenForNextChange(hKey, signal);
    }
    void CloseKey(KeyHandle hKey) override {
        ++closes;
        inner_.CloseKey(hKey);
    }
    std::atomic<int> closes{0};

private:
    RegistryProvider inner_;
};

std::vector<LoggedLine> AtLevel(const std::vector<LoggedLine>& lines, level_enum level) {
    std::vector<LoggedLine> selected;
    for (const auto& line : lines) {
        if (line.level == level) {
            selected.push_back(line);
        }
    }
    return selected;
}

class RegistryReads : public ::testing::Test {
protected:
    // The helper talks to the counting provider, which shares store_ with the test, so the tests
    // can prepare keys and count open handles directly on the store.
    std::shared_ptr<InMemoryRegistry> store_ = std::make_shared<InMemoryRegistry>();
    std::shared_ptr<CountingProvider> provider_ = std::make_shared<CountingProvider>(store_);
    RegistryHelper helper_{provider_};
    ScopedRecordingLogger log_;
};

// The key exists but Enabled does not, so the failure is logged at three levels of the call: the
// provider warns with the code, ReadAs warns with the full path, and ReadInt logs the empty result
// at debug level. The double space after "got value" is where the number would stand.
TEST_F(RegistryReads, AMissingValueLogsBothWarningsAndClosesTheKey) {
    store_->CreateKey(Hive::LocalMachine, kPolicy);
    EXPECT_EQ(helper_.ReadInt(Hive::LocalMachine, kPolicy, "Enabled"), std::nullopt);
    EXPECT_EQ(provider_->closes, 1);
    EXPECT_EQ(store_->OpenHandleCount(), 0u);
    const auto lines = log_->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, level_enum::warn);
    EXPECT_EQ(lines[0].line, "ReadValueInt() got value 2 while trying to open key Enabled");
    EXPECT_EQ(lines[0].tag, "Registry.RegistryProvider");
    EXPECT_EQ(lines[1].level, level_enum::warn);
    EXPECT_TRUE(lines[1].is_private);
    EXPECT_EQ(
        lines[1].pii,
        R"(couldn't read System.Int32 value of to open LocalMachine->SOFTWARE\Policies\Marlo->Enabled)");
    EXPECT_EQ(lines[2].level, level_enum::debug);
    EXPECT_EQ(lines[2].line, "ReadInt()");
    EXPECT_EQ(lines[2].pii, R"(got value  for LocalMachine->SOFTWARE\Policies\Marlo->Enabled)");
}

// The open fails, so ReadAs returns before there is a handle to close. ReadString still logs its
// own outcome, which is why the errors are picked out by level.
TEST_F(RegistryReads, AMissingKeyLogsOneErrorAndClosesNothing) {
    EXPECT_EQ(helper_.ReadString(Hive::LocalMachine, kPolicy, "Name"), std::nullopt);
    EXPECT_EQ(provider_->closes, 0);
    const auto errors = AtLevel(log_->Lines(), level_enum::err);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, "ReadValue()");
    EXPECT_EQ(errors[0].pii,
              R"(got value 2 while trying to open LocalMachine->SOFTWARE\Policies\Marlo)");
    EXPECT_TRUE(AtLevel(log_->Lines(), level_enum::warn).empty());
}

TEST_F(RegistryReads, UnsupportedHiveIsRefusedBeforeTheRegistry) {
    // Starts at a nonzero value to show that the refusal resets the handle to 0.
    KeyHandle key = 99;
    EXPECT_EQ(provider_->OpenKey(static_cast<Hive>(7), kPolicy, false, key), -1);
    EXPECT_EQ(key, 0u);
    const auto errors = AtLevel(log_->Lines(), level_enum::err);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, "OpenKey() got unsupported hive value: 7");
}

struct ValueCase {
    const char* name;
    RegistryValue stored;
    std::optional<std::string> text;
    std::optional<std::int32_t> number;
};

class RegistryValueTable : public RegistryReads, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RegistryValueTable, ReadsIgnoreTheTypeAndKeepToTheReturnedBytes) {
    store_->SetValue(Hive::CurrentUser, "K", "V", GetParam().stored);
    EXPECT_EQ(helper_.ReadString(Hive::CurrentUser, "K", "V"), GetParam().text);
    EXPECT_EQ(helper_.ReadInt(Hive::CurrentUser, "K", "V"), GetParam().number);
    EXPECT_EQ(store_->OpenHandleCount(), 0u);
}

using Bytes = std::vector<std::uint8_t>;
// The bytes 61 00 62 00 read as the text ab and as the integer 0x00620061. A lone 0xD800 becomes
// the replacement character, and a value of more than four bytes has no integer reading: Pixel
// with its terminator takes 12 bytes. The single byte 05 is half a character, so the text is
// empty, while the integer is zero-padded to 5.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryValueTable,
    ::testing::Values(
        ValueCase{"TerminatedString", RegistryValue::String("Pixel"), "Pixel", std::nullopt},
        ValueCase{"StringWithoutNul", RegistryValue::Binary(Bytes{'a', 0, 'b', 0}), "ab",
                  'a' | ('b' << 16)},
        ValueCase{"OddLastByteDropped", RegistryValue::Binary(Bytes{'a', 0, 'b'}), "a",
                  'a' | ('b' << 16)},
        ValueCase{"EndsAtFirstNul", RegistryValue::Binary(Bytes{'a', 0, 0, 0, 'c', 0}), "a",
                  std::nullopt},
        ValueCase{"LoneSurrogate", RegistryValue::Binary(Bytes{0x00, 0xD8}), "\xEF\xBF\xBD",
                  0xD800},
        ValueCase{"Dword", RegistryValue::Dword(0xFFFFFFFF), "\xEF\xBF\xBF\xEF\xBF\xBF", -1},
        ValueCase{"ShortValueIsZeroPadded", RegistryValue::Binary(Bytes{0x05}), "", 5},
        ValueCase{"EmptyValue", RegistryValue::Binary(Bytes{}), "", 0},
        ValueCase{"QwordIsTooLongForAnInt", RegistryValue::Qword(1), "\x01", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The same listening cases over the in-memory store and over hive files the test rewrites.
class StoreDriver {
public:
    virtual ~StoreDriver() = default;
    virtual std::shared_ptr<plat::registry::IRegistry> Registry() = 0;
    virtual void SetDword(const std::string& path, const std::string& name, std::uint32_t v) = 0;
    virtual void CreateKey(const std::string& path) = 0;
    virtual plat::Task<void> WhenArmed(std::size_t count) = 0;
    // Drops the driver's reference to the store.
    virtual void Release() = 0;
};

class InMemoryDriver final : public StoreDriver {
public:
    std::shared_ptr<plat::registry::IRegistry> Registry() override { return store_; }
    void SetDword(const std::string& path, const std::string& name, std::uint32_t v) override {
        store_->SetValue(Hive::LocalMachine, path, name, RegistryValue::Dword(v));
    }
    void CreateKey(const std::string& path) override {
        store_->CreateKey(Hive::LocalMachine, path);
    }
    plat::Task<void> WhenArmed(std::size_t count) override { return store_->WhenArmed(count); }
    void Release() override { store_.reset(); }

private:
    std::shared_ptr<InMemoryRegistry> store_ = std::make_shared<InMemoryRegistry>();
};

class FileDriver final : public StoreDriver {
public:
    // The process id and the test name in the folder name keep runs apart, and leftovers of an
    // earlier run with the same name are cleared first.
    FileDriver()
        : folder_(std::filesystem::temp_directory_path() /
                  ("registry-helper-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~FileDriver() override {
        store_.reset();
        std::filesystem::remove_all(folder_);
    }
    // Created on first use, so that what the test set up before is read at construction
    // rather than by a later reload.
    std::shared_ptr<plat::registry::IRegistry> Registry() override {
        // released_ keeps a call after Release from building a new store; such a call returns
        // null.
        if (!store_ && !released_) {
            store_ = std::make_shared<plat::registry::FileRegistry>(
                plat::registry::FileRegistry::Options{folder_, [](std::string_view) {
                                                      }});
        }
        return store_;
    }
    void SetDword(const std::string& path, const std::string& name, std::uint32_t v) override {
        // Only the file changes here; the store has to notice the rewrite by itself. Before the
        // first Registry() call this is plain test setup.
        keys_[path][name] = {{"dword", v}};
        Write();
    }
    void CreateKey(const std::string& path) override {
        // The lookup inserts a null value, which Write turns into an empty object: a key without
        // values.
        keys_[path];
        Write();
    }
    plat::Task<void> WhenArmed(std::size_t count) override { return store_->WhenArmed(count); }
    void Release() override {
        store_.reset();
        released_ = true;
    }

private:
    // Rewrites the whole hive each time, with the key paths as top-level names: setting A to 1
    // under P gives {"P":{"A":{"dword":1}}}. The stream is a temporary and closes at the end of
    // its statement, before Write returns.
    void Write() {
        nlohmann::json document = nlohmann::json::object();
        for (const auto& [path, values] : keys_) {
            document[path] = values.is_null() ? nlohmann::json::object() : values;
        }
        std::ofstream(folder_ / "LocalMachine.json", std::ios::trunc) << document.dump();
    }

    std::filesystem::path folder_;
    std::map<std::string, nlohmann::json> keys_;
    std::shared_ptr<plat::registry::FileRegistry> store_;
    bool released_ = false;
};

// Counts callbacks and lets the test wait for the n-th.
class CallbackProbe {
public:
    // The returned function holds this, so the probe must outlive the listeners that may call it.
    std::function<void()> Callback() {
        return [this] {
            onPool_ = plat::ThreadPool::Default()->HasThreadAccess();
            std::lock_guard lock(mutex_);
            ++calls_;
            // The promise is reset after use, because setting a promise twice throws; later calls
            // only count.
            if (waiting_ && calls_ >= target_) {
                waiting_->set_value();
                waiting_.reset();
            }
        };
    }
    // Serves one waiter at a time: a second request replaces the promise, and an unfinished
    // earlier future then ends with a broken promise error.
    std::future<void> WhenCalls(int target) {
        std::lock_guard lock(mutex_);
        target_ = target;
        waiting_.emplace();
        auto future = waiting_->get_future();
        // The calls may have come before the request, and no later one might follow to fulfil it.
        if (calls_ >= target_) {
            waiting_->set_value();
            waiting_.reset();
        }
        return future;
    }
    int Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool RanOnPool() const { return onPool_; }

private:
    std::mutex mutex_;
    int calls_ = 0;
    int target_ = 0;
    std::optional<std::promise<void>> waiting_;
    std::atomic<bool> onPool_{false};
};

enum class StoreKind { InMemory, Files };

class RegistryListening : public ::testing::TestWithParam<StoreKind> {
protected:
    RegistryListening() {
        if (GetParam() == StoreKind::InMemory) {
            driver_ = std::make_unique<InMemoryDriver>();
        } else {
            driver_ = std::make_unique<FileDriver>();
        }
    }

    // Built on first use, after the test has prepared its keys, because this is what makes
    // FileDriver create its store.
    RegistryHelper& Helper() {
        if (!helper_) {
            helper_ = std::make_unique<RegistryHelper>(
                std::make_shared<RegistryProvider>(driver_->Registry()));
        }
        return *helper_;
    }

    // ASSERT_TRUE needs a void function, and on a timeout it leaves only Await; the test goes on.
    static void Await(const plat::Task<void>& task) { ASSERT_TRUE(task.WaitFor(kDeadline)); }
    static bool AwaitResult(const plat::Task<bool>& task) {
        EXPECT_TRUE(task.WaitFor(kDeadline));
        return task.IsCompleted() && task.Get();
    }

    // Members are destroyed in reverse order, so the helper goes first, then the driver, and the
    // recorder is still there for lines logged meanwhile.
    ScopedRecordingLogger log_;
    std::unique_ptr<StoreDriver> driver_;
    std::unique_ptr<RegistryHelper> helper_;
};

TEST_P(RegistryListening, AnExistingKeyCallsBackOnceAtItsFirstChange) {
    driver_->SetDword(std::string(kPolicy) + "\\Features", "A", 0);
    CallbackProbe probe;
    auto listening =
        Helper().StartListening(Hive::LocalMachine, kPolicy, "Features", probe.Callback());
    // A change made earlier could fall before the notification is armed and go unseen.
    Await(driver_->WhenArmed(1));

    driver_->SetDword(std::string(kPolicy) + "\\Features", "A", 1);
    EXPECT_TRUE(AwaitResult(listening));
    EXPECT_EQ(probe.Calls(), 1);
    EXPECT_TRUE(probe.RanOnPool());

    // A second listener sees the next change; the first one stays silent.
    CallbackProbe later;
    auto second =
        Helper().StartListening(Hive::LocalMachine, kPolicy, "Features", later.Callback());
    // Changes a key below the watched one, which counts because the notification covers the
    // subtree.
    driver_->SetDword(std::string(kPolicy) + "\\Features\\Sub", "B", 1);
    EXPECT_TRUE(AwaitResult(second));
    EXPECT_EQ(later.Calls(), 1);
    EXPECT_EQ(probe.Calls(), 1);
}

TEST_P(RegistryListening, AMissingKeyIsWatchedThroughItsParentUntilItIsCreated) {
    // Only the parent exists, so opening Features fails and the listener falls back to kPolicy.
    driver_->CreateKey(kPolicy);
    CallbackProbe probe;
    auto listening =
        Helper().StartListening(Hive::LocalMachine, kPolicy, "Features", probe.Callback());
    Await(driver_->WhenArmed(1));

    // A change of the parent that leaves Features missing ends the first task with true, but the
    // callback has to wait.
    driver_->SetDword(kPolicy, "Unrelated", 1);
    EXPECT_TRUE(AwaitResult(listening));
    // The follow-up listener is detached, so its arming in the store is what the test can wait for
    // before it creates the key.
    Await(driver_->WhenArmed(1));
    EXPECT_EQ(probe.Calls(), 0);

    auto called = probe.WhenCalls(1);
    driver_->CreateKey(std::string(kPolicy) + "\\Features");
    ASSERT_EQ(called.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(probe.Calls(), 1);

    std::vector<std::string> privateTexts;
    for (const auto& line : log_->Lines()) {
        privateTexts.push_back(line.pii);
    }
    const std::string watched = std::string("LocalMachine->") + kPolicy;
    EXPECT_NE(std::find(privateTexts.begin(), privateTexts.end(),
                        "got value 2 while trying to open " + watched + "\\Features"),
              privateTexts.end());
    EXPECT_NE(std::find(privateTexts.begin(), privateTexts.end(),
                        "detected change in parent path " + watched +
                            " but key Features doesn't exist yet"),
              privateTexts.end());
    EXPECT_NE(
        std::find(privateTexts.begin(), privateTexts.end(),
                  "detected change in parent path " + watched + " and now key Features exists"),
        privateTexts.end());
}

TEST_P(RegistryListening, AMissingParentGivesFalse) {
    CallbackProbe probe;
    // Neither the key nor its parent exists, so the fallback fails as well, and its false comes
    // back through the outer task.
    EXPECT_FALSE(AwaitResult(
        Helper().StartListening(Hive::LocalMachine, kPolicy, "Features", probe.Callback())));
    EXPECT_EQ(probe.Calls(), 0);
}

TEST_P(RegistryListening, TheStoreGoingAwayEndsTheListenerWithoutACallback) {
    driver_->CreateKey(std::string(kPolicy) + "\\Features");
    CallbackProbe probe;
    auto listening =
        Helper().StartListening(Hive::LocalMachine, kPolicy, "Features", probe.Callback());
    Await(driver_->WhenArmed(1));
    // The listener holds neither the helper nor the store: dropping both destroys the store.
    helper_.reset();
    // With the last reference gone, the wait ends; the listener then fails to lock the provider
    // and returns false.
    driver_->Release();
    EXPECT_TRUE(listening.WaitFor(kDeadline));
    EXPECT_FALSE(listening.Get());
    EXPECT_EQ(probe.Calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, RegistryListening,
                         ::testing::Values(StoreKind::InMemory, StoreKind::Files),
                         [](const auto& info) {
                             return info.param == StoreKind::InMemory ? "InMemory" : "Files";
                         });

TEST(RegistryListeningFailures, AFailedArmingLogsClosesAndGivesFalse) {
    ScopedRecordingLogger log;
    auto store = std::make_shared<InMemoryRegistry>();
    store->CreateKey(Hive::CurrentUser, "P\\K");
    // Makes the next arming return code 5, after P\K was opened. Listen then closes the key and
    // gives up; the fallback to the parent is for failed opens, so the message still names P\K.
    store->FailNext(InMemoryRegistry::Call::NotifyChangeKeyValue, 5);
    RegistryHelper helper(std::make_shared<RegistryProvider>(store));
    auto listening = helper.StartListening(Hive::CurrentUser, "P", "K", [] {});
    ASSERT_TRUE(listening.WaitFor(kDeadline));
    EXPECT_FALSE(listening.Get());
    EXPECT_EQ(store->OpenHandleCount(), 0u);
    const auto errors = AtLevel(log->Lines(), level_enum::err);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pii, "got value 5 while trying to listen to CurrentUser->P\\K");
}

}  // namespace
}  // namespace Utils::Registry
