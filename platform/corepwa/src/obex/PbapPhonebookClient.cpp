#include "PbapPhonebookClient.h"

#include <charconv>

#include "CoreLog.h"
#include "corepwa/host.h"
#include "corepwa/pbap/PbapClient.h"

namespace plat::corepwa::obex {

namespace {

namespace pb = ::corepwa::phonebook;

constexpr std::int32_t kWarning = 3;

pb::ContactRecord ContactOf(const pbap::Card& card, std::int32_t version) {
    pb::ContactRecord record;
    record.handle = card.handle;
    record.name = card.formattedName;
    record.numbers = pbap::NumbersByType(card);
    record.mainNumber = pbap::MainNumber(card);
    record.org = card.organization;
    record.imageData = card.photo;
    record.imageType = card.photoType;
    record.imageUrl = card.photoUrl;
    record.version = version;
    return record;
}

// The calendar fields of an OBEX date-time ("yyyyMMddTHHmmss", a zone suffix ignored); all 0
// for another text, which no call time reads as a date.
void SetTime(pb::CallRecord& record, const std::string& text) {
    int fields[6] = {};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    const int offsets[6] = {0, 4, 6, 9, 11, 13};
    if (text.size() < 15 || text[8] != 'T') return;
    for (int i = 0; i < 6; ++i) {
        const char* first = text.data() + offsets[i];
        if (std::from_chars(first, first + widths[i], fields[i]).ptr != first + widths[i]) return;
    }
    record.year = fields[0];
    record.month = fields[1];
    record.day = fields[2];
    record.hour = fields[3];
    record.min = fields[4];
    record.sec = fields[5];
}

class PbapPhonebookClient final : public pb::IPhonebookClient {
public:
    std::int32_t Connect(std::uint64_t address, std::function<void()> lost) override {
        auto session = host::NewObexClientSession(address);
        if (!session) {
            return pbap::codes::ConnectionFailure;
        }
        client_ = std::make_shared<pbap::PbapClient>(std::move(session));
        client_->OnLinkLost(std::move(lost));
        client_->OnLog([](const std::string& line) {
            CoreLog::Instance().Write(kWarning, "PhoneBook", line, false);
        });
        return client_->Connect();
    }
    void Disconnect() override {
        if (client_) client_->Disconnect();
    }
    pb::Result<std::vector<pb::ContactRecord>> PullPhonebook() override {
        const auto pulled = client_->PullPhonebook();
        pb::Result<std::vector<pb::ContactRecord>> result{pulled.code, {}};
        const auto version = static_cast<std::int32_t>(pulled.value.version);
        for (const auto& card : pulled.value.cards) result.value.push_back(ContactOf(card, version));
        return result;
    }
    pb::Result<std::vector<pb::EntryRecord>> PullListing(
        std::optional<std::pair<pb::SearchBy, std::string>> search) override {
        std::optional<std::pair<pbap::SearchProperty, std::string>> asked;
        if (search) {
            asked.emplace(search->first == pb::SearchBy::Name ? pbap::SearchProperty::Name
                                                              : pbap::SearchProperty::Number,
                          search->second);
        }
        const auto listing = client_->Listing(asked);
        pb::Result<std::vector<pb::EntryRecord>> result{listing.code, {}};
        for (const auto& entry : listing.value) result.value.push_back({entry.handle, entry.name, 0});
        return result;
    }
    pb::Result<pb::ContactRecord> PullEntry(const std::string& handle) override {
        const auto entry = client_->Entry(handle);
        if (entry.code != 0 || !entry.value) {
            return {entry.code != 0 ? entry.code : pbap::codes::CommunicationError, {}};
        }
        auto record = ContactOf(*entry.value, 0);
        record.handle = handle;  // a single card's reader numbers it from 0
        return {0, std::move(record)};
    }
    pb::Result<std::pair<std::vector<pb::CallRecord>, std::int32_t>> PullHistory(bool missed) override {
        const auto history =
            client_->PullHistory(missed ? pbap::History::Missed : pbap::History::Combined);
        pb::Result<std::pair<std::vector<pb::CallRecord>, std::int32_t>> result{
            history.code, {{}, history.value.newMissedCalls}};
        for (const auto& call : history.value.records) {
            pb::CallRecord record;
            record.name = call.name;
            record.numbers = call.numbers;
            record.type = static_cast<std::int32_t>(call.type);
            SetTime(record, call.timestamp);
            result.value.first.push_back(std::move(record));
        }
        return result;
    }
    std::int32_t Ping() override { return client_->Ping(); }

private:
    std::shared_ptr<pbap::PbapClient> client_;
};

}  // namespace

std::unique_ptr<pb::IPhonebookClient> NewPbapPhonebookClient() {
    return std::make_unique<PbapPhonebookClient>();
}

}  // namespace plat::corepwa::obex
