#pragma once

// The phone-line values with the platform's numbers; the hands-free component logs and hands
// them on as numbers, so they must not move.

#include <cstdint>
#include <string_view>

namespace plat::phoneline {

enum class PhoneCallStatus : std::int32_t {
    Lost = 0, Incoming = 1, Dialing = 2, Talking = 3, Held = 4, Ended = 5 };
enum class PhoneCallDirection : std::int32_t { Unknown = 0, Incoming = 1, Outgoing = 2 };
enum class PhoneCallAudioDevice : std::int32_t { Unknown = 0, LocalDevice = 1, RemoteDevice = 2 };
enum class PhoneLineTransport : std::int32_t { Cellular = 0, VoipApp = 1, Bluetooth = 2 };
enum class PhoneCallOperationStatus : std::int32_t {
    Succeeded = 0, OtherFailure = 1, TimedOut = 2, ConnectionLost = 3, InvalidCallState = 4 };
enum class PhoneLineOperationStatus : std::int32_t {
    Succeeded = 0, OtherFailure = 1, TimedOut = 2, ConnectionLost = 3, InvalidCallState = 4 };
enum class PhoneLineWatcherStatus : std::int32_t {
    Created = 0, Started = 1, EnumerationCompleted = 2, Stopped = 3 };
enum class DtmfKey : std::int32_t {
    D0 = 0, D1, D2, D3, D4, D5, D6, D7, D8, D9, Star = 10, Pound = 11 };
enum class AppCapabilityAccessStatus : std::int32_t {
    DeniedBySystem = 0, NotDeclaredByApp = 1, DeniedByUser = 2, UserPromptRequired = 3,
    Allowed = 4 };

// Names as log lines print them; "?" for a value outside the list.
[[nodiscard]] std::string_view ToString(PhoneCallStatus value) noexcept;
[[nodiscard]] std::string_view ToString(PhoneCallDirection value) noexcept;
[[nodiscard]] std::string_view ToString(PhoneCallAudioDevice value) noexcept;
[[nodiscard]] std::string_view ToString(PhoneLineTransport value) noexcept;
[[nodiscard]] std::string_view ToString(PhoneCallOperationStatus value) noexcept;
[[nodiscard]] std::string_view ToString(PhoneLineOperationStatus value) noexcept;
[[nodiscard]] std::string_view ToString(PhoneLineWatcherStatus value) noexcept;
[[nodiscard]] std::string_view ToString(AppCapabilityAccessStatus value) noexcept;

// Whether a call in `status` still exists on the phone (it can be ended, held, muted).
[[nodiscard]] constexpr bool IsLive(PhoneCallStatus status) noexcept {
    return status == PhoneCallStatus::Incoming || status == PhoneCallStatus::Dialing ||
           status == PhoneCallStatus::Talking || status == PhoneCallStatus::Held;
}

}  // namespace plat::phoneline
