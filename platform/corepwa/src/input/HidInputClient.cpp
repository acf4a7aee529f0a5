// The core's HID input client: a session of the service base whose link is the HID device
// role (corepwa/host.h). The PC is the HID device; what the program raises through the input
// context becomes reports of the core's packer, handed to the role on the service's worker,
// so raising an event never waits on the role. Nothing is sent while paused or not connected;
// dimensions and rotation are taken at any time.
//
// Connecting: the role's Connect with the peer's address text; 0 is connected (answered,
// then onHidSdpRefresh(0) when the refresh is on, then onConnected, then the context's
// getSystemMouseSpeed and getInputSurfaceRectWithinScreen from the core's thread), any other
// result answers kConnectFailed. The role's disconnection and the idle time-out (no event for
// that long on the core's clock; 0 never) are link losses: 20005.

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ContextCore.h"
#include "CoreClock.h"
#include "CoreThread.h"
#include "HidPacker.h"
#include "Shim.h"
#include "bluetooth/CoreBluetoothService.h"
#include "corepwa/host.h"
#include "corepwa/input_rows.h"
#include "corepwa/testing.h"

namespace plat::corepwa {

namespace irows = ::corepwa::rows::input;

namespace input {
namespace {

// Handles of this client are recorded under this class, while the object behind them is made under
// kIBluetoothServiceObject, so a service-level handle can lead to the same client.
inline constexpr ClassId kHidInputClient{"HidInputClient"};
inline constexpr std::int32_t kConnectFailed = 20002;
// The configuration entries that WantsDigitizer reads: a text under "hint" and a bool under
// "apple". An entry holding another type counts as absent.
inline constexpr const char* kHintKey = "hint";
inline constexpr const char* kAppleKey = "apple";
inline constexpr std::string_view kAndroidHint = "android";

namespace abi = callbacks::abi;
using ErrorCodeFamily = abi::common::ErrorCodeCallback;
using VoidFamily = abi::common::VoidCallback;

// Writes the low 48 bits of the peer's address as six pairs of upper-case hex digits, highest byte
// first. A peer without an address counts as 0 and gives six 00 pairs; a value of 10 gives five 00
// pairs and then 0A.
std::string AddressText(const bluetooth::PeerCore& peer) {
    auto* address = const_cast<bluetooth::PeerCore&>(peer).Address();
    const std::uint64_t value = address == nullptr ? 0 : address->value;
    return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", (value >> 40) & 0xFF,
                       (value >> 32) & 0xFF, (value >> 24) & 0xFF, (value >> 16) & 0xFF,
                       (value >> 8) & 0xFF, value & 0xFF);
}

// Whether a configuration asks for the touch digitizer: "hint" "android" and not "apple".
bool WantsDigitizer(const KVStore& config) {
    // Both answers start as false, so an empty configuration asks for no digitizer. With "hint" =
    // "android" the result is true; adding "apple" = true makes it false, and "apple" = false
    // leaves it true.
    bool apple = false;
    if (const auto it = config.entries.find(kAppleKey); it != config.entries.end()) {
        if (const auto* value = std::get_if<bool>(&it->second.value)) {
            apple = *value;
        }
    }
    bool android = false;
    if (const auto it = config.entries.find(kHintKey); it != config.entries.end()) {
        if (const auto* value = std::get_if<NarrowText>(&it->second.value)) {
            // The text itself may be null, so it is checked before it is compared. The comparison
            // is exact: "Android" does not match.
            android = value->has_value() && **value == kAndroidHint;
        }
    }
    return android && !apple;
}

// Three threads meet here: events arrive on the raising thread, packing and sending run on the
// worker, and the connected signals go out on the core's thread. The atomics and mutex_ carry what
// crosses between them. An instance must be owned by a shared_ptr before a context is set, an
// event is taken or a link is opened, because Self() relies on shared_from_this.
class HidClientCore final : public bluetooth::CoreBluetoothService {
public:
    explicit HidClientCore(bool digitizer) : packer_(digitizer) {}
    // Listeners and the idle timer hold weak references, so a late call finds no client and does
    // nothing. Removing them here keeps a context or the clock that outlives the client from
    // carrying dead entries.
    ~HidClientCore() override {
        DisconnectListeners();
        CancelIdleTimer();
    }

    // Runs after construction, once per client. The owner key uses the same object class that
    // Clients::Make is given, which ties both signals to this object in the registry.
    void PublishAll() {
        Publish();
        const Registry::Key owner{this, &bluetooth::kIBluetoothServiceObject};
        const auto& errorSignal = callbacks::Classes<ErrorCodeFamily>::signal;
        Registry::Instance().AddView(&onHidSdpRefresh_, errorSignal, owner);
        Registry::Instance().AddView(&onConnected_, callbacks::Classes<VoidFamily>::signal, owner);
    }
    [[nodiscard]] callbacks::SignalCore& OnHidSdpRefresh() noexcept { return onHidSdpRefresh_; }
    [[nodiscard]] callbacks::SignalCore& OnConnected() noexcept { return onConnected_; }

    // Keeps a share of `context` (null lets the previous one go) and listens to its signals.
    void SetContext(std::shared_ptr<ContextCore> context);
    // The flag is read when the connected signals are raised, so a change made after that takes
    // effect with the next connection.
    void SetSdpRefresh(bool refresh) noexcept { sdpRefresh_.store(refresh); }
    void SetIdleTimeout(std::uint64_t ms);
    // Takes effect for events raised from now on. An event queued before the pause has already
    // been marked for sending and still goes out.
    void SetPaused(bool paused) noexcept { paused_.store(paused); }
    // Waits for the worker to run what it had queued (never from the worker).
    void FlushWorker() {
        // The promise can be captured by reference because this call does not return before the
        // worker has set it. Called from the worker, the wait would block the very thread that has
        // to run the work.
        std::promise<void> done;
        PostWork([&done] { done.set_value(); });
        done.get_future().wait();
    }

    [[nodiscard]] testing::HidClientInfo Info() const {
        // The lock is for the time-out and the context. The paused and refresh flags are atomic,
        // and the packer's digitizer flag is const, so it may be read here although the packer
        // otherwise belongs to the worker.
        std::lock_guard lock(mutex_);
        return {idleTimeoutMs_, paused_.load(),     sdpRefresh_.load(),
                packer_.Digitizer(), context_ != nullptr, CurrentState() == State::Connected};
    }

protected:
    std::int32_t OpenLink(const bluetooth::PeerCore& peer) override;
    void CloseLink() override;
    void LinkOpened() override;

private:
    using Pack = std::function<HidPacker::Reports(HidPacker&)>;

    [[nodiscard]] std::shared_ptr<HidClientCore> Self() {
        return std::static_pointer_cast<HidClientCore>(shared_from_this());
    }
    // One event from the raising thread: restarts the idle time-out and queues its packing.
    // `always` packs also while paused or not connected (dimensions, rotation).
    void Event(Pack pack, bool always = false);
    void ListenToContext(ContextCore& context);
    void DisconnectListeners();
    void AskContext(const std::shared_ptr<ContextCore>& context);
    void RestartIdleTimer();
    void CancelIdleTimer();

    // Holds state from one event to the next, such as the held buttons, so events must be packed
    // in the order they were raised; the worker's queue gives that order.
    HidPacker packer_;                        // worker only
    // Set only after a successful Connect and emptied by CloseLink, so null means that there is no
    // link to send on.
    std::shared_ptr<host::IHidDevice> role_;  // worker only
    std::atomic<bool> paused_{false};
    std::atomic<bool> sdpRefresh_{false};
    // Guards context_, listeners_, idleTimeoutMs_ and idleTimer_. It is not recursive, so a method
    // must let it go before calling another that takes it.
    mutable std::mutex mutex_;
    std::shared_ptr<ContextCore> context_;
    std::vector<std::shared_ptr<SlotState>> listeners_;
    std::uint64_t idleTimeoutMs_ = 0;
    // The clock's id of the pending time-out; empty when none is scheduled or after it was
    // cancelled.
    std::optional<std::uint64_t> idleTimer_;
    callbacks::SignalCore onHidSdpRefresh_;
    callbacks::SignalCore onConnected_;
};

void HidClientCore::SetContext(std::shared_ptr<ContextCore> context) {
    // The old listeners go before the new ones are connected, so setting the same context twice
    // does not make each event count double.
    DisconnectListeners();
    if (context) {
        ListenToContext(*context);
    }
    std::lock_guard lock(mutex_);
    context_ = std::move(context);
}

void HidClientCore::ListenToContext(ContextCore& context) {
    // Weak, because the client keeps a share of the context and the context's signals keep the
    // listeners. A strong reference would close that circle and neither object would ever be
    // freed.
    std::weak_ptr<HidClientCore> weak = Self();
    std::vector<std::shared_ptr<SlotState>> listeners;
    // Fam cannot be deduced from the listener's type, which is why each call below spells it out
    // with template operator(). The returned slot states are collected so that DisconnectListeners
    // can undo exactly these connections.
    const auto listen = [&]<class Fam>(SignalIndex index,
                                       typename callbacks::Typed<Fam>::Listener listener) {
        listeners.push_back(
            context.Signal(index).ConnectOwn(callbacks::Typed<Fam>::Own(std::move(listener))));
    };
    // Common path of the listeners below. Each one reduces its signal's arguments to a small
    // function on the packer, and the packer is not touched until the worker runs that function.
    const auto on = [weak](Pack pack, bool always = false) {
        if (const auto self = weak.lock()) {
            self->Event(std::move(pack), always);
        }
    };
    // Only the scan code is used; the first argument and the last are ignored, and the packer
    // finds the key from the scan code alone.
    listen.template operator()<abi::common::TwoUintsIntCallback>(
        SignalIndex::onKeyDown, [on](std::uint32_t, std::uint32_t scan, std::int32_t) {
            on([scan](HidPacker& p) { return p.KeyDown(scan); });
        });
    listen.template operator()<abi::common::TwoUintCallback>(
        SignalIndex::onKeyUp, [on](std::uint32_t, std::uint32_t scan) {
            on([scan](HidPacker& p) { return p.KeyUp(scan); });
        });
    // The position that comes with a click is dropped. The report carries the button change with
    // no movement, so the pointer has to be moved by the move signals.
    listen.template operator()<abi::input::MouseEvent>(
        SignalIndex::onMouseClickDown, [on](std::int32_t button, std::int32_t, std::int32_t) {
            on([button](HidPacker& p) { return p.MouseButton(button, true); });
        });
    listen.template operator()<abi::input::MouseEvent>(
        SignalIndex::onMouseClickUp, [on](std::int32_t button, std::int32_t, std::int32_t) {
            on([button](HidPacker& p) { return p.MouseButton(button, false); });
        });
    listen.template operator()<abi::common::TwoIntCallback>(
        SignalIndex::onAbsoluteMouseMove, [on](std::int32_t x, std::int32_t y) {
            on([x, y](HidPacker& p) { return p.AbsoluteMove(x, y); });
        });
    listen.template operator()<abi::common::ThreeIntCallback>(
        SignalIndex::onRelativeMouseWheel, [on](std::int32_t delta, std::int32_t, std::int32_t) {
            on([delta](HidPacker& p) { return p.Wheel(delta); });
        });
    listen.template operator()<abi::common::TwoIntCallback>(
        SignalIndex::onRelativeMouseMove, [on](std::int32_t dx, std::int32_t dy) {
            on([dx, dy](HidPacker& p) { return p.RelativeMove(dx, dy); });
        });
    // Makes the listener for one contact state. Only the contact id and the position go on to the
    // packer.
    const auto pointer = [on](bool tip) {
        return [on, tip](std::int32_t, std::uint32_t id, std::int32_t x, std::int32_t y,
                         std::int32_t) {
            on([tip, id, x, y](HidPacker& p) { return p.Pointer(tip, id, x, y); });
        };
    };
    listen.template operator()<abi::input::PointerEvent>(SignalIndex::onPointerDown, pointer(true));
    listen.template operator()<abi::input::PointerEvent>(SignalIndex::onPointerUp, pointer(false));
    // An update counts as a contact that is still touching, so it is reported with the tip down,
    // as onPointerDown is.
    listen.template operator()<abi::input::PointerEvent>(SignalIndex::onPointerUpdate,
                                                         pointer(true));
    // Passed with `always`, so that a change made while paused or before connecting is known when
    // the next touch is scaled. The packer only stores the values, hence the empty list of
    // reports.
    listen.template operator()<abi::common::TwoIntDoubleIntCallback>(
        SignalIndex::onLogicalDimensionsChanged,
        [on](std::int32_t width, std::int32_t height, double, std::int32_t) {
            on(
                [width, height](HidPacker& p) {
                    p.SetDimensions(width, height);
                    return HidPacker::Reports{};
                },
                true);
        });
    listen.template operator()<abi::common::IntCallback>(
        SignalIndex::onRotationChanged, [on](std::int32_t degrees) {
            on(
                [degrees](HidPacker& p) {
                    p.SetRotation(degrees);
                    return HidPacker::Reports{};
                },
                true);
        });
    // The list is built without the lock and put in place at the end, so mutex_ is not held while
    // slots are being connected to the context.
    std::lock_guard lock(mutex_);
    listeners_ = std::move(listeners);
}

void HidClientCore::DisconnectListeners() {
    // Takes the list out under the lock and disconnects after releasing it. An event being handled
    // at that moment may need mutex_ in RestartIdleTimer, so it must not be held here. A second
    // call finds an empty list and does nothing.
    std::vector<std::shared_ptr<SlotState>> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners.swap(listeners_);
    }
    for (const auto& listener : listeners) {
        listener->Disconnect();
    }
}

void HidClientCore::Event(Pack pack, bool always) {
    // The state and the pause are read once, at the time of the event. Connected and not paused:
    // packed and sent. Connected but paused: a key is dropped at once, while a rotation is packed
    // without sending. Not connected: the same, and the idle timer is left alone.
    const bool connected = CurrentState() == State::Connected;
    const bool send = connected && !paused_.load();
    if (!always && !send) {
        return;
    }
    if (connected) {
        RestartIdleTimer();
    }
    // The strong reference keeps the client alive until its queued events have run.
    PostWork([self = Self(), pack = std::move(pack), send] {
        // Packing comes before the check, as dimensions and rotation must reach the packer even
        // when there is nothing to send to.
        auto reports = pack(self->packer_);
        // The state is read again because the link may have been lost between raising the event
        // and running this work.
        if (!send || !self->role_ || self->CurrentState() != State::Connected) {
            return;
        }
        for (const auto& report : reports) {
            self->role_->SendReport(report);
        }
    });
}

std::int32_t HidClientCore::OpenLink(const bluetooth::PeerCore& peer) {
    // The registered device is looked up at each connection, so one registered later is used from
    // the next connect on. Without one the connection fails right away.
    auto role = host::RegisteredHidDevice();
    if (!role) {
        return kConnectFailed;
    }
    std::weak_ptr<HidClientCore> weak = Self();
    // Set before Connect, so that a disconnection straight after connecting is not missed. The
    // weak reference keeps the role's callback from holding the client, which itself holds the
    // role.
    role->OnDisconnected([weak] {
        if (const auto self = weak.lock()) {
            self->CancelIdleTimer();
            self->LinkLost();
        }
    });
    if (role->Connect(AddressText(peer)) != 0) {
        // After a failure the callback is taken back and role_ stays null, so this attempt leaves
        // nothing that could later report a lost link.
        role->OnDisconnected(nullptr);
        return kConnectFailed;
    }
    role_ = std::move(role);
    return 0;
}

void HidClientCore::CloseLink() {
    CancelIdleTimer();
    // Emptying role_ first makes a second call harmless, for example when the idle time-out and a
    // disconnect both ask for the link to be closed.
    if (const auto role = std::exchange(role_, nullptr)) {
        // The callback is removed before Disconnect, so that closing the link from this side is
        // not reported as a lost link.
        role->OnDisconnected(nullptr);
        role->Disconnect();
    }
}

void HidClientCore::LinkOpened() {
    // The idle time counts from the opening of the link, so a connection on which no event ever
    // comes also times out.
    RestartIdleTimer();
    std::shared_ptr<ContextCore> context;
    {
        // Copies the share under the lock. The posted work then keeps the context alive even if
        // SetContext replaces it before the core's thread gets there.
        std::lock_guard lock(mutex_);
        context = context_;
    }
    PostToCoreThread([self = Self(), context = std::move(context)] {
        constexpr std::string_view kEntry = "HidInputClient";
        if (self->sdpRefresh_.load()) {
            // The error code, with value 0, exists only for this emission: it is adopted so that
            // slots can use its pointer, then taken out of the registry before it is freed. A slot
            // must not keep the pointer.
            auto* ec =
                Adopt(std::make_unique<ErrorCode>(ErrorCode{0, &GlobalCategory()}), kErrorCode);
            callbacks::Typed<ErrorCodeFamily>::Emit(self->onHidSdpRefresh_, kEntry, ec);
            Registry::Instance().RemoveObject(ec, kErrorCode);
            delete ec;
        }
        callbacks::Typed<VoidFamily>::Emit(self->onConnected_, kEntry);
        if (context) {
            self->AskContext(context);
        }
    });
}

// What the core reads of the PC once connected. A context without these overrides answers
// invalid-operation, which leaves the defaults.
void HidClientCore::AskContext(const std::shared_ptr<ContextCore>& context) {
    // Each question has its own try, so a context that does not answer the first is still asked
    // the second. The answers are not used further here.
    try {
        (void)context->Run<7, std::uint32_t>();
    } catch (const CoreError&) {
    }
    auto rect = std::make_unique<RectRecord>();
    // The rectangle is lent to the context for the length of the call. It leaves the registry
    // before it is deleted, so the registry never refers to freed memory.
    auto* lent = Adopt(std::move(rect), kRect);
    try {
        (void)context->Run<10, std::int32_t>(static_cast<void*>(lent));
    } catch (const CoreError&) {
    }
    Registry::Instance().RemoveObject(lent, kRect);
    delete static_cast<RectRecord*>(lent);
}

void HidClientCore::SetIdleTimeout(std::uint64_t ms) {
    {
        // The lock ends before RestartIdleTimer, which takes the same mutex. While connected, a
        // new value starts a full period from now, and 0 cancels the pending time-out; otherwise
        // the value waits for LinkOpened.
        std::lock_guard lock(mutex_);
        idleTimeoutMs_ = ms;
    }
    if (CurrentState() == State::Connected) {
        RestartIdleTimer();
    }
}

void HidClientCore::RestartIdleTimer() {
    // One critical section for cancelling and scheduling, as every input event comes here.
    std::lock_guard lock(mutex_);
    // The previous timer is cancelled before the early returns below, so a time-out changed to 0
    // or to an unreachable length leaves none pending.
    if (const auto previous = std::exchange(idleTimer_, std::nullopt)) {
        (void)CoreClock::Instance().Cancel(*previous);
    }
    if (idleTimeoutMs_ == 0) {
        return;
    }
    // A deadline beyond the clock's range saturates: it is never reached.
    using Duration = CoreClock::Clock::duration;
    const auto room = CoreClock::Clock::time_point::max() - CoreClock::Instance().Now();
    const auto roomMs = std::chrono::duration_cast<std::chrono::milliseconds>(room).count();
    // Keeps the conversions below in range. With 5000 ms of room, 4999 is scheduled and 5000 is
    // not. The largest 64-bit value stops here too; cast to a signed number it would become -1.
    if (roomMs <= 0 || idleTimeoutMs_ >= static_cast<std::uint64_t>(roomMs)) {
        return;
    }
    const Duration after = std::chrono::milliseconds(static_cast<std::int64_t>(idleTimeoutMs_));
    std::weak_ptr<HidClientCore> weak = Self();
    idleTimer_ = CoreClock::Instance().Schedule(after, [weak] {
        const auto self = weak.lock();
        // The link may have closed by another way just as the timer fired; then there is nothing
        // to lose.
        if (!self || self->CurrentState() != State::Connected) {
            return;
        }
        self->LinkLost();
        // The loss is reported at once, but the role belongs to the worker, so closing it is
        // queued there. The captured share keeps the client alive until that is done.
        self->PostWork([self] { self->CloseLink(); });
    });
}

void HidClientCore::CancelIdleTimer() {
    std::optional<std::uint64_t> timer;
    {
        // Only the id is taken under the lock; the clock is called after releasing it. Exchanging
        // it for an empty value means that two callers cannot both cancel the same timer.
        std::lock_guard lock(mutex_);
        timer = std::exchange(idleTimer_, std::nullopt);
    }
    if (timer) {
        (void)CoreClock::Instance().Cancel(*timer);
    }
}

using Clients = SharedObjects<HidClientCore>;

std::shared_ptr<HidClientCore> SelfOf(void* self, std::string_view entry) {
    return Clients::Of(self, kHidInputClient, entry);
}

}  // namespace
}  // namespace input

using input::Clients;
using input::kHidInputClient;
using input::SelfOf;

#define HID_SHIM(member) Shim<irows::member, InputCore>

// The configuration is read only here: the digitizer choice is fixed for the client's life. The
// signals are published before the handle exists, so the program cannot ask for one that is not
// yet recorded.
CORE_DEFINE_IN(input, void*, new_HidInputClient, (void* config)) {
    return HID_SHIM(new_HidInputClient)([&](auto entry) -> void* {
        const auto* store = ExpectArgument<KVStore>(config, kKVStore, entry, "config");
        auto client = Clients::Make(bluetooth::kIBluetoothServiceObject,
                                    input::WantsDigitizer(*store));
        client->PublishAll();
        return Clients::NewHandle(std::move(client), kHidInputClient);
    });
}
CORE_DEFINE_IN(input, void, delete_HidInputClient, (void* self)) {
    HID_SHIM(delete_HidInputClient)
    ([&](auto entry) { Clients::DeleteHandle(self, kHidInputClient, entry); });
}
// Gives a handle of the service level for the same client, through which FlushHidClient can also
// find it.
CORE_DEFINE_IN(input, void*, HidInputClient_SWIGSmartPtrUpcast, (void* self)) {
    return HID_SHIM(HidInputClient_SWIGSmartPtrUpcast)([&](auto entry) {
        return Clients::Upcast<bluetooth::ServiceCore>(self, kHidInputClient,
                                                       bluetooth::kIBluetoothService, entry);
    });
}
// The pointer refers to a member of the client, not to an object of its own, so it is valid only
// as long as the client lives.
CORE_DEFINE_IN(input, void*, HidInputClient_onHidSdpRefresh_get, (void* self)) {
    return HID_SHIM(HidInputClient_onHidSdpRefresh_get)(
        [&](auto entry) -> void* { return &SelfOf(self, entry)->OnHidSdpRefresh(); });
}
CORE_DEFINE_IN(input, void*, HidInputClient_onConnected_get, (void* self)) {
    return HID_SHIM(HidInputClient_onConnected_get)(
        [&](auto entry) -> void* { return &SelfOf(self, entry)->OnConnected(); });
}
CORE_DEFINE_IN(input, void, HidInputClient_connect, (void* self, void* peer, void* callback)) {
    HID_SHIM(HidInputClient_connect)
    ([&](auto entry) {
        SelfOf(self, entry)->OwnConnect(
            bluetooth::Peers::OfOptional(peer, bluetooth::kBluetoothPeer, entry),
            bluetooth::CopyCompletion(callback, entry));
    });
}
CORE_DEFINE_IN(input, void, HidInputClient_disconnect, (void* self, void* callback)) {
    HID_SHIM(HidInputClient_disconnect)
    ([&](auto entry) {
        SelfOf(self, entry)->OwnDisconnect(bluetooth::CopyCompletion(callback, entry));
    });
}
CORE_DEFINE_IN(input, void, HidInputClient_forceDisconnect, (void* self, void* callback)) {
    HID_SHIM(HidInputClient_forceDisconnect)
    ([&](auto entry) {
        SelfOf(self, entry)->OwnForceDisconnect(bluetooth::CopyCompletion(callback, entry));
    });
}
// The client handle is resolved before the context, and SetContext then moves the listeners over
// to the new context.
CORE_DEFINE_IN(input, void, HidInputClient_setInputContext, (void* self, void* context)) {
    HID_SHIM(HidInputClient_setInputContext)
    ([&](auto entry) {
        const auto client = SelfOf(self, entry);
        client->SetContext(input::Contexts::OfOptional(context, input::kContext, entry));
    });
}
// The flag arrives as an integer; any value other than 0 turns the refresh on.
CORE_DEFINE_IN(input, void, HidInputClient_setHidRemoteSdpRefresh, (void* self, int32_t refresh)) {
    HID_SHIM(HidInputClient_setHidRemoteSdpRefresh)
    ([&](auto entry) { SelfOf(self, entry)->SetSdpRefresh(refresh != 0); });
}
CORE_DEFINE_IN(input, void, HidInputClient_setIdleTimeout, (void* self, uint64_t ms)) {
    HID_SHIM(HidInputClient_setIdleTimeout)
    ([&](auto entry) { SelfOf(self, entry)->SetIdleTimeout(ms); });
}
CORE_DEFINE_IN(input, void, HidInputClient_resumeConnection, (void* self)) {
    HID_SHIM(HidInputClient_resumeConnection)
    ([&](auto entry) { SelfOf(self, entry)->SetPaused(false); });
}
// The link stays open. While paused, key, mouse and touch events are dropped instead of being kept
// for later, and they do not restart the idle time-out.
CORE_DEFINE_IN(input, void, HidInputClient_pauseConnection, (void* self)) {
    HID_SHIM(HidInputClient_pauseConnection)
    ([&](auto entry) { SelfOf(self, entry)->SetPaused(true); });
}

namespace host {
namespace {
// Function-local statics are made at first use, so a device can be registered even while other
// static objects are still being initialised.
std::mutex& RoleMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<IHidDevice>& Role() {
    static std::shared_ptr<IHidDevice> role;
    return role;
}
}  // namespace

void RegisterHidDevice(std::shared_ptr<IHidDevice> device) {
    std::lock_guard lock(RoleMutex());
    // The previous device may be destroyed right here, with the mutex held, so its destructor must
    // not register or look up a device.
    Role() = std::move(device);
}
std::shared_ptr<IHidDevice> RegisteredHidDevice() {
    std::lock_guard lock(RoleMutex());
    // Returns a share, so a client that is already connected keeps its device when another one is
    // registered.
    return Role();
}
}  // namespace host

namespace testing {
HidClientInfo HidClientState(void* handle) {
    return SelfOf(handle, "HidClientState")->Info();
}
void FlushHidClient(void* serviceHandle) {
    // The handle may stand for any service, so the cast decides whether it is this client; another
    // kind is refused with invalid_argument.
    const auto client = std::dynamic_pointer_cast<input::HidClientCore>(bluetooth::Services::Of(
        serviceHandle, bluetooth::kIBluetoothService, "FlushHidClient"));
    if (!client) {
        throw std::invalid_argument("not a HID input client");
    }
    // The order matters: work on the worker can post to the core's thread, as LinkOpened does, so
    // the worker is emptied first and the core's thread after it.
    client->FlushWorker();
    RunOnCoreThread([] {});
}
bool WaitForContextSlotsConnectWaiting(void* handle, std::chrono::milliseconds deadline) {
    return input::Contexts::Of(handle, input::kContext, "WaitForContextSlotsConnectWaiting")
        ->slots.WaitForConnectWaiting(deadline);
}
}  // namespace testing

}  // namespace plat::corepwa
