#pragma once

// A simulated phone's phonebook-access server (PBAP 1.2) for tests and the app's simulated
// run: the 0x112F service served by PhoneObexService over the phone's phonebook and call
// histories, answered in vCard 3.0.
//
// - SET_PATH moves through the folders (root, up one level, a named child); each new link
//   starts at the root.
// - GET x-bt/phonebook of an absolute name ("telecom/pb.vcf", "telecom/mch.vcf", ich, och,
//   cch) pages by MaxListCount and ListStartOffset; MaxListCount 0 answers PhonebookSize
//   only. pb answers PrimaryVersionCounter (16 bytes), mch and cch NewMissedCalls.
// - GET x-bt/vcard-listing of the current folder (or a child named relative to it), searched
//   by SearchValue on the name (0) or the number (1), case-insensitive, as a substring.
// - GET x-bt/vcard of a handle in the current folder; an unknown one is Not Found.
//
// Threads. Requests are handled on the serving stream's thread; controls may be called from
// any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ObexLib/Testing/PhoneObexService.h"
#include "corepwa/pbap/VCard.h"
#include "plat/Task.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace ObexLib::Testing {

struct PhonePbapStore {
    // 0.vcf is the owner's card.
    std::vector<plat::corepwa::pbap::Card> phonebook;
    // Cards with X-IRMC-CALL-DATETIME set (callKind MISSED, RECEIVED or DIALED), newest first.
    std::vector<plat::corepwa::pbap::Card> missed;
    std::vector<plat::corepwa::pbap::Card> received;
    std::vector<plat::corepwa::pbap::Card> dialed;
    std::uint8_t newMissedCalls = 0;
    std::uint64_t versionCounter = 0;
};

// The "phonebook" member of phone `index` of a simulator fixture (SimScenario's JSON), empty
// when it has none:
//   "phonebook": { "owner": { "name": "Me", "numbers": [ { "type": "CELL", "number": "+1" } ] },
//                  "contacts": [ { "name": "Alice", "n": ["Anderson", "Alice"], "org": "Acme",
//                                  "numbers": [ { "type": "CELL", "number": "+1", "pref": true } ],
//                                  "photo": "<base64>", "photoType": "JPEG" } ],
//                  "missed": [ { "name": "Alice", "number": "+1", "time": "20240115T130509" } ],
//                  "received": [ ... ], "dialed": [ ... ],
//                  "newMissedCalls": 1, "versionCounter": 7 }
// Throws plat::ArgumentException for a fixture it cannot read.
[[nodiscard]] PhonePbapStore PhonebookFromFixture(std::string_view json, std::size_t index = 0);

class PhonePbapService final : public std::enable_shared_from_this<PhonePbapService> {
public:
    [[nodiscard]] static std::shared_ptr<PhonePbapService> Create(
        std::shared_ptr<plat::bluetooth::sim::SimPhone> phone, PhonePbapStore store);
    ~PhonePbapService();
    PhonePbapService(const PhonePbapService&) = delete;
    PhonePbapService& operator=(const PhonePbapService&) = delete;

    // Offers the 0x112F service on the phone; completes once it accepts connections.
    [[nodiscard]] plat::Task<void> Offer();
    // Closes the served streams.
    void Stop();

    // --- Controls.
    // CONNECTs are refused as forbidden while set.
    void RefuseConnect(bool refuse);
    // Replies wait while held, until ReleaseReplies (or Stop).
    void HoldReplies();
    void ReleaseReplies();
    // Closes the served streams: the PC sees its link drop.
    void DropLink();
    // The next GET x-bt/phonebook answers these bytes as its body.
    void SetRawBody(std::string bytes);

    // --- Observations.
    [[nodiscard]] std::vector<PhoneObexRequest> Requests() const;
    [[nodiscard]] PhonePbapStore Store() const;
    // Waits up to `deadline` until `count` operations reached the handler (held ones too).
    [[nodiscard]] bool WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const;

    struct Passkey {};
    PhonePbapService(Passkey, std::shared_ptr<plat::bluetooth::sim::SimPhone> phone,
                     PhonePbapStore store);

private:
    PhoneObexReply Handle(const PhoneObexRequest& request);
    PhoneObexReply SetPath(const PhoneObexRequest& request);
    PhoneObexReply Pull(const PhoneObexRequest& request);
    PhoneObexReply List(const PhoneObexRequest& request);
    PhoneObexReply Entry(const PhoneObexRequest& request);
    // The cards of a folder ("telecom/pb", "telecom/mch", ...); null for another.
    const std::vector<plat::corepwa::pbap::Card>* Folder(const std::string& path);

    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone_;
    PhoneObexServices services_;
    PhoneReplyGate gate_;
    mutable std::mutex mutex_;  // guards the store, the folder and the controls
    PhonePbapStore store_;
    std::vector<plat::corepwa::pbap::Card> combined_;
    std::vector<std::string> path_;
    std::optional<std::string> rawBody_;
    bool refuse_ = false;
};

}  // namespace ObexLib::Testing
