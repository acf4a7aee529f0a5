#pragma once

// The enumeration over records that their sources (the Bluetooth simulator, the phone-line
// layer, tests) add, change and remove. Queries and watchers see each change; every
// completion and watcher event is posted to the store's context, never run inside the call
// that caused it. Test controls make the next calls fail, answer no collection, hold stops
// and abort watchers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/SyncContext.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/devices/DevicePairing.h"

namespace plat::devices {

// A device as its source knows it: every property it has, not only the requested ones.
struct DeviceRecord {
    std::string Id;
    std::string Name;
    DeviceInformationKind Kind = DeviceInformationKind::Unknown;
    DeviceProperties Properties;
    std::shared_ptr<IDeviceInformationPairing> Pairing;
    bool IsDefault = false;
    bool IsEnabled = true;
};

// The calls a control can make fail.
enum class DeviceStoreOperation {
    FindAll,
    CreateFromId,
    CreateWatcher,
    StartWatcher,
};

class InMemoryDeviceStore final : public IDeviceEnumeration,
                                  public std::enable_shared_from_this<InMemoryDeviceStore> {
public:
    [[nodiscard]] static std::shared_ptr<InMemoryDeviceStore> Create(
        std::shared_ptr<SyncContext> context);
    ~InMemoryDeviceStore() override;

    // --- Records. A report carries "System.ItemNameDisplay" (the name), the record's
    // "System.Devices.DeviceInstanceId" if it has one, then each requested property in the
    // order requested (empty when the record lacks it).

    // Throws plat::ArgumentException for an empty id or one already present.
    void Add(DeviceRecord record);
    // Sets each named property; "System.ItemNameDisplay" as text renames the device. Watchers
    // report an update of what they report, or an add or removal where the match changed.
    // False for an unknown id.
    bool UpdateProperties(std::string_view id, const DeviceProperties& changes);
    // False for an unknown id.
    bool Remove(std::string_view id);
    // Attaches (or, with null, detaches) the record's pairing object. False for an unknown id.
    bool SetPairing(std::string_view id, std::shared_ptr<IDeviceInformationPairing> pairing);
    [[nodiscard]] std::optional<DeviceRecord> Find(std::string_view id) const;
    [[nodiscard]] std::vector<DeviceRecord> Records() const;

    // --- Controls.

    // The next call of `operation` fails with plat::PlatformException(hresult).
    void FailNext(DeviceStoreOperation operation, std::int32_t hresult);
    // The next FindAllAsync answers no collection.
    void AnswerNoCollectionNext();
    // While held, a stopping watcher stays Stopping; releasing reports every held stop.
    void HoldStops();
    void ReleaseStops();
    // Every running watcher, and every watcher whose stop is held, ends Aborted and reports
    // Stopped; a stop already on its way finishes as Stopped.
    void AbortWatchers();
    // Watchers Started, EnumerationCompleted or Stopping.
    [[nodiscard]] std::size_t ActiveWatcherCount() const;

    // --- IDeviceEnumeration.
    [[nodiscard]] Task<std::optional<DeviceInformationCollection>> FindAllAsync(
        std::string selector, PropertyNames additionalProperties) override;
    [[nodiscard]] Task<DeviceInformation> CreateFromIdAsync(
        std::string id, PropertyNames additionalProperties) override;
    [[nodiscard]] std::shared_ptr<IDeviceWatcher> CreateWatcher(
        std::string selector, PropertyNames additionalProperties,
        std::optional<DeviceInformationKind> kind) override;

private:
    class Watcher;
    struct State;

    explicit InMemoryDeviceStore(std::shared_ptr<SyncContext> context);

    std::shared_ptr<State> state_;
};

}  // namespace plat::devices
