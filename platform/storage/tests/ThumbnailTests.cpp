// Thumbnails made here from the file's own picture or as an icon, and scripted ones.

#include <gtest/gtest.h>

#include <cstdlib>

#include "StorageTestSupport.h"
#include "plat/Exception.h"
#include "plat/storage/Thumbnails.h"

namespace plat::storage::testing {
namespace {

// Cast for the same reason as any result code with the top bit set: it does not fit a signed
// 32-bit literal.
constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);

// Reads from offset 0 whatever the stream's position is. The size is narrowed to the 32-bit count
// the read takes, which is ample for thumbnails.
std::vector<std::uint8_t> ReadAll(IRandomAccessStream& stream) {
    return stream.ReadAtAsync(0, static_cast<std::uint32_t>(stream.Size())).Get();
}

// Fills the local folder with real pictures, a text file and a text file named as a PNG, so that
// tests can tell a decision made by name from one made by content.
class ThumbnailTest : public StorageTest {
protected:
    void SetUp() override {
        (void)LocalFolder();  // made on first use
        const fs::path images(LINKDECK_STORAGE_IMAGES);
        // copy_file does not create parent folders as WriteText does, so the local folder has to
        // exist by now.
        for (const auto* name : {"photo.jpg", "tiny.png", "tiny.gif"}) fs::copy_file(images / name, Local() / name);
        WriteText(Local() / "note.txt", "not a picture");
        WriteText(Local() / "fake.png", "not a picture either");
    }

    std::shared_ptr<StorageItemThumbnail> Thumbnail(const std::string& name, ThumbnailMode mode,
                                                    std::optional<std::uint32_t> edge = std::nullopt) {
        // Without an edge the shorter overload is called, so the service's own default size is
        // what gets tested; an edge of 0 is passed on as a real argument.
        const auto file = LocalFolder()->GetFileAsync(name).Get();
        return edge ? file->GetScaledImageAsThumbnailAsync(mode, *edge, ThumbnailOptions::UseCurrentScale).Get()
                    : file->GetScaledImageAsThumbnailAsync(mode).Get();
    }
};

TEST_F(ThumbnailTest, APhotoShrinksToAJpegThatDjpegDecodes) {
    const auto thumbnail = Thumbnail("photo.jpg", ThumbnailMode::PicturesView, 256);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Type(), ThumbnailType::Image);
    EXPECT_EQ(thumbnail->ContentType(), "image/jpeg");
    // The edge bounds the longer side and the other follows the picture's 4:3 shape: 256 * 3 / 4 =
    // 192.
    EXPECT_EQ(thumbnail->OriginalWidth(), 256u);
    EXPECT_EQ(thumbnail->OriginalHeight(), 192u);

    const auto jpeg = ReadAll(*thumbnail);
    ASSERT_EQ(jpeg.size(), thumbnail->Size());
    {
        // The enclosing block closes the stream, so all bytes are on disk before the decoder opens
        // the file.
        std::ofstream out(Root() / "thumb.jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    const auto command = std::string(LINKDECK_DJPEG) + " -pnm -outfile '" + (Root() / "thumb.pnm").string() +
                         "' '" + (Root() / "thumb.jpg").string() + "'";
    // An independent decoder must accept the data, so the check does not rest on the sizes the
    // thumbnail reports about itself.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream pnm(Root() / "thumb.pnm", std::ios::binary);
    std::string magic;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A PNM file starts with its magic, width and height as text separated by whitespace; P6 is
    // the binary colour form.
    pnm >> magic >> width >> height;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 192u);
}

TEST_F(ThumbnailTest, WhatEachFileGivesInEachMode) {
    struct Case {
        const char* name;
        ThumbnailMode mode;
        std::optional<std::uint32_t> edge;
        std::optional<ThumbnailType> type;  // none: no thumbnail
        std::uint32_t width;
        std::uint32_t height;
    };
    // An edge of 100 gives 100 by 75, while 0 and no edge both give the default of 256. Where no
    // picture can be made, SingleItem falls back to a square icon of the requested edge and
    // PicturesView gives nothing. The GIF gets an icon although it is a picture, and the fake PNG
    // is treated like the text file because its content decides.
    const std::vector<Case> cases{
        {"photo.jpg", ThumbnailMode::SingleItem, std::nullopt, ThumbnailType::Image, 256, 192},
        {"photo.jpg", ThumbnailMode::PicturesView, 100, ThumbnailType::Image, 100, 75},
        {"photo.jpg", ThumbnailMode::PicturesView, 0, ThumbnailType::Image, 256, 192},
        {"tiny.png", ThumbnailMode::PicturesView, 256, ThumbnailType::Image, 4, 3},  // never grown
        {"note.txt", ThumbnailMode::SingleItem, 64, ThumbnailType::Icon, 64, 64},
        {"note.txt", ThumbnailMode::PicturesView, 64, std::nullopt, 0, 0},
        {"tiny.gif", ThumbnailMode::SingleItem, std::nullopt, ThumbnailType::Icon, 256, 256},
        {"fake.png", ThumbnailMode::SingleItem, 32, ThumbnailType::Icon, 32, 32},
        {"fake.png", ThumbnailMode::PicturesView, 32, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(c.mode)));
        const auto thumbnail = Thumbnail(c.name, c.mode, c.edge);
        // No expected type means a null thumbnail, which is a normal answer and not a failure;
        // there is nothing further to inspect.
        if (!c.type) {
            EXPECT_EQ(thumbnail, nullptr);
            continue;
        }
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->Type(), *c.type);
        EXPECT_EQ(thumbnail->OriginalWidth(), c.width);
        EXPECT_EQ(thumbnail->OriginalHeight(), c.height);
        const auto bytes = ReadAll(*thumbnail);
        ASSERT_GE(bytes.size(), 2u);
        // FF D8 opens every JPEG, so this holds icons to the same format as shrunken pictures.
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
    }
}

TEST_F(ThumbnailTest, ADeletedFileFails) {
    const auto file = LocalFolder()->GetFileAsync("photo.jpg").Get();
    // Removed behind the back of the item, which still holds the path; the loss shows only when
    // the thumbnail is asked for.
    fs::remove(Local() / "photo.jpg");
    EXPECT_THROW((void)file->GetScaledImageAsThumbnailAsync(ThumbnailMode::SingleItem).Get(), FileNotFoundException);
}

TEST_F(ThumbnailTest, ScriptedModesReplaceTheServiceForThatModeOnly) {
    const std::vector<std::uint8_t> icon{1, 2, 3};
    // Each script covers one mode, and the three outcomes reach the caller as a null result, a
    // thumbnail and an exception.
    Environment().ScriptThumbnails(ThumbnailMode::PicturesView, ThumbnailOutcome::Nothing());
    Environment().ScriptThumbnails(ThumbnailMode::SingleItem, ThumbnailOutcome::Icon(icon));
    Environment().ScriptThumbnails(ThumbnailMode::ListView, ThumbnailOutcome::Failure(kAccessDenied));

    EXPECT_EQ(Thumbnail("photo.jpg", ThumbnailMode::PicturesView), nullptr);
    const auto scripted = Thumbnail("photo.jpg", ThumbnailMode::SingleItem);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->Type(), ThumbnailType::Icon);
    // Scripted bytes come back unchanged; these three are no valid picture, so they were not
    // decoded or re-encoded on the way.
    EXPECT_EQ(ReadAll(*scripted), icon);
    // The scripted code selects the exception type: this one arrives as
    // UnauthorizedAccessException.
    EXPECT_THROW((void)Thumbnail("photo.jpg", ThumbnailMode::ListView), UnauthorizedAccessException);
    // This mode has no script, so the thumbnail is made from the photo itself even while the other
    // scripts are in force.
    const auto unscripted = Thumbnail("photo.jpg", ThumbnailMode::VideosView);
    ASSERT_NE(unscripted, nullptr);
    EXPECT_EQ(unscripted->Type(), ThumbnailType::Image);
}

}  // namespace
}  // namespace plat::storage::testing
