/*
 * Checks that colour texts parse to alpha-first colours or are refused with an exception quoting
 * the text, and that the in-memory dialog service keeps one dialog open until the test answers it.
 */
#include <gtest/gtest.h>

#include "plat/Exception.h"
#include "plat/ui/ColorHelper.h"
#include "plat/ui/ContentDialog.h"

namespace plat::ui {
namespace {

TEST(ColorHelperTest, ReadsHexAndNamedColours) {
    // A single digit per channel is doubled, so "#8abc" gives 0x88, 0xAA, 0xBB, 0xCC. Without
    // alpha digits alpha is 255, and names match in any case.
    const struct {
        const char* text;
        Color color;
    } cases[] = {
        {"#123", {255, 0x11, 0x22, 0x33}},
        {"#8abc", {0x88, 0xAA, 0xBB, 0xCC}},
        {"#1A2b3C", {255, 0x1A, 0x2B, 0x3C}},
        {"#801A2B3C", {0x80, 0x1A, 0x2B, 0x3C}},
        {"Red", {255, 255, 0, 0}},
        {"cornflowerblue", {255, 0x64, 0x95, 0xED}},
        {"TRANSPARENT", {0, 255, 255, 255}},
        {"yellowgreen", {255, 0x9A, 0xCD, 0x32}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorHelper::ToColor(c.text), c.color) << c.text;
    }
}

TEST(ColorHelperTest, RefusesOtherTextsNamingThem) {
    // The table above accepts 3, 4, 6 or 8 hex digits; here 2, 5, 7 and 9 must fail, as must a
    // non-hex digit, a missing "#" and an unknown name.
    for (const char* text : {"", "#", "#12", "#12345", "#1234567", "#12345g", "123456", "reddish", "#123456789"}) {
        try {
            static_cast<void>(ColorHelper::ToColor(text));
            ADD_FAILURE() << text;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + text + "\""), std::string::npos);
        }
    }
}

TEST(ContentDialogTest, OneOpenDialogAtATimeAnsweredByTheTest) {
    InMemoryContentDialogService dialogs;
    auto first = dialogs.ShowAsync({"T", "C", "Yes", "No"});
    EXPECT_FALSE(first.IsCompleted());
    auto second = dialogs.ShowAsync({"T2", "C2", "", ""});
    ASSERT_TRUE(second.IsFaulted());
    EXPECT_THROW(second.Get(), PlatformException);
    EXPECT_TRUE(dialogs.Answer(ContentDialogResult::Primary));
    EXPECT_EQ(first.Get(), ContentDialogResult::Primary);
    // The first answer closed the dialog, so there is nothing left to answer.
    EXPECT_FALSE(dialogs.Answer(ContentDialogResult::None));
    // The refused second dialog is not recorded as shown.
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0], (ContentDialogSpec{"T", "C", "Yes", "No"}));
    dialogs.FailNext(static_cast<std::int32_t>(0x80004005));
    EXPECT_TRUE(dialogs.ShowAsync({}).IsFaulted());
    // A dialog that failed to show does not count as open.
    EXPECT_FALSE(dialogs.IsOpen());
}

}  // namespace
}  // namespace plat::ui
