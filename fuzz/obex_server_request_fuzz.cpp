// A phone's bytes as the OBEX server's connection delivers them, request after request, into
// the server's dispatch: CONNECT and its Target check, PUT with its peer checks and handlers,
// and everything else, until the stream ends.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "ObexWrapper/UwpObexServer.h"
#include "plat/Clock.h"

namespace {

// Output that takes every write at once.
class DiscardingOutputStream final : public plat::net::IOutputStream {
public:
    plat::Task<std::uint32_t> WriteAsync(plat::net::Bytes bytes) override {
        return plat::FromResult(static_cast<std::uint32_t>(bytes.size()));
    }
    void Close() override {}
};

// A connected socket whose peer sent the input and then shut down.
class BytesSocket final : public plat::net::IStreamSocket {
public:
    explicit BytesSocket(Fuzz::ByteSpan bytes)
        : input_(std::make_shared<Fuzz::BytesInputStream>(bytes)) {}
    plat::Task<void> ConnectAsync(std::string, std::string, plat::net::SocketProtectionLevel) override {
        return plat::CompletedTask();
    }
    std::shared_ptr<plat::net::IInputStream> InputStream() override { return input_; }
    std::shared_ptr<plat::net::IOutputStream> OutputStream() override { return output_; }
    void Close() override { input_->Close(); }

private:
    std::shared_ptr<Fuzz::BytesInputStream> input_;
    std::shared_ptr<DiscardingOutputStream> output_ = std::make_shared<DiscardingOutputStream>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    // The server's read time-outs run on a clock that never moves: no timer thread per input.
    static plat::ScopedDefaultClock clock(std::make_shared<plat::ManualClock>());
    auto server = ObexWrapper::UwpObexServer::Create(nullptr);
    server->OnRequest.Add([](const ObexWrapper::Bytes& type, const ObexWrapper::Bytes& body) {
        if (!type.empty() && type.front() == 'x' && body.size() > 3) {
            throw std::runtime_error("a subscriber that fails");
        }
    });
    server->AcceptConnection(std::make_shared<BytesSocket>(Fuzz::ByteSpan(data, size)));
    Fuzz::Finished(server->ServerTask());
    return 0;
}
