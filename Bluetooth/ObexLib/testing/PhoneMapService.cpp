/*
 * Simulates a phone's message access service: it serves conversation listings, message listings
 * and messages from an in-memory store, accepts outgoing messages and sends event reports back to
 * the PC. Requests arrive through the OBEX service built in Create and end in Handle, which
 * answers them itself or passes them to Get, Push, Status or Register. Reports travel the other
 * way over a second connection, opened after the PC registers and driven by the Notifier's chain
 * of tasks. The store and flags are guarded by mutex_, the chain by the Notifier's mutex; the
 * methods do not hold both at once.
 */
#include "ObexLib/Testing/PhoneMapService.h"

#include <algorithm>

#include <fmt/format.h>

#include "ObexLib/CliSrv/Client/ObexClient.h"
#include "ObexLib/CliSrv/Client/ObexClientConnection.h"
#include "ObexLib/Factories/ObexRequestFactory.h"
#include "ObexLib/Headers/ObexBodyHeaders.h"
#include "ObexLib/Headers/ObexGuidHeaders.h"
#include "ObexLib/Headers/ObexTextHeaders.h"
#include "ObexLib/Headers/ObexTlvHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Headers/ObexUnicodeHeaders.h"
#include "corepwa/map/AppParams.h"
#include "corepwa/map/MapClient.h"
#include "corepwa/map/MapError.h"

namespace ObexLib::Testing {

namespace map = plat::corepwa::map;
using Headers::UtilityIntermediate::TlvList;
using Packets::ObexResponseCode;

namespace {

constexpr const char* kInbox = "inbox";
constexpr const char* kOutbox = "outbox";
constexpr const char* kSent = "sent";
constexpr const char* kDeleted = "deleted";
constexpr std::uint16_t kDefaultListCount = 1024;

// Reads the first triplet with this tag and 1 to 8 value bytes as a big-endian number, so 01 2C
// gives 300. Triplets of other lengths are passed over. A stored zero is returned as 0, which
// callers can tell from an absent parameter.
std::optional<std::uint64_t> Number(const std::optional<TlvList>& params, std::uint8_t tag) {
    if (!params) return std::nullopt;
    for (const auto& triplet : *params) {
        if (triplet.Tag == tag && !triplet.Value.empty() && triplet.Value.size() <= 8) {
            std::uint64_t value = 0;
            for (const auto byte : triplet.Value) value = (value << 8) | byte;
            return value;
        }
    }
    return std::nullopt;
}

// No value means the client did not restrict the listing to a conversation.
std::optional<std::string> ConversationOf(const std::optional<TlvList>& params) {
    if (!params) return std::nullopt;
    for (const auto& triplet : *params) {
        if (triplet.Tag == map::tags::ConversationId) return map::HexId(triplet.Value);
    }
    return std::nullopt;
}

template <class T>
std::vector<T> Page(const std::vector<T>& all, const std::optional<TlvList>& params) {
    // Both ends are clamped, so no request can reach outside the vector. With 5 items, offset 3
    // and count 10, end is 3 + 2 and the last two items are returned; an offset beyond the end or
    // a count of 0 gives an empty page.
    const auto offset = std::min<std::size_t>(Number(params, map::tags::ListStartOffset).value_or(0),
                                              all.size());
    const auto count = Number(params, map::tags::MaxListCount).value_or(kDefaultListCount);
    const auto end = offset + std::min<std::size_t>(count, all.size() - offset);
    return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(offset),
                          all.begin() + static_cast<std::ptrdiff_t>(end));
}

// The total is the number of entries before paging, sent high byte first (300 as 01 2C), so that a
// client holding one page can tell how many there are.
PhoneObexReply Listing(std::string body, std::size_t total) {
    PhoneObexReply reply;
    reply.body.assign(body.begin(), body.end());
    reply.headers.push_back(std::make_shared<Headers::ObexApplicationParametersHeader>(
        TlvList{{map::tags::ListingSize,
                 {static_cast<std::uint8_t>(total >> 8), static_cast<std::uint8_t>(total)}}}));
    return reply;
}

PhoneObexReply Code(ObexResponseCode code) {
    PhoneObexReply reply;
    reply.code = code;
    return reply;
}

// The phone's end of the PC's notification service, already connected.
class AcceptedLink final : public Io::IObexClientConnection {
public:
    explicit AcceptedLink(std::shared_ptr<plat::net::IStreamSocket> socket)
        : inner_(CliSrv::Client::ObexClientConnection::Create(std::move(socket), nullptr)) {}
    // ConnectToPcService has already produced a connected socket, so there is nothing left to set
    // up.
    plat::Task<void> EnsureInitAsync() override { return plat::CompletedTask(); }
    plat::Task<Bytes> ReadAsync(std::uint32_t length) override { return inner_->ReadAsync(length); }
    plat::Task<void> WriteAsync(Bytes data) override { return inner_->WriteAsync(std::move(data)); }
    void Dispose() override { inner_->Dispose(); }

private:
    std::shared_ptr<CliSrv::Client::ObexClientConnection> inner_;
};

}  // namespace

// The notification link and the chain its work runs on, one step after the other.
struct PhoneMapService::Notifier {
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone;
    // Guards chain. Steps lock clientMutex but not this one, so a step may start while the code
    // that queues it still holds the lock.
    std::mutex mutex;
    // The tail of the queue: a new step takes this task as its predecessor, and its own task is
    // stored in its place.
    plat::Task<void> chain = plat::CompletedTask();
    // The link, set by the chain and closed by the chain or by Stop.
    std::mutex clientMutex;
    std::shared_ptr<CliSrv::Client::ObexClient> client;
    std::uint32_t connectionId = 0;
    // Returns a copy of the pointer, so the client stays alive for the caller even if Close clears
    // the field meanwhile.
    [[nodiscard]] std::shared_ptr<CliSrv::Client::ObexClient> Client() {
        std::lock_guard lock(clientMutex);
        return client;
    }
};

namespace {

plat::Task<void> AfterPrevious(plat::Task<void> previous) {
    try {
        co_await previous.ConfigureAwait(false);
    } catch (...) {
        // A failed step does not stop the ones after it.
    }
}

plat::Task<void> ConnectStep(std::shared_ptr<PhoneMapService::Notifier> notifier,
                             plat::Task<void> previous);
plat::Task<void> SendStep(std::shared_ptr<PhoneMapService::Notifier> notifier,
                          plat::Task<void> previous, std::string bytes, std::size_t partSize);
plat::Task<void> CloseStep(std::shared_ptr<PhoneMapService::Notifier> notifier,
                           plat::Task<void> previous);

}  // namespace

struct NotifierSteps {
    using N = PhoneMapService::Notifier;
    static plat::Task<void> Connect(std::shared_ptr<N> n) {
        // Registering again while a link is open keeps that link.
        if (n->Client()) co_return;
        auto socket = co_await n->phone
                          ->ConnectToPcService(plat::bluetooth::RfcommServiceId::FromShortId(
                              map::kNotificationShortId))
                          .ConfigureAwait(false);
        auto client = CliSrv::Client::ObexClient::Create(std::make_shared<AcceptedLink>(socket));
        auto connect = std::make_shared<Packets::ObexConnectRequest>();
        connect->SetMaximumObexPacketSize(0xFFFF);
        connect->SetHeaders({std::make_shared<Headers::ObexTargetHeader>(
            plat::Guid::Parse(map::kNotificationTarget))});
        const auto response = co_await client->RequestAsync(connect).ConfigureAwait(false);
        // A refused connect leaves the client unset, and later reports are dropped in Send.
        if (response->ResponseCode() != Packets::Final(ObexResponseCode::OK)) {
            client->Dispose();
            co_return;
        }
        const auto id = response->FindHeader<Headers::ObexConnectionIdHeader>();
        std::lock_guard lock(n->clientMutex);
        // The id and the client are published under one lock, so Send cannot pair a client with
        // the id of another link.
        n->connectionId = id ? id->Value() : 0;
        n->client = std::move(client);
    }
    static plat::Task<void> Send(std::shared_ptr<N> n, std::string bytes, std::size_t partSize) {
        std::shared_ptr<CliSrv::Client::ObexClient> client;
        std::uint32_t connectionId = 0;
        {
            // Copies both under the lock and then works on the copies, as the lock must not be
            // held across the awaits below.
            std::lock_guard lock(n->clientMutex);
            client = n->client;
            connectionId = n->connectionId;
        }
        if (!client) co_return;
        std::size_t at = 0;
        bool first = true;
        // Runs at least once, so an empty report still goes out as a single final packet. With
        // 2500 bytes and a part size of 1000, two packets of 1000 carry opcode 0x02 and the last,
        // of 500, carries 0x82.
        do {
            // Takes at least one byte per round; a part size of 0 would otherwise never advance.
            const auto part = bytes.substr(at, std::max<std::size_t>(partSize, 1));
            at += part.size();
            const bool last = at >= bytes.size();
            auto request = Factories::ObexRequestFactory::CreateObexRequest(last ? 0x82 : 0x02);
            Packets::HeaderList headers;
            headers.push_back(std::make_shared<Headers::ObexConnectionIdHeader>(connectionId));
            // Type and parameters describe the whole report and go in the first packet alone.
            if (first) {
                headers.push_back(std::make_shared<Headers::ObexTypeHeader>("x-bt/MAP-event-report"));
                headers.push_back(std::make_shared<Headers::ObexApplicationParametersHeader>(
                    TlvList{{0x0F, {0}}}));  // MASInstanceID
            }
            Bytes value(part.begin(), part.end());
            if (last) {
                headers.push_back(std::make_shared<Headers::ObexEndOfBodyHeader>(std::move(value)));
            } else {
                headers.push_back(std::make_shared<Headers::ObexBodyHeader>(std::move(value)));
            }
            request->SetHeaders(std::move(headers));
            (void)co_await client->RequestAsync(request).ConfigureAwait(false);
            first = false;
        } while (at < bytes.size());
    }
    static void Close(const std::shared_ptr<N>& n) {
        std::shared_ptr<CliSrv::Client::ObexClient> client;
        {
            std::lock_guard lock(n->clientMutex);
            // Taking the pointer out under the lock makes a second Close do nothing, and Dispose
            // runs after the lock is released.
            client = std::exchange(n->client, nullptr);
        }
        if (client) client->Dispose();
    }
};

namespace {

// The steps hold the Notifier by shared_ptr, so it outlives the service while work is still
// queued. They run Connect, Send or Close after the predecessor has ended, whether it succeeded or
// failed.
plat::Task<void> ConnectStep(std::shared_ptr<PhoneMapService::Notifier> notifier,
                             plat::Task<void> previous) {
    co_await AfterPrevious(std::move(previous));
    co_await NotifierSteps::Connect(notifier);
}
plat::Task<void> SendStep(std::shared_ptr<PhoneMapService::Notifier> notifier,
                          plat::Task<void> previous, std::string bytes, std::size_t partSize) {
    co_await AfterPrevious(std::move(previous));
    co_await NotifierSteps::Send(notifier, std::move(bytes), partSize);
}
plat::Task<void> CloseStep(std::shared_ptr<PhoneMapService::Notifier> notifier,
                           plat::Task<void> previous) {
    co_await AfterPrevious(std::move(previous));
    NotifierSteps::Close(notifier);
}

}  // namespace

// Builds fixed sample data: two conversations and five messages, with timestamps that carry an
// offset, a Z or no zone at all. One text contains a line that reads END:MSG, the marker that
// closes a bMessage body, and one message lies in the deleted folder, which Get leaves out of
// listings.
PhoneMapStore SamplePhoneMapStore() {
    PhoneMapStore store;
    const std::string alice = "0123456789ABCDEF0123456789ABCDEF";
    const std::string team = "FEDCBA9876543210FEDCBA9876543210";
    store.conversations = {
        {alice, "Alice", "20240105T101500+0100", "no", "See you at ten", {{"+15550101", "Alice"}}},
        {team, "Team", "20240104T090000", "yes", "Lunch?",
         {{"+15550102", "Bob"}, {"+15550103", "Carol"}}}};
    // Fills the listing entry and the message itself from the same values, since a listing is
    // built from one and a download from the other. The direction decides whether the name and
    // number describe the sender or the recipient.
    const auto message = [](std::string folder, std::string handle, std::string dateTime,
                            std::string conversation, bool incoming, std::string number,
                            std::string name, std::string text, bool read) {
        PhoneMapMessage m;
        m.folder = std::move(folder);
        m.entry.handle = std::move(handle);
        m.entry.dateTime = std::move(dateTime);
        m.entry.type = "SMS_GSM";
        m.entry.conversationId = std::move(conversation);
        m.entry.direction = incoming ? "incoming" : "outgoing";
        m.entry.read = read ? "yes" : "no";
        m.entry.sent = incoming ? "no" : "yes";
        (incoming ? m.entry.senderAddressing : m.entry.recipientAddressing) = number;
        (incoming ? m.entry.senderName : m.entry.recipientName) = name;
        m.message.status = read ? "READ" : "UNREAD";
        m.message.folder = "telecom/msg/" + m.folder;
        (incoming ? m.message.originators : m.message.recipients).push_back({name, {number}});
        m.message.content = std::move(text);
        return m;
    };
    store.messages = {
        message(kInbox, "0000000000000011", "20240105T101500+0100", alice, true, "+15550101",
                "Alice", "See you at ten", false),
        message(kSent, "0000000000000012", "20240105T100000Z", alice, false, "+15550101", "Alice",
                "When?", true),
        message(kInbox, "0000000000000013", "20240104T090000", team, true, "+15550102", "Bob",
                "Lunch?", true),
        message(kInbox, "0000000000000014", "20240104T085900", alice, true, "+15550101", "Alice",
                "A line\r\nEND:MSG\r\ninside", true),
        message(kDeleted, "0000000000000015", "20240101T000000", alice, true, "+15550101", "Alice",
                "gone", true)};
    return store;
}

std::shared_ptr<PhoneMapService> PhoneMapService::Create(
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone, PhoneMapStore store) {
    auto service = std::make_shared<PhoneMapService>(Passkey{}, std::move(phone), std::move(store));
    // The handler refers back to the service, so the service is created first and captured weakly;
    // a strong pointer could make it keep itself alive through services_.
    std::weak_ptr<PhoneMapService> weak = service;
    PhoneObexServiceOptions options;
    options.target = plat::Guid::Parse(map::kMessageAccessTarget);
    options.maxPacketSize = 1024;
    service->services_ = PhoneObexServices::Create(options, [weak](const PhoneObexRequest& request) {
        const auto self = weak.lock();
        return self ? self->Handle(request) : Code(ObexResponseCode::SERVICE_UNAVAILABLE);
    });
    return service;
}

PhoneMapService::PhoneMapService(Passkey, std::shared_ptr<plat::bluetooth::sim::SimPhone> phone,
                                 PhoneMapStore store)
    : phone_(std::move(phone)), notifier_(std::make_shared<Notifier>()), store_(std::move(store)) {
    notifier_->phone = phone_;
}

PhoneMapService::~PhoneMapService() {
    Stop();
}

// Needs a service owned by a shared_ptr, as Create returns it. Each accepted socket adds to
// links_, refused ones too, and refuse_ is read at that moment, so a change affects later
// connections alone.
plat::Task<void> PhoneMapService::Offer() {
    std::weak_ptr<PhoneMapService> weak = weak_from_this();
    return phone_->OfferRfcomm(
        plat::bluetooth::RfcommServiceId::FromShortId(map::kNotificationShortId - 1),
        [weak](std::shared_ptr<plat::net::IStreamSocket> socket) {
            const auto self = weak.lock();
            if (!self) return;
            bool refuse = false;
            {
                std::lock_guard lock(self->mutex_);
                refuse = self->refuse_;
                ++self->links_;
            }
            self->changed_.notify_all();
            const auto& services = self->services_;
            plat::Detach((refuse ? services.refusing : services.service)->Serve(std::move(socket)));
        });
}

void PhoneMapService::Stop() {
    gate_.Stop();
    services_.Stop();
    // Closes the link directly instead of queueing a step, so it does not wait for reports still
    // ahead in the chain.
    NotifierSteps::Close(notifier_);
}

void PhoneMapService::DropLink() {
    services_.service->Stop();
    std::lock_guard lock(notifier_->mutex);
    // The close is queued behind the reports already in the chain, so those get their turn first.
    notifier_->chain = CloseStep(notifier_, std::move(notifier_->chain));
}

void PhoneMapService::FailNextSend() {
    std::lock_guard lock(mutex_);
    // Push clears this flag when it reads it, so one send fails.
    failNextSend_ = true;
}
void PhoneMapService::RefuseConnect(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
}
void PhoneMapService::HoldReplies() {
    gate_.Hold();
}
void PhoneMapService::ReleaseReplies() {
    gate_.Release();
}

// Taking the old tail and storing the new one under one lock keeps two callers from following the
// same predecessor. Reports leave in the order of these calls.
void PhoneMapService::Queue(std::string bytes, std::size_t partSize) {
    std::lock_guard lock(notifier_->mutex);
    notifier_->chain = SendStep(notifier_, std::move(notifier_->chain), std::move(bytes), partSize);
}

void PhoneMapService::SendRawReport(std::string bytes, std::size_t partSize) {
    Queue(std::move(bytes), partSize);
}

void PhoneMapService::SendReport(const map::EventReport& report) {
    Queue(map::BuildEventReport(report), 1000);
}

std::string PhoneMapService::ReceiveSms(const std::string& number, const std::string& name,
                                        const std::string& text,
                                        const std::string& conversationId) {
    PhoneMapMessage message;
    std::string handle;
    {
        std::lock_guard lock(mutex_);
        // Sixteen uppercase hex digits with leading zeros: 32 becomes 0000000000000020.
        handle = fmt::format("{:016X}", nextHandle_++);
        message.folder = kInbox;
        message.entry.handle = handle;
        message.entry.dateTime = "20240106T120000+0000";
        message.entry.type = "SMS_GSM";
        message.entry.senderAddressing = number;
        message.entry.senderName = name;
        message.entry.conversationId = conversationId;
        message.entry.direction = "incoming";
        message.entry.read = "no";
        message.entry.sent = "no";
        message.message.status = "UNREAD";
        message.message.folder = "telecom/msg/inbox";
        message.message.originators.push_back({name, {number}});
        message.message.content = text;
        store_.messages.push_back(message);
    }
    // The message is stored before the report is queued, so a client that reacts at once finds the
    // handle. The lock is already released.
    SendReport({"1.1", "NewMessage", handle, "telecom/msg/inbox", "", "SMS_GSM", "", conversationId});
    return handle;
}

std::vector<PhoneObexRequest> PhoneMapService::Requests() const {
    return services_.service->Operations();
}

std::vector<PhoneObexExchange> PhoneMapService::Exchanges() const {
    return services_.service->Exchanges();
}

bool PhoneMapService::WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const {
    return gate_.WaitForRequests(count, deadline);
}

// Returns a copy, which stays valid after the lock is gone.
std::optional<PhoneMapMessage> PhoneMapService::Find(const std::string& handle) const {
    std::lock_guard lock(mutex_);
    for (const auto& message : store_.messages) {
        if (message.entry.handle == handle) return message;
    }
    return std::nullopt;
}

bool PhoneMapService::WaitForLinks(std::size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    // changed_ is also signalled after requests, so the count is checked again on each wake-up.
    // Returns false when the deadline passes first.
    return changed_.wait_for(lock, deadline, [&] { return links_ >= count; });
}

std::size_t PhoneMapService::Links() const {
    std::lock_guard lock(mutex_);
    return links_;
}

// Tells what the client last asked for, not whether the link is up.
bool PhoneMapService::NotificationsRegistered() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

// The caller must hold mutex_ and drop the pointer before releasing it, because a push_back into
// the store can move the messages.
PhoneMapMessage* PhoneMapService::FindLocked(const std::string& handle) {
    for (auto& message : store_.messages) {
        if (message.entry.handle == handle) return &message;
    }
    return nullptr;
}

PhoneObexReply PhoneMapService::Handle(const PhoneObexRequest& request) {
    gate_.Enter();
    PhoneObexReply reply;
    // The path is accepted but not remembered here, so listings do not depend on a current folder.
    if (request.operation == PhoneObexOperation::SetPath) {
        reply = Code(ObexResponseCode::OK);
    } else if (request.operation == PhoneObexOperation::Get) {
        reply = Get(request);
    } else if (request.type == "x-bt/message") {
        reply = Push(request);
    } else if (request.type == "x-bt/messageStatus") {
        reply = Status(request);
    } else if (request.type == "x-bt/MAP-NotificationRegistration") {
        reply = Register(request);
    } else {
        reply = Code(ObexResponseCode::BAD_REQUEST);
    }
    changed_.notify_all();
    return reply;
}

PhoneObexReply PhoneMapService::Get(const PhoneObexRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.type == "x-bt/MAP-convo-listing") {
        return Listing(map::BuildConversationListing(Page(store_.conversations, request.appParameters)),
                       store_.conversations.size());
    }
    if (request.type == "x-bt/MAP-msg-listing") {
        const auto conversation = ConversationOf(request.appParameters);
        std::vector<map::MessageEntry> matching;
        for (const auto& message : store_.messages) {
            if (message.folder != kDeleted &&
                (!conversation || message.entry.conversationId == *conversation)) {
                matching.push_back(message.entry);
            }
        }
        return Listing(map::BuildMessageListing(Page(matching, request.appParameters)),
                       matching.size());
    }
    if (request.type == "x-bt/message") {
        // Deleted messages can still be fetched by handle, since the lookup does not look at the
        // folder.
        const auto* message = request.name ? FindLocked(*request.name) : nullptr;
        if (message == nullptr) return Code(ObexResponseCode::NOT_FOUND);
        const auto bytes = map::BuildBMessage(message->message);
        PhoneObexReply reply;
        reply.body.assign(bytes.begin(), bytes.end());
        return reply;
    }
    return Code(ObexResponseCode::BAD_REQUEST);
}

PhoneObexReply PhoneMapService::Push(const PhoneObexRequest& request) {
    if (request.name != std::optional<std::string>(kOutbox)) {
        return Code(ObexResponseCode::FORBIDDEN);
    }
    map::BMessage message;
    try {
        // Parsed before the lock is taken and a handle drawn, so a malformed message uses up
        // neither a handle nor the pending failure.
        message = map::ParseBMessage(std::string(request.body.begin(), request.body.end()));
    } catch (const map::MapFormatError&) {
        return Code(ObexResponseCode::BAD_REQUEST);
    }
    std::string handle;
    bool fail = false;
    {
        std::lock_guard lock(mutex_);
        handle = fmt::format("{:016X}", nextHandle_++);
        fail = std::exchange(failNextSend_, false);
        PhoneMapMessage stored;
        stored.folder = kSent;
        stored.message = message;
        stored.message.folder = "telecom/msg/sent";
        stored.entry.handle = handle;
        stored.entry.type = message.type;
        stored.entry.direction = "outgoing";
        stored.entry.sent = fail ? "no" : "yes";
        stored.entry.read = "yes";
        // The conversation is found by the first number of the first recipient. Without a match
        // its id stays empty; with several, the last one wins.
        if (!message.recipients.empty() && !message.recipients.front().tels.empty()) {
            stored.entry.recipientAddressing = message.recipients.front().tels.front();
            for (const auto& conversation : store_.conversations) {
                for (const auto& participant : conversation.participants) {
                    if (participant.uci == stored.entry.recipientAddressing) {
                        stored.entry.conversationId = conversation.id;
                    }
                }
            }
        }
        store_.messages.push_back(std::move(stored));
    }
    if (fail) {
        SendReport({"1.1", "SendingFailure", handle, "telecom/msg/outbox", "", message.type, "", ""});
    } else {
        // Both are queued in this order and travel on the other link, so they may reach the PC
        // before the reply below.
        SendReport({"1.1", "SendingSuccess", handle, "telecom/msg/sent", "", message.type, "", ""});
        SendReport({"1.1", "DeliverySuccess", handle, "telecom/msg/sent", "", message.type, "", ""});
    }
    PhoneObexReply reply;
    reply.headers.push_back(std::make_shared<Headers::ObexNameHeader>(handle));
    return reply;
}

PhoneObexReply PhoneMapService::Status(const PhoneObexRequest& request) {
    const auto indicator = Number(request.appParameters, map::tags::StatusIndicator);
    const auto value = Number(request.appParameters, map::tags::StatusValue);
    std::lock_guard lock(mutex_);
    auto* message = request.name ? FindLocked(*request.name) : nullptr;
    if (message == nullptr) return Code(ObexResponseCode::NOT_FOUND);
    // Checked after the handle, so an unknown message gives NOT_FOUND even when the parameters are
    // bad too.
    if (!indicator || !value || *indicator > 1) return Code(ObexResponseCode::BAD_REQUEST);
    // Indicator 0 sets the read state and 1 the deleted state. For the read state, entry and
    // message change together, as listings show the one and downloads the other.
    if (*indicator == 0) {
        message->entry.read = *value == 1 ? "yes" : "no";
        message->message.status = *value == 1 ? "READ" : "UNREAD";
    } else {
        // Undeleting moves a message to the inbox, wherever it was before.
        message->folder = *value == 1 ? kDeleted : kInbox;
    }
    return Code(ObexResponseCode::OK);
}

PhoneObexReply PhoneMapService::Register(const PhoneObexRequest& request) {
    // A missing parameter counts as off.
    const bool on = Number(request.appParameters, map::tags::NotificationStatus).value_or(0) == 1;
    {
        std::lock_guard lock(mutex_);
        registered_ = on;
    }
    std::lock_guard lock(notifier_->mutex);
    // The reply does not depend on the link: OK is returned even if the connect fails later.
    notifier_->chain = on ? ConnectStep(notifier_, std::move(notifier_->chain))
                          : CloseStep(notifier_, std::move(notifier_->chain));
    return Code(ObexResponseCode::OK);
}

}  // namespace ObexLib::Testing
