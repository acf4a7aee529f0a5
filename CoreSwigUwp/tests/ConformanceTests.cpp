// Every module's entry table against the library: each row and registration resolves by
// name, the names the design quotes are in the table (a typo in the table fails here), and
// the library exports exactly the table's names of the module.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "corepwa/common_rows.h"

namespace {

namespace rows = ::corepwa::rows::common;

std::string ExportName(std::string_view member) {
    return std::string(rows::kPrefix) + std::string(member) + std::string(rows::kSuffix);
}

struct Library {
    void* handle = dlopen(CORE_PWA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
};

TEST(CommonTable, EveryRowAndRegistrationResolves) {
    Library library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    EXPECT_EQ(std::size(rows::kAllNames), 1584u);
    for (auto member : rows::kAllNames) {
        EXPECT_NE(dlsym(library.handle, ExportName(member).c_str()), nullptr) << member;
    }
    for (auto registration :
         {"SWIGRegisterExceptionCallbacks_Common", "SWIGRegisterExceptionArgumentCallbacks_Common",
          "SWIGRegisterStringCallback_Common", "SWIGRegisterWStringCallback_Common"}) {
        EXPECT_NE(dlsym(library.handle, registration), nullptr) << registration;
    }
}

TEST(CommonTable, HoldsTheNamesTheDesignQuotes) {
    const std::set<std::string_view> table(std::begin(rows::kAllNames), std::end(rows::kAllNames));
    const char* quoted[] = {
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
    };
    for (auto name : quoted) {
        EXPECT_TRUE(table.contains(name)) << name;
    }
    for (auto absent : {"WStringVector_Contains", "WStringVector_IndexOf",
                        "WStringVector_LastIndexOf", "WStringVector_Remove"}) {
        EXPECT_FALSE(table.contains(absent)) << absent;
    }
}

TEST(CommonTable, TheLibraryExportsExactlyTheTablesNames) {
    const std::string command = std::string("nm -D --defined-only ") + CORE_PWA_LIBRARY;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> exported;
    std::array<char, 512> line{};
    const std::string marker = "BrindlewavefSwigfcommon_";
    while (fgets(line.data(), static_cast<int>(line.size()), pipe.get()) != nullptr) {
        std::string text(line.data());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (text.find(marker) != std::string::npos) {
            exported.insert(text.substr(text.rfind(' ') + 1));
        }
    }
    std::set<std::string> expected;
    for (auto member : rows::kAllNames) {
        expected.insert(ExportName(member));
    }
    EXPECT_EQ(exported, expected);
}

}  // namespace
