#include "Common/Ipc/IpcClientComposite.h"

#include <utility>

namespace Brindlewave::Ipc {

namespace {

plat::Task<void> SendInTurn(
    std::shared_ptr<const std::vector<std::shared_ptr<IIpcClientPipe>>> pipes,
    plat::ValueSet message) {
    for (const auto& pipe : *pipes) {
        co_await pipe->SendMessage(message);
    }
}

}  // namespace

IpcClientComposite::IpcClientComposite(std::vector<std::shared_ptr<IIpcClientPipe>> pipes)
    : _pipes(
          std::make_shared<const std::vector<std::shared_ptr<IIpcClientPipe>>>(std::move(pipes))) {}

plat::Task<void> IpcClientComposite::SendMessage(plat::ValueSet message) {
    return SendInTurn(_pipes, std::move(message));
}

}  // namespace Brindlewave::Ipc
