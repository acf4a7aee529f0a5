#pragma once

// Statistics of one ICE candidate pair, for script. A plain value object: not synchronized.

#include <string>
#include <utility>

namespace LinkdeckPwa::WebObjects::WebRtc {

class RTCIceCandidatePairStatsWA final {
public:
    [[nodiscard]] const std::string& Id() const noexcept { return _id; }
    [[nodiscard]] const std::string& LocalCandidateId() const noexcept { return _localCandidateId; }
    [[nodiscard]] bool Nominated() const noexcept { return _nominated; }
    [[nodiscard]] const std::string& RemoteCandidateId() const noexcept {
        return _remoteCandidateId;
    }
    [[nodiscard]] const std::string& State() const noexcept { return _state; }
    void Id(std::string value) { _id = std::move(value); }
    void LocalCandidateId(std::string value) { _localCandidateId = std::move(value); }
    void Nominated(bool value) noexcept { _nominated = value; }
    void RemoteCandidateId(std::string value) { _remoteCandidateId = std::move(value); }
    void State(std::string value) { _state = std::move(value); }

private:
    std::string _id;
    std::string _localCandidateId;
    bool _nominated = false;
    std::string _remoteCandidateId;
    std::string _state;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
