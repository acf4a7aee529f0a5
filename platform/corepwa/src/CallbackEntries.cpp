// The 17 entries of every callback family of `common`, generated from common_callbacks.def
// (CallbackFamilyEntries.h), and the test controls that name a family of any module.

#include <stdexcept>

#include "CallbackFamilyEntries.h"

namespace plat::corepwa::callbacks {
namespace {

// The test controls of one family.
struct FamilyControls {
    std::string_view name;
    const ClassId* function;
    const ClassId* signal;
};

#define CORE_CB_CONTROLS(M, X) {#X, &Classes<abi::M::X>::function, &Classes<abi::M::X>::signal},
constexpr FamilyControls kFamilies[] = {
#define CORE_CALLBACK(X, R, ...) CORE_CB_CONTROLS(common, X)
#include "corepwa/common_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CONTROLS(sms_model, X)
#include "corepwa/sms_model_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CONTROLS(contacts_model, X)
#include "corepwa/contacts_model_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CONTROLS(bluetooth, X)
#include "corepwa/bluetooth_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CONTROLS(input, X)
#include "corepwa/input_callbacks.def"
};

const FamilyControls& Controls(std::string_view family) {
    for (const auto& controls : kFamilies) {
        if (controls.name == family) {
            return controls;
        }
    }
    throw std::invalid_argument("no callback family named " + std::string(family));
}

}  // namespace

#define CORE_CB_DEF_MODULE common
#define CORE_CB_DEF_ROWS ::corepwa::rows::common
#define CORE_CB_DEF_CORE CommonCore
#define CORE_CALLBACK(X, R, ...) \
    CORE_CB_DEFINE_FAMILY(X, ::corepwa::callbacks::common::X __VA_OPT__(, ) __VA_ARGS__)
#include "corepwa/common_callbacks.def"

}  // namespace plat::corepwa::callbacks

namespace plat::corepwa::testing {

Recorder MakeRecorder(std::string_view family, std::int32_t answer) {
    const auto& controls = callbacks::Controls(family);
    auto log = std::make_shared<RecorderLog>();
    auto recorder = std::make_shared<callbacks::RecorderCore>(callbacks::RecorderCore{log, answer});
    return {callbacks::FunctionCore::New(callbacks::FunctionCore(nullptr, std::move(recorder)),
                                         *controls.function),
            log};
}

void* NewSignal(std::string_view family) {
    return callbacks::SignalCore::New(*callbacks::Controls(family).signal);
}

void* HoldCopy(std::string_view family, void* functionObject) {
    return callbacks::FunctionCore::NewCopy(functionObject, *callbacks::Controls(family).function,
                                            "HoldCopy");
}

void ReleaseHeldCopy(std::string_view family, void* copy) {
    callbacks::FunctionCore::Delete(copy, *callbacks::Controls(family).function, "ReleaseHeldCopy");
}

}  // namespace plat::corepwa::testing
