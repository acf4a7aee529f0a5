#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>

namespace plat::net::testing {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

// One whole HTTP request from a test server's connection, or nothing when the client went away.
template <typename Stream>
[[nodiscard]] std::optional<Request> ReadRequest(Stream& stream) {
    boost::beast::flat_buffer buffer;
    Request request;
    boost::system::error_code error;
    boost::beast::http::read(stream, buffer, request, error);
    if (error) {
        return std::nullopt;
    }
    return request;
}

}  // namespace plat::net::testing
