// A 500-contact phonebook as a phone sends it (vCard 3.0, a 10 KB photo in each card) read
// into cards by the session's reader, beside a memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "corepwa/pbap/VCard.h"

namespace {

namespace pbap = plat::corepwa::pbap;

constexpr int kContacts = 500;
constexpr std::size_t kPhotoBytes = 10 * 1024;

const std::string& Phonebook() {
    static const std::string bytes = [] {
        std::string out;
        for (int i = 0; i < kContacts; ++i) {
            pbap::Card card;
            card.formattedName = "Contact number " + std::to_string(i);
            card.name = {"Number " + std::to_string(i), "Contact", "", "", ""};
            card.telephones = {{"+1555" + std::to_string(1000000 + i), {"CELL"}, true},
                               {"+1666" + std::to_string(1000000 + i), {"HOME"}, false}};
            card.organization = "Acme";
            card.photo.resize(kPhotoBytes);
            for (std::size_t b = 0; b < kPhotoBytes; ++b) {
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
        benchmark::ClobberMemory();
    }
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

}  // namespace
