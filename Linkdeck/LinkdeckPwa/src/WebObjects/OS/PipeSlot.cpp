#include "LinkdeckPwa/WebObjects/OS/PipeSlot.h"

#include <typeindex>

#include <plat/Exception.h>

#include "Common/Ipc/AsyncIpcPipe.h"

namespace LinkdeckPwa::WebObjects::OS {

using Brindlewave::Ipc::AsyncIpcPipe;
using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::Ipc::IIpcDuplexPipe;

PipeSlot::~PipeSlot() {
    std::lock_guard lock(mutex_);
    Unsubscribe();
}

PipeSlot::Pipe PipeSlot::FromObject(const plat::jsengine::NativeObject& object) {
    if (object.IsNull()) {
        return nullptr;
    }
    const auto& pointer = object.Pointer();
    const std::type_index type = object.Type();
    if (type == typeid(IIpcDuplexPipe)) {
        return std::static_pointer_cast<IIpcDuplexPipe>(pointer);
    }
    if (type == typeid(IIpcConnectableDuplexPipe)) {
        return std::static_pointer_cast<IIpcConnectableDuplexPipe>(pointer);
    }
    if (type == typeid(AsyncIpcPipe)) {
        return std::static_pointer_cast<AsyncIpcPipe>(pointer);
    }
    throw plat::InvalidCastException("The object is not an IIpcDuplexPipe.");
}

void PipeSlot::Set(Pipe pipe, Handler handler) {
    std::lock_guard lock(mutex_);
    if (pipe == pipe_ && (token_.has_value() || !handler)) {
        return;
    }
    Unsubscribe();
    pipe_ = std::move(pipe);
    if (pipe_ && handler) {
        token_ = pipe_->MessageReceived().Add(std::move(handler));
    }
}

PipeSlot::Pipe PipeSlot::Get() const {
    std::lock_guard lock(mutex_);
    return pipe_;
}

void PipeSlot::Unsubscribe() {
    if (pipe_ && token_) {
        pipe_->MessageReceived().Remove(*token_);
    }
    token_.reset();
}

}  // namespace LinkdeckPwa::WebObjects::OS
