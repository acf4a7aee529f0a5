#pragma once

// The asio layers' shared mapping from asio's errors to the platform's result codes, and the
// completion sources they complete (continuations never inline on the I/O thread).

#include <exception>

#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>

#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/net/StreamSocket.h"

namespace plat::net::detail {

inline std::exception_ptr ToException(const boost::system::error_code& ec) {
    namespace asio = boost::asio;
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
        return std::make_exception_ptr(
            PlatformException(kOperationAborted, "The I/O operation has been aborted."));
    }
    if (ec == asio::error::connection_refused) {
        return std::make_exception_ptr(
            PlatformException(kConnectionRefused, "The connection was refused."));
    }
    return std::make_exception_ptr(PlatformException(kFail, ec.message()));
}

template <typename T>
TaskCompletionSource<T> NewAsyncSource() {
    return TaskCompletionSource<T>(TaskCreationOptions::RunContinuationsAsynchronously);
}

}  // namespace plat::net::detail
