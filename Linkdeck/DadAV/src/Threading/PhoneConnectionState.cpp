/*
 * Turns the phone connection and phone call states into fixed names. Both functions return views
 * of string literals, so the result stays valid for the life of the process and needs no copy.
 */
#include "DadAV/PhoneConnectionState.h"

namespace DadAV {

std::string_view ToString(PhoneConnectionState state) noexcept {
    // There is no default label, so a compiler can warn when a new enumerator has no case. A value
    // outside the enumerators, such as one cast from an integer, ends at "UNKNOWN".
    switch (state) {
        case PhoneConnectionState::DISCONNECTED: return "DISCONNECTED";
        case PhoneConnectionState::CANNOT_FIND_PHONE: return "CANNOT_FIND_PHONE";
        case PhoneConnectionState::LINE_ACCESS_DENIED: return "LINE_ACCESS_DENIED";
        case PhoneConnectionState::DIAL_ACCESS_DENIED: return "DIAL_ACCESS_DENIED";
        case PhoneConnectionState::READY: return "READY";
        case PhoneConnectionState::FAILED_TO_CONNECT: return "FAILED_TO_CONNECT";
        case PhoneConnectionState::BWV_DRIVERS: return "BWV_DRIVERS";
        case PhoneConnectionState::BT_PHONE_OFF: return "BT_PHONE_OFF";
    }
    return "UNKNOWN";
}

}  // namespace DadAV

#include "DadAV/PhoneCallState.h"

namespace DadAV {

std::string_view ToString(PhoneCallState state) noexcept {
    switch (state) {
        case PhoneCallState::IDLE: return "IDLE";
        case PhoneCallState::ACTIVE: return "ACTIVE";
        case PhoneCallState::INCOMING: return "INCOMING";
    }
    return "UNKNOWN";
}

}  // namespace DadAV
