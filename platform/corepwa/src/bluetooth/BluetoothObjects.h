#pragma once

// The stand-in core's objects of the `bluetooth` module: peers, vectors of peers and the
// service base, the first two and the last kept under shared ownership (SharedObjects.h).

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CallbackClasses.h"
#include "SharedObjects.h"
#include "corepwa/bluetooth_rows.h"

namespace plat::corepwa::bluetooth {

namespace rows = ::corepwa::rows::bluetooth;
namespace slots = ::corepwa::slots::bluetooth;

inline constexpr ClassId kBluetoothPeer{"BluetoothPeer"};
inline constexpr ClassId kBluetoothPeerObject{"BluetoothPeer object"};
inline constexpr ClassId kBluetoothPeerVector{"BluetoothPeerVector"};
inline constexpr ClassId kIBluetoothService{"IBluetoothService"};
inline constexpr ClassId kIBluetoothServiceObject{"IBluetoothService object"};

// The device types, one higher than the major device class for the ten majors that have one.
enum class DeviceType : std::int32_t { None = 0 };
[[nodiscard]] std::int32_t DeviceTypeOf(std::uint32_t deviceClass) noexcept;

// A remote device as the core records it. Freshness: a new peer is fresh; markStale makes
// it stale until the next touch.
class PeerCore {
public:
    PeerCore(std::optional<MacAddress> address, WideText name, std::uint32_t deviceClass,
             bool paired);
    PeerCore(const PeerCore&) = delete;
    PeerCore& operator=(const PeerCore&) = delete;

    // Records the address as a view of this peer; after the object is registered.
    void Publish();

    // The borrowed address, null when the peer has none.
    [[nodiscard]] MacAddress* Address() noexcept { return hasAddress_ ? &address_ : nullptr; }
    [[nodiscard]] WideText Name() const;
    [[nodiscard]] std::uint32_t DeviceClass() const;
    [[nodiscard]] bool Paired() const;
    void Update(WideText name, std::uint32_t deviceClass, bool paired);
    void Touch() noexcept { stale_.store(false); }
    void MarkStale() noexcept { stale_.store(true); }
    [[nodiscard]] bool Stale() const noexcept { return stale_.load(); }

private:
    MacAddress address_;
    const bool hasAddress_;
    mutable std::mutex mutex_;
    WideText name_;
    std::uint32_t deviceClass_;
    bool paired_;
    std::atomic<bool> stale_{false};
};

using Peers = SharedObjects<PeerCore>;
using PeerVectorData = std::vector<std::shared_ptr<PeerCore>>;

// A peer handle as a vector element: taken as a reference of the vector's own, given out as
// a new handle (null for a null element).
struct PeerElement {
    static std::shared_ptr<PeerCore> Take(void* handle) {
        return Peers::OfOptional(handle, kBluetoothPeer, "BluetoothPeerVector");
    }
    static void* Give(const std::shared_ptr<PeerCore>& peer) {
        return Peers::NewHandle(peer, kBluetoothPeer);
    }
};

// The service base: its override slots and its two signals (views of the object).
//
// A slot call is counted in flight from the moment it is taken from its slot until the
// program's entry point returns; connecting slots (the program's Dispose connects nulls)
// waits for the calls in flight on other threads, so no program code runs after it. A slot
// re-entered on the same object and thread from inside its own call (an override calling
// the base operation, which has no explicit entry) runs the core's own implementation, or
// raises invalid-operation where there is none.
class ServiceCore : public std::enable_shared_from_this<ServiceCore> {
public:
    static constexpr std::size_t kSlotCount = slots::IBluetoothService::kSlotCount;

    ServiceCore() = default;
    ServiceCore(const ServiceCore&) = delete;
    ServiceCore& operator=(const ServiceCore&) = delete;
    virtual ~ServiceCore() = default;

    // The core's own implementations. A bare service has no connect or disconnect; its
    // forceDisconnect has no link to drop and answers 0. Completions are copies the callee
    // owns (CopyCompletion), null for none.
    [[nodiscard]] virtual bool HasOwnConnect() const noexcept { return false; }
    virtual void OwnConnect(std::shared_ptr<PeerCore> peer, void* completion);
    virtual void OwnDisconnect(void* completion);
    virtual void OwnForceDisconnect(void* completion);
    // Emits onDisconnected with `ec` (borrowed).
    void OwnDispatchOnDisconnected(void* ec, std::string_view entry);
    // dispatchOnDisconnected as the entry runs it: slot 3, or the core's own.
    void DispatchOnDisconnected(void* ec, std::string_view entry);

    void Publish();
    [[nodiscard]] callbacks::SignalCore& OnDisconnected() noexcept { return onDisconnected_; }
    [[nodiscard]] callbacks::SignalCore& OnEventError() noexcept { return onEventError_; }

    // Replaces the slots; returns once the slot calls in flight on other threads returned.
    void ConnectSlots(const std::array<callbacks::ErasedEntry, kSlotCount>& entries);
    // Whether a ConnectSlots is waiting for slot calls in flight (test controls).
    [[nodiscard]] bool WaitForConnectWaiting(std::chrono::milliseconds deadline);

    // Runs slot `slot` through `call(entry)` when the program connected it and this is not
    // a re-entry; otherwise `own()`, or invalid-operation when `own` is empty.
    void Dispatch(std::size_t slot, const std::function<void(callbacks::ErasedEntry)>& call,
                  const std::function<void()>& own);

private:
    [[nodiscard]] std::size_t InFlightElsewhereLocked() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<callbacks::ErasedEntry, kSlotCount> slots_{};
    std::map<std::thread::id, int> inFlight_;
    int connectsWaiting_ = 0;
    callbacks::SignalCore onDisconnected_;
    callbacks::SignalCore onEventError_;
};

using Services = SharedObjects<ServiceCore>;

// Completion handlers (ErrorCodeCallback): a copy of the caller's for the receiver to own
// (null for null), and its answer, later, from the core's thread (the copy is released then).
[[nodiscard]] void* CopyCompletion(void* callback, std::string_view entry);
void AnswerFromCoreThread(void* completion, std::int32_t code);

}  // namespace plat::corepwa::bluetooth

namespace plat::corepwa::callbacks {

template <>
struct SharedObject<abi::BluetoothPeer> {
    static void* Copy(void* handle, std::string_view entry) {
        return bluetooth::Peers::NewHandle(
            bluetooth::Peers::Of(handle, bluetooth::kBluetoothPeer, entry),
            bluetooth::kBluetoothPeer);
    }
    static std::string Describe(void* handle, std::string_view entry);
};

template <>
struct BorrowedObject<abi::BluetoothPeerVector> {
    static std::string Describe(void* address, std::string_view entry) {
        return fmt::format(
            "BluetoothPeerVector({})",
            Expect<bluetooth::PeerVectorData>(address, bluetooth::kBluetoothPeerVector, entry)
                ->size());
    }
};

}  // namespace plat::corepwa::callbacks
