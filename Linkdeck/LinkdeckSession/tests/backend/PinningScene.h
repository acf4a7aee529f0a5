#pragma once

// Loopback TLS servers over the HTTP layer's CA fixtures (make-fixtures.sh there), and a
// package of trusted authorities holding the fixtures' root as the maker's own.

#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/Backend/CertificatesProvider.h"
#include "LinkdeckSession/Backend/PinningHandler.h"
#include "LinkdeckSession/Backend/SafeHttpClientProvider.h"
#include "plat/Exception.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/net/testing/LoopbackAcceptor.h"

namespace LinkdeckSession::Backend::Testing {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

inline constexpr auto kDeadline = std::chrono::seconds(20);
// The HTTP fixtures' CA tree and the stand-in packaged roots.
inline const fs::path kTls = LINKDECK_NET_TEST_DATA;
inline const fs::path kFillers = LINKDECK_PINNING_TEST_DATA;

// A loopback TLS server presenting one chain; answers every request it gets with 200 and
// `body`.
class ChainServer {
public:
    ChainServer(const fs::path& chain, const fs::path& key, std::string body = "ok")
        : tls_(asio::ssl::context::tls_server), body_(std::move(body)) {
        tls_.use_certificate_chain_file(chain.string());
        tls_.use_private_key_file(key.string(), asio::ssl::context::pem);
        acceptor_.emplace(io_, [this](tcp::socket socket) { Serve(std::move(socket)); });
    }

    [[nodiscard]] std::string Origin() const { return acceptor_->Origin("https"); }

private:
    void Serve(tcp::socket socket) {
        boost::system::error_code error;
        asio::ssl::stream<tcp::socket> stream(std::move(socket), tls_);
        if (stream.handshake(asio::ssl::stream_base::server, error); error) {
            return;
        }
        asio::streambuf request;
        asio::read_until(stream, request, "\r\n\r\n", error);
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                   "Content-Length: " +
                                   std::to_string(body_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body_;
        asio::write(stream, asio::buffer(answer), error);
        stream.shutdown(error);
    }

    asio::io_context io_;
    asio::ssl::context tls_;
    const std::string body_;
    std::optional<plat::net::testing::LoopbackAcceptor> acceptor_;  // last: stops first
};

// A package holding the five stand-in roots and the fixtures' root as the maker's authority,
// and a trust file that makes both fixture trees valid for the HTTP stack.
class PinningScene {
public:
    PinningScene() : dir_(fs::temp_directory_path() / ("pinning-" + std::to_string(::getpid()))) {
        const fs::path certificates = dir_ / "LinkdeckSession" / "Certificates";
        fs::create_directories(certificates);
        for (const char* name : {"AmazonRootCA1.cer", "AmazonRootCA2.cer", "AmazonRootCA3.cer",
                                 "AmazonRootCA4.cer", "ChinaCA.der"}) {
            fs::copy_file(kFillers / name, certificates / name, fs::copy_options::overwrite_existing);
        }
        fs::copy_file(kTls / "root.pem", certificates / "MarloCA.cer",
                      fs::copy_options::overwrite_existing);
        std::ofstream trust(TrustFile());
        for (const char* name : {"root.pem", "other-root.pem"}) {
            trust << std::ifstream(kTls / name).rdbuf();
        }
        package_.emplace(dir_);
    }
    ~PinningScene() {
        package_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    PinningScene(const PinningScene&) = delete;
    PinningScene& operator=(const PinningScene&) = delete;

    [[nodiscard]] fs::path TrustFile() const { return dir_ / "trust.pem"; }
    [[nodiscard]] fs::path Certificates() const { return dir_ / "LinkdeckSession" / "Certificates"; }

    // Whether a GET of `url` through a pinned client goes through.
    [[nodiscard]] bool Reaches(const std::string& baseUrl, const std::string& url) const {
        auto handler =
            std::make_shared<PinningHandler>(std::make_shared<CertificatesProvider>(), baseUrl);
        SafeHttpClientProvider provider(handler, {TrustFile()});
        const auto client = provider.Allocate();
        auto response = client->Client().SendRequestAsync({"GET", url, {}, {}, {}});
        EXPECT_TRUE(response.WaitFor(kDeadline));
        try {
            return response.Get().StatusCode == 200;
        } catch (const plat::Exception&) {
            return false;
        }
    }

private:
    fs::path dir_;
    std::optional<plat::appmodel::ScopedPackageRoot> package_;
};

[[nodiscard]] inline bool AnyPrivateLineHas(const Brindlewave::Testing::RecordingLogger& logger,
                                     const std::string& text) {
    for (const auto& line : logger.Lines()) {
        if (line.is_private && line.pii.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace LinkdeckSession::Backend::Testing
