// A 500-message listing from the phone into an SmsMessageVector: the session's listing reader
// (pugixml underneath, the UTF-8 check, the model's mapping) and one shared message per entry
// built through the bridge, beside pugixml parsing the same bytes alone.

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "CoreSwigUwp/sms_model/SmsMessageVector.h"
#include "corepwa/map/Listings.h"
#include "corepwa/map/MapClient.h"

namespace {

namespace map = plat::corepwa::map;
using Brindlewave::Swig::sms_model::SmsMessage;
using Brindlewave::Swig::sms_model::SmsMessageVector;

// The string is built on the first call and the same one is returned afterwards, since a
// function-local static is initialized once. The benchmarks fetch it before their timed loops, so
// building the listing is not part of any figure.
const std::string& Listing() {
    static const std::string bytes = [] {
        std::vector<map::MessageEntry> entries;
        for (int i = 0; i < 500; ++i) {
            map::MessageEntry entry;
            // Sixteen upper-case hex digits padded with zeros, different for each entry: i = 0
            // gives 0000000000001000 and i = 499 gives 00000000000011F3.
            entry.handle = fmt::format("{:016X}", 0x1000 + i);
            entry.subject = "Message number " + std::to_string(i) + " about lunch";
            entry.dateTime = "20240105T101500+0100";
            entry.senderName = "Alice";
            entry.senderAddressing = "+15550101";
            entry.type = "SMS_GSM";
            // Even indices are read and odd ones unread, so the listing holds 250 of each.
            entry.read = i % 2 == 0 ? "yes" : "no";
            entry.sent = "no";
            entry.direction = "incoming";
            entry.conversationId = "0123456789ABCDEF0123456789ABCDEF";
            entries.push_back(std::move(entry));
        }
        return map::BuildMessageListing(entries);
    }();
    return bytes;
}

void BM_PugixmlParseListing(benchmark::State& state) {
    const auto& bytes = Listing();
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a copy of its own, so the shared listing stays intact for the next
        // round. The document is local to the round, which puts freeing its tree in the figure
        // too.
        benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size()));
    }
    // Counts messages, not listings, so that the rates of the three benchmarks compare directly.
    // The 500 has to match the loop bound in Listing().
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_PugixmlParseListing);

// The session's reader alone: the listing into the records the core's model is made from.
void BM_ListingIntoRecords(benchmark::State& state) {
    const auto& bytes = Listing();
    for (auto _ : state) {
        std::vector<map::MessageRecord> records;
        // Each round parses the bytes anew, so an entry can be moved into ToRecord without
        // spoiling the input of a later round.
        for (auto& entry : map::ParseMessageListing(bytes)) {
            records.push_back(map::ToRecord(std::move(entry), nullptr));
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ListingIntoRecords);

void BM_ListingIntoMessageVector(benchmark::State& state) {
    const auto& bytes = Listing();
    for (auto _ : state) {
        SmsMessageVector vector;
        for (auto& entry : map::ParseMessageListing(bytes)) {
            const auto record = map::ToRecord(std::move(entry), nullptr);
            auto message = std::make_shared<SmsMessage>();
            message->handle(record.handle);
            message->dateTime(record.dateTime);
            message->senderName(record.senderName);
            message->senderNumber(record.senderNumber);
            message->conversationId(record.conversationId);
            message->incoming(record.incoming);
            // The cast carries the number over as it is, with no lookup or check, so the values of
            // record.status have to agree with those of SmsMessage::Status.
            message->status(static_cast<SmsMessage::Status>(record.status));
            vector.Add(message);
        }
        // Passing the count on keeps the building from being optimized away. The vector goes out
        // of scope right after, so its destruction is timed as well.
        benchmark::DoNotOptimize(vector.Count());
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ListingIntoMessageVector);

}  // namespace
