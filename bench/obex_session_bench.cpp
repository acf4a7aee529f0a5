// A 1 MiB GET that the phone answers in 64,512-byte CONTINUE packets, over an in-memory link:
// through the session client (continuation, body gathering, the probe's read lock) beside the
// same requests sent one by one with the bare OBEX client.

#include <benchmark/benchmark.h>

#include <memory>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "ObexLib/CliSrv/Client/ObexClient.h"
#include "ObexLib/CliSrv/Client/ObexClientConnection.h"
#include "ObexLib/Headers/ObexGuidHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Testing/PhoneObexService.h"
#include "ObexWrapper/Testing/FixedClassFactory.h"
#include "ObexWrapper/Testing/MemoryRfcomm.h"
#include "ObexWrapper/UwpObexClient.h"
#include "plat/EventLoop.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimBluetoothPlatform.h"
#include "plat/bluetooth/sim/SimPhone.h"
#include "plat/net/MemoryStreamSocket.h"

namespace {

constexpr std::uint64_t kPhoneAddress = 0xA4C3F0112233ULL;
constexpr auto kTarget = "BB582B40-420C-11DB-B0DE-0800200C9A66";
// 1,048,576 bytes. At 64,512 bytes a packet that is a little over 16 packets' worth, so an answer
// takes at least 17 packets.
constexpr std::size_t kObjectSize = 1024 * 1024;

// The phone's message-access service on one end of an in-memory link.
struct PhoneEnd {
    // The phone's end is being served by the time the constructor returns, so a client can start
    // talking on `local` at once.
    PhoneEnd() {
        ObexLib::Testing::PhoneObexServiceOptions options;
        options.target = plat::Guid::Parse(kTarget);
        service = ObexLib::Testing::PhoneObexService::Create(
            options, [](const ObexLib::Testing::PhoneObexRequest&) {
                ObexLib::Testing::PhoneObexReply reply;
                // The body is allocated and filled at each call of this handler, and the GETs that
                // trigger it run inside the timed loops of both benchmarks.
                reply.body.assign(kObjectSize, 0x5A);
                return reply;
            });
        auto [pc, phone] = plat::net::MemoryStreamSocket::CreatePair();
        local = pc;
        // The task is stored for as long as the service runs; nothing here waits on it.
        served = service->Serve(phone);
    }
    // Stopping comes before the members are destroyed, while the link and the task of the serving
    // loop still exist.
    ~PhoneEnd() { service->Stop(); }

    std::shared_ptr<ObexLib::Testing::PhoneObexService> service;
    std::shared_ptr<plat::net::MemoryStreamSocket> local;
    plat::Task<void> served;
};

// Two pieces play the phone: the simulator, which offers the service under the phone's address,
// and PhoneEnd, which answers the OBEX requests. The client is handed both, and its bytes travel
// over the link of PhoneEnd.
void BM_SessionGetOneMiB(benchmark::State& state) {
    auto loop = plat::EventLoop::Start("SimPhone");
    plat::bluetooth::sim::SimPlatformOptions options;
    options.Clock = std::make_shared<plat::ManualClock>();
    options.Context = loop->Context();
    auto sim = plat::bluetooth::sim::SimBluetoothPlatform::Create(options);
    plat::bluetooth::sim::SimPhoneConfig config;
    config.ClassicAddress = kPhoneAddress;
    auto phone = sim->AddPhone(config);
    auto installation = sim->Install();
    {
        // The short id 0x1132 stands for 00001132-0000-1000-8000-00805f9b34fb on the Bluetooth
        // base UUID, which is the service asked for in ConnectAsync below; the two must stay in
        // step.
        auto offered = phone->OfferRfcomm(plat::bluetooth::RfcommServiceId::FromShortId(0x1132),
                                          [](std::shared_ptr<plat::net::IStreamSocket> socket) {
                                              // A socket opened through the simulator is closed at
                                              // once, because the traffic to be measured belongs
                                              // on the in-memory link.
                                              socket->Close();
                                          });
        // Waits until the service is on offer, so that connecting cannot run ahead of it.
        offered.Get();
    }
    PhoneEnd end;
    auto factory = std::make_shared<ObexWrapper::Testing::FixedClassFactory>(
        std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(),
        std::make_shared<ObexWrapper::Testing::MemoryRfcomm>(end.local));
    auto client = ObexWrapper::UwpObexClient::Create(kPhoneAddress, factory,
                                                     std::make_shared<plat::ManualClock>());
    // A null result means no connection. The benchmark is then marked as skipped and left before
    // the timed loop, so no figure is reported for it.
    if (client->ConnectAsync("00001132-0000-1000-8000-00805f9b34fb", kTarget).Get() == nullptr) {
        state.SkipWithError("no connection");
        return;
    }
    // 0x83 is the OBEX GET opcode with the final bit set. The request is constant and serves every
    // round.
    const ObexWrapper::UwpObexRequest get{0x83, {}, {}, {}, {}};
    for (auto _ : state) {
        const auto response = client->RequestAsync("", get, 0).Get();
        // The order of the tests matters: the response and then its body are checked for presence
        // before the size is read. One call has to bring the whole object, with the continuation
        // done inside the client.
        if (!response || !response->Body || response->Body->size() != kObjectSize) {
            state.SkipWithError("short answer");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kObjectSize));
    client->Disconnect(false);
}
// Wall-clock time is used because the calling thread spends the round blocked in Get(), which its
// CPU time would hardly show.
BENCHMARK(BM_SessionGetOneMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareClientGetOneMiB(benchmark::State& state) {
    PhoneEnd end;
    auto connection = ObexLib::CliSrv::Client::ObexClientConnection::Create(
        end.local, plat::bluetooth::LoopbackRfcomm::DeviceServiceAt("phone", 1));
    auto client = ObexLib::CliSrv::Client::ObexClient::Create(connection);
    auto connect = std::make_shared<ObexLib::Packets::ObexConnectRequest>();
    // 0xFC00 is 64,512, the packet size that makes the phone split the object into CONTINUE
    // answers.
    connect->SetMaximumObexPacketSize(0xFC00);
    connect->AddHeader(
        std::make_shared<ObexLib::Headers::ObexTargetHeader>(plat::Guid::Parse(kTarget)));
    const auto accepted = client->RequestAsync(connect).Get();
    // The id comes with the answer to CONNECT, so it is read once here and put on the first GET of
    // each round.
    const auto id = accepted->FindHeader<ObexLib::Headers::ObexConnectionIdHeader>();
    for (auto _ : state) {
        auto first = std::make_shared<ObexLib::Packets::ObexGetFinalRequest>();
        first->AddHeader(std::make_shared<ObexLib::Headers::ObexConnectionIdHeader>(id->Value()));
        auto response = client->RequestAsync(first).Get();
        // 0x90 is CONTINUE: the phone has more to send. Each pass asks with an empty GET and
        // replaces the previous response, so the pieces are never joined; that gathering is part
        // of what the session client adds. For 1 MiB the loop makes at least 16 passes.
        while (static_cast<int>(response->ResponseCode()) == 0x90) {
            response =
                client->RequestAsync(std::make_shared<ObexLib::Packets::ObexGetFinalRequest>()).Get();
        }
        benchmark::DoNotOptimize(response.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kObjectSize));
    client->Dispose();
}
BENCHMARK(BM_BareClientGetOneMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
