#include "ObexLib/Testing/PhonePbapService.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "ObexLib/Headers/ObexTlvHeaders.h"
#include "corepwa/pbap/PbapClient.h"
#include "corepwa/pbap/PbapCodec.h"
#include "plat/Exception.h"
#include "plat/security/Base64.h"

namespace ObexLib::Testing {

namespace pbap = plat::corepwa::pbap;
using Headers::UtilityIntermediate::TlvList;
using Packets::ObexResponseCode;

namespace {

constexpr std::uint32_t kPhonebookShortId = 0x112F;
constexpr std::uint16_t kWholeList = 0xFFFF;
constexpr const char* kPhonebookFolder = "telecom/pb";

const Headers::UtilityIntermediate::TlvTriplet* Param(const std::optional<TlvList>& params,
                                                      std::uint8_t tag) {
    if (!params) return nullptr;
    for (const auto& triplet : *params) {
        if (triplet.Tag == tag) return &triplet;
    }
    return nullptr;
}

std::optional<std::uint64_t> Number(const std::optional<TlvList>& params, std::uint8_t tag) {
    const auto* param = Param(params, tag);
    if (param == nullptr || param->Value.empty() || param->Value.size() > 8) return std::nullopt;
    std::uint64_t value = 0;
    for (const auto byte : param->Value) value = (value << 8) | byte;
    return value;
}

Bytes BigEndian(std::uint64_t value, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size && i < 8; ++i) {
        bytes[size - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

PhoneObexReply Code(ObexResponseCode code) {
    PhoneObexReply reply;
    reply.code = code;
    return reply;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::vector<std::string> Split(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        if (slash != 0) parts.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

// The cards of a page; the n-th card of the folder keeps its handle "n.vcf".
std::vector<pbap::Card> Page(const std::vector<pbap::Card>& all, const std::optional<TlvList>& params) {
    const auto offset = std::min<std::size_t>(
        Number(params, pbap::tags::ListStartOffset).value_or(0), all.size());
    const auto count = Number(params, pbap::tags::MaxListCount).value_or(kWholeList);
    const auto end = offset + std::min<std::size_t>(count, all.size() - offset);
    return {all.begin() + static_cast<std::ptrdiff_t>(offset),
            all.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<pbap::Card> Numbered(std::vector<pbap::Card> cards) {
    for (std::size_t i = 0; i < cards.size(); ++i) cards[i].handle = std::to_string(i) + ".vcf";
    return cards;
}

pbap::Card CardOf(const nlohmann::json& entry) {
    pbap::Card card;
    card.version = "3.0";
    card.formattedName = entry.value("name", "");
    if (entry.contains("n")) card.name = entry.at("n").get<std::vector<std::string>>();
    card.organization = entry.value("org", "");
    for (const auto& number : entry.value("numbers", nlohmann::json::array())) {
        pbap::Telephone telephone;
        telephone.number = number.value("number", "");
        if (number.contains("type")) telephone.types.push_back(number.at("type").get<std::string>());
        telephone.preferred = number.value("pref", false);
        card.telephones.push_back(std::move(telephone));
    }
    if (entry.contains("number")) {
        card.telephones.push_back({entry.at("number").get<std::string>(), {}, false});
    }
    if (entry.contains("photo")) {
        card.photo = plat::security::Base64::Decode(entry.at("photo").get<std::string>());
        card.photoType = entry.value("photoType", "JPEG");
    }
    card.callDateTime = entry.value("time", "");
    return card;
}

std::vector<pbap::Card> Calls(const nlohmann::json& phonebook, const char* member, const char* kind) {
    std::vector<pbap::Card> cards;
    for (const auto& entry : phonebook.value(member, nlohmann::json::array())) {
        auto card = CardOf(entry);
        card.callKind = kind;
        cards.push_back(std::move(card));
    }
    return Numbered(std::move(cards));
}

}  // namespace

PhonePbapStore PhonebookFromFixture(std::string_view json, std::size_t index) {
    PhonePbapStore store;
    try {
        const auto root = nlohmann::json::parse(json);
        const auto& phones = root.at("phones");
        if (index >= phones.size() || !phones.at(index).contains("phonebook")) return store;
        const auto& phonebook = phones.at(index).at("phonebook");
        std::vector<pbap::Card> cards{CardOf(phonebook.value("owner", nlohmann::json::object()))};
        for (const auto& contact : phonebook.value("contacts", nlohmann::json::array())) {
            cards.push_back(CardOf(contact));
        }
        store.phonebook = Numbered(std::move(cards));
        store.missed = Calls(phonebook, "missed", "MISSED");
        store.received = Calls(phonebook, "received", "RECEIVED");
        store.dialed = Calls(phonebook, "dialed", "DIALED");
        store.newMissedCalls = phonebook.value("newMissedCalls", std::uint8_t{0});
        store.versionCounter = phonebook.value("versionCounter", std::uint64_t{0});
    } catch (const nlohmann::json::exception& error) {
        throw plat::ArgumentException(std::string("phonebook fixture: ") + error.what());
    } catch (const plat::FormatException& error) {
        throw plat::ArgumentException(std::string("phonebook fixture photo: ") + error.what());
    }
    return store;
}

std::shared_ptr<PhonePbapService> PhonePbapService::Create(
    std::shared_ptr<plat::bluetooth::sim::SimPhone> phone, PhonePbapStore store) {
    auto service = std::make_shared<PhonePbapService>(Passkey{}, std::move(phone), std::move(store));
    std::weak_ptr<PhonePbapService> weak = service;
    PhoneObexServiceOptions options;
    options.target = plat::Guid::Parse(pbap::kPhonebookTarget);
    options.maxPacketSize = 1024;
    service->services_ = PhoneObexServices::Create(options, [weak](const PhoneObexRequest& request) {
        const auto self = weak.lock();
        return self ? self->Handle(request) : Code(ObexResponseCode::SERVICE_UNAVAILABLE);
    });
    return service;
}

PhonePbapService::PhonePbapService(Passkey, std::shared_ptr<plat::bluetooth::sim::SimPhone> phone,
                                   PhonePbapStore store)
    : phone_(std::move(phone)), store_(std::move(store)) {
    store_.phonebook = Numbered(std::move(store_.phonebook));
    combined_ = store_.missed;
    combined_.insert(combined_.end(), store_.received.begin(), store_.received.end());
    combined_.insert(combined_.end(), store_.dialed.begin(), store_.dialed.end());
    std::stable_sort(combined_.begin(), combined_.end(), [](const auto& a, const auto& b) {
        return a.callDateTime > b.callDateTime;
    });
    combined_ = Numbered(std::move(combined_));
}

PhonePbapService::~PhonePbapService() {
    Stop();
}

plat::Task<void> PhonePbapService::Offer() {
    std::weak_ptr<PhonePbapService> weak = weak_from_this();
    return phone_->OfferRfcomm(
        plat::bluetooth::RfcommServiceId::FromShortId(kPhonebookShortId),
        [weak](std::shared_ptr<plat::net::IStreamSocket> socket) {
            const auto self = weak.lock();
            if (!self) return;
            bool refuse = false;
            {
                std::lock_guard lock(self->mutex_);
                refuse = self->refuse_;
                self->path_.clear();
            }
            const auto& services = self->services_;
            plat::Detach((refuse ? services.refusing : services.service)->Serve(std::move(socket)));
        });
}

void PhonePbapService::Stop() {
    gate_.Stop();
    services_.Stop();
}

void PhonePbapService::RefuseConnect(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
}

void PhonePbapService::HoldReplies() {
    gate_.Hold();
}

void PhonePbapService::ReleaseReplies() {
    gate_.Release();
}

void PhonePbapService::DropLink() {
    services_.service->Stop();
}

void PhonePbapService::SetRawBody(std::string bytes) {
    std::lock_guard lock(mutex_);
    rawBody_ = std::move(bytes);
}

std::vector<PhoneObexRequest> PhonePbapService::Requests() const {
    return services_.service->Operations();
}

PhonePbapStore PhonePbapService::Store() const {
    std::lock_guard lock(mutex_);
    return store_;
}

bool PhonePbapService::WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const {
    return gate_.WaitForRequests(count, deadline);
}

PhoneObexReply PhonePbapService::Handle(const PhoneObexRequest& request) {
    gate_.Enter();
    std::lock_guard lock(mutex_);
    if (request.operation == PhoneObexOperation::SetPath) return SetPath(request);
    if (request.operation != PhoneObexOperation::Get) return Code(ObexResponseCode::BAD_REQUEST);
    if (request.type == "x-bt/phonebook") return Pull(request);
    if (request.type == "x-bt/vcard-listing") return List(request);
    if (request.type == "x-bt/vcard") return Entry(request);
    return Code(ObexResponseCode::BAD_REQUEST);
}

PhoneObexReply PhonePbapService::SetPath(const PhoneObexRequest& request) {
    const bool up = (static_cast<std::int32_t>(request.setPathFlags) &
                     static_cast<std::int32_t>(Packets::ObexSetPathRequestFlags::UP_ONE_LEVEL)) != 0;
    if (up) {
        if (path_.empty()) return Code(ObexResponseCode::NOT_FOUND);
        path_.pop_back();
    }
    if (!request.name || request.name->empty()) {
        if (!up) path_.clear();
        return Code(ObexResponseCode::OK);
    }
    auto next = path_;
    next.push_back(*request.name);
    const auto joined = Joined(next);
    if (joined != "telecom" && Folder(joined) == nullptr) return Code(ObexResponseCode::NOT_FOUND);
    path_ = std::move(next);
    return Code(ObexResponseCode::OK);
}

const std::vector<pbap::Card>* PhonePbapService::Folder(const std::string& path) {
    if (path == kPhonebookFolder) return &store_.phonebook;
    if (path == "telecom/mch") return &store_.missed;
    if (path == "telecom/ich") return &store_.received;
    if (path == "telecom/och") return &store_.dialed;
    if (path == "telecom/cch") return &combined_;
    return nullptr;
}

PhoneObexReply PhonePbapService::Pull(const PhoneObexRequest& request) {
    const std::string name = request.name.value_or("");
    if (!name.ends_with(".vcf")) return Code(ObexResponseCode::NOT_FOUND);
    const auto folder = name.substr(0, name.size() - 4);
    const auto* cards = Folder(folder);
    if (cards == nullptr) return Code(ObexResponseCode::NOT_FOUND);
    PhoneObexReply reply;
    TlvList params;
    const bool sizeOnly = Number(request.appParameters, pbap::tags::MaxListCount) == 0U;
    if (sizeOnly) {
        params.push_back({pbap::tags::PhonebookSize, BigEndian(cards->size(), 2)});
    } else if (rawBody_) {
        reply.body.assign(rawBody_->begin(), rawBody_->end());
        rawBody_.reset();
    } else {
        for (const auto& card : Page(*cards, request.appParameters)) {
            const auto text = pbap::BuildCard(card);
            reply.body.insert(reply.body.end(), text.begin(), text.end());
        }
    }
    if (folder == kPhonebookFolder) {
        params.push_back({pbap::tags::PrimaryVersionCounter, BigEndian(store_.versionCounter, 16)});
    } else if (folder == "telecom/mch" || folder == "telecom/cch") {
        params.push_back({pbap::tags::NewMissedCalls, {store_.newMissedCalls}});
    }
    if (!params.empty()) {
        reply.headers.push_back(std::make_shared<Headers::ObexApplicationParametersHeader>(params));
    }
    return reply;
}

PhoneObexReply PhonePbapService::List(const PhoneObexRequest& request) {
    auto path = path_;
    for (auto& part : Split(request.name.value_or(""))) path.push_back(std::move(part));
    const auto* cards = Folder(Joined(path));
    if (cards == nullptr) return Code(ObexResponseCode::NOT_FOUND);
    std::vector<pbap::Card> matching;
    const auto* value = Param(request.appParameters, pbap::tags::SearchValue);
    const auto property = Number(request.appParameters, pbap::tags::SearchProperty).value_or(0);
    const auto wanted = value ? Lower(std::string(value->Value.begin(), value->Value.end())) : "";
    for (const auto& card : *cards) {
        bool match = wanted.empty();
        if (!match && property == 0) {
            match = Lower(card.formattedName).find(wanted) != std::string::npos;
        } else if (!match && property == 1) {
            match = std::any_of(card.telephones.begin(), card.telephones.end(), [&](const auto& t) {
                return t.number.find(wanted) != std::string::npos;
            });
        }
        if (match) matching.push_back(card);
    }
    PhoneObexReply reply;
    if (Number(request.appParameters, pbap::tags::MaxListCount) == 0U) {
        reply.headers.push_back(std::make_shared<Headers::ObexApplicationParametersHeader>(
            TlvList{{pbap::tags::PhonebookSize, BigEndian(matching.size(), 2)}}));
        return reply;
    }
    std::vector<pbap::ListingEntry> entries;
    for (const auto& card : Page(matching, request.appParameters)) {
        entries.push_back({card.handle, card.formattedName});
    }
    const auto text = pbap::BuildListing(entries);
    reply.body.assign(text.begin(), text.end());
    return reply;
}

PhoneObexReply PhonePbapService::Entry(const PhoneObexRequest& request) {
    const auto* cards = Folder(Joined(path_));
    if (cards == nullptr || !request.name) return Code(ObexResponseCode::NOT_FOUND);
    for (const auto& card : *cards) {
        if (card.handle == *request.name) {
            const auto text = pbap::BuildCard(card);
            PhoneObexReply reply;
            reply.body.assign(text.begin(), text.end());
            return reply;
        }
    }
    return Code(ObexResponseCode::NOT_FOUND);
}

}  // namespace ObexLib::Testing
