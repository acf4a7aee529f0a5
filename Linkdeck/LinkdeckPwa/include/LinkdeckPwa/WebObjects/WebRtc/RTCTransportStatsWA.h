#pragma once

// Statistics of one transport, for script. A plain value object: not synchronized.

#include <string>
#include <utility>

namespace LinkdeckPwa::WebObjects::WebRtc {

class RTCTransportStatsWA final {
public:
    [[nodiscard]] const std::string& Id() const noexcept { return _id; }
    [[nodiscard]] const std::string& SelectedCandidatePairId() const noexcept {
        return _selectedCandidatePairId;
    }
    void Id(std::string value) { _id = std::move(value); }
    void SelectedCandidatePairId(std::string value) { _selectedCandidatePairId = std::move(value); }

private:
    std::string _id;
    std::string _selectedCandidatePairId;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
