#pragma once

// The PC's end of a message-access session (MAP 1.4 client and notification server) over the
// core's OBEX host roles (corepwa/host.h).
//
// Threads. Every operation but the constructor, OnReports and OnLinkLost blocks until the
// phone answered: call them on the session's worker, one at a time, never on the host's
// threads. Reports and link loss are raised on the host's threads; their handlers must not
// block on this client.
//
// Answers: 0 on success; ConnectionRejected (20006) for a CONNECT refused as forbidden or
// unauthorised; ConnectionFailure (20002) for no service, no socket or any other refusal of
// CONNECT; ConnectionAborted (20005) when the link is gone; CommunicationError (20008) for an
// OBEX error, a time-out or bytes the protocol does not allow.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corepwa/host.h"
#include "corepwa/map/AppParams.h"
#include "corepwa/map/BMessage.h"
#include "corepwa/map/Listings.h"

namespace plat::corepwa::map {

namespace codes {
inline constexpr std::int32_t Success = 0;
inline constexpr std::int32_t ConnectionFailure = 20002;
inline constexpr std::int32_t NotConnected = 20004;
inline constexpr std::int32_t ConnectionAborted = 20005;
inline constexpr std::int32_t ConnectionRejected = 20006;
inline constexpr std::int32_t CommunicationError = 20008;
}  // namespace codes

inline constexpr const char* kMessageAccessClass = "00001132-0000-1000-8000-00805f9b34fb";
inline constexpr const char* kMessageAccessTarget = "bb582b40-420c-11db-b0de-0800200c9a66";
inline constexpr const char* kNotificationTarget = "bb582b41-420c-11db-b0de-0800200c9a66";
inline constexpr std::uint32_t kNotificationShortId = 0x1133;
// The largest body part of one PUT packet: the client cannot learn the phone's maximum.
inline constexpr std::size_t kPutPartSize = 1024;

// The message types of the core's model.
enum class MessageKind : std::int32_t { Sms = 0, Mms = 1, Email = 2, Im = 3 };
// The message states of the core's model.
enum class MessageState : std::int32_t { Unread = 0, Read = 1, Sending = 3, Sent = 4 };

// A message as the session hands it to the core's model.
struct MessageRecord {
    std::string handle;
    std::string dateTime;  // yyyyMMddTHHmmss, the UTC offset dropped
    std::string senderName;
    std::string senderNumber;
    std::string receiverName;
    std::string receiverNumber;
    bool incoming = false;
    std::int32_t status = 0;
    std::int32_t type = 0;
    std::string conversationId;
    std::string text;       // SMS and IM
    std::string mimeEntity; // MMS and e-mail bodies
    std::vector<std::string> handlesGroup;
};

template <class T>
struct MapResult {
    std::int32_t code = codes::Success;
    T value{};
};

// The bMessage TYPE of a model type (SMS for anything unknown).
[[nodiscard]] std::string BMessageType(std::int32_t type);
// A listing entry and its fetched bMessage as a model record.
[[nodiscard]] MessageRecord ToRecord(const MessageEntry& entry, const BMessage* message);
// A MAP date-time without its UTC offset or zone letter.
[[nodiscard]] std::string WithoutOffset(std::string_view dateTime);

// Starts an operation of the host's OBEX roles and blocks until its `Reply` came (none: no
// reply). The host answers once; a second answer would be the host's fault and is dropped.
[[nodiscard]] std::optional<host::ObexResponse> AwaitReply(
    const std::function<void(host::Reply)>& start);

class MapClient : public std::enable_shared_from_this<MapClient> {
public:
    using ReportHandler = std::function<void(const std::vector<EventReport>&)>;

    MapClient(std::unique_ptr<host::IObexClientSession> client,
              std::unique_ptr<host::IObexServerSession> server);
    MapClient(const MapClient&) = delete;
    MapClient& operator=(const MapClient&) = delete;
    ~MapClient();

    // `reports` gets each complete, well-formed report; `malformed` each one that is not.
    void OnReports(ReportHandler reports, std::function<void()> malformed);
    // Raised once when a connected session loses its link.
    void OnLinkLost(std::function<void()> handler);

    [[nodiscard]] std::int32_t Connect();
    // Notification registration off, OBEX DISCONNECT, notification server stopped.
    void Disconnect();

    [[nodiscard]] MapResult<std::vector<ConversationEntry>> ConversationList(std::uint16_t idx,
                                                                             std::uint16_t count);
    // The conversation's messages with their texts; entries beyond `count` are dropped.
    [[nodiscard]] MapResult<std::vector<MessageRecord>> Conversation(const std::string& id,
                                                                     std::uint16_t idx,
                                                                     std::uint16_t count);
    // One message read from its bMessage (direction and state from its folder and status).
    [[nodiscard]] MapResult<MessageRecord> Message(const std::string& handle);
    [[nodiscard]] MapResult<std::string> MessageText(const std::string& handle);
    // StatusIndicator 0 (read) or 1 (deleted) to `value`.
    [[nodiscard]] std::int32_t SetStatus(const std::string& handle, std::uint8_t indicator,
                                         std::uint8_t value);
    // Pushes a bMessage to the outbox; the new handle from the reply's Name.
    [[nodiscard]] MapResult<std::string> Send(std::int32_t type,
                                              const std::vector<std::string>& numbers,
                                              std::string content, std::uint32_t timeoutMs);

private:
    [[nodiscard]] static std::optional<host::ObexResponse> Wait(
        const std::function<void(host::Reply)>& start) {
        return AwaitReply(start);
    }
    // The failure code of a reply that is not OK (none: the link may be gone).
    [[nodiscard]] std::int32_t FailureOf(const std::optional<host::ObexResponse>& reply);
    [[nodiscard]] MapResult<std::string> Get(const std::string& type, const std::string& name,
                                             const AppParams& params);
    [[nodiscard]] MapResult<std::string> Put(const std::string& type, const std::string& name,
                                             const AppParams& params, std::string_view body,
                                             std::uint32_t timeoutMs);
    void Received(const host::Bytes& type, const host::Bytes& body);
    void LinkLost();

    std::unique_ptr<host::IObexClientSession> client_;
    std::unique_ptr<host::IObexServerSession> server_;
    std::mutex mutex_;  // guards the handlers and the report being gathered
    ReportHandler reports_;
    std::function<void()> malformed_;
    std::function<void()> linkLost_;
    std::string gathering_;
    bool connected_ = false;
};

}  // namespace plat::corepwa::map
