#pragma once

#include <functional>

namespace LinkdeckPwa::WebObjects::App {

// A script event without arguments.
using VoidDelegate = std::function<void()>;

}  // namespace LinkdeckPwa::WebObjects::App
