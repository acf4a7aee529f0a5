#pragma once

// A GATT service whose service and characteristic UUIDs are chosen at run time: indications of
// one characteristic arrive as ReceivedData, WriteData writes to a second, ReadData reads a
// third. A new instance per request; the container builds it with the named arguments
// "serviceUuid", "characIndicateUuid", "characWriteUuid", "characReadUuid" (UUID texts, an
// empty one for a characteristic not used) and "dispatcher".
//
// Threads: reads, writes and received values are serialised by the service's own lock;
// every event is raised on the service's dispatcher.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "BleClient/Gatt/GattServiceBase.h"
#include "plat/bluetooth/Rfcomm.h"

namespace plat::ioc {
class Resolver;
}

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class IGenericGattService : public virtual IGattService {
public:
    [[nodiscard]] virtual plat::Event<>& RegisteredEvents() = 0;
    [[nodiscard]] virtual plat::Event<>& UnregisteredEvents() = 0;
    [[nodiscard]] virtual plat::Event<const plat::bluetooth::Bytes&>& ReceivedData() = 0;
    // Completes once the write succeeded; a wait for the lock that a clean-up ends completes
    // without writing.
    [[nodiscard]] virtual plat::Task<void> WriteData(plat::bluetooth::Bytes data) = 0;
    // The characteristic's current value; none when a clean-up ended the wait for the lock.
    [[nodiscard]] virtual plat::Task<std::optional<plat::bluetooth::Bytes>> ReadData() = 0;
};

class GenericGattService final : public GattServiceBase, public IGenericGattService {
public:
    static constexpr std::size_t MAX_WRITE_BYTES = 500;
    static constexpr std::chrono::milliseconds CHARAC_READ_TIMEOUT{5000};
    static constexpr const char* LOCK_NAME = "Bluetooth/BleClient/Gatt/GenericGattService";

    // Throws plat::FormatException for a service UUID (or a non-empty characteristic UUID)
    // that is not a GUID. Use Construct (or Create) so the service is registered.
    GenericGattService(std::shared_ptr<IGattServiceContainer> serviceContainer,
                       const std::string& serviceUuid, const std::string& characIndicateUuid,
                       const std::string& characWriteUuid, const std::string& characReadUuid,
                       std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher = nullptr);

    [[nodiscard]] static std::shared_ptr<GenericGattService> Create(plat::ioc::Resolver& resolver);

    void Dispose() override;

    [[nodiscard]] plat::Event<>& RegisteredEvents() override { return _registeredEvents; }
    [[nodiscard]] plat::Event<>& UnregisteredEvents() override { return _unregisteredEvents; }
    [[nodiscard]] plat::Event<const plat::bluetooth::Bytes&>& ReceivedData() override {
        return _receivedData;
    }
    [[nodiscard]] plat::Task<void> WriteData(plat::bluetooth::Bytes data) override;
    [[nodiscard]] plat::Task<std::optional<plat::bluetooth::Bytes>> ReadData() override;

protected:
    [[nodiscard]] plat::Task<void> InitCharacteristics(
        const Characteristics& chars, plat::CancellationToken cancellationToken) override;
    void CleanupCharacteristics() override;

private:
    using CharacteristicPtr = std::shared_ptr<plat::bluetooth::IGattCharacteristic>;

    [[nodiscard]] static CharacteristicPtr Find(const Characteristics& chars,
                                                const std::optional<plat::Guid>& uuid);
    [[nodiscard]] CharacteristicPtr Characteristic(const CharacteristicPtr& slot) const;
    [[nodiscard]] plat::Task<void> WriteLocked(plat::bluetooth::Bytes data);
    [[nodiscard]] plat::Task<std::optional<plat::bluetooth::Bytes>> ReadLocked();
    void OnValueChanged(const plat::bluetooth::GattValueChangedEventArgs& args);
    void HandleValueChangedLocked(const plat::bluetooth::Bytes& value);
    [[nodiscard]] std::shared_ptr<GenericGattService> Self();

    plat::Event<> _registeredEvents;
    plat::Event<> _unregisteredEvents;
    plat::Event<const plat::bluetooth::Bytes&> _receivedData;
    Tasks::AsyncLock _lock{LOCK_NAME};
    const std::optional<plat::Guid> _characReadUuid;
    const std::optional<plat::Guid> _characWriteUuid;
    const std::optional<plat::Guid> _characIndicateUuid;
    // Set on the dispatcher; copied out under the mutex by callers on other threads.
    mutable std::mutex _characMutex;
    CharacteristicPtr _characRead;
    CharacteristicPtr _characWrite;
    CharacteristicPtr _characIndicate;
    plat::EventToken _valueChangedToken{};
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
