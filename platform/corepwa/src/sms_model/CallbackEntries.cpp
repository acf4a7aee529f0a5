// The 17 entries of every callback family of `sms_model` (sms_model_callbacks.def).

#include "CallbackFamilyEntries.h"
#include "SmsModelObjects.h"

namespace plat::corepwa::callbacks {

template <class Core, const ClassId& Level, const char* Name>
std::string SharedModelObject<Core, Level, Name>::Describe(void* handle, std::string_view entry) {
    const auto object = SharedObjects<Core>::Of(handle, Level, entry);
    const auto fields = object->Snapshot();
    if constexpr (std::is_same_v<Core, sms_model::MessageCore>) {
        return fmt::format("{}({})", Name, fields.handle.value_or("<null>"));
    } else {
        return fmt::format("{}({})", Name, fields.id.value_or("<null>"));
    }
}

template struct SharedModelObject<sms_model::MessageCore, sms_model::kSmsMessage, kSmsMessageName>;
template struct SharedModelObject<sms_model::ConversationCore, sms_model::kSmsConversation,
                                  kSmsConversationName>;

#define CORE_CB_DEF_MODULE sms_model
#define CORE_CB_DEF_ROWS ::corepwa::rows::sms_model
#define CORE_CB_DEF_CORE SmsModelCore
#define CORE_CALLBACK(X, R, ...) \
    CORE_CB_DEFINE_FAMILY(X, ::corepwa::callbacks::sms_model::X __VA_OPT__(, ) __VA_ARGS__)
#include "corepwa/sms_model_callbacks.def"

}  // namespace plat::corepwa::callbacks
