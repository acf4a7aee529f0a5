#pragma once

// A background trigger that fires when a remote device connects to a local RFCOMM service
// advertised with the given SDP record, and the details its task receives.

#include <cstdint>
#include <memory>
#include <optional>

#include "plat/appmodel/BackgroundTriggers.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/net/StreamSocket.h"

namespace plat::bluetooth {

struct RfcommInboundConnectionInformation {
    std::optional<RfcommServiceId> LocalServiceId;
    // The whole SDP record advertised while the trigger is registered.
    Bytes SdpRecord;
};

class RfcommConnectionTrigger final : public appmodel::IDescribedTrigger {
public:
    static constexpr auto kKindName = "rfcommConnection";

    [[nodiscard]] RfcommInboundConnectionInformation& InboundConnection() noexcept {
        return inbound_;
    }
    [[nodiscard]] const RfcommInboundConnectionInformation& InboundConnection() const noexcept {
        return inbound_;
    }

    [[nodiscard]] std::string KindName() const override { return kKindName; }
    // "localServiceId" (the id's text, when set) and "sdpRecord" (bytes).
    [[nodiscard]] ValueSet Fields() const override;

private:
    RfcommInboundConnectionInformation inbound_;
};

class RfcommConnectionTriggerDetails final : public appmodel::IBackgroundTriggerDetails {
public:
    RfcommConnectionTriggerDetails(std::shared_ptr<net::IStreamSocket> socket,
                                   std::uint64_t remoteAddress)
        : socket_(std::move(socket)), remote_address_(remoteAddress) {}

    // The accepted connection.
    [[nodiscard]] const std::shared_ptr<net::IStreamSocket>& Socket() const noexcept {
        return socket_;
    }
    [[nodiscard]] std::uint64_t RemoteAddress() const noexcept { return remote_address_; }

private:
    std::shared_ptr<net::IStreamSocket> socket_;
    std::uint64_t remote_address_;
};

}  // namespace plat::bluetooth
