/*
 * Holds the process-wide Bluetooth threading object and the crash event that its failure monitor
 * raises. The first call to T() or ThreadingObject() builds the threading object; the event is a
 * separate static, so handlers can be added before that without starting any Bluetooth threading.
 */
#include "DadAV/HfThreading.h"

#include <utility>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Threading/BtThreadingFrameworkFailureMonitorFactory.h"

namespace DadAV {
namespace {

// Never destroyed: Bluetooth work may still finish while the process runs its static
// destructors, and its monitor raises the event.
plat::Event<>& CrashedEvent() noexcept {
    static auto* const event = new plat::Event<>();
    return *event;
}

std::shared_ptr<Brindlewave::Bluetooth::IBtThreading> MakeThreading() {
    Brindlewave::Bluetooth::Threading::BtThreading::AllocateDedicatedDispatcher();
    return Brindlewave::Bluetooth::Threading::BtThreadingFrameworkFailureMonitorFactory::Create(
        [] { CrashedEvent().Raise(); });
}

const std::shared_ptr<Brindlewave::Bluetooth::IBtThreading>& Instance() {
    // Initialization of a function-level static runs once even when several threads arrive
    // together, so one dispatcher is allocated. If MakeThreading throws, the next call tries
    // again.
    static auto* const instance =
        new std::shared_ptr<Brindlewave::Bluetooth::IBtThreading>(MakeThreading());
    return *instance;
}

}  // namespace

Brindlewave::Bluetooth::IBtThreading& HfThreading::T() {
    return *Instance();
}

std::shared_ptr<void> HfThreading::ThreadingObject() {
    return Instance();
}

plat::Event<>& HfThreading::FrameworkCrashed() noexcept {
    return CrashedEvent();
}

plat::EventToken HfThreading::AddFrameworkCrashed(plat::Event<>::Handler handler) {
    return CrashedEvent().Add(std::move(handler));
}

void HfThreading::RemoveFrameworkCrashed(plat::EventToken token) {
    CrashedEvent().Remove(token);
}

}  // namespace DadAV
