#pragma once

// The module's utility functions; the matching and cleaning rules are the core's. Only
// isSameMessage and joinNumbers check for a failure the core raised.

#include <cstdint>
#include <memory>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "CoreSwigUwp/common/WStringVector.h"
#include "CoreSwigUwp/sms_model/SmsMessage.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"

namespace Brindlewave::Swig::sms_model {

class SmsUtils : public OwnedProxy<sms_modelPINVOKE, rows::delete_SmsUtils> {
public:
    SmsUtils(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}

    [[nodiscard]] static bool comparePhoneNumbers(const Text& num1, const Text& num2);
    [[nodiscard]] static Text clearNum(const Text& num);
    // None passes null.
    [[nodiscard]] static bool isSameMessage(const SmsMessage* msg1, const SmsMessage* msg2);
    // A prefix character is one narrow character.
    [[nodiscard]] static Text generateInternalId(char prefixChar);
    [[nodiscard]] static Text getInternalId(char prefixChar, std::int32_t originalId);
    [[nodiscard]] static std::int32_t getOriginalId(char prefixChar, const Text& internalId);
    [[nodiscard]] static bool isInternalId(const Text& id);
    // Always a new owning proxy, over null when the core gives no vector.
    [[nodiscard]] static std::shared_ptr<common::WStringVector> splitNumbers(
        const Text& numbersJoined);
    [[nodiscard]] static std::shared_ptr<common::WStringVector> splitNumbersWithoutLast(
        const Text& numbersJoined);
    // None passes null.
    [[nodiscard]] static Text joinNumbers(const common::WStringVector* numbers);
};

}  // namespace Brindlewave::Swig::sms_model
