#include "corepwa/pbap/PbapClient.h"

#include <fmt/format.h>

#include "corepwa/map/MapError.h"

namespace plat::corepwa::pbap {

namespace {

constexpr std::int32_t kGetFinal = 0x83;
constexpr std::int32_t kTypeHeader = 0x42;
constexpr std::int32_t kAppParametersHeader = 0x4C;
constexpr std::int32_t kOk = 0xA0;
constexpr std::int32_t kUnauthorized = 0xC1;
constexpr std::int32_t kForbidden = 0xC3;
constexpr std::uint16_t kAllCards = 0xFFFF;

constexpr const char* kPhonebookType = "x-bt/phonebook";
constexpr const char* kListingType = "x-bt/vcard-listing";
constexpr const char* kCardType = "x-bt/vcard";
constexpr const char* kPhonebookName = "telecom/pb.vcf";

AppParams PullParams(std::uint64_t selected) {
    return {map::U8Param(tags::Format, static_cast<std::uint8_t>(CardFormat::V30)),
            PropertySelectorParam(selected), map::U16Param(tags::MaxListCount, kAllCards),
            map::U16Param(tags::ListStartOffset, 0)};
}

// The low 32 bits of a big-endian counter of any length.
std::uint32_t Low32(const AppParam* param) {
    std::uint32_t value = 0;
    if (param == nullptr) return value;
    const auto& bytes = param->value;
    for (std::size_t i = bytes.size() > 4 ? bytes.size() - 4 : 0; i < bytes.size(); ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

}  // namespace

CallRecord ToCallRecord(const Card& card) {
    CallRecord record;
    record.type = CallTypeOf(card.callKind);
    record.timestamp = card.callDateTime;
    record.name = card.formattedName;
    record.number = MainNumber(card);
    record.numbers = NumbersByType(card);
    return record;
}

PbapClient::PbapClient(std::unique_ptr<host::IObexClientSession> client)
    : client_(std::move(client)) {}

PbapClient::~PbapClient() {
    if (client_) client_->OnDisconnected(nullptr);
}

void PbapClient::OnLinkLost(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    linkLost_ = std::move(handler);
}

void PbapClient::OnLog(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    log_ = std::move(handler);
}

bool PbapClient::IsConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void PbapClient::Log(const std::string& line) {
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex_);
        log = log_;
    }
    if (log) log(line);
}

void PbapClient::LinkLost() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (!std::exchange(connected_, false)) return;
        handler = linkLost_;
    }
    if (handler) handler();
}

std::int32_t PbapClient::FailureOf(const std::optional<host::ObexResponse>& reply) {
    if (!reply && !client_->IsConnected()) {
        LinkLost();
        return codes::ConnectionAborted;
    }
    return codes::CommunicationError;
}

std::int32_t PbapClient::Connect() {
    if (!client_) return codes::ConnectionFailure;
    const auto connected = map::AwaitReply([&](host::Reply done) {
        client_->Connect(kPhonebookServerClass, kPhonebookTarget, std::move(done));
    });
    if (!connected || connected->ResponseCode != kOk) {
        client_->Disconnect(false);
        const bool refused = connected && (connected->ResponseCode == kForbidden ||
                                           connected->ResponseCode == kUnauthorized);
        return refused ? codes::ConnectionRejected : codes::ConnectionFailure;
    }
    {
        std::lock_guard lock(mutex_);
        connected_ = true;
    }
    std::weak_ptr<PbapClient> weak = weak_from_this();
    client_->OnDisconnected([weak] {
        if (const auto self = weak.lock()) self->LinkLost();
    });
    for (const char* folder : {"telecom", "pb"}) {
        const auto reply = map::AwaitReply([&](host::Reply done) {
            client_->SetPath(std::string(folder), false, std::move(done));
        });
        if (!reply || reply->ResponseCode != kOk) {
            const auto code = FailureOf(reply);
            Disconnect();
            return code;
        }
    }
    return codes::Success;
}

void PbapClient::Disconnect() {
    if (!client_) return;
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
    }
    client_->OnDisconnected(nullptr);
    client_->Disconnect(false);
}

PbapClient::Reply PbapClient::Get(const std::string& type, const std::string& name,
                                  const AppParams& params, std::uint32_t timeoutMs) {
    host::ObexRequest request;
    request.OpCode = kGetFinal;
    host::Bytes typeBytes(type.begin(), type.end());
    typeBytes.push_back(0);
    request.BinarySequenceHeaders.push_back({kTypeHeader, std::move(typeBytes)});
    if (!params.empty()) {
        request.BinarySequenceHeaders.push_back({kAppParametersHeader, map::Encode(params)});
    }
    const auto reply = map::AwaitReply([&](host::Reply done) {
        client_->Request(name, std::move(request), timeoutMs, std::move(done));
    });
    if (!reply || reply->ResponseCode != kOk) {
        return {FailureOf(reply), {}, {}};
    }
    Reply got;
    if (reply->Body) {
        if (reply->Body->size() > kMaxPhoneBody) {
            Log(fmt::format("phonebook: a {} body of {} bytes refused", type, reply->Body->size()));
            return {codes::CommunicationError, {}, {}};
        }
        got.body.assign(reply->Body->begin(), reply->Body->end());
    }
    if (reply->AppParams) {
        try {
            got.params = map::Decode(*reply->AppParams);
        } catch (const map::MapFormatError&) {
            return {codes::CommunicationError, {}, {}};
        }
    }
    return got;
}

ParsedCards PbapClient::Cards(std::string_view body) {
    auto parsed = ParseCards(body);
    for (const auto& why : parsed.skipped) {
        Log("phonebook: skipped " + why);
    }
    return parsed;
}

PbapResult<Phonebook> PbapClient::PullPhonebook() {
    auto got = Get(kPhonebookType, kPhonebookName, PullParams(kPulledProperties));
    if (got.code != codes::Success) return {got.code, {}};
    Phonebook phonebook;
    phonebook.cards = Cards(got.body).cards;
    phonebook.version = Low32(map::Find(got.params, tags::PrimaryVersionCounter));
    return {codes::Success, std::move(phonebook)};
}

PbapResult<std::vector<ListingEntry>> PbapClient::Listing(
    std::optional<std::pair<SearchProperty, std::string>> search) {
    AppParams params;
    if (search) {
        params.push_back(TextParam(tags::SearchValue, search->second));
        params.push_back(map::U8Param(tags::SearchProperty, static_cast<std::uint8_t>(search->first)));
    }
    const auto got = Get(kListingType, "", params);
    if (got.code != codes::Success) return {got.code, {}};
    try {
        return {codes::Success, ParseListing(got.body)};
    } catch (const PbapFormatError& error) {
        Log(std::string("phonebook: listing refused: ") + error.what());
        return {codes::CommunicationError, {}};
    }
}

PbapResult<std::optional<Card>> PbapClient::Entry(const std::string& handle) {
    const auto got = Get(kCardType, handle,
                         {map::U8Param(tags::Format, static_cast<std::uint8_t>(CardFormat::V30)),
                          PropertySelectorParam(kPulledProperties)});
    if (got.code != codes::Success) return {got.code, std::nullopt};
    auto cards = Cards(got.body).cards;
    if (cards.empty()) return {codes::CommunicationError, std::nullopt};
    cards.front().handle = handle;
    return {codes::Success, std::move(cards.front())};
}

PbapResult<std::vector<Card>> PbapClient::Find(SearchProperty property, const std::string& value) {
    const auto listed = Listing(std::make_pair(property, value));
    if (listed.code != codes::Success) return {listed.code, {}};
    std::vector<Card> cards;
    for (const auto& entry : listed.value) {
        auto card = Entry(entry.handle);
        if (card.code != codes::Success) return {card.code, {}};
        cards.push_back(std::move(*card.value));
    }
    return {codes::Success, std::move(cards)};
}

PbapResult<CallHistory> PbapClient::PullHistory(History history) {
    const char* name = history == History::Missed ? "telecom/mch.vcf" : "telecom/cch.vcf";
    const auto got = Get(kPhonebookType, name, PullParams(kPulledProperties | properties::CallDateTime));
    if (got.code != codes::Success) return {got.code, {}};
    CallHistory calls;
    for (const auto& card : Cards(got.body).cards) {
        calls.records.push_back(ToCallRecord(card));
    }
    calls.newMissedCalls =
        static_cast<std::int32_t>(map::FindNumber(got.params, tags::NewMissedCalls).value_or(0));
    return {codes::Success, std::move(calls)};
}

std::int32_t PbapClient::Ping(std::uint32_t timeoutMs) {
    const auto got = Get(kPhonebookType, kPhonebookName, {map::U16Param(tags::MaxListCount, 0)},
                         timeoutMs);
    return got.code == codes::Success ? codes::Success : codes::CommunicationError;
}

}  // namespace plat::corepwa::pbap
