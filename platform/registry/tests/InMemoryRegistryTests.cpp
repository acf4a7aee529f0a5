/*
 * Tests the byte layout of registry values and the behaviour of the in-memory registry: opening,
 * querying, forced failures and change watches. The watch rules are checked by a table in which
 * each row arms one watch on the same small tree, makes one edit and states whether the signal
 * must fire. A watch fires at most once and is then no longer armed. Closing its key or destroying
 * the registry completes it with false instead of true.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "plat/registry/InMemoryRegistry.h"

namespace plat::registry {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;
// Notify is needed because the handles opened with this default are used to arm watches; a handle
// without it is refused.
constexpr std::uint32_t kReadAndNotify =
    Access::QueryValue | Access::Notify | Access::StandardRightsRead;

KeyHandle Open(IRegistry& registry, Hive hive, std::string_view path,
               std::uint32_t access = kReadAndNotify) {
    KeyHandle key = 0;
    // A failed open is recorded but does not stop the test, so the caller goes on with whatever
    // key holds.
    EXPECT_EQ(registry.OpenKey(hive, path, access, key), ErrorCodes::Success) << path;
    return key;
}

TEST(RegistryValues, StringsAreUtf16LittleEndianWithTheirNul) {
    // The two UTF-8 bytes of é become the single unit 0x00E9, stored as E9 00, and the last two
    // zeros are the terminator.
    EXPECT_EQ(RegistryValue::String("Aé").data, (std::vector<std::uint8_t>{'A', 0, 0xE9, 0, 0, 0}));
    EXPECT_EQ(RegistryValue::Dword(0x01020304).data, (std::vector<std::uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(RegistryValue::Qword(1).data.size(), 8u);
}

TEST(RegistryValues, Utf16DecodingDropsAnOddByteAndReplacesLoneSurrogates) {
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
    EXPECT_EQ(DecodeUtf16Le(EncodeUtf16Le("x" + smile)), "x" + smile);
    EXPECT_EQ(DecodeUtf16Le(std::vector<std::uint8_t>{'a', 0, 'b'}), "a");
    // D800 is a high half with no low half after it, so only that unit is replaced and the c
    // survives. The expected literal is split because c is a hex digit and would otherwise be read
    // as part of the \xBD escape.
    EXPECT_EQ(DecodeUtf16Le(std::vector<std::uint8_t>{0x00, 0xD8, 'c', 0}),
              "\xEF\xBF\xBD"
              "c");
    EXPECT_EQ(DecodeUtf16Le(std::vector<std::uint8_t>{0x00, 0xDC}), "\xEF\xBF\xBD");
}

TEST(InMemoryRegistry, QueriesFollowThePlatformsSizeProtocol) {
    InMemoryRegistry registry;
    registry.SetValue(Hive::LocalMachine, R"(SOFTWARE\Policies\Marlo)", "Name",
                      RegistryValue::String("abc"));
    const KeyHandle key = Open(registry, Hive::LocalMachine, R"(software\POLICIES\marlo)");

    std::uint32_t size = 0;
    ValueType type = ValueType::None;
    // A null buffer asks for the size alone: three letters and the terminator at two bytes each
    // make 8.
    ASSERT_EQ(registry.QueryValue(key, "NAME", &type, nullptr, &size), ErrorCodes::Success);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, ValueType::Sz);

    std::vector<std::uint8_t> small(4);
    // The size is read as the buffer's capacity and overwritten with the value's size, so it is
    // set again before each call that passes a buffer.
    size = 4;
    EXPECT_EQ(registry.QueryValue(key, "Name", nullptr, small.data(), &size), ErrorCodes::MoreData);
    EXPECT_EQ(size, 8u);

    std::vector<std::uint8_t> room(16);
    size = 16;
    ASSERT_EQ(registry.QueryValue(key, "Name", nullptr, room.data(), &size), ErrorCodes::Success);
    EXPECT_EQ(size, 8u);
    // Only the first 6 of the 8 bytes are decoded, because the decoder would turn the terminator
    // into a NUL character in the result.
    EXPECT_EQ(DecodeUtf16Le(std::span(room.data(), 6)), "abc");

    EXPECT_EQ(registry.QueryValue(key, "Other", nullptr, nullptr, &size), ErrorCodes::FileNotFound);
    EXPECT_EQ(registry.QueryValue(key, "Name", nullptr, nullptr, nullptr),
              ErrorCodes::InvalidParameter);
    EXPECT_EQ(registry.QueryValue(key + 999, "Name", nullptr, nullptr, &size),
              ErrorCodes::InvalidHandle);
    EXPECT_EQ(registry.CloseKey(key), ErrorCodes::Success);
    // A handle is gone after its first close, so closing it again is an error and not a silent
    // success.
    EXPECT_EQ(registry.CloseKey(key), ErrorCodes::InvalidHandle);
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

TEST(InMemoryRegistry, OpenRefusesMissingKeysBadPathsAndUnknownHives) {
    InMemoryRegistry registry;
    registry.CreateKey(Hive::CurrentUser, "A\\B");
    // Starts non-zero so that the check for 0 below proves the failed open cleared it.
    KeyHandle key = 42;
    EXPECT_EQ(registry.OpenKey(Hive::CurrentUser, "A\\C", Access::QueryValue, key),
              ErrorCodes::FileNotFound);
    EXPECT_EQ(key, 0u);
    // The empty name between the separators simply counts as not found when opening, while
    // CreateKey throws for a bad path.
    EXPECT_EQ(registry.OpenKey(Hive::CurrentUser, "A\\\\B", Access::QueryValue, key),
              ErrorCodes::FileNotFound);
    EXPECT_EQ(registry.OpenKey(Hive::LocalMachine, "A", Access::QueryValue, key),
              ErrorCodes::FileNotFound);
    EXPECT_EQ(registry.OpenKey(static_cast<Hive>(7), "A", Access::QueryValue, key),
              ErrorCodes::InvalidHandle);
    // An empty path opens the root of the hive, even one where the key asked for above does not
    // exist.
    EXPECT_EQ(registry.OpenKey(Hive::CurrentUser, "", Access::QueryValue, key),
              ErrorCodes::Success);
    EXPECT_NE(key, 0u);
    // The handle was opened with QueryValue alone, which does not allow arming a watch.
    EXPECT_EQ(registry.NotifyChangeKeyValue(key, true, NotifyFilter::All, ChangeSignal{}),
              ErrorCodes::AccessDenied);
    (void)registry.CloseKey(key);
    EXPECT_THROW(registry.CreateKey(Hive::CurrentUser, "A\\"), ArgumentException);
}

TEST(InMemoryRegistry, ForcedCodesApplyToTheNextCallsOnly) {
    InMemoryRegistry registry;
    registry.CreateKey(Hive::Users, "K");
    // Forces code 5 on the next two opens; the third must reach the real lookup again.
    registry.FailNext(InMemoryRegistry::Call::OpenKey, 5, 2);
    KeyHandle key = 0;
    EXPECT_EQ(registry.OpenKey(Hive::Users, "K", Access::QueryValue, key), 5);
    EXPECT_EQ(registry.OpenKey(Hive::Users, "K", Access::QueryValue, key), 5);
    EXPECT_EQ(registry.OpenKey(Hive::Users, "K", Access::QueryValue, key), 0);
    (void)registry.CloseKey(key);
}

// One watch on "W" (with a child "W\C" and a grandchild "W\C\G"), one edit, and whether the
// edit signals the watch.
struct WatchCase {
    const char* name;
    // Whether the watch also covers keys below W, at any depth.
    bool subtree;
    std::uint32_t filter;
    std::function<void(InMemoryRegistry&)> edit;
    // Also decides the armed count expected afterwards: 0 when the signal fired, 1 when it did
    // not.
    bool signalled;
};

class NotifyTable : public ::testing::TestWithParam<WatchCase> {};

TEST_P(NotifyTable, SignalsExactlyTheWatchesAnEditTouches) {
    const auto& param = GetParam();
    InMemoryRegistry registry;
    // Creates W, C and G on the way to the value. The watch is armed only after this setup, so
    // none of it can signal.
    registry.SetValue(Hive::LocalMachine, "W\\C\\G", "v", RegistryValue::Dword(1));
    registry.CreateKey(Hive::LocalMachine, "Sibling");
    const KeyHandle key = Open(registry, Hive::LocalMachine, "W");
    ChangeSignal signal;
    ASSERT_EQ(registry.NotifyChangeKeyValue(key, param.subtree, param.filter, signal), 0);
    EXPECT_EQ(registry.ArmedSignalCount(), 1u);

    param.edit(registry);

    // Checked without waiting, so an edit has to set the signal before it returns.
    EXPECT_EQ(signal.IsSet(), param.signalled);
    EXPECT_EQ(registry.ArmedSignalCount(), param.signalled ? 0u : 1u);
    if (param.signalled) {
        auto changed = signal.Changed();
        ASSERT_TRUE(changed.WaitFor(kDeadline));
        EXPECT_TRUE(changed.Get());
    }
    (void)registry.CloseKey(key);
}

const auto kAll = NotifyFilter::All;
const auto kNamesOnly = NotifyFilter::Name;
const auto kValuesOnly = NotifyFilter::LastSet;

// Each name becomes the end of a test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Edits, NotifyTable,
    ::testing::Values(
        WatchCase{
            "ValueOfTheKey", false, kAll,
            [](auto& r) { r.SetValue(Hive::LocalMachine, "W", "x", RegistryValue::Dword(2)); },
            true},
        WatchCase{"SameValueAgainIsNoChange", true, kAll,
                  [](auto& r) {
                      // The setup already stored 1 here, so the write is within reach of the watch
                      // but changes nothing.
                      r.SetValue(Hive::LocalMachine, "W\\C\\G", "v", RegistryValue::Dword(1));
                  },
                  false},
        WatchCase{"ValueBelowWithSubtree", true, kAll,
                  [](auto& r) {
                      r.SetValue(Hive::LocalMachine, "W\\C\\G", "v", RegistryValue::Dword(3));
                  },
                  true},
        WatchCase{"ValueBelowWithoutSubtree", false, kAll,
                  [](auto& r) {
                      // The same edit as in the case before; only the subtree flag differs, and G
                      // lies two levels below W.
                      r.SetValue(Hive::LocalMachine, "W\\C\\G", "v", RegistryValue::Dword(3));
                  },
                  false},
        WatchCase{"ChildCreatedWithoutSubtree", false, kAll,
                  [](auto& r) { r.CreateKey(Hive::LocalMachine, "W\\New"); }, true},
        WatchCase{"ChildCreatedValuesOnlyFilter", false, kValuesOnly,
                  [](auto& r) { r.CreateKey(Hive::LocalMachine, "W\\New"); }, false},
        WatchCase{
            "ValueWithNamesOnlyFilter", false, kNamesOnly,
            [](auto& r) { r.SetValue(Hive::LocalMachine, "W", "x", RegistryValue::Dword(2)); },
            false},
        WatchCase{"DeepKeyDeletedWithSubtree", true, kAll,
                  [](auto& r) { (void)r.DeleteKey(Hive::LocalMachine, "W\\C\\G"); }, true},
        WatchCase{"TheKeyItselfDeleted", false, kValuesOnly,
                  [](auto& r) { (void)r.DeleteKey(Hive::LocalMachine, "w"); }, true},
        WatchCase{"ValueDeletedBelow", true, kAll,
                  [](auto& r) { (void)r.DeleteValue(Hive::LocalMachine, "W\\C\\G", "V"); }, true},
        WatchCase{"Sibling", true, kAll,
                  [](auto& r) {
                      // Sibling lies beside W in the same hive, outside the watched subtree even
                      // with the subtree flag set.
                      r.SetValue(Hive::LocalMachine, "Sibling", "x", RegistryValue::Dword(1));
                  },
                  false},
        WatchCase{"OtherHive", true, kAll,
                  [](auto& r) { r.SetValue(Hive::Users, "W", "x", RegistryValue::Dword(1)); },
                  false},
        WatchCase{"HiveReplacedWithAChangeBelow", true, kAll,
                  [](auto& r) {
                      auto tree = r.Snapshot(Hive::LocalMachine);
                      // Edits the local copy only; the registry sees the new value when
                      // ReplaceHive puts the tree back.
                      tree.subkeys["W"].subkeys["C"].values["new"] = RegistryValue::Qword(1);
                      r.ReplaceHive(Hive::LocalMachine, tree);
                  },
                  true},
        WatchCase{"HiveReplacedWithAChangeElsewhere", true, kAll,
                  [](auto& r) {
                      auto tree = r.Snapshot(Hive::LocalMachine);
                      // The whole hive is replaced, yet W and all below it stay equal, so the
                      // watch must remain armed. A replacement is judged by its differences.
                      tree.subkeys["Sibling"].values["new"] = RegistryValue::Qword(1);
                      r.ReplaceHive(Hive::LocalMachine, tree);
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InMemoryRegistry, ClosingTheKeyOrDestroyingTheRegistryAbandonsItsSignals) {
    // Both signals are declared outside the block so that they outlive the registry and can be
    // read after its end.
    ChangeSignal closed;
    ChangeSignal destroyed;
    {
        InMemoryRegistry registry;
        registry.CreateKey(Hive::CurrentUser, "K");
        const KeyHandle first = Open(registry, Hive::CurrentUser, "K");
        const KeyHandle second = Open(registry, Hive::CurrentUser, "K");
        ASSERT_EQ(registry.NotifyChangeKeyValue(first, true, kAll, closed), 0);
        ASSERT_EQ(registry.NotifyChangeKeyValue(second, true, kAll, destroyed), 0);
        (void)registry.CloseKey(first);
        auto closedTask = closed.Changed();
        ASSERT_TRUE(closedTask.WaitFor(kDeadline));
        EXPECT_FALSE(closedTask.Get());
        // Both handles are open on the same key, but a watch belongs to the handle it was armed
        // through, so closing the first leaves the second armed.
        EXPECT_FALSE(destroyed.IsSet());
    }
    // The second key was never closed, so only the registry's destruction can have completed this
    // signal.
    auto destroyedTask = destroyed.Changed();
    ASSERT_TRUE(destroyedTask.WaitFor(kDeadline));
    EXPECT_FALSE(destroyedTask.Get());
}

TEST(InMemoryRegistry, WhenArmedCompletesOnceEnoughSignalsAreArmed) {
    InMemoryRegistry registry;
    registry.CreateKey(Hive::CurrentUser, "K");
    auto armed = registry.WhenArmed(1);
    EXPECT_FALSE(armed.IsCompleted());
    const KeyHandle key = Open(registry, Hive::CurrentUser, "K");
    // The test keeps no copy of this signal, yet the watch still counts as armed in the check
    // below.
    ASSERT_EQ(registry.NotifyChangeKeyValue(key, true, kAll, ChangeSignal{}), 0);
    EXPECT_TRUE(armed.WaitFor(kDeadline));
    // With the count already reached, a new request is complete at once and needs no further
    // arming.
    EXPECT_TRUE(registry.WhenArmed(1).IsCompleted());
    (void)registry.CloseKey(key);
}

}  // namespace
}  // namespace plat::registry
