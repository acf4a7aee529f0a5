#include "corepwa/map/MapClient.h"

#include <future>
#include <utility>

#include "corepwa/map/AppParams.h"
#include "corepwa/map/MapError.h"

namespace plat::corepwa::map {

namespace {

namespace op {
inline constexpr std::int32_t Put = 0x02;
inline constexpr std::int32_t PutFinal = 0x82;
inline constexpr std::int32_t GetFinal = 0x83;
}  // namespace op

namespace header {
inline constexpr std::int32_t Type = 0x42;
inline constexpr std::int32_t Body = 0x48;
inline constexpr std::int32_t EndOfBody = 0x49;
inline constexpr std::int32_t AppParameters = 0x4C;
}  // namespace header

namespace response {
inline constexpr std::int32_t Continue = 0x90;
inline constexpr std::int32_t Ok = 0xA0;
inline constexpr std::int32_t Unauthorized = 0xC1;
inline constexpr std::int32_t Forbidden = 0xC3;
}  // namespace response

constexpr const char* kNotificationRegistration = "x-bt/MAP-NotificationRegistration";
constexpr const char* kConvoListing = "x-bt/MAP-convo-listing";
constexpr const char* kMessageListing = "x-bt/MAP-msg-listing";
constexpr const char* kMessage = "x-bt/message";
constexpr const char* kMessageStatus = "x-bt/messageStatus";
constexpr const char* kEventReport = "x-bt/MAP-event-report";
constexpr const char* kOutbox = "outbox";

// The notification service's SDP record: its class id list (0x1133) and its profile
// descriptor list (MAP 0x1134, version 1.4).
host::IObexServerSession::SdpAttributes NotificationSdp() {
    return {{0x0001, {0x35, 0x03, 0x19, 0x11, 0x33}},
            {0x0009, {0x35, 0x08, 0x35, 0x06, 0x19, 0x11, 0x34, 0x09, 0x01, 0x04}}};
}

host::Bytes TypeHeader(const std::string& type) {
    host::Bytes bytes(type.begin(), type.end());
    bytes.push_back(0);
    return bytes;
}

std::string Text(const std::optional<host::Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A UTF-16BE Name as UTF-8 (handles are ASCII; anything else is refused).
std::string NameOf(const std::optional<host::Bytes>& name) {
    std::string out;
    if (!name) {
        return out;
    }
    for (std::size_t i = 0; i + 1 < name->size(); i += 2) {
        const auto unit = static_cast<std::uint16_t>(((*name)[i] << 8) | (*name)[i + 1]);
        if (unit == 0) {
            break;
        }
        if (unit >= 0x80) {
            throw MapFormatError("message handle is not ASCII");
        }
        out.push_back(static_cast<char>(unit));
    }
    return out;
}

bool IsOk(std::int32_t code) {
    return code == response::Ok;
}

}  // namespace

std::string BMessageType(std::int32_t type) {
    switch (static_cast<MessageKind>(type)) {
        case MessageKind::Mms:
            return "MMS";
        case MessageKind::Email:
            return "EMAIL";
        case MessageKind::Im:
            return "IM";
        case MessageKind::Sms:
            break;
    }
    return "SMS_GSM";
}

std::string WithoutOffset(std::string_view dateTime) {
    constexpr std::size_t kLocalLength = 15;  // yyyyMMddTHHmmss
    return std::string(dateTime.substr(0, std::min(dateTime.size(), kLocalLength)));
}

MessageRecord ToRecord(const MessageEntry& entry, const BMessage* message) {
    MessageRecord record;
    record.handle = entry.handle;
    record.dateTime = WithoutOffset(entry.dateTime);
    record.senderName = entry.senderName;
    record.senderNumber = entry.senderAddressing;
    record.receiverName = entry.recipientName;
    record.receiverNumber = entry.recipientAddressing;
    record.incoming = entry.direction == "incoming";
    if (record.incoming) {
        record.status = static_cast<std::int32_t>(entry.read == "yes" ? MessageState::Read
                                                                       : MessageState::Unread);
    } else {
        record.status = static_cast<std::int32_t>(entry.sent == "yes" ? MessageState::Sent
                                                                       : MessageState::Sending);
    }
    const std::string& type = message != nullptr && entry.type.empty() ? message->type : entry.type;
    if (type == "MMS") {
        record.type = static_cast<std::int32_t>(MessageKind::Mms);
    } else if (type == "EMAIL") {
        record.type = static_cast<std::int32_t>(MessageKind::Email);
    } else if (type == "IM") {
        record.type = static_cast<std::int32_t>(MessageKind::Im);
    } else {
        record.type = static_cast<std::int32_t>(MessageKind::Sms);
    }
    record.conversationId = entry.conversationId;
    if (message != nullptr) {
        const bool mime = record.type == static_cast<std::int32_t>(MessageKind::Mms) ||
                          record.type == static_cast<std::int32_t>(MessageKind::Email);
        (mime ? record.mimeEntity : record.text) = message->content;
    }
    record.handlesGroup = {entry.handle};
    return record;
}

namespace {
struct Waiter {
    std::promise<std::optional<host::ObexResponse>> promise;
    std::once_flag once;
};
}  // namespace

std::optional<host::ObexResponse> AwaitReply(const std::function<void(host::Reply)>& start) {
    auto waiter = std::make_shared<Waiter>();
    auto future = waiter->promise.get_future();
    start([waiter](std::optional<host::ObexResponse> reply) {
        std::call_once(waiter->once, [&] { waiter->promise.set_value(std::move(reply)); });
    });
    return future.get();
}

MapClient::MapClient(std::unique_ptr<host::IObexClientSession> client,
                     std::unique_ptr<host::IObexServerSession> server)
    : client_(std::move(client)), server_(std::move(server)) {}

MapClient::~MapClient() {
    if (client_) {
        client_->OnDisconnected(nullptr);
    }
    if (server_) {
        server_->OnRequest(nullptr);
    }
}

void MapClient::OnReports(ReportHandler reports, std::function<void()> malformed) {
    std::lock_guard lock(mutex_);
    reports_ = std::move(reports);
    malformed_ = std::move(malformed);
}

void MapClient::OnLinkLost(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    linkLost_ = std::move(handler);
}

std::int32_t MapClient::FailureOf(const std::optional<host::ObexResponse>& reply) {
    if (!reply && !client_->IsConnected()) {
        LinkLost();
        return codes::ConnectionAborted;
    }
    return codes::CommunicationError;
}

void MapClient::LinkLost() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (!connected_) {
            return;
        }
        connected_ = false;
        handler = linkLost_;
    }
    if (handler) {
        handler();
    }
}

std::int32_t MapClient::Connect() {
    if (!client_ || !server_) {
        return codes::ConnectionFailure;
    }
    std::weak_ptr<MapClient> weak = weak_from_this();
    server_->OnRequest([weak](const host::Bytes& type, const host::Bytes& body) {
        if (const auto self = weak.lock()) {
            self->Received(type, body);
        }
    });
    if (!server_->Start(kNotificationShortId, NotificationSdp(), kNotificationTarget)) {
        return codes::ConnectionFailure;
    }
    const auto connected = Wait([&](host::Reply done) {
        client_->Connect(kMessageAccessClass, kMessageAccessTarget, std::move(done));
    });
    if (!connected || !IsOk(connected->ResponseCode)) {
        client_->Disconnect(false);
        server_->Stop();
        const bool refused = connected && (connected->ResponseCode == response::Forbidden ||
                                           connected->ResponseCode == response::Unauthorized);
        return refused ? codes::ConnectionRejected : codes::ConnectionFailure;
    }
    {
        std::lock_guard lock(mutex_);
        connected_ = true;
    }
    client_->OnDisconnected([weak] {
        if (const auto self = weak.lock()) {
            self->LinkLost();
        }
    });
    const auto fail = [&](std::int32_t code) {
        Disconnect();
        return code;
    };
    for (const auto& [path, up] : {std::pair<std::optional<std::string>, bool>{std::string(), false},
                                   {std::string("telecom"), false},
                                   {std::string("msg"), false}}) {
        const auto reply = Wait([&](host::Reply done) { client_->SetPath(path, up, std::move(done)); });
        if (!reply || !IsOk(reply->ResponseCode)) {
            return fail(FailureOf(reply));
        }
    }
    const auto registered = Put(kNotificationRegistration, "",
                                {U8Param(tags::NotificationStatus, 1)}, "0", 0);
    if (registered.code != codes::Success) {
        return fail(registered.code);
    }
    return codes::Success;
}

void MapClient::Disconnect() {
    if (!client_ || !server_) {
        return;
    }
    bool wasConnected = false;
    {
        std::lock_guard lock(mutex_);
        wasConnected = std::exchange(connected_, false);
    }
    if (wasConnected && client_->IsConnected()) {
        (void)Put(kNotificationRegistration, "", {U8Param(tags::NotificationStatus, 0)}, "0", 0);
    }
    client_->OnDisconnected(nullptr);
    client_->Disconnect(false);
    server_->Stop();
}

MapResult<std::string> MapClient::Get(const std::string& type, const std::string& name,
                                      const AppParams& params) {
    host::ObexRequest request;
    request.OpCode = op::GetFinal;
    request.BinarySequenceHeaders.push_back({header::Type, TypeHeader(type)});
    if (!params.empty()) {
        request.BinarySequenceHeaders.push_back({header::AppParameters, Encode(params)});
    }
    const auto reply = Wait([&](host::Reply done) {
        client_->Request(name, std::move(request), 0, std::move(done));
    });
    if (!reply || !IsOk(reply->ResponseCode)) {
        return {FailureOf(reply), {}};
    }
    if (reply->Body && reply->Body->size() > kMaxPhoneBody) {
        return {codes::CommunicationError, {}};
    }
    return {codes::Success, Text(reply->Body)};
}

MapResult<std::string> MapClient::Put(const std::string& type, const std::string& name,
                                      const AppParams& params, std::string_view body,
                                      std::uint32_t timeoutMs) {
    std::size_t at = 0;
    bool first = true;
    for (;;) {
        const auto part = body.substr(at, kPutPartSize);
        at += part.size();
        const bool last = at >= body.size();
        host::ObexRequest request;
        request.OpCode = last ? op::PutFinal : op::Put;
        if (first) {
            request.BinarySequenceHeaders.push_back({header::Type, TypeHeader(type)});
            if (!params.empty()) {
                request.BinarySequenceHeaders.push_back({header::AppParameters, Encode(params)});
            }
        }
        request.BinarySequenceHeaders.push_back(
            {last ? header::EndOfBody : header::Body, host::Bytes(part.begin(), part.end())});
        const auto reply = Wait([&](host::Reply done) {
            client_->Request(first ? name : std::string(), std::move(request), timeoutMs,
                             std::move(done));
        });
        const auto wanted = last ? response::Ok : response::Continue;
        if (!reply || reply->ResponseCode != wanted) {
            return {FailureOf(reply), {}};
        }
        if (last) {
            try {
                return {codes::Success, NameOf(reply->Name)};
            } catch (const MapFormatError&) {
                return {codes::CommunicationError, {}};
            }
        }
        first = false;
    }
}

MapResult<std::vector<ConversationEntry>> MapClient::ConversationList(std::uint16_t idx,
                                                                      std::uint16_t count) {
    const auto got = Get(kConvoListing, "",
                         {U16Param(tags::MaxListCount, count), U16Param(tags::ListStartOffset, idx)});
    if (got.code != codes::Success) {
        return {got.code, {}};
    }
    try {
        auto entries = ParseConversationListing(got.value);
        if (entries.size() > count) {
            entries.resize(count);
        }
        return {codes::Success, std::move(entries)};
    } catch (const MapFormatError&) {
        return {codes::CommunicationError, {}};
    }
}

MapResult<std::string> MapClient::MessageText(const std::string& handle) {
    const auto got = Get(kMessage, handle,
                         {U8Param(tags::Attachment, 0), U8Param(tags::Charset, 1)});
    if (got.code != codes::Success) {
        return got;
    }
    try {
        return {codes::Success, ParseBMessage(got.value).content};
    } catch (const MapFormatError&) {
        return {codes::CommunicationError, {}};
    }
}

MapResult<std::vector<MessageRecord>> MapClient::Conversation(const std::string& id,
                                                              std::uint16_t idx,
                                                              std::uint16_t count) {
    AppParams params{U16Param(tags::MaxListCount, count), U16Param(tags::ListStartOffset, idx)};
    if (const auto conversation = ConversationIdParam(id)) {
        params.push_back(*conversation);
    } else {
        return {codes::CommunicationError, {}};
    }
    const auto got = Get(kMessageListing, "", params);
    if (got.code != codes::Success) {
        return {got.code, {}};
    }
    std::vector<MessageEntry> entries;
    try {
        entries = ParseMessageListing(got.value);
    } catch (const MapFormatError&) {
        return {codes::CommunicationError, {}};
    }
    if (entries.size() > count) {
        entries.resize(count);
    }
    std::vector<MessageRecord> records;
    for (const auto& entry : entries) {
        const auto fetched = Get(kMessage, entry.handle,
                                 {U8Param(tags::Attachment, 0), U8Param(tags::Charset, 1)});
        if (fetched.code != codes::Success) {
            return {fetched.code, {}};
        }
        try {
            const auto message = ParseBMessage(fetched.value);
            records.push_back(ToRecord(entry, &message));
        } catch (const MapFormatError&) {
            return {codes::CommunicationError, {}};
        }
    }
    return {codes::Success, std::move(records)};
}

MapResult<MessageRecord> MapClient::Message(const std::string& handle) {
    const auto got = Get(kMessage, handle, {U8Param(tags::Attachment, 0), U8Param(tags::Charset, 1)});
    if (got.code != codes::Success) {
        return {got.code, {}};
    }
    try {
        const auto message = ParseBMessage(got.value);
        MessageEntry entry;
        entry.handle = handle;
        entry.type = message.type;
        const bool incoming = message.folder.ends_with("inbox");
        entry.direction = incoming ? "incoming" : "outgoing";
        entry.read = message.status == "READ" ? "yes" : "no";
        entry.sent = message.folder.ends_with("sent") ? "yes" : "no";
        if (!message.originators.empty()) {
            entry.senderName = message.originators.front().name;
            if (!message.originators.front().tels.empty()) {
                entry.senderAddressing = message.originators.front().tels.front();
            }
        }
        if (!message.recipients.empty()) {
            entry.recipientName = message.recipients.front().name;
            if (!message.recipients.front().tels.empty()) {
                entry.recipientAddressing = message.recipients.front().tels.front();
            }
        }
        return {codes::Success, ToRecord(entry, &message)};
    } catch (const MapFormatError&) {
        return {codes::CommunicationError, {}};
    }
}

std::int32_t MapClient::SetStatus(const std::string& handle, std::uint8_t indicator,
                                  std::uint8_t value) {
    return Put(kMessageStatus, handle,
               {U8Param(tags::StatusIndicator, indicator), U8Param(tags::StatusValue, value)}, "0",
               0)
        .code;
}

MapResult<std::string> MapClient::Send(std::int32_t type, const std::vector<std::string>& numbers,
                                       std::string content, std::uint32_t timeoutMs) {
    BMessage message;
    message.type = BMessageType(type);
    message.folder = "telecom/msg/outbox";
    for (const auto& number : numbers) {
        message.recipients.push_back({"", {number}});
    }
    message.content = std::move(content);
    AppParams params{U8Param(tags::Charset, 1)};
    return Put(kMessage, kOutbox, params, BuildBMessage(message), timeoutMs);
}

void MapClient::Received(const host::Bytes& type, const host::Bytes& body) {
    std::string typeText(type.begin(), type.end());
    while (!typeText.empty() && typeText.back() == '\0') {
        typeText.pop_back();
    }
    std::string document;
    ReportHandler reports;
    std::function<void()> malformed;
    {
        std::lock_guard lock(mutex_);
        // Only a report's first part names its type.
        if (typeText != kEventReport && !(typeText.empty() && !gathering_.empty())) {
            return;
        }
        gathering_.append(body.begin(), body.end());
        if (!ReportComplete(gathering_)) {
            return;
        }
        document = std::exchange(gathering_, {});
        reports = reports_;
        malformed = malformed_;
    }
    try {
        const auto events = ParseEventReport(document);
        if (reports) {
            reports(events);
        }
    } catch (const MapFormatError&) {
        if (malformed) {
            malformed();
        }
    }
}

}  // namespace plat::corepwa::map
