#pragma once

// The PC's end of a phonebook-access session (PBAP 1.2 client) over the core's OBEX client
// role (corepwa/host.h).
//
// Threads. Every operation but the constructor and the handlers' setters blocks until the
// phone answered: call them on the session's worker, one at a time, never on the host's
// threads. Link loss and log lines are raised on the caller's or the host's threads; their
// handlers must not block on this client.
//
// Answers (the message-access session's codes, corepwa/map/MapClient.h): 0 on success;
// ConnectionRejected (20006) for a CONNECT refused as forbidden or unauthorised;
// ConnectionFailure (20002) for no service, no socket or any other refusal of CONNECT;
// ConnectionAborted (20005) when the link is gone; CommunicationError (20008) for an OBEX
// error (Not Found included), a time-out, a body over kMaxPhoneBody or a listing the protocol
// does not allow. A card that does not parse is skipped with a log line, not an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corepwa/host.h"
#include "corepwa/map/MapClient.h"
#include "corepwa/pbap/PbapCodec.h"
#include "corepwa/pbap/VCard.h"

namespace plat::corepwa::pbap {

namespace codes = map::codes;
template <class T>
using PbapResult = map::MapResult<T>;

inline constexpr const char* kPhonebookServerClass = "0000112f-0000-1000-8000-00805f9b34fb";
inline constexpr const char* kPhonebookTarget = "796135f0-f0c5-11d8-0966-0800200c9a66";
// What a pull asks for: VERSION, FN, N, PHOTO, TEL, ORG.
inline constexpr std::uint64_t kPulledProperties =
    properties::Version | properties::FormattedName | properties::Name | properties::Photo |
    properties::Telephone | properties::Organization;

enum class History { Missed, Combined };  // telecom/mch.vcf, telecom/cch.vcf

struct Phonebook {
    std::vector<Card> cards;
    // The low 32 bits of the reply's PrimaryVersionCounter, 0 without.
    std::uint32_t version = 0;
};

struct CallRecord {
    CallType type = CallType::Unknown;
    std::string timestamp;  // X-IRMC-CALL-DATETIME's value as the phone wrote it
    std::string name;       // FN
    std::string number;     // the main number (MainNumber)
    std::vector<std::pair<std::string, std::string>> numbers;  // NumbersByType
};

struct CallHistory {
    std::vector<CallRecord> records;
    // NewMissedCalls of the reply, 0 without.
    std::int32_t newMissedCalls = 0;
};

[[nodiscard]] CallRecord ToCallRecord(const Card& card);

class PbapClient : public std::enable_shared_from_this<PbapClient> {
public:
    explicit PbapClient(std::unique_ptr<host::IObexClientSession> client);
    PbapClient(const PbapClient&) = delete;
    PbapClient& operator=(const PbapClient&) = delete;
    ~PbapClient();

    // Raised once when a connected session loses its link.
    void OnLinkLost(std::function<void()> handler);
    // Gets a line for every card skipped and every body refused.
    void OnLog(std::function<void(const std::string&)> handler);

    // CONNECT with the phonebook Target, then SET_PATH "telecom", "pb".
    [[nodiscard]] std::int32_t Connect();
    // OBEX DISCONNECT; harmless when not connected.
    void Disconnect();
    [[nodiscard]] bool IsConnected() const;

    // GET x-bt/phonebook "telecom/pb.vcf": Format 3.0, the pulled properties, MaxListCount
    // 65535, ListStartOffset 0. The n-th card's handle is "n.vcf".
    [[nodiscard]] PbapResult<Phonebook> PullPhonebook();
    // GET x-bt/vcard-listing of the current folder, with SearchValue and SearchProperty when
    // `search` is set.
    [[nodiscard]] PbapResult<std::vector<ListingEntry>> Listing(
        std::optional<std::pair<SearchProperty, std::string>> search = std::nullopt);
    // GET x-bt/vcard of `handle` in the current folder; Not Found gives none and 20008.
    [[nodiscard]] PbapResult<std::optional<Card>> Entry(const std::string& handle);
    // The listing searched by `property`, then each listed card by its handle.
    [[nodiscard]] PbapResult<std::vector<Card>> Find(SearchProperty property,
                                                     const std::string& value);
    // GET x-bt/phonebook of the history's absolute name, as a pull of the phonebook with
    // X-IRMC-CALL-DATETIME selected too.
    [[nodiscard]] PbapResult<CallHistory> PullHistory(History history);
    // GET x-bt/phonebook "telecom/pb.vcf" with MaxListCount 0 (the size only): 0 once
    // answered, 20008 on an error or when no answer came within `timeoutMs` (0: the host's).
    [[nodiscard]] std::int32_t Ping(std::uint32_t timeoutMs = 0);

private:
    struct Reply {
        std::int32_t code = codes::Success;
        std::string body;
        AppParams params;
    };
    [[nodiscard]] Reply Get(const std::string& type, const std::string& name,
                            const AppParams& params, std::uint32_t timeoutMs = 0);
    [[nodiscard]] std::int32_t FailureOf(const std::optional<host::ObexResponse>& reply);
    [[nodiscard]] ParsedCards Cards(std::string_view body);
    void Log(const std::string& line);
    void LinkLost();

    std::unique_ptr<host::IObexClientSession> client_;
    mutable std::mutex mutex_;  // guards the handlers and the state
    std::function<void()> linkLost_;
    std::function<void(const std::string&)> log_;
    bool connected_ = false;
};

}  // namespace plat::corepwa::pbap
