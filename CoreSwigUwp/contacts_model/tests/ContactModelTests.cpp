// Contacts, headers and call-history records: the PNG signature test by what it reads, the
// call time from the timestamp's fields, the call type's pass-through, wide texts, views that
// edit the core's object, and elements read out of a vector.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Common/SwigUtils/ObexTimeUtils.h"
#include "ContactsModelTestSupport.h"
#include "CoreSwigUwp/contacts_model/ContactVectors.h"

namespace Brindlewave::Swig::testing {
namespace {

using Record = contacts::CallHistoryRecord;

class ContactModel : public ContactsModelTest {};

void SetImage(contacts::Contact& contact, const std::vector<std::uint8_t>& bytes) {
    const common::ByteVector vector{std::span<const std::uint8_t>(bytes)};
    contact.imageData(&vector);
}

std::size_t CountOf(const std::vector<std::string>& calls, std::string_view member) {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), member));
}

TEST_F(ContactModel, IsImagePngNeedsNineBytesAndStopsAtTheFirstByteThatDiffers) {
    const std::vector<std::uint8_t> signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    auto withTail = signature;
    withTail.push_back(0x00);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool png;
        std::size_t bytesRead;  // getitem calls
    } cases[] = {
        {"no bytes", {}, false, 0},
        {"the eight signature bytes alone", signature, false, 0},
        {"the signature and one more byte", withTail, true, 8},
        {"0x89 then not 0x50", {0x89, 0x51, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00}, false, 2},
        {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        contacts::Contact contact;
        SetImage(contact, c.bytes);
        contact.imageType(Text("PNG"));  // never consulted
        core::ScopedCallLog log;
        EXPECT_EQ(contact.IsImagePng(), c.png);
        const auto calls = log.Take();
        EXPECT_EQ(CountOf(calls, "ByteVector_getitem"), c.bytesRead);
        // One view for the count and a new one per byte read.
        EXPECT_EQ(CountOf(calls, "Contact_imageData_get"), 1 + c.bytesRead);
        EXPECT_EQ(CountOf(calls, "Contact_imageType_get"), 0U);
    }
}

TEST_F(ContactModel, TimeOfCallIsTheTimestampsCalendarTimeOrNone) {
    const struct {
        const char* name;
        std::int32_t year, month, day, hour, min, sec;
        const char* expected;  // none: no value
    } cases[] = {
        {"a time", 2024, 1, 15, 13, 5, 9, "20240115T130509"},
        {"a leap day", 2024, 2, 29, 23, 59, 59, "20240229T235959"},
        {"month 0", 2024, 0, 15, 13, 5, 9, nullptr},
        {"30 February", 2024, 2, 30, 13, 5, 9, nullptr},
        {"hour 24", 2024, 1, 15, 24, 0, 0, nullptr},
        {"a negative minute", 2024, 1, 15, 13, -5, 9, nullptr},
        {"year 10000", 10000, 1, 15, 13, 5, 9, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Record record;
        Record::Timestamp stamp;
        stamp.year(c.year);
        stamp.month(c.month);
        stamp.day(c.day);
        stamp.hour(c.hour);
        stamp.min(c.min);
        stamp.sec(c.sec);
        record.timestamp(&stamp);
        if (c.expected != nullptr) {
            const auto expected = SwigUtils::ObexTimeUtils::ObexString2DateTime(c.expected);
            EXPECT_EQ(record.TimeOfCall(), expected);
            EXPECT_EQ(record.TimeOfCallOrDefault(), expected);
        } else {
            EXPECT_EQ(record.TimeOfCall(), std::nullopt);
            // The current local time: within a generous minute of a fresh reading.
            const auto before = SwigUtils::ObexTimeUtils::ObexString2DateTime("");
            const auto got = record.TimeOfCallOrDefault();
            EXPECT_LE(std::chrono::abs(got - before), std::chrono::minutes(1));
        }
    }
}

TEST_F(ContactModel, TimeOfCallReadsTheFieldsInOrderEachThroughANewView) {
    Record record;
    core::ScopedCallLog log;
    (void)record.TimeOfCall();
    std::vector<std::string> fields;
    for (const auto& call : log.Take()) {
        if (call.starts_with("CallHistoryRecord_Timestamp_")) fields.push_back(call);
    }
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "CallHistoryRecord_Timestamp_year_get", "CallHistoryRecord_Timestamp_month_get",
                          "CallHistoryRecord_Timestamp_day_get", "CallHistoryRecord_Timestamp_hour_get",
                          "CallHistoryRecord_Timestamp_min_get", "CallHistoryRecord_Timestamp_sec_get"}));
}

TEST_F(ContactModel, TheCallTypePassesValuesWithoutAMemberThrough) {
    Record record;
    record.type(static_cast<Record::Type>(3));
    EXPECT_EQ(record.type(), Record::Type::Dialed);
    record.type(static_cast<Record::Type>(7));
    EXPECT_EQ(static_cast<std::int32_t>(record.type()), 7);
}

TEST_F(ContactModel, WideTextsKeepCharactersOutsideAnyCodePage) {
    const Text name("\xE5\xBC\xA0\xE4\xBC\x9F \xF0\x9F\x93\x9E");  // CJK and an emoji
    const Text org("\xD0\x9E\xD0\x9E\xD0\x9E \xCE\xA9");
    contacts::Contact contact;
    contact.name(name);
    contact.org(org);
    EXPECT_EQ(contact.name(), name);
    EXPECT_EQ(contact.org(), org);
    contacts::ContactEntry entry;
    entry.name(name);
    EXPECT_EQ(entry.name(), name);
    contact.name(Text());
    EXPECT_EQ(contact.name(), Text()) << "none stays apart from empty";
}

TEST_F(ContactModel, ViewsEditTheContactAndTheCopyStartsWithoutAPicture) {
    contacts::Contact contact;
    contact.handle(Text("3.vcf"));
    common::MapStringWString numbers;
    numbers.set("CELL", Text("+44 7700 900123"));
    contact.numbers(&numbers);
    contact.numbers()->set("HOME", Text("0161 496 0000"));
    EXPECT_EQ(contact.numbers()->Count(), 2);
    EXPECT_TRUE(contact.isValid());
    EXPECT_FALSE(contacts::Contact().isValid());
    EXPECT_TRUE(contact.fullJson().has_value());

    contact.BitmapImage(std::make_shared<const plat::imaging::Bitmap>(1, 1, std::vector<std::uint8_t>(4)));
    const contacts::Contact copy(&contact);
    EXPECT_EQ(copy.handle(), Text("3.vcf"));
    EXPECT_EQ(copy.numbers()->Count(), 2);
    EXPECT_EQ(copy.BitmapImage(), nullptr);
}

TEST_F(ContactModel, TwoReadsOfOneElementAreTwoProxiesOfOneContact) {
    auto contact = std::make_shared<contacts::Contact>();
    contact->handle(Text("1.vcf"));
    contacts::ContactVector vector;
    vector.Add(contact);
    const auto first = vector[0];
    const auto second = vector[0];
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    first->name(Text("Ada"));
    EXPECT_EQ(second->name(), Text("Ada"));
    EXPECT_TRUE(first->OwnsNative());
    contact.reset();
    vector.Clear();
    EXPECT_EQ(first->handle(), Text("1.vcf")) << "an element outlives its vector";
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
