#include <gtest/gtest.h>

#include "corepwa/pbap/PbapClient.h"
#include "corepwa/pbap/PbapCodec.h"

namespace plat::corepwa::pbap {
namespace {

TEST(PbapAppParams, UsesThePhonebookTagsAndAnEightByteSelector) {
    const auto bytes = map::Encode({map::U16Param(tags::MaxListCount, 65535),
                                    map::U16Param(tags::ListStartOffset, 0),
                                    PropertySelectorParam(kPulledProperties),
                                    map::U8Param(tags::Format, 1), TextParam(tags::SearchValue, "Al"),
                                    map::U8Param(tags::SearchProperty, 1)});
    const Bytes expected{0x04, 0x02, 0xFF, 0xFF, 0x05, 0x02, 0x00, 0x00,
                         // bits 0, 1, 2, 3, 7 and 16
                         0x06, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x8F,
                         0x07, 0x01, 0x01, 0x02, 0x02, 'A', 'l', 0x03, 0x01, 0x01};
    EXPECT_EQ(bytes, expected);
}

TEST(PbapListing, ReadsWhatThePhoneWritesAndRefusesWhatTheProtocolDoesNotAllow) {
    const std::vector<ListingEntry> entries{{"0.vcf", "Owner"}, {"1.vcf", "Al & \"Co\" <\xC3\xA9>"}};
    EXPECT_EQ(ParseListing(BuildListing(entries)), entries);
    EXPECT_EQ(ParseListing("<?xml version=\"1.0\"?>\n<!DOCTYPE vcard-listing SYSTEM \"vcard-listing.dtd\">"
                           "<vCard-listing version=\"1.0\"><card handle=\"3.vcf\" name=\"Bo\"/>"
                           "</vCard-listing>"),
              (std::vector<ListingEntry>{{"3.vcf", "Bo"}}));
    for (const std::string& bad : {std::string("<vCard-listing><card"),
                                  std::string("<MAP-msg-listing/>"),
                                  std::string("<vCard-listing><card name=\"x\"/></vCard-listing>"),
                                  std::string("<vCard-listing><card handle=\"\xFF\"/></vCard-listing>")}) {
        EXPECT_THROW((void)ParseListing(bad), PbapFormatError) << bad;
    }
}

TEST(PbapCallHistory, MapsTheCallParameterAndTheCardsFields) {
    const std::vector<std::pair<std::string, CallType>> kinds{{"MISSED", CallType::Missed},
                                                               {"received", CallType::Received},
                                                               {"DIALED", CallType::Dialed},
                                                               {"", CallType::Unknown},
                                                               {"FORWARDED", CallType::Unknown}};
    for (const auto& [parameter, type] : kinds) {
        EXPECT_EQ(CallTypeOf(parameter), type) << parameter;
    }
    Card card;
    card.formattedName = "Alice";
    card.telephones = {{"+1555", {"CELL"}, false}, {"+1666", {"HOME"}, true}};
    card.callKind = "RECEIVED";
    card.callDateTime = "20240115T130509";
    const auto record = ToCallRecord(card);
    EXPECT_EQ(record.type, CallType::Received);
    EXPECT_EQ(record.timestamp, "20240115T130509");
    EXPECT_EQ(record.name, "Alice");
    EXPECT_EQ(record.number, "+1666");
    EXPECT_EQ(record.numbers,
              (std::vector<std::pair<std::string, std::string>>{{"CELL", "+1555"}, {"HOME", "+1666"}}));
}

}  // namespace
}  // namespace plat::corepwa::pbap
