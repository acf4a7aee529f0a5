#pragma once

// The three kinds of statistics a peer connection reports, and the callbacks that carry them.

#include <cstdint>
#include <string>
#include <vector>

#include "plat/Event.h"

namespace plat::webrtc {

struct TransportStats {
    std::string Id;
    std::string SelectedCandidatePairId;

    friend bool operator==(const TransportStats&, const TransportStats&) = default;
};

struct IceCandidatePairStats {
    std::string Id;
    std::string LocalCandidateId;
    std::string RemoteCandidateId;
    bool Nominated = false;
    std::string State;
    std::string TransportId;

    friend bool operator==(const IceCandidatePairStats&, const IceCandidatePairStats&) = default;
};

struct IceCandidateStats {
    std::string CandidateType;
    std::string Id;
    std::string Ip;
    std::string NetworkType;
    std::int32_t Port = 0;
    std::int32_t Priority = 0;
    std::string Protocol;
    std::string RelayProtocol;
    std::string TransportId;
    std::string Url;

    friend bool operator==(const IceCandidateStats&, const IceCandidateStats&) = default;
};

// Handed to a stats call; the engine raises `Completed` once, on one of its threads, with the
// report.
template <typename Stats>
class StatsCallback {
public:
    Event<const std::vector<Stats>&> Completed;
};

using TransportStatsCallback = StatsCallback<TransportStats>;
using IceCandidatePairStatsCallback = StatsCallback<IceCandidatePairStats>;
using IceCandidateStatsCallback = StatsCallback<IceCandidateStats>;

}  // namespace plat::webrtc
