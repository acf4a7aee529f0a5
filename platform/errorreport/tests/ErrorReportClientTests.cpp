/*
 * Checks the capture path through the in-memory client, and the file format, mode, cap and failure
 * handling through the outbox client. The outbox tests share a fixture that gives each test a
 * temporary directory of its own. Most expectations are exact counts, so an event that is lost,
 * repeated or wrongly let through shows up.
 */
#include "plat/errorreport/ErrorReportClient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plat/Exception.h"
#include "plat/errorreport/InMemoryErrorReportClient.h"
#include "plat/errorreport/OutboxErrorReportClient.h"

namespace plat::errorreport {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDsn = "https://public-key@reports.example.test/42";

// Nests an exception with an inner one and a second aggregate inside an aggregate, to cover each
// kind of link that is followed.
TEST(FlattenExceptionTest, KindsAndChains) {
    const auto inner = std::make_exception_ptr(TimeoutException("slow"));
    const auto aggregate = std::make_exception_ptr(
        AggregateException({std::make_exception_ptr(InvalidOperationException("a", inner)),
                            std::make_exception_ptr(AggregateException(
                                {std::make_exception_ptr(std::runtime_error("b"))}))}));
    // The order shows the walk is depth first: the inner "slow" comes directly after "a", before
    // the second aggregate, which is a sibling of "a".
    const std::vector<ExceptionInfo> expected = {
        {"System.AggregateException", "One or more errors occurred.", HResults::Exception},
        {"System.InvalidOperationException", "a", HResults::InvalidOperation},
        {"System.TimeoutException", "slow", HResults::Timeout},
        {"System.AggregateException", "One or more errors occurred.", HResults::Exception},
        {"std::runtime_error", "b", HResults::Exception},
    };
    EXPECT_EQ(FlattenException(aggregate), expected);
    // A thrown int has neither a type name nor a message to read, so it takes the catch-all entry.
    EXPECT_EQ(FlattenException(std::make_exception_ptr(42)),
              (std::vector<ExceptionInfo>{{"unknown", "", HResults::Exception}}));
    EXPECT_TRUE(FlattenException(nullptr).empty());
}

TEST(ErrorReportClientTest, HookRunsBeforeEachEventLeavesAndEventsAreComplete) {
    InMemoryErrorReportClient client;
    client.CaptureEvent(Event{});  // before Init: nowhere to send
    // The hook overwrites one tag the first event already has and adds one it lacks, which covers
    // both paths of Tags::Set.
    client.Init(kDsn, "production", [](Event event) {
        event.tags.Set("Module", "overwritten");
        event.tags.Set("flavor", "dev");
        return event;
    });
    EXPECT_EQ(client.InitDsn(), kDsn);
    EXPECT_EQ(client.InitEnvironment(), "production");

    Event event;
    event.message = "text";
    event.tags.Set("Module", "WebView");
    client.CaptureEvent(event);
    client.CaptureException(std::make_exception_ptr(FormatException("bad")));
    client.CaptureException(nullptr);

    const auto events = client.Events();
    // Four captures and one more before Init leave two events: the early one and the null
    // exception are ignored.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, "text");
    EXPECT_EQ(events[0].environment, "production");
    // The text form of a GUID has 32 hex digits and 4 hyphens.
    EXPECT_EQ(events[0].event_id.size(), 36u);
    EXPECT_NE(events[0].event_id, events[1].event_id);
    EXPECT_NE(events[0].timestamp, std::chrono::system_clock::time_point{});
    // Two and not three, because the hook's "Module" replaced the existing value in place; it is
    // also still the first entry.
    ASSERT_EQ(events[0].tags.Size(), 2u);
    EXPECT_EQ(events[0].tags.begin()->first, "Module");
    EXPECT_EQ(*events[0].tags.Find("Module"), "overwritten");
    EXPECT_EQ(events[1].level, Level::Error);
    EXPECT_EQ(events[1].message, "bad");
    ASSERT_EQ(events[1].exceptions.size(), 1u);
    EXPECT_EQ(events[1].exceptions[0].type, "System.FormatException");
}

TEST(ErrorReportClientTest, NothingIsCapturedAfterCloseAndAFailingHookIsAbsorbed) {
    InMemoryErrorReportClient client;
    // Throws on each event, so the event kept below must be the one from before the hook ran.
    client.Init(kDsn, "test", [](Event) -> Event { throw std::runtime_error("hook broke"); });
    Event event;
    event.message = "kept";
    EXPECT_NO_THROW(client.CaptureEvent(event));
    client.Close();
    EXPECT_TRUE(client.IsClosed());
    client.CaptureEvent(event);
    client.CaptureException(std::make_exception_ptr(Exception("late")));
    const auto events = client.Events();
    // Only the capture made before Close remains; the two after it were turned away.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "kept");
}

// Runs Close against captures from several threads. How many get in depends on timing, so the test
// checks only that the number stays fixed after Close and within bounds.
TEST(ErrorReportClientTest, ConcurrentCapturesAndClose) {
    InMemoryErrorReportClient client;
    client.Init(kDsn, "test", {});
    constexpr int kThreads = 6;
    // Six workers plus the main thread, so Close starts together with the captures.
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < 100; ++i) {
                client.CaptureEvent(Event{});
            }
        });
    }
    start.arrive_and_wait();
    client.Close();
    for (auto& thread : threads) {
        thread.join();
    }
    // Read after the joins, when no capture is still running, so it is a steady base for the
    // comparison below.
    const auto captured = client.Events().size();
    client.CaptureEvent(Event{});
    EXPECT_EQ(client.Events().size(), captured);
    // Six threads with 100 captures each give at most 600; fewer is normal, as captures after
    // Close are ignored.
    EXPECT_LE(captured, static_cast<std::size_t>(kThreads * 100));
}

// Gives each test a fresh directory and an outbox path inside it, and removes the directory
// afterwards.
class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "outbox-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable
        // string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The "reports" directory is not created here, so the client has to make it when it first
        // opens the file.
        path_ = dir_ / "reports" / "outbox.jsonl";
    }
    void TearDown() override {
        // With an error code remove_all does not throw on a file system error, so cleanup cannot
        // fail a test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static std::string Run(const std::string& command) {
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return "<popen failed>";
        }
        char buffer[512];
        // fgets returns at most 511 characters at a time; longer lines arrive in pieces and are
        // joined by the append.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
        return output;
    }

    fs::path dir_;
    fs::path path_;
};

TEST_F(OutboxTest, EachLineParsesWithAnIndependentReaderAndCarriesTheTags) {
    OutboxErrorReportClient client(path_);
    client.Init(kDsn, "production", [](Event event) {
        event.tags.Set("OS", "Linux");
        return event;
    });
    Event event;
    // Holds characters JSON must escape and a two-byte UTF-8 letter. An unescaped newline would
    // split the event over two lines and break the reader, which parses line by line.
    event.message = "quote \" backslash \\ newline \n brace {0} unicode \xC3\xA9";
    event.tags.Set("Module", "WebView");
    client.CaptureEvent(event);
    client.CaptureException(std::make_exception_ptr(
        InvalidOperationException("outer", std::make_exception_ptr(TimeoutException("inner")))));
    client.Close();

    // The reader prints one summary per line. Comparing the key list, not a set, checks the order
    // of the keys as well.
    const std::string script =
        "import json,sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    e = json.loads(line)\n"
        "    print(list(e.keys()) == ['event_id','timestamp','level','message','environment',"
        "'tags','exceptions'], e['environment'], list(e['tags'].items()),"
        " [x['type'] for x in e['exceptions']], e['level'])\n";
    const fs::path script_path = dir_ / "read.py";
    // The temporary stream is closed at the end of this statement, so the script is fully written
    // before Python starts.
    std::ofstream(script_path) << script;
    const std::string output = Run("python3 " + script_path.string() + " " + path_.string());
    // In the first line OS follows Module because the hook appends after the caller's tag. The
    // second line lists the outer exception before its inner one. The first event's level was
    // never set, so its "error" is the default.
    EXPECT_EQ(output,
              "True production [('Module', 'WebView'), ('OS', 'Linux')] [] error\n"
              "True production [('OS', 'Linux')] ['System.InvalidOperationException', "
              "'System.TimeoutException'] error\n");

    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    // The mask leaves only the permission bits, dropping the file type that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    std::ifstream in(path_);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    // The key is part of the DSN given to Init, so finding it would mean the DSN had reached the
    // file.
    EXPECT_EQ(content.find("public-key"), std::string::npos);
}

TEST_F(OutboxTest, EventsPastTheCapAreCountedAndDropped) {
    OutboxErrorReportClient client(path_, 1000);
    client.Init(kDsn, "test", {});
    Event event;
    // The message alone makes each line longer than 300 bytes, so at most three of the five fit
    // under 1000 and at least two are dropped.
    event.message = std::string(300, 'm');
    for (int i = 0; i < 5; ++i) {
        client.CaptureEvent(event);
    }
    EXPECT_LE(fs::file_size(path_), 1000u);
    std::ifstream in(path_);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    // Each event is either a line or a counted drop, whatever the exact line length.
    EXPECT_EQ(lines + client.DroppedCount(), 5u);
    EXPECT_GE(client.DroppedCount(), 1u);
}

TEST_F(OutboxTest, AnOutboxThatCannotBeWrittenIsAbsorbed) {
    // Opening a directory for writing fails, so the delivery takes the path that counts a drop and
    // returns.
    fs::create_directories(path_);  // a directory where the file should be
    OutboxErrorReportClient client(path_);
    client.Init(kDsn, "test", {});
    EXPECT_NO_THROW(client.CaptureEvent(Event{}));
    EXPECT_EQ(client.DroppedCount(), 1u);
}

}  // namespace
}  // namespace plat::errorreport
