// The entries of SmsUtils, with rules of the stand-in's own: numbers are joined with ";", a
// cleaned number keeps its digits and a leading "+", two numbers match when their digits are
// equal or one ends with the other's last seven or more, and an internal identifier is the
// prefix character followed by the decimal identifier.

#include <atomic>
#include <charconv>

#include "Control.h"
#include "ModuleCallbacks.h"
#include "SmsModelObjects.h"

namespace plat::corepwa {

using namespace sms_model;

namespace {

constexpr char16_t kNumberSeparator = u';';
// Digits a suffix match needs. "5550123" (7) matches "15550123", while "550123" (6) matches only
// an equal number.
constexpr std::size_t kMinimumMatchedDigits = 7;

// Only ASCII digits survive. A plus is kept only while nothing has been kept before it, so "(+1)
// 23+4" becomes "+1234".
std::u16string Clean(std::u16string_view number) {
    std::u16string cleaned;
    for (const char16_t c : number) {
        if ((c >= u'0' && c <= u'9') || (c == u'+' && cleaned.empty())) {
            cleaned.push_back(c);
        }
    }
    return cleaned;
}

// Clean leaves at most one plus, and only at the front, so dropping one character is enough to
// leave pure digits.
std::u16string Digits(std::u16string_view number) {
    auto cleaned = Clean(number);
    if (!cleaned.empty() && cleaned.front() == u'+') {
        cleaned.erase(0, 1);
    }
    return cleaned;
}

bool NumbersMatch(std::u16string_view a, std::u16string_view b) {
    const auto x = Digits(a);
    const auto y = Digits(b);
    if (x.empty() || y.empty()) {
        // With no digits on one side, a match needs both sides to have none and to clean to the
        // same text: "abc" matches "", but "+" does not match "".
        return x == y && Clean(a) == Clean(b);
    }
    // Both choices test the same condition, so numbers of equal length still bind to two different
    // strings.
    const auto& shorter = x.size() <= y.size() ? x : y;
    const auto& longer = x.size() <= y.size() ? y : x;
    return shorter == longer ||
           (shorter.size() >= kMinimumMatchedDigits && longer.ends_with(shorter));
}

// Pieces are neither trimmed nor cleaned, and empty ones are kept, so n separators give n + 1
// pieces: "1;;2" gives "1", "" and "2". Absent or empty text gives an empty list. withoutLast
// drops exactly one piece, whatever it holds: "1;2;" then gives "1" and "2", and "1;2" gives just
// "1".
WStringVectorData Split(const WideText& joined, bool withoutLast) {
    WStringVectorData numbers;
    if (joined && !joined->empty()) {
        std::u16string_view rest = *joined;
        while (true) {
            const auto at = rest.find(kNumberSeparator);
            // When no separator is left, at is npos and substr takes the whole rest, so the last
            // piece is stored before the loop ends.
            numbers.emplace_back(std::u16string(rest.substr(0, at)));
            if (at == std::u16string_view::npos) {
                break;
            }
            // After a trailing separator the rest is empty, and the next pass stores one empty
            // piece for it.
            rest.remove_prefix(at + 1);
        }
    }
    if (withoutLast && !numbers.empty()) {
        numbers.pop_back();
    }
    return numbers;
}

// One counter for the whole process, shared by all prefixes and starting again at 1 in each run.
// It is atomic so that concurrent calls draw different numbers.
std::atomic<std::int32_t> nextInternalId{1};

std::string InternalId(char prefix, std::int32_t id) {
    return std::string(1, prefix) + std::to_string(id);
}

}  // namespace

// Ties an entry's body to its own row of the module's table. The lambda's parameter is what the
// bodies pass on to ExpectArgument when they check a handle.
#define SMS_SHIM(member) Shim<::corepwa::rows::sms_model::member, SmsModelCore>

CORE_DEFINE_IN(sms_model, void, delete_SmsUtils, (void* self)) {
    // The core never hands out an SmsUtils object: there is nothing to release.
    SMS_SHIM(delete_SmsUtils)([&](auto) { (void)self; });
}
CORE_DEFINE_IN(sms_model, int32_t, SmsUtils_comparePhoneNumbers,
               (const char16_t* num1, const char16_t* num2)) {
    return SMS_SHIM(SmsUtils_comparePhoneNumbers)([&](auto) {
        // An absent number is compared as empty text, so two absent numbers match.
        return Control::Instance().FromBool(
            NumbersMatch(Wide(num1).value_or(u""), Wide(num2).value_or(u"")));
    });
}
CORE_DEFINE_IN(sms_model, char16_t*, SmsUtils_clearNum, (const char16_t* num)) {
    return SMS_SHIM(SmsUtils_clearNum)([&](auto) {
        return CallbacksOf(ModuleId::sms_model).MakeWString(Clean(Wide(num).value_or(u"")));
    });
}
CORE_DEFINE_IN(sms_model, int32_t, SmsUtils_isSameMessage, (void* msg1, void* msg2)) {
    return SMS_SHIM(SmsUtils_isSameMessage)([&](auto entry) {
        // The shared pointer is copied out of the handle, which keeps the message alive for the
        // rest of the call.
        const auto first =
            *ExpectArgument<std::shared_ptr<MessageCore>>(msg1, kSmsMessage, entry, "msg1");
        const auto second =
            *ExpectArgument<std::shared_ptr<MessageCore>>(msg2, kSmsMessage, entry, "msg2");
        const auto a = first->Snapshot();
        const auto b = second->Snapshot();
        // Two handles to one object are the same message. Otherwise the handle fields must be
        // equal and not empty, so two separate messages without a handle stay different.
        const bool same =
            first == second || (a.handle && !a.handle->empty() && a.handle == b.handle);
        return Control::Instance().FromBool(same);
    });
}
CORE_DEFINE_IN(sms_model, char*, SmsUtils_generateInternalId, (char prefixChar)) {
    return SMS_SHIM(SmsUtils_generateInternalId)([&](auto) {
        // fetch_add returns the value before the increment: a first call with 'm' gives "m1", and
        // a following one with 'c' gives "c2".
        return CallbacksOf(ModuleId::sms_model)
            .MakeString(InternalId(prefixChar, nextInternalId.fetch_add(1)));
    });
}
CORE_DEFINE_IN(sms_model, char*, SmsUtils_getInternalId, (char prefixChar, int32_t originalId)) {
    return SMS_SHIM(SmsUtils_getInternalId)([&](auto) {
        return CallbacksOf(ModuleId::sms_model).MakeString(InternalId(prefixChar, originalId));
    });
}
CORE_DEFINE_IN(sms_model, int32_t, SmsUtils_getOriginalId,
               (char prefixChar, const char* internalId)) {
    return SMS_SHIM(SmsUtils_getOriginalId)([&](auto) -> std::int32_t {
        const std::string_view id = internalId == nullptr ? "" : internalId;
        std::int32_t value = -1;
        // The shortest identifier accepted is the prefix and one more character. Null was turned
        // into empty text above and also ends here with -1.
        if (id.size() < 2 || id.front() != prefixChar) {
            return -1;
        }
        // Parsing starts after the prefix and has to reach the end of the text: "m12" gives 12,
        // while "m12x" stops early and gives -1. A number too large for 32 bits reports an error
        // and gives -1 too.
        const auto [end, error] = std::from_chars(id.data() + 1, id.data() + id.size(), value);
        return error == std::errc{} && end == id.data() + id.size() ? value : -1;
    });
}
CORE_DEFINE_IN(sms_model, int32_t, SmsUtils_isInternalId, (const char* id)) {
    return SMS_SHIM(SmsUtils_isInternalId)([&](auto) {
        const std::string_view text = id == nullptr ? "" : id;
        // No prefix is passed in, so the first character only has to be something other than a
        // digit, with one or more digits after it: "m12" passes, "12", "m" and "m1x" do not.
        const bool internal = text.size() >= 2 && (text.front() < '0' || text.front() > '9') &&
                              text.find_first_not_of("0123456789", 1) == std::string_view::npos;
        return Control::Instance().FromBool(internal);
    });
}
CORE_DEFINE_IN(sms_model, void*, SmsUtils_splitNumbers, (const char16_t* numbersJoined)) {
    return SMS_SHIM(SmsUtils_splitNumbers)([&](auto) -> void* {
        // The vector is handed out under kWStringVector, the class SmsUtils_joinNumbers expects,
        // so the result can be passed straight back to it.
        return Adopt(std::make_unique<WStringVectorData>(Split(Wide(numbersJoined), false)),
                     kWStringVector);
    });
}
CORE_DEFINE_IN(sms_model, void*, SmsUtils_splitNumbersWithoutLast,
               (const char16_t* numbersJoined)) {
    return SMS_SHIM(SmsUtils_splitNumbersWithoutLast)([&](auto) -> void* {
        return Adopt(std::make_unique<WStringVectorData>(Split(Wide(numbersJoined), true)),
                     kWStringVector);
    });
}
CORE_DEFINE_IN(sms_model, char16_t*, SmsUtils_joinNumbers, (void* numbers)) {
    return SMS_SHIM(SmsUtils_joinNumbers)([&](auto entry) {
        // This refers to the caller's own vector, which is not locked, so it must not change
        // during the call.
        const auto& list =
            *ExpectArgument<WStringVectorData>(numbers, kWStringVector, entry, "numbers");
        std::u16string joined;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The separator goes before each element but the first, so none trails: "1", "" and
            // "2" give "1;;2". An absent element adds empty text but keeps its separator.
            if (i > 0) {
                joined.push_back(kNumberSeparator);
            }
            joined += list[i].value_or(u"");
        }
        return CallbacksOf(ModuleId::sms_model).MakeWString(joined);
    });
}

}  // namespace plat::corepwa
