#pragma once

// A simulated phone's message-access server (MAP 1.4) for tests and the app's simulated run:
// the 0x1132 service served by PhoneObexService over the phone's message store, and the
// phone's notification client, which connects to the PC's 0x1133 service once the PC
// registers for notifications and sends it event reports.
//
// Store: folders inbox, outbox, sent, deleted, and the conversations. Both listings page by
// MaxListCount and ListStartOffset and answer ListingSize; the message listing is filtered by
// ConversationID across the folders other than deleted. A pushed bMessage gets a new handle
// (in the reply's Name), moves from outbox to sent, and is followed by SendingSuccess and
// DeliverySuccess reports (SendingFailure after FailNextSend). messageStatus marks read or
// moves to and from deleted.
//
// Threads. Requests are handled on the serving stream's thread; reports go out in order on
// the phone's own asynchronous chain. Controls may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ObexLib/Testing/PhoneObexService.h"
#include "corepwa/map/BMessage.h"
#include "corepwa/map/Listings.h"
#include "plat/Task.h"
#include "plat/bluetooth/sim/SimPhone.h"

namespace ObexLib::Testing {

struct PhoneMapMessage {
    std::string folder;  // inbox, outbox, sent, deleted
    plat::corepwa::map::MessageEntry entry;
    plat::corepwa::map::BMessage message;
};

struct PhoneMapStore {
    std::vector<plat::corepwa::map::ConversationEntry> conversations;
    std::vector<PhoneMapMessage> messages;
};

// A small store of two conversations and five messages, the same in every run.
[[nodiscard]] PhoneMapStore SamplePhoneMapStore();

class PhoneMapService final : public std::enable_shared_from_this<PhoneMapService> {
public:
    [[nodiscard]] static std::shared_ptr<PhoneMapService> Create(
        std::shared_ptr<plat::bluetooth::sim::SimPhone> phone, PhoneMapStore store);
    ~PhoneMapService();
    PhoneMapService(const PhoneMapService&) = delete;
    PhoneMapService& operator=(const PhoneMapService&) = delete;

    // Offers the 0x1132 service on the phone; completes once it accepts connections.
    [[nodiscard]] plat::Task<void> Offer();
    // Closes the served streams and the notification link.
    void Stop();

    // --- Controls.
    // A new SMS from `number` into the inbox; a NewMessage report follows. Returns its handle.
    std::string ReceiveSms(const std::string& number, const std::string& name,
                           const std::string& text, const std::string& conversationId);
    void FailNextSend();
    // CONNECTs are refused as forbidden while set.
    void RefuseConnect(bool refuse);
    // Replies wait while held, until ReleaseReplies (or Stop).
    void HoldReplies();
    void ReleaseReplies();
    // Closes the served streams: the PC sees its link drop.
    void DropLink();
    // Sends `bytes` as one event report (any bytes, in parts of the given size).
    void SendRawReport(std::string bytes, std::size_t partSize = 1000);
    void SendReport(const plat::corepwa::map::EventReport& report);

    // --- Observations.
    [[nodiscard]] std::vector<PhoneObexRequest> Requests() const;
    // Every packet of the message-access service, with its answer.
    [[nodiscard]] std::vector<PhoneObexExchange> Exchanges() const;
    [[nodiscard]] std::optional<PhoneMapMessage> Find(const std::string& handle) const;
    [[nodiscard]] bool NotificationsRegistered() const;
    // The links the PC opened to the message-access service (refused ones too).
    [[nodiscard]] std::size_t Links() const;
    [[nodiscard]] bool WaitForLinks(std::size_t count, std::chrono::milliseconds deadline) const;
    // Waits up to `deadline` until `count` operations reached the handler (held ones too).
    [[nodiscard]] bool WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const;

    struct Passkey {};
    PhoneMapService(Passkey, std::shared_ptr<plat::bluetooth::sim::SimPhone> phone,
                    PhoneMapStore store);

    // The notification link and its chain of work (the source's own).
    struct Notifier;

private:
    PhoneObexReply Handle(const PhoneObexRequest& request);
    PhoneObexReply Get(const PhoneObexRequest& request);
    PhoneObexReply Push(const PhoneObexRequest& request);
    PhoneObexReply Status(const PhoneObexRequest& request);
    PhoneObexReply Register(const PhoneObexRequest& request);
    PhoneMapMessage* FindLocked(const std::string& handle);
    void Queue(std::string bytes, std::size_t partSize);

    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone_;
    PhoneObexServices services_;
    PhoneReplyGate gate_;
    std::shared_ptr<Notifier> notifier_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    PhoneMapStore store_;
    std::uint64_t nextHandle_ = 0x100;
    std::size_t links_ = 0;
    bool failNextSend_ = false;
    bool refuse_ = false;
    bool registered_ = false;
};

}  // namespace ObexLib::Testing
