#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "corepwa/pbap/VCard.h"

namespace plat::corepwa::pbap {
namespace {

using Numbers = std::vector<std::pair<std::string, std::string>>;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(PBAP_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Wrapped(const std::string& version, const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

struct Row {
    const char* what;
    std::string bytes;
    std::function<void(const ParsedCards&)> check;
};

// 0xFF 0xD8 0xFF 0xE0 and eight more bytes, as one base64 text.
const std::vector<std::uint8_t> kPhoto{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46,
                                       0x49, 0x46, 0x00, 0x01};

TEST(VCardReader, ReadsWhatPhonesWrite) {
    const std::string bigPhoto(2 * 1024 * 1024, 'A');
    const std::vector<Row> rows{
        {"2.1 quoted-printable UTF-8 with soft breaks",
         Wrapped("2.1",
                 "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen =E5=\r\n"
                 "=B1=B1=E7=94=B0 =\r\n"
                 "Smith\r\n"
                 "ORG;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:Caf=E9;Bar\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].formattedName, "J\xC3\xBCrgen \xE5\xB1\xB1\xE7\x94\xB0 Smith");
             EXPECT_EQ(parsed.cards[0].organization, "Caf\xC3\xA9");
         }},
        {"3.0 folded lines and escapes",
         Wrapped("3.0",
                 "FN:Anne\\, Marie\\; \\\\ the\r\n  second\\nline\r\n"
                 "N:Doe\\;s;Anne;Marie\r\n"
                 "ORG:Acme\\, Inc.;Research\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             const auto& card = parsed.cards[0];
             EXPECT_EQ(card.version, "3.0");
             EXPECT_EQ(card.formattedName, "Anne, Marie; \\ the second\nline");
             EXPECT_EQ(card.name, (std::vector<std::string>{"Doe;s", "Anne", "Marie"}));
             EXPECT_EQ(card.organization, "Acme, Inc.");
         }},
        {"2.1 base64 photo over continuation lines up to a blank line",
         Wrapped("2.1",
                 "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n"
                 "    /9j/4AAQ\r\n"
                 "SkZJRgAB\r\n"
                 "\r\n"
                 "TEL:+15550100\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].photo, kPhoto);
             EXPECT_EQ(parsed.cards[0].photoType, "JPEG");
             EXPECT_EQ(MainNumber(parsed.cards[0]), "+15550100");
         }},
        {"2.1 base64 photo whose writer left the blank line out",
         Wrapped("2.1", "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\n  SkZJRgAB\r\nTEL;CELL:+15550100\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].photo, kPhoto);
             EXPECT_EQ(MainNumber(parsed.cards[0]), "+15550100");
         }},
        {"3.0 b photo folded",
         Wrapped("3.0", "PHOTO;ENCODING=b;TYPE=image/png:/9j/4A\r\n AQSkZJ\r\n\tRgAB\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].photo, kPhoto);
             EXPECT_EQ(parsed.cards[0].photoType, "PNG");
         }},
        {"grouped TEL and both parameter styles",
         Wrapped("3.0",
                 "item1.TEL;type=cell:+1111\r\n"
                 "TEL;CELL;PREF:+2222\r\n"
                 "TEL;TYPE=HOME,PREF:+3333\r\n"
                 "TEL;TYPE=work;TYPE=voice:+4444\r\n"
                 "TEL:+5555\r\n"
                 "PHOTO;VALUE=uri:http://example.com/a.jpg\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             const auto& card = parsed.cards[0];
             EXPECT_EQ(NumbersByType(card), (Numbers{{"CELL", "+1111"}, {"CELL2", "+2222"},
                                                     {"HOME", "+3333"}, {"WORK", "+4444"},
                                                     {"VOICE", "+5555"}}));
             EXPECT_EQ(card.telephones[3].types, (std::vector<std::string>{"WORK", "VOICE"}));
             EXPECT_EQ(MainNumber(card), "+2222");
             EXPECT_EQ(card.photoUrl, "http://example.com/a.jpg");
             EXPECT_TRUE(card.photo.empty());
         }},
        {"N composed when FN is missing, a call record's time",
         Wrapped("2.1", "N:Public;John;Quinlan;Mr.;Esq.\r\nX-IRMC-CALL-DATETIME;MISSED:20240115T130509\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].formattedName, "Mr. John Quinlan Public Esq.");
             EXPECT_EQ(parsed.cards[0].callKind, "MISSED");
             EXPECT_EQ(parsed.cards[0].callDateTime, "20240115T130509");
         }},
        {"a card without END:VCARD skipped, the others kept and numbered as the phone does",
         Wrapped("3.0", "FN:First\r\n") + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken\r\n" +
             Wrapped("3.0", "FN:Third\r\n") + "BEGIN:VCARD\r\nFN:Unfinished\r\n",
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 2U);
             EXPECT_EQ(parsed.cards[0].formattedName, "First");
             EXPECT_EQ(parsed.cards[0].handle, "0.vcf");
             EXPECT_EQ(parsed.cards[1].formattedName, "Third");
             EXPECT_EQ(parsed.cards[1].handle, "2.vcf");
             EXPECT_EQ(parsed.skipped.size(), 2U);
         }},
        {"bad base64 skips its card",
         Wrapped("3.0", "FN:Bad\r\nPHOTO;ENCODING=b:@@@@\r\n") + Wrapped("3.0", "FN:Good\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].formattedName, "Good");
             ASSERT_EQ(parsed.skipped.size(), 1U);
         }},
        {"invalid UTF-8 as U+FFFD",
         Wrapped("3.0", "FN:A\xFF" "B\xC3\r\nORG:\xE2\x82\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].formattedName, "A\xEF\xBF\xBD" "B\xEF\xBF\xBD");
             EXPECT_EQ(parsed.cards[0].organization, "\xEF\xBF\xBD\xEF\xBF\xBD");
         }},
        {"a 2 MiB card skipped",
         Wrapped("3.0", "FN:Big\r\nPHOTO;ENCODING=b:" + bigPhoto + "\r\n") +
             Wrapped("3.0", "FN:Small\r\n"),
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].formattedName, "Small");
             EXPECT_EQ(parsed.cards[0].handle, "1.vcf");
         }},
        {"LF line ends and text outside cards",
         "junk\nBEGIN:VCARD\nVERSION:3.0\nFN:Plain\nEND:VCARD\ntrailer",
         [](const ParsedCards& parsed) {
             ASSERT_EQ(parsed.cards.size(), 1U);
             EXPECT_EQ(parsed.cards[0].formattedName, "Plain");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.check(ParseCards(row.bytes));
    }
}

TEST(VCardReader, ReadsTheExamplesOfTheVCardDocuments) {
    const auto rfc = ParseCards(Fixture("rfc2426_section7.vcf"));
    ASSERT_EQ(rfc.cards.size(), 2U);
    EXPECT_EQ(rfc.cards[0].version, "3.0");
    EXPECT_EQ(rfc.cards[0].formattedName, "Frank Dawson");
    EXPECT_EQ(rfc.cards[0].organization, "Lotus Development Corporation");
    ASSERT_EQ(rfc.cards[0].telephones.size(), 2U);
    EXPECT_EQ(rfc.cards[0].telephones[0],
              (Telephone{"+1-919-676-9515", {"VOICE", "MSG", "WORK"}, false}));
    EXPECT_EQ(rfc.cards[0].telephones[1], (Telephone{"+1-919-676-9564", {"FAX", "WORK"}, false}));
    EXPECT_EQ(rfc.cards[1].formattedName, "Tim Howes");
    EXPECT_EQ(rfc.cards[1].organization, "Netscape Communications Corp.");
    EXPECT_EQ(NumbersByType(rfc.cards[1]),
              (Numbers{{"VOICE", "+1-415-937-3419"}, {"FAX", "+1-415-528-4164"}}));

    const auto v21 = ParseCards(Fixture("vcard21_examples.vcf"));
    ASSERT_EQ(v21.cards.size(), 2U);
    const auto& smith = v21.cards[0];
    EXPECT_EQ(smith.version, "2.1");
    EXPECT_EQ(smith.name, (std::vector<std::string>{"Smith", "John", "M.", "Mr.", "Esq."}));
    EXPECT_EQ(smith.formattedName, "Mr. John M. Smith Esq.");
    EXPECT_EQ(NumbersByType(smith),
              (Numbers{{"WORK", "+1 (919) 555-1234"}, {"WORK2", "+1 (919) 555-9876"}}));
    EXPECT_EQ(smith.telephones[0].types, (std::vector<std::string>{"WORK", "VOICE", "MSG"}));
    EXPECT_EQ(NumbersByType(v21.cards[1]),
              (Numbers{{"WORK", "+1 (919) 555-1234"}, {"CELL", "+1 (919) 554-6758"},
                       {"WORK2", "+1 (919) 555-9876"}}));
    // A photo by MIME reference is neither bytes nor a URL.
    EXPECT_TRUE(v21.cards[1].photo.empty());
    EXPECT_EQ(v21.cards[1].photoType, "GIF");
}

TEST(VCardWriter, WritesCardsTheReaderReadsBack) {
    Card card;
    card.version = "3.0";
    card.handle = "0.vcf";
    card.formattedName = std::string(40, 'x') + "\xE5\xB1\xB1\xE7\x94\xB0, Jr.; \\ end";
    card.name = {"Doe", "Jane", "", "", ""};
    card.telephones = {{"+1555", {"CELL"}, true}, {"+1666", {}, false}};
    card.organization = "Acme; Inc.";
    card.photo.assign(500, 0x7F);
    card.photo.front() = 0x00;
    card.photoType = "JPEG";
    card.callKind = "DIALED";
    card.callDateTime = "20240115T130509Z";
    const auto text = BuildCard(card);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 76U);  // 75 octets and the CR
    }
    const auto read = ParseCards(text);
    ASSERT_EQ(read.cards.size(), 1U);
    auto expected = card;
    expected.organization = "Acme; Inc.";
    EXPECT_EQ(read.cards[0], expected);
}

}  // namespace
}  // namespace plat::corepwa::pbap
