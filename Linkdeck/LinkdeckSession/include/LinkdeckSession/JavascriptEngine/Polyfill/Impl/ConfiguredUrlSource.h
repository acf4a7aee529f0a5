#pragma once

#include <functional>
#include <string>

namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl {

// The web application's URL as configured, read at attach.
using ConfiguredUrlSource = std::function<std::string()>;

}  // namespace LinkdeckSession::JavascriptEngine::Polyfill::Impl
