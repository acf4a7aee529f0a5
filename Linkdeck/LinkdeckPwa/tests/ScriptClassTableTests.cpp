/*
 * Compares the classes that RegisterScriptClasses puts into the script engine's registry with
 * tables written out by hand. The check runs both ways: each registered class under LinkdeckPwa
 * must have a row, and each row whose class is registered must agree with it on construction,
 * factory arities and static members. One further test looks only at the tables, for duplicates,
 * expected sizes and statics rows that belong to no class. Expected statics are gathered from two
 * tables by class name, so a class may have its statics spread over several rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <plat/jsengine/ClassRegistry.h>

#include "LinkdeckPwa/ScriptClasses.h"

// Which classes of this component script may construct, how, and which statics it can reach.
// A class declared for script must have its row here and agree with it; a row whose class has
// not landed yet is skipped.

namespace LinkdeckPwa {
namespace {

using plat::jsengine::ClassRegistry;
using plat::jsengine::detail::ClassInfo;
using plat::jsengine::detail::Construction;

// What script may do to get an instance. Only Factory rows list arities; the others leave the list
// empty, and FactoryArities returns an empty list for them too, so one comparison serves all three
// kinds.
struct ClassRow {
    const char* name;
    Construction construction;
    // Compared as a sequence, so the numbers must stand in the order in which the registry's
    // byArity yields them. {1, 2} means two overloads, with one and two arguments; {2} means a
    // single overload with two.
    std::vector<std::size_t> factoryArities;  // one per factory overload
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassRow. Without it, a failing parameter would be printed as raw bytes and not as a class name.
void PrintTo(const ClassRow& row, std::ostream* out) { *out << row.name; }

// Sets, because the order of static members does not matter. Both hold names as the C++ side
// spells them; property names are turned into script names before the comparison.
struct StaticsRow {
    const char* name;
    std::set<std::string> properties;  // read-only
    std::set<std::string> methods;
};

// The table is a function-local static, built on the first call, so it is ready whenever test
// registration asks for it. Adding or removing a row also means changing the counts in
// HoldsEveryClassOnceAndEveryStaticSurface.
const std::vector<ClassRow>& ClassTable() {
    static const std::vector<ClassRow> table{
        {"LinkdeckPwa.BackgroundConsts", Construction::Default, {}},
        {"LinkdeckPwa.DiskIoOperationsFactory", Construction::Default, {}},
        {"LinkdeckPwa.DiskUtils", Construction::Default, {}},
        {"LinkdeckPwa.ExternalAppCommunication.ExternalAppServiceRequestHandler", Construction::Default, {}},
        {"LinkdeckPwa.PushManagerFactory", Construction::Default, {}},
        {"LinkdeckPwa.PushSubscriptionJSON", Construction::Default, {}},
        {"LinkdeckPwa.PushSubscriptionKeysJSON", Construction::Default, {}},
        {"LinkdeckPwa.WebRTCObjectFactory", Construction::Default, {}},
        {"LinkdeckPwa.WnsPushManagerFactory", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.ActiveDeviceIndicator", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.App.AppBlockedStateProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.App.AppController", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.App.AppExitHandler", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.App.AppSuspendHandler", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.ClipboardProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Config.ExternalConfig", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Config.SettingsUpdater", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Container.ContainerDragOutHandler", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Container.ContainerDropHandler", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Container.ContainerInputListener", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Crypto.CryptoProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Crypto.KeyStore", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.DataStructures.ObjectDictionaryFactory", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Disk.ContainerFilePicker", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Disk.FileProperties", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Disk.FilesFutureAccessListManager", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Disk.FilesZipper", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Disk.LocalCacheFilesProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Disk.ShareStorageAccessWrapper", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.DummyToastCreator", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.EmojiSelectorProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.EnergySaverListener", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.ErrorReportingController", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.ExternalAppCommunication.ExternalAppServiceDelegator", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.ExternalAppCommunication.ExternalShareProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.ExternalAppCommunication.ShareOperationDelegator", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.GenericToastCreator", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.HostNameProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.InitArgsProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.InitArgument", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Internal.EasterEggs", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.InternetConnectedListener", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.LocalCache.CacheItem", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.LocalCache.LocalCache", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.LocalStorage.LocalStorageOverJson", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.LocalStorage.LocalStorageOverSettings", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.LogWrapper", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.MSStoreActions", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.NetworkInformationProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Networking.CookieLogger", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Networking.MessageEventData", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Networking.WifiController", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Networking.XMLHttpRequest", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.NotificationCountUpdater", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.OS.AudioStateNotifier", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.OS.FocusAssistArgs", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.OS.FocusAssistStateProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.OS.SystemEventNotifier", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.OS.SystemThemeProvider", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Push.NotificationAction", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Push.PushNotification", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.Push.PushNotificationDataHandler", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.PushNotifListener", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.RegistryWrapper", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.Entities.Closed", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.Entities.Message", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.Entities.Request", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.Entities.Response", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.Serialization", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.ToastActivator", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCIceCandidatePairStatsWA", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCIceCandidateStatsWA", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCIceCandidateWA", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCIceServerWA", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCSessionDescriptionWA", Construction::Default, {}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCTransportStatsWA", Construction::Default, {}},
        {"LinkdeckPwa.Linkdeck", Construction::Factory, {6}},
        {"LinkdeckPwa.WebviewNavigator", Construction::Factory, {4}},
        {"LinkdeckPwa.DiskIoOperations", Construction::Factory, {1}},
        {"LinkdeckPwa.PushChannel", Construction::Factory, {1}},
        {"LinkdeckPwa.PushSubscription", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.ObjectDictionary", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.StringDictionary", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.ResourceProvider", Construction::Factory, {4}},
        {"LinkdeckPwa.WebObjects.AnalyticsEnvironmentProvider", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.LocaleProvider", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.VersionProvider", Construction::Factory, {2}},
        {"LinkdeckPwa.WebObjects.UrlLauncher", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.App.AppPropertiesProvider", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.App.AppThemeManager", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Config.ShouldChangeFeatureStateArgs", Construction::Factory, {2}},
        {"LinkdeckPwa.WebObjects.Config.SupportedFeaturesProvider", Construction::Factory, {2}},
        {"LinkdeckPwa.WebObjects.Crypto.Decryptor", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Crypto.KeyPersister", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Disk.PersistentSettingsStorage", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Disk.StorageFileMediaDimensions", Construction::Factory, {2}},
        {"LinkdeckPwa.WebObjects.Disk.StorageFolderWrapper", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Disk.StorageItemWrapper", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Disk.StreamedStorageItemWrapper", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Disk.UserSelectedDownloadsFolderPathProvider", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.Disk.VideoMediaStream", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.LocalCache.AllocatedCache", Construction::Factory, {2}},
        {"LinkdeckPwa.WebObjects.NetworkInformationWrapper", Construction::Factory, {7}},
        {"LinkdeckPwa.WebObjects.Networking.WebSocket", Construction::Factory, {1, 2}},
        {"LinkdeckPwa.WebObjects.Push.PushNotificationDataPair", Construction::Factory, {2}},
        {"LinkdeckPwa.WebObjects.RpcLayer.RpcTransport.PwaPeerTransport", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.DeserializationResponse", Construction::Factory, {2}},
        {"LinkdeckPwa.WebObjects.ToastData", Construction::Factory, {4}},
        {"LinkdeckPwa.WebObjects.WebRtc.MediaStream", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCDataChannelWA", Construction::Factory, {1}},
        {"LinkdeckPwa.WebObjects.WebRtc.RTCPeerConnectionWA", Construction::Factory, {3}},
        {"LinkdeckPwa.ExternalAppCommunication.AppServiceRequestWrapper", Construction::None, {}},
        {"LinkdeckPwa.FileOutputStream", Construction::None, {}},
        {"LinkdeckPwa.PushSettingsManager", Construction::None, {}},
        {"LinkdeckPwa.UiUtils", Construction::None, {}},
        {"LinkdeckPwa.WebObjects.Disk.ReadFromDiskResult", Construction::None, {}},
    };
    return table;
}

// A class that is missing here and in ExtraStatics is expected to have no statics at all. Classes
// that script cannot construct may still have a row: FileOutputStream has Construction::None but
// offers a static Create.
const std::vector<StaticsRow>& StaticsTable() {
    static const std::vector<StaticsRow> table{
        {"LinkdeckPwa.BackgroundConsts", {"TYPE_ARG_NAME"}, {}},
        {"LinkdeckPwa.WebObjects.OS.SystemEventNotifier", {"EVENT_NAME"}, {}},
        {"LinkdeckPwa.WebObjects.GenericToastCreator", {"ARG_TOAST_TYPE", "ARG_DATA", "ARG_ACTIVATION_TYPE"}, {}},
        {"LinkdeckPwa.WebObjects.Config.ExternalConfig", {}, {"GetInstance", "SetInstance", "ResetInstance"}},
        {"LinkdeckPwa.UiUtils", {}, {"SetTitleBarTheme", "UpdateImagePositionAndSize"}},
        {"LinkdeckPwa.FileOutputStream", {}, {"Create"}},
        {"LinkdeckPwa.PushSettingsManager", {}, {"PutPayload", "ClearList"}},
        {"LinkdeckPwa.WebObjects.LocalCache.AllocatedCache", {}, {"Delete"}},
        {"LinkdeckPwa.WebObjects.LocalStorage.LocalStorageOverSettings", {}, {"GetLengthStatic"}},
        {"LinkdeckPwa.WebObjects.Networking.WebSocket", {}, {"SetLocation"}},
        {"LinkdeckPwa.WebObjects.Networking.XMLHttpRequest", {},
         {"SetLocation", "SetHttpClientProvider", "MakeAvailable", "MakeUnavailable"}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.Serialization", {}, {"SerializeSync"}},
    };
    return table;
}

// Declared by their own areas beyond the table above: a disk helper reached by other web
// objects, and the decoding half of the RPC serializer.
const std::vector<ClassRow>& ExtraClasses() {
    // Kept apart from ClassTable so that its fixed count of 116 stays as it is. These rows go
    // through the same parameterized test.
    static const std::vector<ClassRow> table{
        {"LinkdeckPwa.WebObjects.Disk.Utils", Construction::None, {}},
    };
    return table;
}
const std::vector<StaticsRow>& ExtraStatics() {
    // Serialization is in StaticsTable too, with SerializeSync. The rows add up, so both methods
    // are expected of it.
    static const std::vector<StaticsRow> table{
        {"LinkdeckPwa.WebObjects.Disk.Utils", {}, {"GetStorageFolderFromString"}},
        {"LinkdeckPwa.WebObjects.RpcLayer.Serialization.Serialization", {}, {"DeserializeSync"}},
    };
    return table;
}

// Returns the union of the rows for this class from both tables. For
// LinkdeckPwa.WebObjects.RpcLayer.Serialization.Serialization that is SerializeSync and
// DeserializeSync. A name without a row gives two empty sets, which makes any registered static a
// failure.
StaticsRow ExpectedStatics(const std::string& name) {
    // The name stays empty because callers read only the two sets.
    StaticsRow expected{"", {}, {}};
    for (const auto* table : {&StaticsTable(), &ExtraStatics()}) {
        for (const auto& row : *table) {
            // One side is a std::string, so this compares the characters and not the pointers.
            if (row.name == name) {
                expected.properties.insert(row.properties.begin(), row.properties.end());
                expected.methods.insert(row.methods.begin(), row.methods.end());
            }
        }
    }
    return expected;
}

// Registers on each call, so that a test works alone or in any order. RegisterScriptClasses must
// therefore accept a registry that it has already filled, since many tests in one process come
// through here.
ClassRegistry& Registry() {
    RegisterScriptClasses(ClassRegistry::Instance());
    return ClassRegistry::Instance();
}

std::vector<std::size_t> FactoryArities(const ClassInfo& info) {
    std::vector<std::size_t> arities;
    // A Factory class without a constructor entry gives an empty list, which then differs from its
    // row and fails there instead of dereferencing null here.
    if (info.construction == Construction::Factory && info.constructor) {
        // Only the keys are of interest; the invokers are never called, so no script object is
        // created by these tests.
        for (const auto& [arity, invoker] : info.constructor->byArity) {
            arities.push_back(arity);
        }
    }
    return arities;
}

// Takes the callable's designName and not the key it is registered under, so the result can be
// compared with the table's method names directly.
std::set<std::string> StaticMethodNames(const ClassInfo& info) {
    std::set<std::string> names;
    for (const auto& [scriptName, callable] : info.statics.methods) {
        names.insert(callable->designName);
    }
    return names;
}

// Unlike the methods, properties are listed by the name script uses. The caller therefore has to
// pass the expected names through ScriptNames first.
std::set<std::string> StaticPropertyNames(const ClassInfo& info) {
    std::set<std::string> names;
    for (const auto& [scriptName, property] : info.statics.properties) {
        // The read-only rule is checked here, during collection. EXPECT does not stop the loop, so
        // a writable property is reported and its name still takes part in the comparison.
        EXPECT_EQ(property.setter, nullptr) << info.fullName << "." << scriptName << " is writable";
        names.insert(scriptName);
    }
    return names;
}

// Uses the engine's own ScriptName, so the expected names follow its naming rule and the tables
// need not repeat it.
std::set<std::string> ScriptNames(const std::set<std::string>& designNames) {
    std::set<std::string> names;
    for (const auto& name : designNames) {
        names.insert(plat::jsengine::ScriptName(name));
    }
    return names;
}

// Looks at the tables alone and never touches the registry, so a failure here points to an edit of
// the tables, not to a class declaration.
TEST(ScriptClassTableTest, HoldsEveryClassOnceAndEveryStaticSurface) {
    std::set<std::string> names;
    for (const auto& row : ClassTable()) {
        // insert reports false in second when the name is already there, which catches a class
        // listed twice, for example once as Default and once as Factory.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
    }
    // The 116 rows are 76 Default, 35 Factory and 5 None. The fixed numbers make a row that was
    // dropped by accident show up, which the row tests could not do: a missing row simply runs no
    // test.
    EXPECT_EQ(ClassTable().size(), 116u);
    EXPECT_EQ(std::count_if(ClassTable().begin(), ClassTable().end(),
                            [](const ClassRow& row) { return row.construction == Construction::Default; }),
              76);
    EXPECT_EQ(StaticsTable().size(), 12u);
    for (const auto& row : StaticsTable()) {
        // Statics are looked up only for classes that have a class row, so a statics row under a
        // misspelled name would never be consulted. This check finds it.
        EXPECT_TRUE(names.contains(row.name)) << row.name;
    }
}

// Goes from the registry to the tables. The parameterized test goes the other way and skips names
// it cannot find, so a misspelled row is noticed here, when the real class turns out to have none.
TEST(ScriptClassTableTest, EveryDeclaredClassHasItsRow) {
    std::set<std::string> known;
    for (const auto* table : {&ClassTable(), &ExtraClasses()}) {
        for (const auto& row : *table) {
            known.insert(row.name);
        }
    }
    // EXPECT lets the loop go on, so one run names all the classes that lack a row.
    for (const auto* info : Registry().ClassesIn("LinkdeckPwa")) {
        EXPECT_TRUE(known.contains(info->fullName)) << info->fullName << " is declared for script without a row";
    }
}

// Runs once per row, so each class passes, fails or is skipped under its own name.
class ScriptClassRowTest : public ::testing::TestWithParam<ClassRow> {};

TEST_P(ScriptClassRowTest, ConstructionAndStaticsAgree) {
    const auto& row = GetParam();
    const auto* info = Registry().FindClass(row.name);
    // A row may be written before its class is registered, so a missing class is no failure.
    // GTEST_SKIP returns from the test body, which keeps the null pointer from being dereferenced
    // below.
    if (info == nullptr) {
        GTEST_SKIP() << row.name << " is not declared for script yet";
    }
    // From here on the checks are independent EXPECTs, so one run shows each point on which a
    // class differs from its row.
    EXPECT_EQ(info->construction, row.construction);
    // For LinkdeckPwa.WebObjects.Networking.WebSocket both sides must be {1, 2}; for a Default or
    // None class both are empty.
    EXPECT_EQ(FactoryArities(*info), row.factoryArities);
    const auto expected = ExpectedStatics(row.name);
    // Equality, not inclusion: a static registered without being in the tables fails just as a
    // missing one does.
    EXPECT_EQ(StaticPropertyNames(*info), ScriptNames(expected.properties));
    // No ScriptNames here, since both sides already hold design names.
    EXPECT_EQ(StaticMethodNames(*info), expected.methods);
}

// GoogleTest allows only letters, digits and underscores in a parameter name, and the names must
// be unique within one instantiation. LinkdeckPwa.WebObjects.LogWrapper becomes
// LinkdeckPwa_WebObjects_LogWrapper.
std::string RowName(const ::testing::TestParamInfo<ClassRow>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// One test for each of the 116 rows, named with the prefix AllClasses.
INSTANTIATE_TEST_SUITE_P(AllClasses, ScriptClassRowTest, ::testing::ValuesIn(ClassTable()), RowName);
// The separate prefix keeps these test names apart from those above, even if a class were listed
// in both tables.
INSTANTIATE_TEST_SUITE_P(Extras, ScriptClassRowTest, ::testing::ValuesIn(ExtraClasses()), RowName);

}  // namespace
}  // namespace LinkdeckPwa
