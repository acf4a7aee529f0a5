#pragma once

// The client of the phone's media service: registers for the player's, queue's and track's
// entity updates, writes what they say to the log, and sends the player remote commands. It
// keeps no media state and raises no events of its own beyond the base's. Built and tested,
// but no installer registers it.
//
// Threads. Set-up and clean-up run on the Bluetooth dispatcher (the base's); updates are
// posted there and parsed one at a time. Every write to the phone passes `_mutex` in arrival
// order. The commands may be called from any thread and return at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "BleClient/Gatt/GattServiceBase.h"
#include "plat/bluetooth/Rfcomm.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class IAmsService : public virtual IGattService {
public:
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void PrevoiusTrack() = 0;
    virtual void NextTrack() = 0;
    virtual void TogglePlayPause() = 0;
};

class AmsGattService final : public GattServiceBase, public IAmsService {
public:
    enum class RemoteCommandID : std::uint8_t {
        Play = 0,
        Pause = 1,
        TogglePlayPause = 2,
        NextTrack = 3,
        PreviousTrack = 4,
        VolumeUp = 5,
        VolumeDown = 6,
        AdvanceRepeatMode = 7,
        AdvanceShuffleMode = 8,
        SkipForward = 9,
        SkipBackward = 10,
        LikeTrack = 11,
        DislikeTrack = 12,
        BookmarkTrack = 13,
    };
    enum class EntityID : std::uint8_t { Player = 0, Queue = 1, Track = 2 };
    enum class PlayerAttributeID : std::uint8_t { Name = 0, PlaybackInfo = 1, Volume = 2 };
    enum class QueueAttributeID : std::uint8_t { Index = 0, Count = 1, ShuffleMode = 2, RepeatMode = 3 };
    enum class TrackAttributeID : std::uint8_t { Artist = 0, Album = 1, Title = 2, Duration = 3 };
    enum class EntityFlags : std::uint8_t {
        EntityUpdateFlagTruncated = 1,
        Reserved1 = 2,
        Reserved2 = 4,
        Reserved3 = 8,
        Reserved4 = 16,
        Reserved5 = 32,
        Reserved6 = 64,
        Reserved7 = 128,
    };
    enum class PlaybackState : std::int32_t { Paused = 0, Playing = 1, Rewinding = 2, FastForwarding = 3 };
    enum class ShuffleMode : std::int32_t { Off = 0, One = 1, All = 2 };
    enum class RepeatMode : std::int32_t { Off = 0, One = 1, All = 2 };

    static const plat::Guid AMS_SERVICE_UUID;
    static const plat::Guid REMOTE_COMMAND_CHARACTERISTIC_UUID;
    static const plat::Guid ENTITY_UPDATE_CHARACTERISTIC_UUID;
    static const plat::Guid ENTITY_ATTRIBUTE_CHARACTERISTIC_UUID;
    static constexpr const char* LOCK_NAME = "Bluetooth/BleClient/Gatt/AmsGattService";

    // Use Construct (or Create) so the service is registered.
    explicit AmsGattService(std::shared_ptr<IGattServiceContainer> serviceContainer);
    [[nodiscard]] static std::shared_ptr<AmsGattService> Create(plat::ioc::Resolver& resolver);

    void Play() override { RemoteCommand(RemoteCommandID::Play); }
    void Pause() override { RemoteCommand(RemoteCommandID::Pause); }
    void TogglePlayPause() override { RemoteCommand(RemoteCommandID::TogglePlayPause); }
    void NextTrack() override { RemoteCommand(RemoteCommandID::NextTrack); }
    void PrevoiusTrack() override { RemoteCommand(RemoteCommandID::PreviousTrack); }

    // Logs what one entity update says, at debug; an update under 3 bytes is ignored.
    static void HandleEntityUpdateValueChange(const plat::bluetooth::Bytes& value);

protected:
    [[nodiscard]] plat::Task<void> InitCharacteristics(
        const Characteristics& chars, plat::CancellationToken cancellationToken) override;
    void CleanupCharacteristics() override;

private:
    using CharacteristicPtr = std::shared_ptr<plat::bluetooth::IGattCharacteristic>;

    [[nodiscard]] std::shared_ptr<AmsGattService> Self();
    void RemoteCommand(RemoteCommandID command);
    [[nodiscard]] plat::Task<void> SendRemoteCommand(RemoteCommandID command);
    [[nodiscard]] plat::Task<plat::bluetooth::GattCommunicationStatus> RegisterToEntityUpdate(
        std::string_view name, plat::bluetooth::Bytes registration);
    [[nodiscard]] plat::Task<plat::bluetooth::GattCommunicationStatus> WriteToEntityUpdate(
        plat::bluetooth::Bytes buffer);
    [[nodiscard]] plat::Task<void> WriteToRemoteCommand(plat::bluetooth::Bytes buffer);
    // The written status, or none after a cancellation or a known Bluetooth failure (logged).
    [[nodiscard]] plat::Task<std::optional<plat::bluetooth::GattCommunicationStatus>> WriteLocked(
        bool remoteCommand, plat::bluetooth::Bytes buffer, const char* member);
    void EntityUpdateCharacteristicOnValueChanged(
        const plat::bluetooth::GattValueChangedEventArgs& args);

    Tasks::AsyncLock _mutex{LOCK_NAME};
    // Written on the Bluetooth dispatcher, read by commands from any thread.
    mutable std::mutex _characMutex;
    CharacteristicPtr _characRemoteCommand;
    CharacteristicPtr _characEntityUpdate;
    CharacteristicPtr _characEntityAttribute;
    plat::EventToken _entityUpdateToken{};
};

[[nodiscard]] std::string ToString(AmsGattService::RemoteCommandID command);

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
