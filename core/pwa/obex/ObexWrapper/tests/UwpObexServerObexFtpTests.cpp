/*
 * Runs the obexftp program as a child process against a UwpObexServer reached over loopback
 * RFCOMM. Each case builds a fresh server and folder, writes a small file, starts the client with
 * the case's arguments and waits for it to exit. The client's output tells whether it succeeded,
 * while the server's callbacks fill a mutex-guarded event list showing what reached it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "ObexWrapper/UwpObexServer.h"
#include "ObexWrapperTestSupport.h"
#include "peers/ChildProcess.h"
#include "plat/bluetooth/LoopbackRfcomm.h"

namespace ObexWrapper::Testing {
namespace {

using ObexLib::Testing::ChildProcess;
using ObexLib::Testing::ToHex;


// obexftp against the server on the loopback RFCOMM stand-in, one run per test case.
class ObexFtpAgainstServer {
public:
    // Handlers are added before Start so that no early connection goes unrecorded. EXPECT_TRUE
    // does not leave the constructor when Start fails; with nothing advertised, at(0) then throws.
    explicit ObexFtpAgainstServer(const char* target) {
        server_->OnConnected.Add([this] { Record("connected"); });
        server_->OnRequest.Add([this](const Bytes& type, const Bytes& body) {
            Record("request '" + std::string(type.begin(), type.end()) + "' '" +
                   std::string(body.begin(), body.end()) + "'");
        });
        EXPECT_TRUE(server_->Start(kFolderBrowsingShortId, {}, target));
        port_ = rfcomm_->Advertised().at(0).port;
        // Process id and port together keep test processes running side by side out of each
        // other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("obexftp-server-" + std::to_string(::getpid()) + "-" + std::to_string(port_));
        std::filesystem::create_directories(dir_);
    }
    // mutex_ and events_ are destroyed before server_, and the handlers reach them through this,
    // so the server is stopped while they still exist. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~ObexFtpAgainstServer() {
        server_->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    int Run(std::vector<std::string> args) {
        std::vector<std::string> full = {"obexftp", "-n", "127.0.0.1:" + std::to_string(port_)};
        for (auto& arg : args) {
            // The case table is built before the folder exists, so it holds a placeholder that
            // becomes the real path here.
            full.push_back(arg == "<file>" ? File().string() : arg);
        }
        ChildProcess child(full, 30, (dir_ / "obexftp.log").string());
        EXPECT_TRUE(child.Started());
        const int code = child.Wait();
        output_ = child.Output();
        return code;
    }
    [[nodiscard]] std::filesystem::path File() const { return dir_ / "note.txt"; }
    [[nodiscard]] std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    [[nodiscard]] const std::string& Output() const { return output_; }

private:
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    // Must stay declared before server_, whose initializer passes it to the class factory.
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm_ =
        plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<UwpObexServer> server_ =
        UwpObexServer::Create(std::make_shared<FakeClassFactory>(nullptr, rfcomm_));
    std::uint16_t port_ = 0;
    std::filesystem::path dir_;
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::string output_;
};

TEST(UwpObexServerObexFtpTest, RealClientRunsAreAnsweredAndRefusedAsTheirTargetSays) {
    const std::string content = "put me, obexftp\n";
    struct Case {
        const char* name;
        const char* serverTarget;
        std::vector<std::string> args;
        bool succeeds;
        std::vector<std::string> events;
    };
    // The put reaches the handler twice, first with the content and then with an empty body.
    // Listing succeeds and a folder change fails, yet neither raises a request event. In the last
    // two cases the CONNECT itself is turned down, so not even "connected" is recorded.
    const std::vector<Case> cases = {
        {"put", kFolderBrowsingTarget, {"-S", "-p", "<file>"}, true,
         {"connected", "request '' '" + content + "'", "request '' ''"}},
        {"listing", kFolderBrowsingTarget, {"-l"}, true, {"connected"}},
        {"change folder", kFolderBrowsingTarget, {"-c", "photos"}, false, {"connected"}},
        {"no Target", kFolderBrowsingTarget, {"-U", "none", "-l"}, false, {}},
        {"another service", "BB582B40-420C-11DB-B0DE-0800200C9A66", {"-l"}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObexFtpAgainstServer run(c.serverTarget);
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the client starts.
        std::ofstream(run.File()) << content;
        const int code = run.Run(c.args);
        // obexftp 0.24 exits with its last result negated (255 for a success); its output says
        // whether an operation failed.
        const bool failed = run.Output().find("failed") != std::string::npos;
        EXPECT_EQ(!failed, c.succeeds) << code << "\n" << run.Output();
        EXPECT_EQ(run.Events(), c.events) << run.Output();
    }
}

}  // namespace
}  // namespace ObexWrapper::Testing
