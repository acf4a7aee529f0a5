#pragma once

// What the binder keeps per engine.

namespace plat::jsengine::detail {

class EngineCore;

class BinderState {
public:
    explicit BinderState(EngineCore& core) noexcept : core_(core) {}
    // Called at teardown while the context still lives.
    void Teardown() noexcept {}

private:
    [[maybe_unused]] EngineCore& core_;
};

}  // namespace plat::jsengine::detail
