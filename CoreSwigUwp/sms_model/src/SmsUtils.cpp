#include "CoreSwigUwp/sms_model/SmsUtils.h"

namespace Brindlewave::Swig::sms_model {

bool SmsUtils::comparePhoneNumbers(const Text& num1, const Text& num2) {
    return sms_modelPINVOKE::InvokeBool<rows::SmsUtils_comparePhoneNumbers>(WideArg(num1).get(),
                                                                            WideArg(num2).get());
}

Text SmsUtils::clearNum(const Text& num) {
    return sms_modelPINVOKE::InvokeText<rows::SmsUtils_clearNum>(WideArg(num).get());
}

bool SmsUtils::isSameMessage(const SmsMessage* msg1, const SmsMessage* msg2) {
    return sms_modelPINVOKE::InvokeBool<rows::SmsUtils_isSameMessage>(ProxyBase::getCPtr(msg1),
                                                                      ProxyBase::getCPtr(msg2));
}

Text SmsUtils::generateInternalId(char prefixChar) {
    return sms_modelPINVOKE::InvokeText<rows::SmsUtils_generateInternalId>(prefixChar);
}

Text SmsUtils::getInternalId(char prefixChar, std::int32_t originalId) {
    return sms_modelPINVOKE::InvokeText<rows::SmsUtils_getInternalId>(prefixChar, originalId);
}

std::int32_t SmsUtils::getOriginalId(char prefixChar, const Text& internalId) {
    return sms_modelPINVOKE::Invoke<rows::SmsUtils_getOriginalId>(prefixChar,
                                                                  NarrowArg(internalId));
}

bool SmsUtils::isInternalId(const Text& id) {
    return sms_modelPINVOKE::InvokeBool<rows::SmsUtils_isInternalId>(NarrowArg(id));
}

std::shared_ptr<common::WStringVector> SmsUtils::splitNumbers(const Text& numbersJoined) {
    return std::make_shared<common::WStringVector>(
        sms_modelPINVOKE::Invoke<rows::SmsUtils_splitNumbers>(WideArg(numbersJoined).get()), true);
}

std::shared_ptr<common::WStringVector> SmsUtils::splitNumbersWithoutLast(
    const Text& numbersJoined) {
    return std::make_shared<common::WStringVector>(
        sms_modelPINVOKE::Invoke<rows::SmsUtils_splitNumbersWithoutLast>(
            WideArg(numbersJoined).get()),
        true);
}

Text SmsUtils::joinNumbers(const common::WStringVector* numbers) {
    return sms_modelPINVOKE::InvokeText<rows::SmsUtils_joinNumbers>(ProxyBase::getCPtr(numbers));
}

}  // namespace Brindlewave::Swig::sms_model
