// The notification center's answers: parsing a whole attributes answer beside a memcpy of the
// same bytes, and the same answer fed as 20-byte Data Source values (the payload at the default
// MTU of 23) through the reassembly, beside one parse.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "BleClient/Gatt/AncsAnswerAssembler.h"
#include "BleClient/Gatt/AncsParser.h"
#include "Common/Logging/Logger.h"

namespace {

using Brindlewave::Bluetooth::BleClient::Gatt::AncsAnswerAssembler;
using Brindlewave::Bluetooth::BleClient::Gatt::AncsParser;
using Brindlewave::Bluetooth::BleClient::Gatt::LittleEndianReader;
using plat::bluetooth::Bytes;

void AppendAttribute(Bytes& out, std::uint8_t id, const std::string& value) {
    out.push_back(id);
    out.push_back(static_cast<std::uint8_t>(value.size() & 0xFFU));
    out.push_back(static_cast<std::uint8_t>(value.size() >> 8U));
    out.insert(out.end(), value.begin(), value.end());
}

// Title 30, subtitle 20, message 200 bytes.
const Bytes& Answer() {
    static const Bytes answer = [] {
        Bytes out = {0, 42, 0, 0, 0};
        AppendAttribute(out, 5, "20240131T235959");
        AppendAttribute(out, 0, "com.example.mail");
        AppendAttribute(out, 1, std::string(30, 't'));
        AppendAttribute(out, 2, std::string(20, 's'));
        AppendAttribute(out, 3, std::string(200, 'm'));
        return out;
    }();
    return answer;
}

// The figures are the parser's and the reassembly's own work: logging is off, as its cost
// belongs to the logger's benchmark.
void QuietLogging() {
    Brindlewave::UiCommon::Logger::Enabled = false;
}

void BM_MemcpyAnswer(benchmark::State& state) {
    const auto& answer = Answer();
    Bytes copy(answer.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), answer.data(), answer.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyAnswer);

void BM_ParseAttributesAnswer(benchmark::State& state) {
    const auto& answer = Answer();
    QuietLogging();
    const AncsParser parser;
    for (auto _ : state) {
        LittleEndianReader reader(answer, 1);
        AncsParser::NotificationData data;
        const bool complete = parser.TryParseNotificationData(reader, data);
        benchmark::DoNotOptimize(complete);
        benchmark::DoNotOptimize(data.message.data());
    }
}
BENCHMARK(BM_ParseAttributesAnswer);

void BM_ReassembleTwentyByteValues(benchmark::State& state) {
    const auto& answer = Answer();
    std::vector<Bytes> values;
    for (std::size_t at = 0; at < answer.size(); at += 20) {
        values.emplace_back(answer.begin() + static_cast<std::ptrdiff_t>(at),
                            answer.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(answer.size(), at + 20)));
    }
    QuietLogging();
    const AncsParser parser;
    AncsAnswerAssembler assembler(parser);
    for (auto _ : state) {
        std::optional<AncsAnswerAssembler::Answer> whole;
        for (const auto& value : values) {
            whole = assembler.Feed(value);
        }
        benchmark::DoNotOptimize(whole);
    }
}
BENCHMARK(BM_ReassembleTwentyByteValues);

}  // namespace
