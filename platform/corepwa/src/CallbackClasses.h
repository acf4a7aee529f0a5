#pragma once

// The registry identities of every module's callback families ("X", "XImpl", "SignalX").

#include "CallbackModel.h"
#include "corepwa/bluetooth_callbacks.h"
#include "corepwa/contacts_model_callbacks.h"
#include "corepwa/input_callbacks.h"
#include "corepwa/sms_model_callbacks.h"

namespace plat::corepwa::callbacks {

#define CORE_CB_CLASSES(M, X)                         \
    template <>                                       \
    struct Classes<abi::M::X> {                       \
        static constexpr ClassId function{#X};        \
        static constexpr ClassId director{#X "Impl"}; \
        static constexpr ClassId signal{"Signal" #X}; \
    };
#define CORE_CALLBACK(X, R, ...) CORE_CB_CLASSES(common, X)
#include "corepwa/common_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CLASSES(sms_model, X)
#include "corepwa/sms_model_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CLASSES(contacts_model, X)
#include "corepwa/contacts_model_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CLASSES(bluetooth, X)
#include "corepwa/bluetooth_callbacks.def"
#define CORE_CALLBACK(X, R, ...) CORE_CB_CLASSES(input, X)
#include "corepwa/input_callbacks.def"
#undef CORE_CB_CLASSES

}  // namespace plat::corepwa::callbacks
