// Application URIs reach only the package and the local folder, and only beneath them.

#include <unistd.h>

#include "StorageTestSupport.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackagedFiles.h"

namespace plat::storage::testing {
namespace {

// The text in each file names the place it came from, so the string Read() returns shows which
// root a URI was resolved against.
class ApplicationUriTest : public StorageTest {
protected:
    void SetUp() override {
        WriteText(Package() / "Assets" / "logo.png", "package");
        WriteText(Local() / "photos" / "ann.jpg", "local");
        WriteText(Root() / "outside" / "secret.txt", "secret");
        // An assertion, because without the link the link.jpg case would fail as a missing file
        // and not as denied access.
        ASSERT_EQ(::symlink((Root() / "outside" / "secret.txt").c_str(),
                            (Local() / "photos" / "link.jpg").c_str()),
                  0);
    }
    [[nodiscard]] fs::path Package() const { return Root() / "package"; }

    static std::string Read(const std::string& uri) {
        const auto file = StorageFile::GetFileFromApplicationUriAsync(uri).Get();
        const auto bytes = file->ReadAllBytesAsync().Get();
        return {bytes.begin(), bytes.end()};
    }

    // The base class is constructed first, so Root() can already be used here, and the package
    // root is in place before SetUp() runs.
    appmodel::ScopedPackageRoot package_{Root() / "package"};
};

TEST_F(ApplicationUriTest, PackageAndLocalFilesAreFound) {
    EXPECT_EQ(Read("ms-appx:///Assets/logo.png"), "package");
    EXPECT_EQ(Read("ms-appdata:///local/photos/ann.jpg"), "local");
    // The scheme and the root segment match in any letter case; the rest of the path is spelled as
    // it is on disk.
    EXPECT_EQ(Read("MS-APPDATA:///Local/photos/ann.jpg"), "local");
    EXPECT_THROW((void)StorageFile::GetFileFromApplicationUriAsync("ms-appdata:///local/none.jpg").Get(),
                 FileNotFoundException);
}

TEST_F(ApplicationUriTest, UrisLeadingElsewhereAreRefused) {
    struct Case {
        const char* uri;
        bool argument;  // refused as a bad URI (else: a link out, access denied)
    };
    // The second case names a file that exists: from "photos", three steps up pass the local
    // folder and "data" and reach the test root, which holds "outside/secret.txt". Its refusal
    // therefore cannot be mistaken for a missing file.
    for (const auto& c : std::vector<Case>{
             {"ms-appdata:///local/../../etc/passwd", true},
             {"ms-appdata:///local/photos/../../../outside/secret.txt", true},
             {"ms-appdata:///local//etc/passwd", true},
             {"ms-appdata:///local/photos\\..\\..\\x", true},
             {"ms-appx:///../outside/secret.txt", true},
             {"ms-appx:////etc/passwd", true},
             {"ms-appdata:///roaming/x.jpg", true},
             {"ms-appdata:///temp/x.jpg", true},
             {"file:///etc/passwd", true},
             {"/etc/passwd", true},
             {"https://example.com/ann.jpg", true},
             {"", true},
             {"ms-appdata:///local/photos/link.jpg", false},
         }) {
        SCOPED_TRACE(c.uri);
        // The task is created outside EXPECT_THROW, so a bad URI must be reported through Get()
        // and not thrown by the call itself.
        const auto task = StorageFile::GetFileFromApplicationUriAsync(c.uri);
        if (c.argument) {
            EXPECT_THROW((void)task.Get(), ArgumentException);
        } else {
            // This URI is well formed and names an entry in the local folder; it is refused
            // because the link's target lies outside.
            EXPECT_THROW((void)task.Get(), UnauthorizedAccessException);
        }
    }
}

}  // namespace
}  // namespace plat::storage::testing
