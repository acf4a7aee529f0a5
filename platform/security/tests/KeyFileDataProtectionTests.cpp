/*
 * Tests key-file data protection on a real file system, from the blob's bytes to the key file's
 * permissions. The first fixture runs whole protect and unprotect calls in a temporary folder and
 * damages blobs in many ways. The second plants key files of its own and checks which ones
 * DataProtectionKeyFile refuses. The last test forks two processes to race for the creation of one
 * key.
 */
#include "plat/security/KeyFileDataProtection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "TestSupport.h"
#include "plat/security/DataProtectionKeyFile.h"

namespace plat::security {
namespace {

using testing::Await;
using testing::BytesOf;
using testing::FailureCode;
using testing::TempFolder;

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask drops
// the file type: 0100600 becomes 0600.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class KeyFileDataProtectionTest : public ::testing::Test {
protected:
    TempFolder folder_;
    // Declared after folder_, whose path its initializer needs. The fixture does not create the
    // "data" folder; that is left to the first use of the key.
    std::shared_ptr<KeyFileDataProtection> protection_ =
        KeyFileDataProtection::InDataDir(folder_.Path() / "data");

    Bytes Protect(const Bytes& data) {
        return Await(protection_->ProtectAsync(std::string(kLocalUserDescriptor), data));
    }
    [[nodiscard]] std::filesystem::path KeyPath() const {
        return DataProtectionKeyFile::PathIn(folder_.Path() / "data");
    }
};

TEST_F(KeyFileDataProtectionTest, RoundTripsAndSealsEachTimeAfresh) {
    const std::string one_mebibyte(1024 * 1024, 'x');
    // Covers an empty text, multi-byte UTF-8 and a full mebibyte.
    for (const std::string& text :
         {std::string(), std::string("Gr\xC3\xBC\xC3\x9F dich, \xE4\xB8\x96\xE7\x95\x8C"),
          one_mebibyte}) {
        SCOPED_TRACE(text.size());
        const auto blob = Protect(BytesOf(text));
        EXPECT_EQ(Await(protection_->UnprotectAsync(blob)), BytesOf(text));
        EXPECT_NE(Protect(BytesOf(text)), blob) << "a fresh nonce per blob";
    }
}

TEST_F(KeyFileDataProtectionTest, BlobStartsWithItsHeaderAndDescriptor) {
    const auto blob = Protect(BytesOf("abc"));
    // The length bytes start with a zero, which would end a plain C string, so they are built with
    // an explicit size of 2. 0x0A is 10, the length of "LOCAL=user".
    const std::string header = "LKDP\x01" + std::string("\x00\x0A", 2) + "LOCAL=user";
    // Stops the test on a short blob, because the next line reads header.size() bytes from it. The
    // sum is 17 + 12 + 3 + 16 = 48: header, nonce, text and tag.
    ASSERT_GE(blob.size(), header.size() + 12 + 3 + 16);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + static_cast<long>(header.size())), header);
    EXPECT_EQ(blob.size(), header.size() + 12 + 3 + 16);
}

TEST_F(KeyFileDataProtectionTest, AnyFlippedByteFailsAsBadData) {
    const auto blob = Protect(BytesOf("secret"));
    // The blob has 51 bytes, and different checks catch the flips. Byte 5 turns the length into
    // 0x010A = 266, more than the blob holds; byte 6 makes it 11, so the descriptor no longer
    // matches. From byte 17 on, in nonce, ciphertext and tag, the GCM tag catches them.
    for (std::size_t at = 0; at < blob.size(); ++at) {
        SCOPED_TRACE(at);
        auto damaged = blob;
        damaged[at] ^= 0x01;
        EXPECT_EQ(FailureCode(protection_->UnprotectAsync(damaged)), kBadData);
    }
}

TEST_F(KeyFileDataProtectionTest, ShortForeignAndOtherDescriptorBlobsFail) {
    const auto blob = Protect(BytesOf("secret"));
    auto other_descriptor = blob;
    other_descriptor[7 + 9] = 'X';  // "LOCAL=useX": same length, another scope
    auto other_version = blob;
    other_version[4] = 2;
    // The empty blob and the bare magic are shorter than the 7-byte fixed header, and 30 bytes are
    // below the minimum of 45. The blob without its last byte still has 50, so it passes the size
    // check and fails at its tag.
    const std::vector<Bytes> refused = {
        {},
        BytesOf("LKDP"),
        Bytes(blob.begin(), blob.begin() + 30),
        Bytes(blob.begin(), blob.end() - 1),
        other_descriptor,
        other_version,
    };
    for (const auto& bad : refused) {
        SCOPED_TRACE(bad.size());
        EXPECT_EQ(FailureCode(protection_->UnprotectAsync(bad)), kBadData);
    }

    // Another folder means another key, so an intact blob fails there as well.
    TempFolder other_user;
    auto other = KeyFileDataProtection::InDataDir(other_user.Path());
    EXPECT_EQ(FailureCode(other->UnprotectAsync(blob)), kBadData);
}

TEST_F(KeyFileDataProtectionTest, OtherDescriptorIsNotSupported) {
    // "local=user" is in the list because descriptors are compared with regard to case.
    for (const char* descriptor : {"", "LOCAL=machine", "local=user", "SID=S-1-5-21"}) {
        SCOPED_TRACE(descriptor);
        EXPECT_THROW((void)Await(protection_->ProtectAsync(descriptor, BytesOf("x"))),
                     NotSupportedException);
    }
}

TEST_F(KeyFileDataProtectionTest, KeyFileIsPrivateAndReadOnce) {
    // The first protect call creates the key file and its folder, which the checks below inspect.
    const auto blob = Protect(BytesOf("kept"));
    EXPECT_EQ(ModeOf(KeyPath()), 0600u);
    EXPECT_EQ(ModeOf(KeyPath().parent_path()), 0700u);
    EXPECT_EQ(std::filesystem::file_size(KeyPath()), 32u);

    // With the file gone, opening the blob can succeed only with the key the instance already
    // holds.
    std::filesystem::remove(KeyPath());
    EXPECT_EQ(Await(protection_->UnprotectAsync(blob)), BytesOf("kept"));

    // A new instance makes a new key: the old blob is someone else's now.
    auto later = KeyFileDataProtection::InDataDir(folder_.Path() / "data");
    EXPECT_EQ(FailureCode(later->UnprotectAsync(blob)), kBadData);
}

TEST_F(KeyFileDataProtectionTest, ExistingKeyIsUsedBySecondInstance) {
    const auto blob = Protect(BytesOf("shared"));
    // Has no key in memory yet, so it must read the one the first instance wrote.
    auto second = KeyFileDataProtection::InDataDir(folder_.Path() / "data");
    EXPECT_EQ(Await(second->UnprotectAsync(blob)), BytesOf("shared"));
}

// Plants key files directly where LoadOrCreate looks, with the temporary folder itself as the data
// folder. key_ is declared after folder_ because its path is built from it.
class KeyFileRefusalTest : public ::testing::Test {
protected:
    TempFolder folder_;
    std::filesystem::path key_ = DataProtectionKeyFile::PathIn(folder_.Path());

    void WriteKey(std::size_t size, mode_t mode) {
        std::filesystem::create_directories(key_.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the mode is set on a
        // finished file. Setting it afterwards also keeps the umask from changing it.
        std::ofstream(key_, std::ios::binary) << std::string(size, 'k');
        ::chmod(key_.c_str(), mode);
    }
};

TEST_F(KeyFileRefusalTest, RefusesKeyFilesThatAreNotPrivateOrNotAKey) {
    // Each case has one thing wrong: here the size is right and the mode is too wide, and further
    // down the mode is right and the size is one byte off.
    WriteKey(32, 0644);
    EXPECT_THROW((void)DataProtectionKeyFile::LoadOrCreate(folder_.Path()),
                 UnauthorizedAccessException);
    WriteKey(32, 0640);
    EXPECT_THROW((void)DataProtectionKeyFile::LoadOrCreate(folder_.Path()),
                 UnauthorizedAccessException);
    WriteKey(31, 0600);
    EXPECT_THROW((void)DataProtectionKeyFile::LoadOrCreate(folder_.Path()), IOException);
    std::filesystem::remove(key_);
    WriteKey(33, 0600);
    EXPECT_THROW((void)DataProtectionKeyFile::LoadOrCreate(folder_.Path()), IOException);
    std::filesystem::remove(key_);

    // A directory in the key file's place is refused as an access problem, not as a key of the
    // wrong size.
    std::filesystem::create_directory(key_);
    EXPECT_THROW((void)DataProtectionKeyFile::LoadOrCreate(folder_.Path()),
                 UnauthorizedAccessException);
    std::filesystem::remove(key_);

    // The link's target would pass as a key file by itself, with 32 bytes and mode 0600, so the
    // refusal must come from the link.
    const auto elsewhere = folder_.Path() / "elsewhere.key";
    std::ofstream(elsewhere, std::ios::binary) << std::string(32, 'k');
    ::chmod(elsewhere.c_str(), 0600);
    std::filesystem::create_symlink(elsewhere, key_);
    EXPECT_THROW((void)DataProtectionKeyFile::LoadOrCreate(folder_.Path()),
                 UnauthorizedAccessException);
}

// The key is loaded inside ProtectAsync, so the refusal has to travel through the task to whoever
// awaits it.
TEST_F(KeyFileRefusalTest, RefusedKeyFailsTheOperationAndLeavesTheFile) {
    WriteKey(32, 0644);
    auto protection = KeyFileDataProtection::InDataDir(folder_.Path());
    EXPECT_THROW(
        (void)Await(protection->ProtectAsync(std::string(kLocalUserDescriptor), BytesOf("x"))),
        UnauthorizedAccessException);
    // The refused file keeps its mode: it is neither tightened nor replaced by a new key.
    EXPECT_EQ(ModeOf(key_), 0644u);
}

// A folder that is too open is corrected to 0700 and loading goes on, unlike a key file that is
// too open, which is refused.
TEST_F(KeyFileRefusalTest, TightensAWideKeyFolder) {
    std::filesystem::create_directories(key_.parent_path());
    ::chmod(key_.parent_path().c_str(), 0755);
    (void)DataProtectionKeyFile::LoadOrCreate(folder_.Path());
    EXPECT_EQ(ModeOf(key_.parent_path()), 0700u);
}

// Two processes start at the same moment with no key file: both end up with one key, in one
// file of mode 0600, and no temporary file is left.
TEST(KeyFileRaceTest, TwoProcessesCreateOneKey) {
    // The two processes interleave differently from run to run, so the race is repeated, each time
    // in a fresh folder.
    for (int round = 0; round < 10; ++round) {
        TempFolder folder;
        // The starting gate: both children block reading this pipe until the parent writes to it,
        // so that they begin close together.
        int go[2];
        // One pipe per child, which carries the 32 key bytes back to the parent.
        int results[2][2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (auto& result : results) {
            ASSERT_EQ(::pipe(result), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child leaves through _exit on each path, so it never runs the parent's remaining
            // test code or the destructor that belongs to folder. Its exit code tells what went
            // wrong: 2 for no start signal, 3 for a short write, 4 for an exception.
            if (child == 0) {
                char start = 0;
                ::close(go[1]);
                if (::read(go[0], &start, 1) != 1) {
                    ::_exit(2);
                }
                try {
                    const auto key = DataProtectionKeyFile::LoadOrCreate(folder.Path());
                    const auto bytes = key.Bytes();
                    ::_exit(::write(result[1], bytes.data(), bytes.size()) == 32 ? 0 : 3);
                } catch (...) {
                    ::_exit(4);
                }
            }
            ::close(result[1]);
            children.push_back(child);
        }
        ::close(go[0]);
        // Two bytes, one for each child, as each reads a single one.
        ASSERT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[1]);
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < children.size(); ++i) {
            int status = 0;
            // Waiting before reading cannot deadlock, because 32 bytes fit into the pipe's buffer
            // and the child can exit without a reader.
            ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            std::string key(32, '\0');
            EXPECT_EQ(::read(results[i][0], key.data(), key.size()), 32);
            ::close(results[i][0]);
            keys.push_back(key);
        }
        // The process that lost the race must return the winner's key, not the one it generated
        // itself.
        EXPECT_EQ(keys[0], keys[1]);
        const auto key_path = DataProtectionKeyFile::PathIn(folder.Path());
        EXPECT_EQ(ModeOf(key_path), 0600u);
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(key_path.parent_path())) {
            ++entries;
        }
        // The key file must be the only entry, which shows that no temporary file stayed behind.
        EXPECT_EQ(entries, 1u);
        std::ifstream file(key_path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string on_disk((std::istreambuf_iterator<char>(file)), {});
        // Ties the result to the disk: the key both children returned is the one a later process
        // will load.
        EXPECT_EQ(on_disk, keys[0]);
    }
}

}  // namespace
}  // namespace plat::security
