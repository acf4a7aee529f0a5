/*
 * Classifies URI texts, then runs the Linux launcher against a fake handler script placed first on
 * PATH. An accepted launch is waited for and the arguments written by the script are compared; a
 * refused one must already be complete on return and leave no record. The in-memory launcher and
 * the restarter are checked without starting a process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "plat/Exception.h"
#include "plat/appmodel/Launcher.h"

namespace plat::appmodel {
namespace {

// Launchable is narrower than absolute: file: and ms-settings: texts parse but are not launched. A
// scheme starts with a letter and has no underscore, so "1abc:x" and "a_b:x" fail. https needs a
// host, while mailto does not, and blanks or control characters spoil the whole text.
TEST(UriTextTest, AbsoluteUris) {
    const struct {
        const char* text;
        bool absolute;
        bool launchable;
    } cases[] = {
        {"https://example.com/a?b=c", true, true},
        {"HTTP://example.com", true, true},
        {"mailto:someone@example.com", true, true},
        {"ms-settings:bluetooth", true, false},
        {"file:///usr/bin/xterm", true, false},
        {"https://user@host:8080/x", true, true},
        {"https:///nohost", false, false},
        {"https://", false, false},
        {"https://a b", false, false},
        {"https://a\tb", false, false},
        {"https://a\x01", false, false},
        {"relative/path", false, false},
        {":nothing", false, false},
        {"1abc:x", false, false},
        {"a_b:x", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAbsoluteUri(c.text), c.absolute) << c.text;
        EXPECT_EQ(IsLaunchableUri(c.text), c.launchable) << c.text;
    }
}

// A stand-in `xdg-open` first on PATH that writes its argument count and first argument.
class LinuxLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto script = folder_.Path() / "xdg-open";
        // For one argument U the script writes "1", a newline and U. Its redirection truncates, so
        // a second launch in the same test replaces the first record. The temporary stream closes
        // at the end of the statement, so the script is complete before it can be run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" << Record().string()
                              << "\"\n";
        ::chmod(script.c_str(), 0700);
        const char* path = std::getenv("PATH");
        // Building a std::string from a null pointer is undefined, so an unset PATH is kept as
        // empty text.
        previousPath_ = path == nullptr ? "" : path;
        ::setenv("PATH", (folder_.Path().string() + ":" + previousPath_).c_str(), 1);
    }
    // gtest calls this even after a fatal assertion in the test body, so the changed PATH does not
    // leak into later tests.
    void TearDown() override { ::setenv("PATH", previousPath_.c_str(), 1); }

    [[nodiscard]] std::filesystem::path Record() const { return folder_.Path() / "argv.txt"; }
    // A missing record reads as empty text, which no expected record equals.
    [[nodiscard]] std::string Recorded() const {
        std::ifstream in(Record());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::TempFolder folder_;
    std::string previousPath_;
};

TEST_F(LinuxLauncherTest, HandsTheUriOverAsOneArgumentWithoutAShell) {
    // A shell would split this at the semicolons and expand ${IFS} and $(id). The exact match
    // below shows that the text arrived unchanged as a single argument.
    const std::string uri = "https://example.com/?q=a;touch${IFS}pwned;$(id)";
    LinuxLauncher launcher;
    auto launched = launcher.LaunchUriAsync(uri);
    // ASSERT leaves the test here on a timeout, so Get is not called on an unfinished launch.
    ASSERT_TRUE(launched.WaitFor(std::chrono::seconds(30)));
    EXPECT_TRUE(launched.Get());
    EXPECT_EQ(Recorded(), "1\n" + uri);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "pwned"));
}

TEST_F(LinuxLauncherTest, LocalUrisStartNoProcess) {
    LinuxLauncher launcher;
    for (const char* uri : {"file:///usr/bin/xterm", "ms-settings:x", "not a uri"}) {
        auto launched = launcher.LaunchUriAsync(uri);
        // No waiting here: the refusal has to be decided before the call returns.
        ASSERT_TRUE(launched.IsCompleted()) << uri;
        EXPECT_FALSE(launched.Get()) << uri;
    }
    EXPECT_FALSE(std::filesystem::exists(Record()));
}

TEST_F(LinuxLauncherTest, AFailingHandlerAnswersFalse) {
    // Overwriting an existing file keeps its mode, so the script is still executable from SetUp.
    std::ofstream(folder_.Path() / "xdg-open") << "#!/bin/sh\nexit 3\n";
    LinuxLauncher launcher;
    auto launched = launcher.LaunchUriAsync("https://example.com");
    ASSERT_TRUE(launched.WaitFor(std::chrono::seconds(30)));
    EXPECT_FALSE(launched.Get());
}

TEST_F(LinuxLauncherTest, FilesAndFoldersReachTheHandlerAsTheirOneArgument) {
    // Blanks, a semicolon and $(id) in the name would break it apart if the path went through a
    // shell.
    const auto file = folder_.Path() / "report; $(id).txt";
    std::ofstream(file) << "plain text";
    LinuxLauncher launcher;
    auto launched = launcher.LaunchFileAsync(file.string(), {});
    ASSERT_TRUE(launched.WaitFor(std::chrono::seconds(30)));
    EXPECT_TRUE(launched.Get());
    EXPECT_EQ(Recorded(), "1\n" + file.string());

    // The item to select does not reach the handler: the record holds the folder as its one
    // argument.
    auto opened = launcher.LaunchFolderAsync(folder_.Path().string(), {{file.string()}});
    ASSERT_TRUE(opened.WaitFor(std::chrono::seconds(30)));
    EXPECT_TRUE(opened.Get());
    EXPECT_EQ(Recorded(), "1\n" + folder_.Path().string());
}

TEST_F(LinuxLauncherTest, TheHandlersExitStatusIsTheAnswerForFiles) {
    const auto file = folder_.Path() / "a.txt";
    std::ofstream(file) << "x";
    std::ofstream(folder_.Path() / "xdg-open") << "#!/bin/sh\nexit 3\n";
    LinuxLauncher launcher;
    auto launched = launcher.LaunchFileAsync(file.string(), {});
    ASSERT_TRUE(launched.WaitFor(std::chrono::seconds(30)));
    EXPECT_FALSE(launched.Get());
}

// Either the extension or the leading bytes are enough for a refusal. "page.js" holds just "1",
// while "a.txt" and "photo.jpg" have harmless names but start like a script and an ELF binary.
// "run.SH" shows that the case of the extension does not matter.
TEST_F(LinuxLauncherTest, ExecutableContentAndWrongKindsStartNothing) {
    const struct {
        const char* name;
        std::string content;
    } files[] = {
        {"app.desktop", "[Desktop Entry]\nExec=xterm\n"},
        {"a.txt", "#!/bin/sh\ntouch pwned\n"},
        {"photo.jpg", std::string("\x7f" "ELF\x02\x01", 6)},
        {"run.SH", "echo hi"},
        {"tool.py", "print(1)"},
        {"game.jar", "PK"},
        {"setup.exe", "MZ"},
        {"page.js", "1"},
    };
    LinuxLauncher launcher;
    for (const auto& f : files) {
        const auto path = folder_.Path() / f.name;
        std::ofstream(path, std::ios::binary) << f.content;
        auto launched = launcher.LaunchFileAsync(path.string(), {});
        ASSERT_TRUE(launched.IsCompleted()) << f.name;
        EXPECT_FALSE(launched.Get()) << f.name;
    }
    // A folder given as a file, a missing file, a relative path, and a file given as a folder. The
    // last one uses the "a.txt" written by the loop above.
    for (auto launched : std::vector<Task<bool>>{launcher.LaunchFileAsync(folder_.Path().string(), {}),
                          launcher.LaunchFileAsync((folder_.Path() / "missing.txt").string(), {}),
                          launcher.LaunchFileAsync("relative.txt", {}),
                          launcher.LaunchFolderAsync((folder_.Path() / "a.txt").string(), {})}) {
        ASSERT_TRUE(launched.IsCompleted());
        EXPECT_FALSE(launched.Get());
    }
    // One check at the end covers every launch in the test, since a single run of the script would
    // have created the record.
    EXPECT_FALSE(std::filesystem::exists(Record()));
}

TEST(InMemoryLauncherTest, RecordsFileAndFolderLaunchesWithTheirOptions) {
    InMemoryLauncher launcher;
    EXPECT_TRUE(launcher.LaunchFileAsync("/x/a.txt", {true}).Get());
    launcher.SetAnswer(false);
    EXPECT_FALSE(launcher.LaunchFolderAsync("/x", {{"/x/a.txt"}}).Get());
    // Affects one launch, which fails with PlatformException but is still recorded, hence three
    // items below. The cast is needed because the literal exceeds the int32 range.
    launcher.FailNext(static_cast<std::int32_t>(0x80070005));
    EXPECT_THROW((void)launcher.LaunchFileAsync("/x/b.txt", {}).Get(), PlatformException);
    const auto items = launcher.LaunchedItems();
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].kind, LaunchRecord::Kind::File);
    EXPECT_TRUE(items[0].fileOptions.DisplayApplicationPicker);
    EXPECT_EQ(items[1].kind, LaunchRecord::Kind::Folder);
    EXPECT_EQ(items[1].folderOptions.ItemsToSelect, std::vector<std::string>{"/x/a.txt"});
    EXPECT_EQ(items[2].path, "/x/b.txt");
}

TEST(AppRestarterTest, LinuxAnswersOther) {
    LinuxAppRestarter restarter;
    EXPECT_EQ(restarter.RequestRestartAsync("").Get(), AppRestartFailureReason::Other);
}

}  // namespace
}  // namespace plat::appmodel
