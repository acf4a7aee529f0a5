#include <fcntl.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ObexAsyncSupport.h"
#include "ObexLib/CliSrv/Server/ObexServer.h"
#include "ObexLib/CliSrv/Server/ObexServerConnection.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "peers/ChildProcess.h"

namespace ObexLib {
namespace {

using namespace ObexLib::Testing;
using CliSrv::Server::ObexServer;
using CliSrv::Server::ObexServerConnection;
using Packets::ObexResponse;
using Packets::ObexResponseCode;

const auto kFolderBrowsing = plat::Guid::Parse("F9EC7BC4-953C-11D2-984E-525400DC9E09");

// A request as the test handler saw it.
struct Seen {
    int opCode;
    std::shared_ptr<Packets::ObexRequest> request;
};

// Serves one obexftp run through the loopback RFCOMM stand-in and records what it sent.
class ObexFtpSession {
public:
    ObexFtpSession() {
        server_ = ObexServer::Create(connection_);
        (void)server_->OnError().Add([this](std::exception_ptr) { ++errors_; });
        run_ = server_->Run([this](std::shared_ptr<Packets::ObexRequest> request) {
            return Answer(std::move(request));
        });
        Await(rfcomm_->WhenAdvertised(serviceId_));
        port_ = rfcomm_->Advertised().at(0).port;
        dir_ = std::filesystem::temp_directory_path() /
               ("obexftp-peer-" + std::to_string(::getpid()) + "-" + std::to_string(port_));
        std::filesystem::create_directories(dir_);
    }
    ~ObexFtpSession() {
        connection_->Dispose();
        (void)FailureOf(run_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Runs obexftp against the server and waits for it and for the serving loop to end.
    int RunObexFtp(std::vector<std::string> args) {
        std::vector<std::string> full = {"obexftp", "-n", "127.0.0.1:" + std::to_string(port_)};
        full.insert(full.end(), args.begin(), args.end());
        ChildProcess child(full, 30, (dir_ / "obexftp.log").string());
        EXPECT_TRUE(child.Started());
        const int code = child.Wait();
        output_ = child.Output();
        (void)FailureOf(run_);  // the client went: serving ends through OnError
        return code;
    }

    [[nodiscard]] std::vector<Seen> Requests() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    [[nodiscard]] const std::filesystem::path& Dir() const { return dir_; }
    [[nodiscard]] const std::string& Output() const { return output_; }

private:
    std::shared_ptr<ObexResponse> Answer(std::shared_ptr<Packets::ObexRequest> request) {
        {
            std::lock_guard lock(mutex_);
            seen_.push_back({request->OpCode(), request});
        }
        switch (request->OpCode()) {
            case 0x80: {
                auto response = std::make_shared<Packets::ObexConnectResponse>();
                response->SetMaximumObexPacketSize(0x1400);
                response->AddHeader(std::make_shared<Headers::ObexConnectionIdHeader>(1U));
                if (const auto target = request->FindHeader<Headers::ObexTargetHeader>()) {
                    response->AddHeader(std::make_shared<Headers::ObexWhoHeader>(target->Value()));
                }
                return response;
            }
            case 0x02:
                return std::make_shared<ObexResponse>(Packets::Final(ObexResponseCode::CONTINUE));
            case 0x82:
            case 0x83:
            case 0x81:
            case 0x85:
                return std::make_shared<ObexResponse>();
            default:
                return std::make_shared<ObexResponse>(
                    Packets::Final(ObexResponseCode::NOT_IMPLEMENTED));
        }
    }

    const plat::bluetooth::RfcommServiceId serviceId_ =
        plat::bluetooth::RfcommServiceId::FromShortId(0x1106);
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm_ =
        plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<ObexServerConnection> connection_ =
        ObexServerConnection::Create(serviceId_, rfcomm_);
    std::shared_ptr<ObexServer> server_;
    plat::Task<void> run_;
    std::uint16_t port_ = 0;
    std::filesystem::path dir_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    std::atomic<int> errors_{0};
    std::string output_;
};

// obexftp 0.24 exits with its last operation's result negated: a transfer that succeeded
// (result 1) exits 255, a failed one prints "The operation failed" and exits with the error.
void ExpectSucceeded(int exitCode, const std::string& output) {
    EXPECT_TRUE(exitCode == 0 || exitCode == 255) << exitCode << "\n" << output;
    EXPECT_EQ(output.find("failed"), std::string::npos) << output;
    EXPECT_NE(output.find("Disconnecting"), std::string::npos) << output;
}

TEST(ObexFtpPeer, PutSendsConnectABodyAndAnEmptyEndOfBody) {
    ObexFtpSession session;
    const std::string content = "put me, obexftp\n";
    const auto file = session.Dir() / "note.txt";
    std::ofstream(file) << content;
    ExpectSucceeded(session.RunObexFtp({"-S", "-p", file.string()}), session.Output());

    const auto requests = session.Requests();
    ASSERT_GE(requests.size(), 3U);
    EXPECT_EQ(requests[0].opCode, 0x80);
    const auto target = requests[0].request->FindHeader<Headers::ObexTargetHeader>();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Value(), kFolderBrowsing);

    Bytes body;
    bool emptyEnd = false;
    for (const auto& seen : requests) {
        if (seen.opCode == 0x02 || seen.opCode == 0x82) {
            if (const auto part = seen.request->FindHeader<Headers::ObexBodyHeader>()) {
                body.insert(body.end(), part->Value()->begin(), part->Value()->end());
            }
        }
        if (seen.opCode == 0x82) {
            const auto end = seen.request->FindHeader<Headers::ObexEndOfBodyHeader>();
            emptyEnd = end && end->Value()->empty();
        }
    }
    EXPECT_EQ(std::string(body.begin(), body.end()), content);
    EXPECT_TRUE(emptyEnd);
    const auto put = std::find_if(requests.begin(), requests.end(),
                                  [](const Seen& s) { return s.opCode == 0x02; });
    ASSERT_NE(put, requests.end());
    EXPECT_EQ(put->request->FindHeader<Headers::ObexNameHeader>()->Value(), "note.txt");
}

TEST(ObexFtpPeer, AListingAnsweredWithoutBodyCompletes) {
    ObexFtpSession session;
    ExpectSucceeded(session.RunObexFtp({"-l"}), session.Output());
    const auto requests = session.Requests();
    ASSERT_GE(requests.size(), 2U);
    EXPECT_EQ(requests[0].opCode, 0x80);
    const auto get = std::find_if(requests.begin(), requests.end(),
                                  [](const Seen& s) { return s.opCode == 0x83; });
    ASSERT_NE(get, requests.end());
    const auto type = get->request->FindHeader<Headers::ObexTypeHeader>();
    ASSERT_TRUE(type);
    EXPECT_EQ(type->Value(), "x-obex/folder-listing");
}

TEST(ObexFtpPeer, AConnectWithoutHeadersDecodes) {
    ObexFtpSession session;
    ExpectSucceeded(session.RunObexFtp({"-U", "none", "-l"}), session.Output());
    const auto requests = session.Requests();
    ASSERT_GE(requests.size(), 1U);
    EXPECT_EQ(requests[0].opCode, 0x80);
    EXPECT_TRUE(requests[0].request->Headers().empty());
    const auto& connect = dynamic_cast<const Packets::ObexConnectRequest&>(*requests[0].request);
    EXPECT_GE(connect.MaximumObexPacketSize(), 255);
}

}  // namespace
}  // namespace ObexLib
