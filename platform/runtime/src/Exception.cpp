/*
 * Fills in the message, result code and inner exception that the platform's exception types carry.
 */
#include "plat/Exception.h"

namespace plat {

Exception::Exception(std::string message, std::exception_ptr inner)
    : Exception(std::move(message), HResults::Exception, std::move(inner)) {}

Exception::Exception(std::string message, std::int32_t hresult, std::exception_ptr inner)
    : message_(std::move(message)), hresult_(hresult), inner_(std::move(inner)) {
    if (message_.empty()) {
        message_ = "Exception of type 'System.Exception' was thrown.";
    }
}

// Without a message the code is printed as a signed decimal: 0x80004005 appears as -2147467259.
PlatformException::PlatformException(std::int32_t hresult, std::string message,
                                     std::exception_ptr inner)
    : Exception(message.empty() ? "Error HRESULT " + std::to_string(hresult) : std::move(message),
                hresult, std::move(inner)) {}

// The base is built first, so inner is still intact when its first element is read; the move comes
// after.
AggregateException::AggregateException(std::vector<std::exception_ptr> inner, std::string message)
    : Exception(std::move(message), inner.empty() ? nullptr : inner.front()),
      inner_exceptions_(std::move(inner)) {}

}  // namespace plat
