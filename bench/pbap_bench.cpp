// A 500-contact phonebook as a phone sends it (vCard 3.0, a 10 KB photo in each card) read
// into cards by the session's reader; on into the ContactVector the phonebook session hands
// the program (the core's contacts, delivered on the UI thread); and into a ContactVector the
// program builds itself through the bridge; beside a memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <future>

#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CoreSwigUwp/contacts_model/ContactVectors.h"
#include "CoreSwigUwp/obex/PhoneBook.h"
#include "corepwa/phonebook_client.h"
#include "corepwa/pbap/VCard.h"

namespace {

namespace pbap = plat::corepwa::pbap;

// Both the number of cards built and the number each reader is checked against, so a lost card
// marks the run as an error.
constexpr int kContacts = 500;
constexpr std::size_t kPhotoBytes = 10 * 1024;

// The cards are built on the first call only, and later calls return the same string. The
// benchmarks that keep it in `bytes` fetch it before their loops, which leaves the building out of
// their figures.
const std::string& Phonebook() {
    static const std::string bytes = [] {
        std::string out;
        for (int i = 0; i < kContacts; ++i) {
            pbap::Card card;
            card.formattedName = "Contact number " + std::to_string(i);
            card.name = {"Number " + std::to_string(i), "Contact", "", "", ""};
            // Adding i to 1000000 keeps the tail at seven digits for every card: card 7 gets
            // +15551000007 as CELL and +16661000007 as HOME.
            card.telephones = {{"+1555" + std::to_string(1000000 + i), {"CELL"}, true},
                               {"+1666" + std::to_string(1000000 + i), {"HOME"}, false}};
            card.organization = "Acme";
            card.photo.resize(kPhotoBytes);
            for (std::size_t b = 0; b < kPhotoBytes; ++b) {
                // The card's index shifts the pattern, so neighbouring cards carry different
                // photos: byte 10 of card 3 is (310 + 3) & 0xFF = 57. Cards 256 apart come out
                // with equal photos.
                card.photo[b] = static_cast<std::uint8_t>((b * 31 + static_cast<std::size_t>(i)) & 0xFF);
            }
            card.photoType = "JPEG";
            out += pbap::BuildCard(card);
        }
        return out;
    }();
    return bytes;
}

void BM_MemcpyPhonebook(benchmark::State& state) {
    const auto& bytes = Phonebook();
    std::vector<char> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as read, so
        // it cannot drop a copy that the next round overwrites.
        benchmark::ClobberMemory();
    }
    // Counted in contacts instead of bytes, to stand beside the other phonebook benchmarks.
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_MemcpyPhonebook);

void BM_PhonebookIntoCards(benchmark::State& state) {
    const auto& bytes = Phonebook();
    for (auto _ : state) {
        auto parsed = pbap::ParseCards(bytes);
        if (parsed.cards.size() != kContacts) state.SkipWithError("cards lost");
        benchmark::DoNotOptimize(parsed.cards.data());
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_PhonebookIntoCards);

// A phone that answers every pull with the phonebook's bytes read by the session's reader.
class BytesPhone final : public ::corepwa::phonebook::IPhonebookClient {
public:
    // Succeeds at once with 0, the value the benchmark accepts as connected, and never calls the
    // function it is given.
    std::int32_t Connect(std::uint64_t, std::function<void()>) override { return 0; }
    void Disconnect() override {}
    ::corepwa::phonebook::Result<std::vector<::corepwa::phonebook::ContactRecord>> PullPhonebook()
        override {
        ::corepwa::phonebook::Result<std::vector<::corepwa::phonebook::ContactRecord>> result;
        // The text is parsed again at each pull, so a pull costs what BM_PhonebookIntoCards
        // measures plus the making of the records.
        for (const auto& card : pbap::ParseCards(Phonebook()).cards) {
            // The card is const, so its fields are copied into the record, not moved. With 10,240
            // bytes a photo, 500 cards come to 5,120,000 photo bytes per pull.
            result.value.push_back({card.handle, card.formattedName, pbap::NumbersByType(card),
                                    pbap::MainNumber(card), card.organization, card.photo,
                                    card.photoType, card.photoUrl, 0});
        }
        return result;
    }
    ::corepwa::phonebook::Result<std::vector<::corepwa::phonebook::EntryRecord>> PullListing(
        std::optional<std::pair<::corepwa::phonebook::SearchBy, std::string>>) override {
        return {};
    }
    ::corepwa::phonebook::Result<::corepwa::phonebook::ContactRecord> PullEntry(const std::string&) override {
        return {20008, {}};
    }
    ::corepwa::phonebook::Result<std::pair<std::vector<::corepwa::phonebook::CallRecord>, std::int32_t>>
    PullHistory(bool) override {
        return {};
    }
    std::int32_t Ping() override { return 0; }
};

// The order of the setup matters: the dispatcher and the client factory are in place before the
// phonebook connects, and they are taken away only after it has been disconnected and disposed of.
void BM_PhonebookThroughSession(benchmark::State& state) {
    namespace Swig = Brindlewave::Swig;
    // Stands in for the program's UI thread. The callbacks can run there while the benchmark
    // thread sleeps on a future, which would deadlock if both were the same thread.
    auto ui = std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("UI");
    Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(ui);
    ::corepwa::phonebook::RegisterPhonebookClientFactory([] { return std::make_unique<BytesPhone>(); });
    auto book = std::make_shared<Swig::obex::PhoneBook>();
    Swig::common::CMacAddress address(0xA4C3F0112233ULL);
    const auto peer = std::make_shared<Swig::bluetooth::BluetoothPeer>(&address);
    {
        std::promise<std::int32_t> connected;
        // The callback captures the promise by reference. That holds because this block waits on
        // the future before the promise goes out of scope.
        book->connect(peer, [&](std::shared_ptr<Swig::common::error_code> ec) { connected.set_value(ec->value()); });
        if (connected.get_future().get() != 0) state.SkipWithError("not connected");
    }
    for (auto _ : state) {
        std::promise<std::int32_t> got;
        // One request is in flight at a time: the round ends when the callback has handed over the
        // count, so delivery to the callback is part of the time.
        book->getContacts([&](std::shared_ptr<Swig::contacts_model::ContactVector> contacts,
                              std::shared_ptr<Swig::common::error_code>) { got.set_value(contacts->Count()); });
        if (got.get_future().get() != kContacts) state.SkipWithError("contacts lost");
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    std::promise<void> closed;
    book->disconnect([&](std::shared_ptr<Swig::common::error_code>) { closed.set_value(); });
    // The callback writes to `closed`, so the wait both keeps that promise alive for it and holds
    // Dispose back until the disconnect has been reported.
    closed.get_future().wait();
    book->Dispose();
    ::corepwa::phonebook::RegisterPhonebookClientFactory({});
    // Lets the work already queued on the UI dispatcher finish before the dispatcher is unset, so
    // none of it runs after the teardown.
    ui->WaitForIdle().Wait();
    Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(nullptr);
}
// Wall-clock time, since the benchmark thread mostly waits while the session and the UI thread
// work.
BENCHMARK(BM_PhonebookThroughSession)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same contacts built by the program through the bridge: a photo's ByteVector is filled
// one Add per byte, as the vector's constructor from a collection is made.
void BM_PhonebookIntoContactVector(benchmark::State& state) {
    namespace cm = Brindlewave::Swig::contacts_model;
    namespace common = Brindlewave::Swig::common;
    using Brindlewave::Swig::Text;
    const auto& bytes = Phonebook();
    for (auto _ : state) {
        // Parsing stays inside the loop, so the cost of the bridge alone is this figure less that
        // of BM_PhonebookIntoCards.
        const auto parsed = pbap::ParseCards(bytes);
        cm::ContactVector contacts;
        for (const auto& card : parsed.cards) {
            auto contact = std::make_shared<cm::Contact>();
            contact->handle(Text(card.handle));
            contact->name(Text(card.formattedName));
            contact->org(Text(card.organization));
            contact->mainNumber(Text(pbap::MainNumber(card)));
            common::MapStringWString numbers;
            for (const auto& [key, number] : pbap::NumbersByType(card)) numbers.set(key, Text(number));
            contact->numbers(&numbers);
            // This line dominates the bridge's work: 500 photos of 10,240 bytes make 5,120,000
            // Adds in a round.
            const common::ByteVector photo{std::span<const std::uint8_t>(card.photo)};
            // The photo and the numbers are locals of this pass and are destroyed at its end,
            // while the contact lives on in the vector until the round is over.
            contact->imageData(&photo);
            contact->imageType(Text(card.photoType));
            contacts.Add(contact);
        }
        if (contacts.Count() != kContacts) state.SkipWithError("contacts lost");
        benchmark::DoNotOptimize(contacts.CPtr());
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_PhonebookIntoContactVector)->Unit(benchmark::kMillisecond);

}  // namespace
