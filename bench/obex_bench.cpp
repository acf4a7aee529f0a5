// Decoding and re-encoding a PUT that carries a 65,000-byte Body, beside a plain memcpy of the
// same bytes: the codec's cost per byte against the floor of touching each byte once.

#include <benchmark/benchmark.h>

#include <cstring>

#include "ObexLib/Headers/ObexBodyHeaders.h"
#include "ObexLib/Packets/ObexRequest.h"

namespace {

using ObexLib::Bytes;

Bytes BodyPut() {
    Bytes body(65'000);
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<std::uint8_t>(i * 31);
    }
    ObexLib::Packets::ObexPutRequest put;
    put.AddHeader(std::make_shared<ObexLib::Headers::ObexBodyHeader>(std::move(body)));
    return put.RawData();
}

void BM_DecodeAndReencodeBodyPut(benchmark::State& state) {
    const Bytes wire = BodyPut();
    for (auto _ : state) {
        ObexLib::Packets::ObexPutRequest put;
        put.SetRawData(wire);
        // Drop the received bytes so that the packet is encoded again from its decoded values.
        for (const auto& header : put.Headers()) {
            header->InvalidateRawDataCache();
        }
        put.InvalidateRawDataCache();
        benchmark::DoNotOptimize(put.RawData().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_DecodeAndReencodeBodyPut);

void BM_MemcpyBodyPut(benchmark::State& state) {
    const Bytes wire = BodyPut();
    Bytes copy(wire.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), wire.data(), wire.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_MemcpyBodyPut);

}  // namespace
