#pragma once

#include <cstdint>
#include <memory>

#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Closed.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Request.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Entities/Response.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities {

// One RPC message. `Type` names its kind; every sub-object that is set travels, whatever the
// type says. Plain value object, not synchronized.
class Message {
public:
    [[nodiscard]] const std::shared_ptr<Entities::Closed>& Closed() const noexcept {
        return closed_;
    }
    void Closed(std::shared_ptr<Entities::Closed> value) { closed_ = std::move(value); }

    [[nodiscard]] const std::shared_ptr<Entities::Request>& Request() const noexcept {
        return request_;
    }
    void Request(std::shared_ptr<Entities::Request> value) { request_ = std::move(value); }

    [[nodiscard]] const std::shared_ptr<Entities::Response>& Response() const noexcept {
        return response_;
    }
    void Response(std::shared_ptr<Entities::Response> value) { response_ = std::move(value); }

    // A type of the RPC schema (REQUEST 0, RESPONSE 1, CLOSED 2, QOS 3); other values pass
    // through.
    [[nodiscard]] std::int32_t Type() const noexcept { return type_; }
    void Type(std::int32_t value) noexcept { type_ = value; }

private:
    std::shared_ptr<Entities::Closed> closed_;
    std::shared_ptr<Entities::Request> request_;
    std::shared_ptr<Entities::Response> response_;
    std::int32_t type_ = 0;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization::Entities
