#pragma once

// Statistics of one local or remote ICE candidate, for script. A plain value object: not
// synchronized.

#include <cstdint>
#include <string>
#include <utility>

namespace LinkdeckPwa::WebObjects::WebRtc {

class RTCIceCandidateStatsWA final {
public:
    [[nodiscard]] const std::string& CandidateType() const noexcept { return _candidateType; }
    [[nodiscard]] const std::string& Id() const noexcept { return _id; }
    [[nodiscard]] const std::string& Ip() const noexcept { return _ip; }
    [[nodiscard]] const std::string& NetworkType() const noexcept { return _networkType; }
    [[nodiscard]] std::int64_t Port() const noexcept { return _port; }
    [[nodiscard]] std::int64_t Priority() const noexcept { return _priority; }
    [[nodiscard]] const std::string& Protocol() const noexcept { return _protocol; }
    [[nodiscard]] const std::string& RelayProtocol() const noexcept { return _relayProtocol; }
    [[nodiscard]] const std::string& TransportId() const noexcept { return _transportId; }
    [[nodiscard]] const std::string& Url() const noexcept { return _url; }
    void CandidateType(std::string value) { _candidateType = std::move(value); }
    void Id(std::string value) { _id = std::move(value); }
    void Ip(std::string value) { _ip = std::move(value); }
    void NetworkType(std::string value) { _networkType = std::move(value); }
    void Port(std::int64_t value) noexcept { _port = value; }
    void Priority(std::int64_t value) noexcept { _priority = value; }
    void Protocol(std::string value) { _protocol = std::move(value); }
    void RelayProtocol(std::string value) { _relayProtocol = std::move(value); }
    void TransportId(std::string value) { _transportId = std::move(value); }
    void Url(std::string value) { _url = std::move(value); }

private:
    std::string _candidateType;
    std::string _id;
    std::string _ip;
    std::string _networkType;
    std::int64_t _port = 0;
    std::int64_t _priority = 0;
    std::string _protocol;
    std::string _relayProtocol;
    std::string _transportId;
    std::string _url;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
