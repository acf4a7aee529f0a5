#pragma once

// The test control ShareOf for the input module's shared classes.

#include <string_view>

namespace plat::corepwa::input {

// A new handle to the object of `handle` ("IInputContext", "IRemoteMouseInfoProvider",
// "IBluetoothSDPController"); null for another class name.
[[nodiscard]] void* ShareOfInputObject(std::string_view className, void* handle);

}  // namespace plat::corepwa::input
