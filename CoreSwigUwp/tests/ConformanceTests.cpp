// Every module's entry table against the library: each row and registration resolves by
// name, the names the design quotes are in their module's table and the ones it rules out are
// not (a typo in a table fails here), no member name is in two modules' tables, and the
// library exports exactly each table's names under its module's prefix.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "corepwa/module_tables.h"

namespace {

using ::corepwa::rows::kModuleTables;
using ::corepwa::rows::ModuleTable;

std::string ExportName(const ModuleTable& table, std::string_view member) {
    return std::string(table.prefix) + std::string(member) + "___";
}

std::set<std::string_view> NamesOf(const ModuleTable& table) {
    return {table.names, table.names + table.rowCount};
}

struct Library {
    void* handle = dlopen(CORE_PWA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
};

// What the design fixes per module: the table's size once the module's classes are in
// (none while a later piece of work still fills it), names it quotes and names it rules out.
struct Expected {
    std::string_view module;
    std::optional<std::size_t> rowCount;
    std::vector<std::string_view> quoted;
    std::vector<std::string_view> absent;
};

const std::vector<Expected>& ExpectedModules() {
    static const std::vector<Expected> expected{
        {"common",
         1584,
         {
             // Module functions and values.
             "set_log_level",
             "get_log_level",
             "set_log_enable_private",
             "get_log_enable_private",
             "set_disable_file_log",
             "set_log_folder",
             "set_log_directory",
             "get_log_directory",
             "get_log_name",
             "get_log_max_index",
             "set_log_name_prefix",
             "set_log_name_suffix",
             "set_log_header",
             "bwvremote_log",
             "bwvremote_log_private",
             "bwvremote_log_fmt",
             "bwvremote_log_private_fmt",
             "GlobalCategory_get",
             "BWV_ERROR_BASE_get",
             // Key-value store.
             "new_KVStore__SWIG_0",
             "new_KVStore__SWIG_1",
             "delete_KVStore",
             "KVStore_getBoolAt__SWIG_0",
             "KVStore_getBoolAt__SWIG_1",
             "KVStore_setBoolAt",
             "KVStore_getDataAt__SWIG_0",
             "KVStore_getKVStoreAt__SWIG_1",
             "KVStore_setKVStoreAt",
             "KVStore_getWStringAt__SWIG_1",
             "KVStore_setWStringAt",
             "KVStore_getKVStoreMap",
             // MAC address and connection.
             "new_CMacAddress__SWIG_0",
             "new_CMacAddress__SWIG_1",
             "new_CMacAddress__SWIG_2",
             "new_CMacAddress__SWIG_3",
             "CMacAddress_getUllAddress",
             "CMacAddress_getStdStringAddress",
             "CMacAddress_isEmpty",
             "delete_CMacAddress",
             "new_connection",
             "connection_disconnect",
             "connection_connected",
             "connection_blocked",
             "delete_connection",
             // Error codes and categories.
             "new_error_code__SWIG_0",
             "new_error_code__SWIG_1",
             "new_error_code__SWIG_2",
             "error_code_value",
             "error_code_message",
             "delete_error_code",
             "error_category_SWIGUpcast",
             "error_category_name",
             "error_category_message",
             "SwigErrorCategory_SWIGUpcast",
             "new_SwigErrorCategory",
             "SwigErrorCategory_name",
             "SwigErrorCategory_message",
             "SwigErrorCategory_error_code",
             "delete_SwigErrorCategory",
             "GeneralErrors_getErrorCode",
             "new_ServiceErrors",
             "delete_ServiceErrors",
             "ServiceErrors_getErrorCode",
             "new_BrindlewaveErrorsStart",
             "BrindlewaveErrorsEnd_getErrorCode",
             // The vector family, told on ByteVector, and WStringVector's shorter list.
             "new_ByteVector__SWIG_0",
             "new_ByteVector__SWIG_1",
             "new_ByteVector__SWIG_2",
             "delete_ByteVector",
             "ByteVector_Clear",
             "ByteVector_Add",
             "ByteVector_size",
             "ByteVector_capacity",
             "ByteVector_reserve",
             "ByteVector_getitemcopy",
             "ByteVector_getitem",
             "ByteVector_setitem",
             "ByteVector_AddRange",
             "ByteVector_GetRange",
             "ByteVector_Insert",
             "ByteVector_InsertRange",
             "ByteVector_RemoveAt",
             "ByteVector_RemoveRange",
             "ByteVector_Repeat",
             "ByteVector_Reverse__SWIG_0",
             "ByteVector_Reverse__SWIG_1",
             "ByteVector_SetRange",
             "ByteVector_Contains",
             "ByteVector_IndexOf",
             "ByteVector_LastIndexOf",
             "ByteVector_Remove",
             "IntVector_Add",
             "WStringVector_getitem",
             // The map family, told on MapStringString.
             "new_MapStringString__SWIG_0",
             "new_MapStringString__SWIG_1",
             "delete_MapStringString",
             "MapStringString_size",
             "MapStringString_empty",
             "MapStringString_Clear",
             "MapStringString_getitem",
             "MapStringString_setitem",
             "MapStringString_ContainsKey",
             "MapStringString_Add",
             "MapStringString_Remove",
             "MapStringString_create_iterator_begin",
             "MapStringString_get_next_key",
             "MapStringString_destroy_iterator",
             "MapStringString_getKeys",
             "KVStoreMap_getitem",
             "MapWstringWstring_getKeys",
             "MapUintWString_get_next_key",
             // Callback families, told on StringCallback, and the irregular names.
             "new_StringCallback__SWIG_0",
             "new_StringCallback__SWIG_1",
             "StringCallback_call",
             "delete_StringCallback",
             "new_StringCallbackImpl",
             "StringCallbackImpl_director_connect",
             "StringCallbackImpl_pin",
             "StringCallbackImpl_unpin",
             "StringCallbackImpl_call",
             "delete_StringCallbackImpl",
             "SignalStringCallback_connect__SWIG_0",
             "SignalStringCallback_connect__SWIG_1",
             "SignalStringCallback_call",
             "SignalStringCallback_empty",
             "SignalStringCallback_num_slots",
             "SignalStringCallback_disconnect_all_slots",
             "delete_SignalStringCallback",
             "new_IntIntStringImpl",
             "SignalIntIntString_call",
             "IntCallbackEvent_call",
             "IntCallbackFunction_call",
             "StringWithErrorCallbackEvent_call",
             "TwoUIntReturnBoolCallback_call",
             "TwoUintCallback_call",
             "WStringCallback_call",
             "TwoWstringCallback_call",
             "WstringWithErrorCallback_call",
             "SignalErrorCodeConstRefCallback_call",
             "VoidCallbackImpl_director_connect",
         },
         {"WStringVector_Contains", "WStringVector_IndexOf", "WStringVector_LastIndexOf",
          "WStringVector_Remove"}},
        {"sms_model",
         243,
         {"SmsUtils_splitNumbersWithoutLast", "new_SmsMessage__SWIG_0",
          "new_SmsConversation__SWIG_1", "SmsMessage_mimeEntity_get",
          "SmsConversation_readStatus_set",
          "MmsMessageSendParameters_mmsAttachmentsZipFileName_get",
          "SmsConversationVector_Reverse__SWIG_1", "SignalSmsConversationsRequestCallback_call",
          "new_SmsMessageWithErrorCodeCallbackImpl"},
         {"SmsMessageVector_Contains", "SmsConversationVector_IndexOf", "new_SmsUtils",
          "new_MmsMessageSendParameters__SWIG_0"}},
        {"contacts_model",
         207,
         {"new_Contact__SWIG_1", "CallHistoryRecord_Timestamp_sec_get", "Contact_fullJson_set",
          "ContactEntryVector_Reverse__SWIG_1", "SignalContactChangedCallback_call",
          "CallHistoryRecordVectorCallbackImpl_call"},
         {"ContactVector_Contains", "new_ContactEntry__SWIG_0", "new_CallHistoryRecord__SWIG_0"}},
        {"obex",
         104,
         {"Sms_getConvoListThroughBtSwigExplicitSms", "Sms_onUnexpectedSystemMessage_get",
          "SmsReconnectable_retryConnect", "Sms_director_connect", "Sms_SWIGSmartPtrUpcast",
          "new_SmsReconnectable", "IPhoneBook_SWIGSmartPtrUpcast", "ObexTime_obexTimeToPosixTime",
          "PhoneBookReconnectable_retryConnect", "PhoneBook_getContacts",
          "IPhoneBook_cancelPendingActions", "delete_ObexTime"},
         {"Sms_dispatchOnDisconnectedSwigExplicitSms", "Sms_dispatchOnDisconnected",
          "SmsReconnectable_retryConnectSwigExplicitSmsReconnectable", "new_IPhoneBook",
          "PhoneBook_director_connect", "PhoneBook_getContactsSwigExplicitPhoneBook",
          "new_ObexTime"}},
        {"bluetooth",
         97,
         {"IBluetoothService_dispatchOnDisconnectedSwigExplicitIBluetoothService",
          "IBluetoothService_forceDisconnectSwigExplicitIBluetoothService",
          "IBluetoothService_director_connect", "IBluetoothService_onDisconnected_get",
          "new_BluetoothPeer__SWIG_2", "BluetoothPeer_deviceType",
          "BluetoothPeerVector_Reverse__SWIG_1", "SignalPeerListUpdateCallback_connect__SWIG_1",
          "delete_PeerCallbackErrorImpl", "PeerCallback_call"},
         {"IBluetoothService_connectSwigExplicitIBluetoothService",
          "IBluetoothService_disconnectSwigExplicitIBluetoothService",
          "BluetoothPeerVector_Contains", "BluetoothPeerVector_IndexOf",
          "BluetoothPeerVector_LastIndexOf", "BluetoothPeerVector_Remove"}},
        {"input",
         304,
         {"HIDEventsPacker_start", "HIDDescriptorsMap_get_next_key",
          "HIDEventsPacker_onFrameSwigExplicitHIDEventsPacker", "new_HIDEventsPacker__SWIG_1",
          "new_IInputMediaBufferMouse__SWIG_4", "new_InputFormat__SWIG_5", "SignalPointerEvent_connect__SWIG_1", "IInputContext_unlockSystemMouse__SWIG_2", "IInputContext_DEFAULT_MOUSE_SPEED_get", "HidInputClient_setIdleTimeout", "IWindowState_getFocued", "InputContextComposite_SWIGSmartPtrUpcast", "IInputMediaBufferKeyboard_EventData_extra_set",
          "IInputMediaBufferTouch_getTimestampSwigExplicitIInputMediaBufferTouch",
          "IInputMediaBufferTouch_director_connect", "IInputMediaBufferMouse_SWIGSmartPtrUpcast"},
         {"IInputMediaBufferMouse_map", "IInputMediaBufferTouch_getRawBuffer",
          "IInputMediaBufferKeyboard_getWidth", "HIDEventsPacker_start__SWIG_0",
          "HIDEventsPacker_pause", "IInputContext_mapVKSwigExplicitIInputContext"}},
        {"avstack_base",
         211,
         {"AVConfiguration_AUDIO_SYSTEM_NATIVE_OUTPUT_SAMPLIG_RATE_get",
          "AVConfiguration_PipelineTypeToString__SWIG_1", "INPUT_PIPELINE_PREFIX_get",
          "IMediaBuffer_copySwigExplicitIMediaBuffer__SWIG_0", "IMediaBuffer_getNowTimestamp",
          "IMediaElement_startSwigExplicitIMediaElement__SWIG_1", "new_MediaPipelineImplList"},
         {"IMediaBuffer_map__SWIG_0", "IMediaBuffer_getRawBuffer",
          "IMediaBuffer_getRawBufferSwigExplicitIMediaBuffer"}},
    };
    return expected;
}

const ModuleTable& TableOf(std::string_view module) {
    for (const auto& table : kModuleTables) {
        if (table.module == module) {
            return table;
        }
    }
    throw std::invalid_argument("no module " + std::string(module));
}

TEST(ModuleTables, EveryModuleIsExpected) {
    ASSERT_EQ(ExpectedModules().size(), kModuleTables.size());
    for (const auto& expected : ExpectedModules()) {
        EXPECT_NO_THROW((void)TableOf(expected.module)) << expected.module;
    }
}

TEST(ModuleTables, EveryRowAndRegistrationResolves) {
    Library library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    for (const auto& table : kModuleTables) {
        for (auto member : NamesOf(table)) {
            EXPECT_NE(dlsym(library.handle, ExportName(table, member).c_str()), nullptr)
                << table.module << ": " << member;
        }
        for (std::string_view registration :
             {"SWIGRegisterExceptionCallbacks_", "SWIGRegisterExceptionArgumentCallbacks_",
              "SWIGRegisterStringCallback_", "SWIGRegisterWStringCallback_"}) {
            const auto name = std::string(registration) + std::string(table.suffix);
            EXPECT_NE(dlsym(library.handle, name.c_str()), nullptr) << name;
        }
    }
}

TEST(ModuleTables, HoldTheNamesTheDesignQuotesAndCounts) {
    for (const auto& expected : ExpectedModules()) {
        const auto& table = TableOf(expected.module);
        if (expected.rowCount) {
            EXPECT_EQ(table.rowCount, *expected.rowCount) << expected.module;
        }
        const auto names = NamesOf(table);
        for (auto name : expected.quoted) {
            EXPECT_TRUE(names.contains(name)) << expected.module << ": " << name;
        }
        for (auto name : expected.absent) {
            EXPECT_FALSE(names.contains(name)) << expected.module << ": " << name;
        }
    }
}

// The stand-in's test controls find an entry by its member name alone.
TEST(ModuleTables, NoMemberNameIsInTwoModules) {
    std::map<std::string_view, std::string_view> owner;
    for (const auto& table : kModuleTables) {
        for (auto member : NamesOf(table)) {
            const auto [it, added] = owner.emplace(member, table.module);
            EXPECT_TRUE(added) << member << " in " << it->second << " and " << table.module;
        }
    }
}

TEST(ModuleTables, TheLibraryExportsExactlyEachTablesNames) {
    const std::string command = std::string("nm -D --defined-only ") + CORE_PWA_LIBRARY;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_TRUE(pipe);
    std::vector<std::string> symbols;
    std::array<char, 512> line{};
    while (fgets(line.data(), static_cast<int>(line.size()), pipe.get()) != nullptr) {
        std::string text(line.data());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        symbols.push_back(text.substr(text.rfind(' ') + 1));
    }
    for (const auto& table : kModuleTables) {
        const std::string marker = "BrindlewavefSwigf" + std::string(table.module) + "_";
        std::set<std::string> exported;
        for (const auto& symbol : symbols) {
            if (symbol.find(marker) != std::string::npos) {
                exported.insert(symbol);
            }
        }
        std::set<std::string> expected;
        for (auto member : NamesOf(table)) {
            expected.insert(ExportName(table, member));
        }
        EXPECT_EQ(exported, expected) << table.module;
    }
}

}  // namespace
