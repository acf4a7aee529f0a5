#include "BluetoothObjects.h"

#include <fmt/format.h>

#include "CoreThread.h"
#include "Text.h"

namespace plat::corepwa::bluetooth {

std::int32_t DeviceTypeOf(std::uint32_t deviceClass) noexcept {
    constexpr std::uint32_t kMajors = 10;  // miscellaneous (0) to health (9)
    const auto major = (deviceClass >> 8) & 0x1F;
    if (deviceClass == 0 || major >= kMajors) {
        return static_cast<std::int32_t>(DeviceType::None);
    }
    return static_cast<std::int32_t>(major + 1);
}

PeerCore::PeerCore(std::optional<MacAddress> address, WideText name, std::uint32_t deviceClass,
                   bool paired)
    : address_(address.value_or(MacAddress{})),
      hasAddress_(address.has_value()),
      name_(std::move(name)),
      deviceClass_(deviceClass),
      paired_(paired) {}

void PeerCore::Publish() {
    if (hasAddress_) {
        Registry::Instance().AddView(&address_, kCMacAddress, {this, &kBluetoothPeerObject});
    }
}

WideText PeerCore::Name() const {
    std::lock_guard lock(mutex_);
    return name_;
}
std::uint32_t PeerCore::DeviceClass() const {
    std::lock_guard lock(mutex_);
    return deviceClass_;
}
bool PeerCore::Paired() const {
    std::lock_guard lock(mutex_);
    return paired_;
}
void PeerCore::Update(WideText name, std::uint32_t deviceClass, bool paired) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
    deviceClass_ = deviceClass;
    paired_ = paired;
}

void ServiceCore::Publish() {
    const Registry::Key owner{this, &kIBluetoothServiceObject};
    const auto& signal = callbacks::Classes<callbacks::abi::common::ErrorCodeCallback>::signal;
    Registry::Instance().AddView(&onDisconnected_, signal, owner);
    Registry::Instance().AddView(&onEventError_, signal, owner);
}

std::size_t ServiceCore::InFlightElsewhereLocked() const {
    std::size_t count = 0;
    for (const auto& [thread, calls] : inFlight_) {
        if (thread != std::this_thread::get_id()) {
            count += static_cast<std::size_t>(calls);
        }
    }
    return count;
}

void ServiceCore::ConnectSlots(const std::array<callbacks::ErasedEntry, kSlotCount>& entries) {
    std::unique_lock lock(mutex_);
    slots_ = entries;
    ++connectsWaiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return InFlightElsewhereLocked() == 0; });
    --connectsWaiting_;
}

bool ServiceCore::WaitForConnectWaiting(std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return connectsWaiting_ > 0; });
}

namespace {
// The slots running on this thread, innermost last.
thread_local std::vector<std::pair<const ServiceCore*, std::size_t>> tActiveSlots;
}  // namespace

void ServiceCore::Dispatch(std::size_t slot,
                           const std::function<void(callbacks::ErasedEntry)>& call,
                           const std::function<void()>& own) {
    const std::pair<const ServiceCore*, std::size_t> key{this, slot};
    const bool reentered =
        std::find(tActiveSlots.begin(), tActiveSlots.end(), key) != tActiveSlots.end();
    callbacks::ErasedEntry entry = nullptr;
    if (!reentered) {
        std::lock_guard lock(mutex_);
        entry = slots_[slot];
        if (entry != nullptr) {
            ++inFlight_[std::this_thread::get_id()];
        }
    }
    if (entry == nullptr) {
        if (!own) {
            throw CoreError{testing::FaultKind::InvalidOperation,
                            std::string(reentered ? "Re-entered operation" : "Operation") +
                                " without an implementation of the core's own",
                            {}};
        }
        own();
        return;
    }
    struct Finish {
        ServiceCore& service;
        ~Finish() {
            tActiveSlots.pop_back();
            std::lock_guard lock(service.mutex_);
            const auto it = service.inFlight_.find(std::this_thread::get_id());
            if (--it->second == 0) {
                service.inFlight_.erase(it);
            }
            service.changed_.notify_all();
        }
    };
    tActiveSlots.push_back(key);
    const Finish finish{*this};
    call(entry);
}

namespace {
using ErrorCodeFamily = callbacks::abi::common::ErrorCodeCallback;
const ClassId& CompletionClass() {
    return callbacks::Classes<ErrorCodeFamily>::function;
}
}  // namespace

void* CopyCompletion(void* callback, std::string_view entry) {
    return callback == nullptr
               ? nullptr
               : callbacks::FunctionCore::NewCopy(callback, CompletionClass(), entry);
}

void AnswerFromCoreThread(void* completion, std::int32_t code) {
    if (completion == nullptr) {
        return;
    }
    PostToCoreThread([completion, code] {
        constexpr std::string_view kEntry = "completion";
        auto* ec =
            Adopt(std::make_unique<ErrorCode>(ErrorCode{code, &GlobalCategory()}), kErrorCode);
        if (auto* target = callbacks::FunctionCore::Find(completion, CompletionClass(), kEntry)) {
            callbacks::Typed<ErrorCodeFamily>::Invoke(*target, kEntry, ec);
        }
        Registry::Instance().RemoveObject(ec, kErrorCode);
        delete ec;
        callbacks::FunctionCore::Delete(completion, CompletionClass(), kEntry);
    });
}

void ServiceCore::OwnConnect(std::shared_ptr<PeerCore>, void* completion) {
    AnswerFromCoreThread(completion, 0);
}
void ServiceCore::OwnDisconnect(void* completion) {
    AnswerFromCoreThread(completion, 0);
}
void ServiceCore::OwnForceDisconnect(void* completion) {
    AnswerFromCoreThread(completion, 0);
}

void ServiceCore::OwnDispatchOnDisconnected(void* ec, std::string_view entry) {
    callbacks::Typed<ErrorCodeFamily>::Emit(onDisconnected_, entry, ec);
}

void ServiceCore::DispatchOnDisconnected(void* ec, std::string_view entry) {
    using Entry = slots::IBluetoothService::Slot<3>::Entry;
    Dispatch(
        3, [&](callbacks::ErasedEntry slot) { reinterpret_cast<Entry>(slot)(ec); },
        [&] { OwnDispatchOnDisconnected(ec, entry); });
}

}  // namespace plat::corepwa::bluetooth

namespace plat::corepwa::callbacks {

std::string SharedObject<abi::BluetoothPeer>::Describe(void* handle, std::string_view entry) {
    const auto peer = bluetooth::Peers::Of(handle, bluetooth::kBluetoothPeer, entry);
    const auto* address = peer->Address();
    return fmt::format("BluetoothPeer({:012X})", address == nullptr ? 0 : address->value);
}

}  // namespace plat::corepwa::callbacks
