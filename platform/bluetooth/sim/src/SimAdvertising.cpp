/*
 * Implements the simulated advertisement watchers and carries a phone's advertisements to them.
 * Start puts a watcher on the core's list, Broadcast walks that list and picks the watchers whose
 * status and filter let an advertisement through, and AbortWatchers ends the started ones with an
 * error. Status, mode, filter and the list are guarded by the core's one mutex, while events go
 * out through the core's Deliver after that mutex is released.
 */
#include <algorithm>

#include "SimObjects.h"

namespace plat::bluetooth::sim::detail {

using Status = BluetoothLEAdvertisementWatcherStatus;

// Must be owned by a shared_ptr, as MakeWatcher arranges: Start registers a weak reference to
// itself, and queued events hold a strong one so the watcher outlives them.
class SimWatcher final : public IAdvertisementWatcher,
                         public std::enable_shared_from_this<SimWatcher> {
public:
    explicit SimWatcher(std::shared_ptr<SimCore> core) : core_(std::move(core)) {}

    BluetoothLEScanningMode ScanningMode() const override {
        std::lock_guard lock(core_->Mutex);
        return mode_;
    }
    void SetScanningMode(BluetoothLEScanningMode mode) override {
        std::lock_guard lock(core_->Mutex);
        mode_ = mode;
    }
    BluetoothLEAdvertisementFilter AdvertisementFilter() const override {
        std::lock_guard lock(core_->Mutex);
        return filter_;
    }
    void SetAdvertisementFilter(BluetoothLEAdvertisementFilter filter) override {
        std::lock_guard lock(core_->Mutex);
        filter_ = std::move(filter);
    }
    BluetoothLEAdvertisementWatcherStatus Status() const override {
        std::lock_guard lock(core_->Mutex);
        return status_;
    }

    // Does nothing when already started. Without an adapter, a radio or the On state, the status
    // becomes Aborted at once and Stopped follows with RadioNotAvailable; a later Start may try
    // again.
    void Start() override {
        bool abort = false;
        {
            std::lock_guard lock(core_->Mutex);
            if (status_ == Status::Started) {
                return;
            }
            abort = !core_->HasAdapter || !core_->HasRadio || core_->Radio != RadioState::On;
            status_ = abort ? Status::Aborted : Status::Started;
            if (!abort) {
                // The list holds weak references, so destroyed watchers leave dead entries that
                // are cleared here.
                std::erase_if(core_->Watchers, [](const auto& weak) { return weak.expired(); });
                core_->Watchers.push_back(weak_from_this());
            }
        }
        if (abort) {
            RaiseStopped(BluetoothError::RadioNotAvailable);
        }
    }

    // Stops in two steps: Stopping at once, which already keeps new advertisements out, then
    // Stopped from the delivered callback.
    void Stop() override {
        {
            std::lock_guard lock(core_->Mutex);
            if (status_ != Status::Started) {
                return;
            }
            status_ = Status::Stopping;
        }
        auto self = shared_from_this();
        core_->Deliver([self] {
            {
                std::lock_guard lock(self->core_->Mutex);
                // Set before the event is raised, and the lock is released in between, so a
                // handler can call Status and read Stopped.
                self->status_ = Status::Stopped;
            }
            self->stopped_.Raise(BluetoothLEAdvertisementWatcherStoppedEventArgs{});
        });
    }

    // Acts on a started watcher only, so one that is already Stopping gets no additional error
    // event from here.
    void Abort() {
        {
            std::lock_guard lock(core_->Mutex);
            if (status_ != Status::Started) {
                return;
            }
            status_ = Status::Aborted;
        }
        RaiseStopped(BluetoothError::RadioNotAvailable);
    }

    // Called with the core's lock held: whether this watcher reports `advertisement`.
    [[nodiscard]] bool PassesLocked(const BluetoothLEAdvertisement& advertisement) const {
        if (status_ != Status::Started) {
            return false;
        }
        // A name in the filter must match exactly; an unset one accepts any name.
        if (filter_.LocalName && *filter_.LocalName != advertisement.LocalName) {
            return false;
        }
        // Every filter UUID must be advertised, and extra ones do no harm: a filter of A and B
        // passes A, B, C but rejects A alone. An empty list passes everything.
        return std::all_of(filter_.ServiceUuids.begin(), filter_.ServiceUuids.end(),
                           [&](const Guid& uuid) {
                               return std::find(advertisement.ServiceUuids.begin(),
                                                advertisement.ServiceUuids.end(),
                                                uuid) != advertisement.ServiceUuids.end();
                           });
    }

    Event<const BluetoothLEAdvertisementReceivedEventArgs&>& Received() override {
        return received_;
    }
    Event<const BluetoothLEAdvertisementWatcherStoppedEventArgs&>& Stopped() override {
        return stopped_;
    }

private:
    void RaiseStopped(BluetoothError error) {
        auto self = shared_from_this();
        core_->Deliver([self, error] {
            BluetoothLEAdvertisementWatcherStoppedEventArgs args;
            args.Error = error;
            self->stopped_.Raise(args);
        });
    }

    std::shared_ptr<SimCore> core_;
    BluetoothLEScanningMode mode_ = BluetoothLEScanningMode::Passive;
    BluetoothLEAdvertisementFilter filter_;
    BluetoothLEAdvertisementWatcherStatus status_ = Status::Created;
    Event<const BluetoothLEAdvertisementReceivedEventArgs&> received_;
    Event<const BluetoothLEAdvertisementWatcherStoppedEventArgs&> stopped_;
};

std::shared_ptr<IAdvertisementWatcher> MakeWatcher(std::shared_ptr<SimCore> core) {
    return std::make_shared<SimWatcher>(std::move(core));
}

// Does nothing while the PC's radio is unusable. Receivers are chosen at the time of the call, so
// a filter changed later does not affect reports already queued.
void Broadcast(const std::shared_ptr<SimCore>& core, std::uint64_t address,
               const BluetoothLEAdvertisement& advertisement, std::int16_t rssi) {
    std::vector<std::shared_ptr<SimWatcher>> receivers;
    {
        std::lock_guard lock(core->Mutex);
        if (!core->HasAdapter || !core->HasRadio || core->Radio != RadioState::On) {
            return;
        }
        for (const auto& weak : core->Watchers) {
            auto watcher = weak.lock();
            if (watcher && watcher->PassesLocked(advertisement)) {
                receivers.push_back(std::move(watcher));
            }
        }
    }
    BluetoothLEAdvertisementReceivedEventArgs args;
    args.BluetoothAddress = address;
    args.RawSignalStrengthInDBm = rssi;
    args.Advertisement = advertisement;
    args.Timestamp = core->Options.Clock->WallNow();
    for (const auto& watcher : receivers) {
        // The callback copies the arguments and holds the watcher, since both must last until the
        // event context runs it.
        core->Deliver([watcher, args] { watcher->Received().Raise(args); });
    }
}

void AbortWatchers(const std::shared_ptr<SimCore>& core) {
    std::vector<std::shared_ptr<SimWatcher>> running;
    {
        std::lock_guard lock(core->Mutex);
        for (const auto& weak : core->Watchers) {
            if (auto watcher = weak.lock()) {
                // Takes every live watcher, started or not; Abort itself skips those not started.
                running.push_back(std::move(watcher));
            }
        }
    }
    for (const auto& watcher : running) {
        // Called outside the lock because Abort takes the same mutex.
        watcher->Abort();
    }
}

}  // namespace plat::bluetooth::sim::detail
