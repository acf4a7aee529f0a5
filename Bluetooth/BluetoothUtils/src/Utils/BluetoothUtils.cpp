/*
 * Helpers for Bluetooth ids and addresses: they extract a device or adapter address from an id
 * string, convert addresses between number and text, join UUIDs for logs and look up device
 * information. The two id functions share one wrapper that limits the length and logs the outcome,
 * and differ just in the hand-written matcher they pass in. A malformed id gives an empty
 * optional, while malformed address text throws.
 */
#include "BluetoothUtils/Utils/BluetoothUtils.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/devices/DeviceEnumeration.h"

namespace Brindlewave::Bluetooth {

using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

// Six two-digit pairs and five separators: 6 * 2 + 5 = 17. The matchers check this length and not
// the characters themselves.
constexpr std::size_t kAddressLength = 17;

// `.` of the id patterns: any character but a line feed.
[[nodiscard]] bool NoLineFeed(std::string_view text) {
    return text.find('\n') == std::string_view::npos;
}

// The text the patterns' trailing ".*$" may cover: `$` also matches before one final line
// feed.
[[nodiscard]] std::string_view WithoutFinalLineFeed(std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

// Where the text after "Bluetooth(?:LE)?#Bluetooth" begins, or none.
[[nodiscard]] std::optional<std::size_t> AfterPrefix(std::string_view id) {
    // For "BluetoothLE#Bluetooth" the result is 9 + 3 + 9 = 21, for "Bluetooth#Bluetooth" it is 9
    // + 1 + 9 = 19. An "LE" after the second word is left to the callers.
    constexpr std::string_view kWord = "Bluetooth";
    if (!id.starts_with(kWord)) {
        return std::nullopt;
    }
    std::size_t at = kWord.size();
    if (id.substr(at).starts_with("LE#")) {
        at += 3;
    } else if (id.substr(at).starts_with("#")) {
        at += 1;
    } else {
        return std::nullopt;
    }
    if (!id.substr(at).starts_with(kWord)) {
        return std::nullopt;
    }
    return at + kWord.size();
}

// "^Bluetooth(?:LE)?#Bluetooth(?:LE)?.*-(.{17}).*$"
[[nodiscard]] std::optional<std::string> MatchDeviceAddress(std::string_view id) {
    const auto start = AfterPrefix(id);
    if (!start) {
        return std::nullopt;
    }
    const auto rest = WithoutFinalLineFeed(id.substr(*start));
    // The shortest match is a dash plus 17 characters. The size check also keeps the unsigned
    // subtraction below from wrapping around.
    if (!NoLineFeed(rest) || rest.size() < kAddressLength + 1) {
        return std::nullopt;
    }
    // The greedy ".*" leaves the last "-" that still has 17 characters behind it.
    const auto dash = rest.rfind('-', rest.size() - kAddressLength - 1);
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    // For "LE", an adapter address, "-" and a device address, rest has 2 + 17 + 1 + 17 = 37
    // characters. The search starts at 37 - 17 - 1 = 19, finds the dash there and returns
    // positions 20 to 36.
    return std::string(rest.substr(dash + 1, kAddressLength));
}

// "^Bluetooth(?:LE)?#Bluetooth(?:LE)?(.{17})-.*$"
[[nodiscard]] std::optional<std::string> MatchAdapterAddress(std::string_view id) {
    const auto start = AfterPrefix(id);
    if (!start) {
        return std::nullopt;
    }
    const auto rest = WithoutFinalLineFeed(id.substr(*start));
    if (!NoLineFeed(rest)) {
        return std::nullopt;
    }
    // The optional "LE" is tried first, as the pattern's greedy group does.
    for (const std::size_t skip : {std::size_t{2}, std::size_t{0}}) {
        if (skip == 2 && !rest.starts_with("LE")) {
            continue;
        }
        // With "LE" skipped the dash must be at position 19, without it at 17. The size check
        // comes first so that the index stays inside the text.
        if (rest.size() >= skip + kAddressLength + 1 && rest[skip + kAddressLength] == '-') {
            return std::string(rest.substr(skip, kAddressLength));
        }
    }
    return std::nullopt;
}

// Runs the matcher and logs either the address found or the rejected id, under the name of the
// public function that called it.
template <typename Match>
std::optional<std::string> Convert(const std::optional<std::string>& id, Match match,
                                   std::string_view found, const char* member) {
    // A missing id becomes an empty text, which neither matcher accepts, so it is logged and
    // returned like any invalid id.
    const std::string text = id.value_or(std::string());
    std::optional<std::string> address;
    // An id over the limit is not matched at all and counts as invalid.
    if (text.size() <= BluetoothUtils::MAX_ID_LENGTH) {
        address = match(text);
    }
    if (!address) {
        Logger::LogPrivate(level_enum::err, "invalid id=" + text, member);
        return std::nullopt;
    }
    Logger::LogPrivate(std::string(found) + *address, member);
    return address;
}

// Covers the space and the range from tab to carriage return, independent of the locale.
[[nodiscard]] bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

const std::vector<std::string>& BluetoothUtils::AdditionalProperties() {
    // Built on the first call and shared, so the returned reference stays valid for callers.
    static const std::vector<std::string> properties{AepDeviceAddressProp, AepContainerIdProp,
                                                     AepProtocolIdProp, ContainerIdProp};
    return properties;
}

std::optional<std::string> BluetoothUtils::ConvertBluetoothIdToMacAddress(
    const std::optional<std::string>& id) {
    return Convert(id, MatchDeviceAddress, "device address=", "ConvertBluetoothIdToMacAddress");
}

std::optional<std::string> BluetoothUtils::GetLocalBluetoothAdapterFromId(
    const std::optional<std::string>& id) {
    return Convert(id, MatchAdapterAddress, "adapter address=", "GetLocalBluetoothAdapterFromId");
}

// Pads to twelve digits before pairing: 0x1A2B3C4D5E becomes "001A2B3C4D5E" and then
// "00:1A:2B:3C:4D:5E".
std::string BluetoothUtils::ConvertBtAddressToHexString(std::uint64_t address) {
    const auto digits = fmt::format("{:012X}", address);
    // Only the first twelve digits are paired, as a single replacement of six pairs would.
    std::string text;
    for (std::size_t pair = 0; pair < 6; ++pair) {
        if (pair > 0) {
            text += ':';
        }
        text += digits.substr(pair * 2, 2);
    }
    // A value above 48 bits has more than twelve digits, and the surplus follows without a colon:
    // 0x1122334455667 gives "11:22:33:44:55:667". With exactly twelve digits this substr is empty.
    return text + digits.substr(12);
}

// Accepts upper and lower case. Colons are dropped wherever they stand, so "1:A" and "1A" both
// give 26.
std::uint64_t BluetoothUtils::ConvertHexStringToBtAddress(const std::string& address) {
    std::string digits;
    for (const char c : address) {
        if (c != ':') {
            digits += c;
        }
    }
    // A view into digits, which therefore has to outlive the loop below. White space is removed at
    // the ends only; inside the number it is rejected as a bad digit.
    const std::string_view text = TrimWhiteSpace(digits);
    if (text.empty()) {
        throw plat::FormatException("The address is not a hexadecimal number.");
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            throw plat::FormatException("The address is not a hexadecimal number.");
        }
        // Tested before the shift, which would otherwise push the top four bits out unnoticed.
        // Leading zeros do not count, so a longer text still fits if its value does.
        if (value > (UINT64_MAX >> 4)) {
            throw plat::OverflowException("The address does not fit in 64 bits.");
        }
        // Each digit moves the earlier ones up by four bits: for "1A" the value goes from 1 to 1 *
        // 16 + 10 = 26.
        value = (value << 4) | digit;
    }
    return value;
}

std::string BluetoothUtils::JoinUuids(const std::vector<plat::Guid>& uuids) {
    std::string joined;
    for (const auto& uuid : uuids) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += uuid.ToString();
    }
    return joined;
}

// Returns a part of the same buffer without copying, so the result is valid only as long as the
// text passed in. Text made up of white space alone gives an empty view.
std::string_view BluetoothUtils::TrimWhiteSpace(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The id is taken by value because the coroutine may still need it after the caller's string is
// gone. An empty result means the lookup failed or was cancelled, with the reason in the log.
plat::Task<std::optional<plat::devices::DeviceInformation>> BluetoothUtils::GetInfoFromId(
    std::string deviceId) {
    try {
        co_return co_await plat::devices::Enumeration()->CreateFromIdAsync(
            std::move(deviceId), plat::devices::PropertyNames{});
    } catch (const plat::ArgumentException&) {
        Logger::Log(level_enum::err,
                    Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "GetInfoFromId");
        // A rejected argument points to a mistake of the caller, so unlike other failures it is
        // passed on after logging.
        throw;
    } catch (...) {
        Logger::Log(level_enum::err,
                    Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "GetInfoFromId");
    }
    co_return std::nullopt;
}

}  // namespace Brindlewave::Bluetooth
