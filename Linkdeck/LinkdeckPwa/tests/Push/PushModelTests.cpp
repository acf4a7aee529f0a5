#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <plat/Exception.h>

#include "LinkdeckPwa/WebObjects/Push/PushNotification.h"

namespace {

using LinkdeckPwa::WebObjects::Push::PushNotification;

constexpr const char* kFullNotification = R"({
  "type": "SMS", "ids": ["a", "b"], "title": "Ann", "id": "n1", "message": "hi <&>",
  "iconUrl": "https://x/i.png", "extra": "{\"k\":1}", "timestamp": 1700000000123,
  "packageName": "com.phone.sms",
  "actions": [{"activity": true, "id": 7, "wearable": false, "name": "Reply", "freeform": true,
               "choices": ["ok", "later"]},
              {"id": -2}],
  "syncId": -5})";

TEST(PushNotificationTest, ReadsEveryMemberAndWritesThemBackInOrder) {
    const auto notification = PushNotification::FromJson(kFullNotification);
    EXPECT_EQ(notification->get_Type(), "SMS");
    EXPECT_EQ(notification->get_Ids(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(notification->get_Message(), "hi <&>");
    EXPECT_EQ(notification->get_Timestamp(), 1700000000123);
    EXPECT_EQ(notification->get_SyncId(), -5);
    ASSERT_TRUE(notification->get_Actions());
    ASSERT_EQ(notification->get_Actions()->size(), 2U);
    const auto& reply = *notification->get_Actions()->at(0);
    EXPECT_TRUE(reply.get_Activity());
    EXPECT_EQ(reply.get_Id(), 7);
    EXPECT_TRUE(reply.get_Freeform());
    EXPECT_EQ(reply.get_Choices(), (std::vector<std::string>{"ok", "later"}));
    EXPECT_FALSE(notification->get_Actions()->at(1)->get_Name());

    const auto written = nlohmann::ordered_json::parse(notification->ToJson(2));
    std::vector<std::string> names;
    for (const auto& [name, value] : written.items()) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"type", "ids", "title", "id", "message", "iconUrl",
                                               "extra", "timestamp", "packageName", "actions",
                                               "syncId"}));
    EXPECT_TRUE(written["actions"][1]["name"].is_null());
    EXPECT_TRUE(PushNotification::FromJson(notification->ToJson(2))->Equals(*notification));
}

TEST(PushNotificationTest, MissingMembersAreNullOrZeroAndWrittenAsNull) {
    const auto notification = PushNotification::FromJson(R"({"title": null})");
    EXPECT_FALSE(notification->get_Title());
    EXPECT_FALSE(notification->get_Ids());
    EXPECT_FALSE(notification->get_Actions());
    EXPECT_EQ(notification->get_Timestamp(), 0);
    const auto written = nlohmann::json::parse(notification->ToJson());
    EXPECT_TRUE(written.at("title").is_null());
    EXPECT_TRUE(written.at("actions").is_null());
    EXPECT_EQ(written.at("syncId"), 0);
}

TEST(PushNotificationTest, MalformedContentIsAFormatException) {
    const std::vector<std::string> cases = {
        "", "not json", "[1]", "\"text\"", "5", R"({"title": 5})", R"({"ids": "a"})",
        R"({"ids": [1]})", R"({"timestamp": "1"})", R"({"timestamp": 1.5})",
        R"({"syncId": 2147483648})", R"({"syncId": -2147483649})",
        R"({"timestamp": 18446744073709551615})", R"({"actions": {}})", R"({"actions": [1]})",
        R"({"actions": [{"activity": 1}]})", R"({"actions": [{"id": 4294967296}]})",
        R"({"actions": [{"choices": [null]}]})"};
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)PushNotification::FromJson(text), plat::FormatException);
    }
}

TEST(PushNotificationTest, ScriptCopyReplacesNullsButKeepsChoices) {
    const auto original =
        PushNotification::FromJson(R"({"type": "App", "actions": [{"id": 1}]})");
    const auto forScript = original->ForScript();
    for (const auto* text : {&forScript->get_Extra(), &forScript->get_IconUrl(),
                             &forScript->get_Id(), &forScript->get_Message(),
                             &forScript->get_PackageName(), &forScript->get_Title()}) {
        EXPECT_EQ(*text, std::string());
    }
    EXPECT_EQ(forScript->get_Type(), "App");
    EXPECT_EQ(forScript->get_Ids(), std::vector<std::string>());
    ASSERT_EQ(forScript->get_Actions()->size(), 1U);
    EXPECT_EQ(forScript->get_Actions()->at(0)->get_Name(), "");
    EXPECT_FALSE(forScript->get_Actions()->at(0)->get_Choices());
    // The session's own copy is left as it was.
    EXPECT_FALSE(original->get_Title());
    EXPECT_FALSE(original->get_Actions()->at(0)->get_Name());

    const auto noActions = PushNotification::FromJson("{}")->ForScript();
    EXPECT_EQ(noActions->get_Actions()->size(), 0U);
}

}  // namespace
