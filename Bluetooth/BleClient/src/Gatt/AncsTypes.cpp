/*
 * Turns raw notification protocol values into log text. Two of the overloads look the value up by
 * position in a name table, while the flags overload joins the names of the set bits.
 */
#include "BleClient/Gatt/AncsTypes.h"

#include <array>
#include <string_view>

namespace Brindlewave::Bluetooth::BleClient::Gatt {

namespace {

// Values past the end of the table come back as their decimal number, so an unknown value still
// gives readable text: with three names, 2 gives the third name and 3 gives "3".
template <std::size_t N>
std::string NameOr(const std::array<std::string_view, N>& names, std::uint8_t value) {
    return value < N ? std::string(names[value]) : std::to_string(value);
}

}  // namespace

std::string ToString(AncsEventId value) {
    static constexpr std::array<std::string_view, 3> names = {
        "NotificationAdded", "NotificationModified", "NotificationRemoved"};
    return NameOr(names, static_cast<std::uint8_t>(value));
}

// Bit n selects names[n], so 9 (bits 0 and 3) gives "EventFlagSilent, EventFlagPositiveAction".
// Eight names cover the whole byte.
std::string ToString(AncsEventFlags value) {
    static constexpr std::array<std::string_view, 8> names = {
        "EventFlagSilent",         "EventFlagImportant",      "EventFlagPreExisting",
        "EventFlagPositiveAction", "EventFlagNegativeAction", "Reserved1",
        "Reserved2",               "Reserved3"};
    const auto bits = static_cast<std::uint8_t>(value);
    if (bits == 0) {
        return "0";
    }
    std::string text;
    for (std::size_t bit = 0; bit < names.size(); ++bit) {
        if ((bits & (1U << bit)) != 0) {
            if (!text.empty()) {
                text += ", ";
            }
            text += names[bit];
        }
    }
    return text;
}

std::string ToString(AncsCategoryId value) {
    // Position is the numeric value, so the order matters: 12 gives "OngoingCall", 13 gives "13".
    static constexpr std::array<std::string_view, 13> names = {
        "Other",    "IncomingCall", "MissedCall",       "Voicemail",          "Social",
        "Schedule", "Email",        "News",             "HealthAndFitness",   "BusinessAndFinance",
        "Location", "Entertainment", "OngoingCall"};
    return NameOr(names, static_cast<std::uint8_t>(value));
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
