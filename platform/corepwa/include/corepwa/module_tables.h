#pragma once

// The core's modules side by side: for each, in modules.def order, its lower-case name, its
// registration suffix and its table's member names. The stand-in keeps per-module callbacks
// and counters by this order; the conformance check walks it.

#include <array>
#include <cstddef>
#include <string_view>

#include "corepwa/avstack_base_rows.h"
#include "corepwa/bluetooth_rows.h"
#include "corepwa/common_rows.h"
#include "corepwa/contacts_model_rows.h"
#include "corepwa/input_rows.h"
#include "corepwa/obex_rows.h"
#include "corepwa/sms_model_rows.h"

namespace corepwa::rows {

enum class ModuleId : std::size_t {
#define CORE_MODULE(module, suffix) module,
#include "corepwa/modules.def"
};

struct ModuleTable {
    std::string_view module;  // "bluetooth"
    std::string_view suffix;  // "Bluetooth"
    const std::string_view* names;
    std::size_t rowCount;
    std::string_view prefix;  // "core_BrindlewavefSwigfbluetooth_"
};

inline constexpr std::array kModuleTables{
#define CORE_MODULE(module, suffix)                                          \
    ModuleTable{#module, #suffix, ::corepwa::rows::module::kAllNames.data(), \
                ::corepwa::rows::module::kAllNames.size(), ::corepwa::rows::module::kPrefix},
#include "corepwa/modules.def"
};

inline constexpr std::size_t kModuleCount = kModuleTables.size();

}  // namespace corepwa::rows
