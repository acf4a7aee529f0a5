/*
 * Turns the raw text of toast activations and pushes into typed objects. Toast arguments are split
 * into name/value pairs, percent-decoded, looked up by name and converted to enum members; a parse
 * failure leaves as one exception that carries the cause. Encrypted pushes take the opposite
 * course: a failure is logged and reported, and the caller gets null. The helpers share no state,
 * so the calls can come in any order.
 */
#include "LinkdeckSession/Notifications/NotificationsUtils.h"

#include <array>
#include <charconv>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <plat/Clock.h>
#include <plat/Exception.h>
#include <plat/Utf8.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/AlternatePushChannel/PushManager.h"
#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"
#include "LinkdeckPwa/WebObjects/ToastActivationString.h"

namespace LinkdeckSession::Notifications {

namespace {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::ToastData;
using LinkdeckPwa::WebObjects::ToastType;
using LinkdeckPwa::WebObjects::Push::PushNotification;

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Gives 0 to 15 for a hex digit of either case, and -1 for other characters, which PercentDecode
// takes as a broken escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool IsUtf8(std::string_view text) {
    // One past the last Unicode code point, 0x10FFFF, so no character that decodes properly can be
    // mistaken for the failure marker.
    constexpr char32_t kInvalid = 0x110000;
    for (std::size_t pos = 0; pos < text.size();) {
        if (plat::utf8::NextCodePoint(text, pos, kInvalid) == kInvalid) {
            return false;
        }
    }
    return true;
}

// "name=value" pairs joined by "&", both sides percent-decoded; empty segments are skipped.
FormPairs DecodeForm(std::string_view text) {
    FormPairs pairs;
    std::size_t start = 0;
    // The bound is inclusive so that empty text and a trailing "&" end cleanly: at start == size
    // the segment is empty and is skipped, then start becomes size + 1 and the loop stops.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('&', start), text.size());
        const std::string_view segment = text.substr(start, end - start);
        if (!segment.empty()) {
            const std::size_t equals = segment.find('=');
            // The split is made at the first "=" and before decoding, so an encoded "&" or "="
            // inside a value stays part of it: "a=1%3D2" gives "a" and "1=2". Without "=" the
            // whole segment is the name and the value is empty.
            const std::string_view name = segment.substr(0, equals);
            const std::string_view value =
                equals == std::string_view::npos ? std::string_view() : segment.substr(equals + 1);
            pairs.emplace_back(NotificationsUtils::PercentDecode(name),
                               NotificationsUtils::PercentDecode(value));
        }
        start = end + 1;
    }
    return pairs;
}

// With duplicate names the first one wins. The result refers into `pairs`, so it is valid only
// while that vector lives unchanged.
const std::string& FirstValue(const FormPairs& pairs, std::string_view name) {
    for (const auto& [key, value] : pairs) {
        if (key == name) {
            return value;
        }
    }
    throw plat::notifications::KeyNotFoundException("The given key '" + std::string(name) +
                                     "' was not present in the dictionary.");
}

// A member by its name, or by its number when that number is a member's value.
template <typename Enum, std::size_t N>
Enum ParseMember(std::string_view text, std::string_view typeName) {
    // Relies on the members being numbered 0 to N-1 without gaps; N has to grow when the enum
    // does, or new members are rejected.
    for (std::int32_t value = 0; value < static_cast<std::int32_t>(N); ++value) {
        if (LinkdeckPwa::WebObjects::ToString(static_cast<Enum>(value)) == text) {
            return static_cast<Enum>(value);
        }
    }
    std::int32_t number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must use up the whole text and lie in range. With N = 8, "7" is accepted, while
    // "8", "7x", an empty text and a number too big for 32 bits all end in the exception.
    if (error == std::errc() && end == text.data() + text.size() && number >= 0 &&
        number < static_cast<std::int32_t>(N)) {
        return static_cast<Enum>(number);
    }
    throw plat::ArgumentException("Requested value '" + std::string(text) + "' was not found in " +
                                  std::string(typeName) + ".");
}

}  // namespace

std::string NotificationsUtils::PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text before they are read. For "%4" at the end, 0 + 2 <
        // 2 is false, so both become -1 and the escape is refused.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            throw plat::FormatException("Malformed percent escape at position " + std::to_string(i) + ".");
        }
        // "%41" gives 4 * 16 + 1 = 65, the letter A. A "+" is not an escape here and is kept as it
        // is.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // Checked only once all bytes are joined, since one character may be spread over several
    // escapes, as in "%C3%A9".
    if (!IsUtf8(decoded)) {
        throw plat::FormatException("Percent-decoded text is not UTF-8.");
    }
    return decoded;
}

std::shared_ptr<ToastData> NotificationsUtils::ParseToastArgs(const std::string& arguments,
                                                              const plat::ValueSet& userInput) {
    Logger::LogPrivate(fmt::format("Arguments={0}, userInput values={1}", arguments, userInput.Size()),
                       "ParseToastArgs");
    if (arguments.empty()) {
        return nullptr;
    }
    try {
        FormPairs pairs = DecodeForm(arguments);
        Logger::Log(fmt::format("Decoder found {0} values", pairs.size()), "ParseToastArgs");
        // Three names are needed below, so fewer pairs suggest that the whole string was encoded
        // once more. "a%3D1%26b%3D2%26c%3D3" has no bare "&" and yields one pair; unescaped to
        // "a=1&b=2&c=3" it yields three. Values taken on this path have been decoded twice.
        if (pairs.size() < 3) {
            const std::string unescaped = PercentDecode(arguments);
            Logger::LogPrivate("unescaped=" + unescaped, "ParseToastArgs");
            pairs = DecodeForm(unescaped);
        }
        const auto toastType =
            ParseMember<ToastType, 8>(FirstValue(pairs, LinkdeckPwa::WebObjects::kArgToastType), "ToastType");
        Logger::Log(fmt::format("toastType={0}", LinkdeckPwa::WebObjects::ToString(toastType)),
                    "ParseToastArgs");
        // A reference into `pairs`, which must not be reassigned from here on.
        const std::string& data = FirstValue(pairs, LinkdeckPwa::WebObjects::kArgData);
        Logger::LogPrivate("data=" + data, "ParseToastArgs");
        const auto activationType = ParseMember<ActivationType, 4>(
            FirstValue(pairs, LinkdeckPwa::WebObjects::kArgActivationType), "ActivationType");
        Logger::Log(fmt::format("activationType={0}", LinkdeckPwa::WebObjects::ToString(activationType)),
                    "ParseToastArgs");
        return std::make_shared<ToastData>(
            toastType, data, activationType,
            LinkdeckPwa::WebObjects::StringDictionary::CreateStringDictionary(userInput));
    } catch (...) {
        // Catches everything thrown above, including missing names and bad escapes, so callers see
        // a single exception type with the original attached as the inner one.
        const auto inner = std::current_exception();
        throw plat::Exception("Unable to parse toast args: " + arguments +
                                  ", exception=" + ExceptionUtils::ToStringNoStack(inner),
                              inner);
    }
}

// Takes the notification by value so that the coroutine frame owns it across the wait. A null
// result means failure, already reported here, so callers need only test for null.
plat::Task<std::shared_ptr<PushNotification>> NotificationsUtils::DecryptNotification(
    plat::notifications::RawNotification rawNotification) {
    Logger::LogFunction("DecryptNotification");
    try {
        const std::string content = co_await AlternatePushChannel::Library::PushManager::GetDecryptedContentAsync(
            std::move(rawNotification));
        auto notification = PushNotification::FromJson(content);
        Logger::Log("Finished decrpyting notification, type=" + notification->get_Type().value_or(""),
                    "DecryptNotification");
        co_return notification;
    } catch (...) {
        const auto failure = std::current_exception();
        Logger::Log("Failed to decrypt notification: " + ExceptionUtils::ToStringNoStack(failure),
                    "DecryptNotification");
        ErrorReporter::ReportException(failure);
    }
    co_return nullptr;
}

std::shared_ptr<PushNotification> NotificationsUtils::DeserializeNotification(
    const plat::notifications::RawNotification& rawNotification) {
    // Nothing is caught here, so an exception from the JSON parser reaches the caller, unlike in
    // DecryptNotification.
    return PushNotification::FromJson(rawNotification.Content);
}

double NotificationsUtils::GetToastArgExpiryJs() {
    const auto sinceEpoch = plat::DefaultClock()->WallNow().time_since_epoch();
    // Rounds down to whole milliseconds, the unit of JavaScript timestamps, before the lifetime is
    // added. The sum is returned as a double because that is JavaScript's number type.
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(sinceEpoch).count();
    return static_cast<double>(milliseconds + TOAST_ARG_JS_EXPIRY);
}

}  // namespace LinkdeckSession::Notifications
