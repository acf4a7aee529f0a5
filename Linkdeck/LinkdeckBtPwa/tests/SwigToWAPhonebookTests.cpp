// The conversions of the core's contacts and phonebook listing lines into the script models,
// over the stand-in core's objects: every field, what the core may leave out, non-Latin
// texts and models that outlive their core objects.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/SwigToWA.h"

namespace LinkdeckBtPwa::Testing {
namespace {

using Brindlewave::Swig::Text;
using Obex::model::SwigToWA;
using Obex::model::TextMap;
namespace swig = Brindlewave::Swig;
namespace contacts = swig::contacts_model;

const std::string kChinese = "\xE5\xBC\xA0\xE4\xBC\x9F";  // two CJK characters
const std::string kEmoji = "\xF0\x9F\x91\x8B";            // outside the BMP

class SwigToWAPhonebookTest : public swig::testing::BridgeTest {
protected:
    void SetUp() override {
        contacts::contacts_modelPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
};

TEST_F(SwigToWAPhonebookTest, AContactCopiesEveryFieldAndOutlivesItsCoreObject) {
    auto core = std::make_shared<contacts::Contact>();
    core->name(Text(kChinese + " " + kEmoji));
    swig::common::MapStringWString numbers;
    numbers.Add(Text("CELL"), Text("+8610123"));
    numbers.Add(Text("HOME"), Text(kChinese));
    core->numbers(&numbers);
    const swig::common::ByteVector photo(std::vector<std::uint8_t>{0xFF, 0xD8, 0x00, 0x7F});
    core->imageData(&photo);
    core->imageType(Text("JPEG"));
    core->imageUrl(Text("https://example.test/p.jpg"));
    core->org(Text(kChinese));
    core->mainNumber(Text("+8610123"));
    core->handle(Text("2.vcf"));
    core->version(7);

    const auto model = SwigToWA::FromSwig(core.get());
    core.reset();  // the model holds copies only

    EXPECT_EQ(model->name(), kChinese + " " + kEmoji);
    ASSERT_TRUE(model->numbers().has_value());
    EXPECT_EQ(model->numbers()->Entries(),
              (std::vector<TextMap::Entry>{{"CELL", "+8610123"}, {"HOME", kChinese}}));
    EXPECT_EQ(model->imageData(), (std::vector<std::uint8_t>{0xFF, 0xD8, 0x00, 0x7F}));
    EXPECT_EQ(model->imageType(), "JPEG");
    EXPECT_EQ(model->imageUrl(), "https://example.test/p.jpg");
    EXPECT_EQ(model->org(), kChinese);
    EXPECT_EQ(model->mainNumber(), "+8610123");
    EXPECT_EQ(model->handle(), "2.vcf");
    EXPECT_EQ(model->version(), 7);
}

TEST_F(SwigToWAPhonebookTest, WhatTheCoreLeavesOutReachesScriptAsNullOrEmpty) {
    const auto none = SwigToWA::FromSwig(static_cast<const contacts::Contact*>(nullptr));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->name().has_value());
    EXPECT_FALSE(none->handle().has_value());
    EXPECT_FALSE(none->numbers().has_value());
    EXPECT_FALSE(none->imageData().has_value());
    EXPECT_EQ(none->version(), 0);

    const auto noEntry = SwigToWA::FromSwig(static_cast<const contacts::ContactEntry*>(nullptr));
    ASSERT_TRUE(noEntry);
    EXPECT_FALSE(noEntry->handle().has_value());
    EXPECT_EQ(noEntry->version(), 0);

    // A contact with empty numbers and picture: both null, not empty.
    const contacts::Contact bare;
    const swig::common::MapStringWString noNumbers;
    const swig::common::ByteVector noPhoto;
    contacts::Contact empty;
    empty.name(Text("Bare"));
    empty.numbers(&noNumbers);
    empty.imageData(&noPhoto);
    for (const auto* contact : {&bare, static_cast<const contacts::Contact*>(&empty)}) {
        const auto model = SwigToWA::FromSwig(contact);
        EXPECT_FALSE(model->numbers().has_value());
        EXPECT_FALSE(model->imageData().has_value());
    }

    EXPECT_TRUE(SwigToWA::FromSwig(static_cast<const contacts::ContactVector*>(nullptr)).empty());
    EXPECT_TRUE(SwigToWA::FromSwig(static_cast<const contacts::ContactEntryVector*>(nullptr)).empty());
    const contacts::ContactVector noContacts;
    EXPECT_TRUE(SwigToWA::FromSwig(&noContacts).empty());
}

TEST_F(SwigToWAPhonebookTest, VectorsKeepTheCoresOrder) {
    contacts::ContactVector list;
    contacts::ContactEntryVector entries;
    for (const auto& [handle, name] : std::vector<std::pair<std::string, std::string>>{
             {"0.vcf", "Me"}, {"1.vcf", kChinese}, {"2.vcf", kEmoji}}) {
        auto contact = std::make_shared<contacts::Contact>();
        contact->handle(Text(handle));
        contact->name(Text(name));
        list.Add(contact);
        auto entry = std::make_shared<contacts::ContactEntry>();
        entry->handle(Text(handle));
        entry->name(Text(name));
        entry->version(3);
        entries.Add(entry);
    }
    const auto models = SwigToWA::FromSwig(&list);
    const auto lines = SwigToWA::FromSwig(&entries);
    ASSERT_EQ(models.size(), 3U);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(models[1]->handle(), "1.vcf");
    EXPECT_EQ(models[1]->name(), kChinese);
    EXPECT_EQ(models[2]->name(), kEmoji);
    EXPECT_EQ(lines[0]->handle(), "0.vcf");
    EXPECT_EQ(lines[1]->name(), kChinese);
    EXPECT_EQ(lines[2]->version(), 3);
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
