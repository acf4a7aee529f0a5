#include "BleClient/Gatt/AmsGattService.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <exception>
#include <optional>
#include <vector>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/AncsParser.h"
#include "BleClient/Gatt/GattUtils.h"
#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DispatcherCalls.h"
#include "FailureKinds.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Errors::ExceptionUtils;
using plat::bluetooth::Bytes;
using plat::bluetooth::GattCharacteristicProperties;
using plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue;
using plat::bluetooth::GattCommunicationStatus;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

const plat::Guid AmsGattService::AMS_SERVICE_UUID =
    plat::Guid::Parse("89D3502B-0F36-433A-8EF4-C502AD55F8DC");
const plat::Guid AmsGattService::REMOTE_COMMAND_CHARACTERISTIC_UUID =
    plat::Guid::Parse("9B3C81D8-57B1-4A8A-B8DF-0E56F7CA51C2");
const plat::Guid AmsGattService::ENTITY_UPDATE_CHARACTERISTIC_UUID =
    plat::Guid::Parse("2F7CABCE-808D-411F-9A0C-BB92BA96C102");
const plat::Guid AmsGattService::ENTITY_ATTRIBUTE_CHARACTERISTIC_UUID =
    plat::Guid::Parse("C6B2F38C-23AB-46D8-A6AB-A3A870BBD5D7");

namespace {

constexpr std::array<std::string_view, 14> COMMAND_NAMES = {
    "Play",          "Pause",          "TogglePlayPause", "NextTrack",    "PreviousTrack",
    "VolumeUp",      "VolumeDown",     "AdvanceRepeatMode", "AdvanceShuffleMode", "SkipForward",
    "SkipBackward",  "LikeTrack",      "DislikeTrack",    "BookmarkTrack"};
constexpr std::array<std::string_view, 4> PLAYBACK_STATE_NAMES = {"Paused", "Playing", "Rewinding",
                                                                  "FastForwarding"};
constexpr std::array<std::string_view, 3> MODE_NAMES = {"Off", "One", "All"};

// The whole text as a number, without locale; none for anything else.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// An enumeration value from a member's name or any integer; logged as the name, or the bare
// number for a value without a member.
template <std::size_t N>
std::optional<std::string> ParseEnumText(std::string_view text,
                                         const std::array<std::string_view, N>& names) {
    for (const auto& name : names) {
        if (text == name) {
            return std::string(name);
        }
    }
    const auto number = ParseNumber<std::int32_t>(text);
    if (!number) {
        return std::nullopt;
    }
    if (*number >= 0 && static_cast<std::size_t>(*number) < N) {
        return std::string(names[static_cast<std::size_t>(*number)]);
    }
    return std::to_string(*number);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const auto at = text.find(separator, begin);
        parts.push_back(text.substr(begin, at == std::string_view::npos ? std::string_view::npos
                                                                         : at - begin));
        if (at == std::string_view::npos) {
            return parts;
        }
        begin = at + 1;
    }
}

void LogValue(const std::string& text) {
    Logger::Log(text, "HandleEntityUpdateValueChange");
}

void LogPlayer(std::uint8_t attribute, const std::string& value) {
    switch (static_cast<AmsGattService::PlayerAttributeID>(attribute)) {
        case AmsGattService::PlayerAttributeID::Name:
            LogValue("Player Name=" + value);
            return;
        case AmsGattService::PlayerAttributeID::PlaybackInfo: {
            const auto parts = Split(value, ',');
            if (parts.size() != 3) {
                return;
            }
            const auto state = ParseEnumText(parts[0], PLAYBACK_STATE_NAMES);
            const auto rate = ParseNumber<double>(parts[1]);
            const auto elapsed = ParseNumber<double>(parts[2]);
            if (state && rate && elapsed) {
                LogValue(fmt::format("Player PlaybackInfo state={} rate={} elapsed={}", *state,
                                     *rate, *elapsed));
            }
            return;
        }
        case AmsGattService::PlayerAttributeID::Volume:
            if (const auto volume = ParseNumber<double>(value); volume) {
                LogValue(fmt::format("Player Volume={}", *volume));
            }
            return;
    }
}

void LogQueue(std::uint8_t attribute, const std::string& value) {
    switch (static_cast<AmsGattService::QueueAttributeID>(attribute)) {
        case AmsGattService::QueueAttributeID::Index:
            if (const auto index = ParseNumber<std::int32_t>(value); index) {
                LogValue(fmt::format("Queue index={}", *index));
            }
            return;
        case AmsGattService::QueueAttributeID::Count:
            if (const auto count = ParseNumber<std::int32_t>(value); count) {
                LogValue(fmt::format("Queue count={}", *count));
            }
            return;
        case AmsGattService::QueueAttributeID::ShuffleMode:
            if (const auto mode = ParseEnumText(value, MODE_NAMES); mode) {
                LogValue("Queue shuffle mode=" + *mode);
            }
            return;
        case AmsGattService::QueueAttributeID::RepeatMode:
            if (const auto mode = ParseEnumText(value, MODE_NAMES); mode) {
                LogValue("Queue repeat mode=" + *mode);
            }
            return;
    }
}

void LogTrack(std::uint8_t attribute, const std::string& value) {
    switch (static_cast<AmsGattService::TrackAttributeID>(attribute)) {
        case AmsGattService::TrackAttributeID::Artist:
            LogValue("Track Artist=" + value);
            return;
        case AmsGattService::TrackAttributeID::Album:
            LogValue("Track Album=" + value);
            return;
        case AmsGattService::TrackAttributeID::Title:
            LogValue("Track Title=" + value);
            return;
        case AmsGattService::TrackAttributeID::Duration:
            if (const auto duration = ParseNumber<double>(value); duration) {
                LogValue(fmt::format("Track Duration={}", *duration));
            }
            return;
    }
}

}  // namespace

std::string ToString(AmsGattService::RemoteCommandID command) {
    const auto value = static_cast<std::size_t>(command);
    return value < COMMAND_NAMES.size() ? std::string(COMMAND_NAMES[value])
                                        : std::to_string(value);
}

AmsGattService::AmsGattService(std::shared_ptr<IGattServiceContainer> serviceContainer)
    : GattServiceBase("AmsGattService", std::move(serviceContainer), AMS_SERVICE_UUID, true) {}

std::shared_ptr<AmsGattService> AmsGattService::Create(plat::ioc::Resolver& resolver) {
    return Construct<AmsGattService>(resolver.Component<IGattServiceContainer>("serviceContainer"));
}

std::shared_ptr<AmsGattService> AmsGattService::Self() {
    return std::static_pointer_cast<AmsGattService>(shared_from_this());
}

plat::Task<void> AmsGattService::InitCharacteristics(const Characteristics& chars,
                                                     plat::CancellationToken) {
    const auto self = Self();
    Logger::Log("Started", "InitCharacteristics");
    const auto remoteCommand = GattUtils::FindSingle(chars, REMOTE_COMMAND_CHARACTERISTIC_UUID);
    if (!remoteCommand) {
        throw plat::InvalidOperationException("Sequence contains no matching element");
    }
    {
        std::lock_guard lock(_characMutex);
        _characRemoteCommand = remoteCommand;
    }
    if (!plat::bluetooth::HasFlag(remoteCommand->CharacteristicProperties(),
                                  GattCharacteristicProperties::Write)) {
        Logger::Log(level_enum::err, "Invalid Remote Command characteristic", "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    const auto entityUpdate = GattUtils::FindSingle(chars, ENTITY_UPDATE_CHARACTERISTIC_UUID);
    if (!entityUpdate) {
        throw plat::InvalidOperationException("Sequence contains no matching element");
    }
    const auto updateProperties = entityUpdate->CharacteristicProperties();
    if (!plat::bluetooth::HasFlag(updateProperties, GattCharacteristicProperties::Notify) ||
        !plat::bluetooth::HasFlag(updateProperties, GattCharacteristicProperties::Write)) {
        Logger::Log(level_enum::err, "Invalid Entity Update characteristic", "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    {
        std::lock_guard lock(_characMutex);
        _characEntityUpdate = entityUpdate;
    }
    std::weak_ptr<AmsGattService> weak = self;
    _entityUpdateToken = entityUpdate->ValueChanged().Add(
        [weak](const plat::bluetooth::GattValueChangedEventArgs& args) {
            if (const auto service = weak.lock()) {
                service->EntityUpdateCharacteristicOnValueChanged(args);
            }
        });
    const auto subscribed = co_await detail::OnCallerContext(
        entityUpdate->WriteClientCharacteristicConfigurationDescriptorAsync(
            GattClientCharacteristicConfigurationDescriptorValue::Notify));
    if (subscribed != GattCommunicationStatus::Success) {
        Logger::Log(level_enum::err, "couldn't register for notify Entity Update",
                    "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    const struct {
        const char* name;
        Bytes registration;
        const char* failure;
    } registrations[] = {
        {"RegisterToPlayerEntityUpdate", {0x00, 0x00, 0x01, 0x02}, "couldn't register Player Entity Update"},
        {"RegisterToTrackEntityUpdate", {0x02, 0x00, 0x01, 0x02, 0x03}, "couldn't register Track Entity Update"},
        {"RegisterToQueueEntityUpdate", {0x01, 0x00, 0x01, 0x02, 0x03}, "couldn't register Queue Entity Update"},
    };
    for (const auto& step : registrations) {
        const auto status = co_await RegisterToEntityUpdate(step.name, step.registration);
        if (status != GattCommunicationStatus::Success) {
            Logger::Log(level_enum::err, step.failure, "InitCharacteristics");
            throw BleException(BleError::FailedToInitCharacteristics);
        }
    }
    const auto entityAttribute = GattUtils::FindSingle(chars, ENTITY_ATTRIBUTE_CHARACTERISTIC_UUID);
    if (!entityAttribute) {
        throw plat::InvalidOperationException("Sequence contains no matching element");
    }
    const auto attributeProperties = entityAttribute->CharacteristicProperties();
    if (!plat::bluetooth::HasFlag(attributeProperties, GattCharacteristicProperties::Read) ||
        !plat::bluetooth::HasFlag(attributeProperties, GattCharacteristicProperties::Write)) {
        Logger::Log(level_enum::err, "Invalid Entity Attribute", "InitCharacteristics");
        throw BleException(BleError::FailedToInitCharacteristics);
    }
    {
        std::lock_guard lock(_characMutex);
        _characEntityAttribute = entityAttribute;
    }
    HandleServiceReady();
    Logger::Log("Finished", "InitCharacteristics");
}

void AmsGattService::CleanupCharacteristics() {
    Logger::LogFunction("CleanupCharacteristics");
    _mutex.CancelAll();
    CharacteristicPtr entityUpdate;
    {
        std::lock_guard lock(_characMutex);
        entityUpdate = std::move(_characEntityUpdate);
        _characEntityUpdate.reset();
        _characRemoteCommand.reset();
        _characEntityAttribute.reset();
    }
    if (entityUpdate) {
        entityUpdate->ValueChanged().Remove(_entityUpdateToken);
    }
}

plat::Task<GattCommunicationStatus> AmsGattService::RegisterToEntityUpdate(std::string_view name,
                                                             Bytes registration) {
    Logger::Log(std::string(name), name);
    return WriteToEntityUpdate(std::move(registration));
}

plat::Task<GattCommunicationStatus> AmsGattService::WriteToEntityUpdate(Bytes buffer) {
    const auto self = Self();
    const auto status = co_await WriteLocked(false, std::move(buffer), "WriteToEntityUpdate");
    co_return status.value_or(GattCommunicationStatus::Unreachable);
}

plat::Task<void> AmsGattService::WriteToRemoteCommand(Bytes buffer) {
    const auto self = Self();
    (void)co_await WriteLocked(true, std::move(buffer), "WriteToRemoteCommand");
}

plat::Task<std::optional<GattCommunicationStatus>> AmsGattService::WriteLocked(bool remoteCommand,
                                                                                Bytes buffer,
                                                                                const char* member) {
    const auto self = Self();
    std::optional<GattCommunicationStatus> status;
    std::exception_ptr failure;
    try {
        const auto grant = co_await _mutex.LockAsync(member);
        std::exception_ptr locked;
        try {
            CharacteristicPtr characteristic;
            {
                std::lock_guard lock(_characMutex);
                characteristic = remoteCommand ? _characRemoteCommand : _characEntityUpdate;
            }
            if (!characteristic) {
                Logger::Log(level_enum::warn,
                            remoteCommand ? "Control point is null" : "Entity Update is null",
                            member);
            } else {
                status = co_await detail::OnCallerContext(characteristic->WriteValueAsync(
                    std::move(buffer), plat::bluetooth::GattWriteOption::WriteWithResponse));
                Logger::Log("status=" + GattUtils::StatusName(*status), member);
            }
        } catch (...) {
            locked = std::current_exception();
        }
        grant->Dispose();
        if (locked) {
            std::rethrow_exception(locked);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return status;
    }
    if (detail::Is<plat::OperationCanceledException>(failure)) {
        Logger::Log("Task cancelled", member);
        co_return std::nullopt;
    }
    if (BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure), member);
        co_return std::nullopt;
    }
    std::rethrow_exception(failure);
}

void AmsGattService::RemoteCommand(RemoteCommandID command) {
    Logger::Log("command=" + ToString(command), "RemoteCommand");
    {
        std::lock_guard lock(_characMutex);
        if (!_characRemoteCommand) {
            Logger::Log(level_enum::err, "Not connected!", "RemoteCommand");
            return;
        }
    }
    // Fire and forget: an unexpected failure is logged at err and reported.
    BtThreading::ObserveFireAndForget(SendRemoteCommand(command));
}

plat::Task<void> AmsGattService::SendRemoteCommand(RemoteCommandID command) {
    const auto self = Self();
    Bytes buffer(1, static_cast<std::uint8_t>(command));
    co_await WriteToRemoteCommand(std::move(buffer));
}

void AmsGattService::EntityUpdateCharacteristicOnValueChanged(
    const plat::bluetooth::GattValueChangedEventArgs& args) {
    BtThreading::Post([value = args.CharacteristicValue]() -> plat::Task<void> {
        HandleEntityUpdateValueChange(value);
        return plat::CompletedTask();
    });
}

void AmsGattService::HandleEntityUpdateValueChange(const Bytes& value) {
    Logger::LogFunction("HandleEntityUpdateValueChange");
    if (value.size() < 3) {
        return;
    }
    const auto entity = value[0];
    const auto attribute = value[1];
    const auto flags = value[2];
    const auto text = DecodeUtf8Lossy(std::span(value).subspan(3));
    Logger::Log(fmt::format("entityId={}", entity), "HandleEntityUpdateValueChange");
    Logger::Log(fmt::format("attributeId={}", attribute), "HandleEntityUpdateValueChange");
    Logger::Log(fmt::format("entityFlagsId={}", flags), "HandleEntityUpdateValueChange");
    switch (static_cast<EntityID>(entity)) {
        case EntityID::Player:
            LogPlayer(attribute, text);
            return;
        case EntityID::Queue:
            LogQueue(attribute, text);
            return;
        case EntityID::Track:
            LogTrack(attribute, text);
            return;
    }
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
