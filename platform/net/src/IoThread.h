#pragma once

// The process's one I/O thread: an asio io_context run by a thread that lives until the
// process ends. No caller code runs on it except listener events: every completion goes
// through a completion source whose continuations are posted elsewhere.

#include <boost/asio/io_context.hpp>

namespace plat::net::detail {

[[nodiscard]] boost::asio::io_context& IoContext();

}  // namespace plat::net::detail
