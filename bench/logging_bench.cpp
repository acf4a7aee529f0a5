// The logging facade's cost per line, beside spdlog alone writing the same line through the
// same kind of sink with the same pattern.
//
// Both write to a rolling file flushed per event, as the app does; the difference is what the
// facade adds: the tag from the source path, the member name from the signature, the
// concatenation, two slot reads and two virtual calls.

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <source_location>
#include <string>

#include "Common/Logging/Logger.h"
#include "Utils/RollingFileLogImpl.h"
#include "plat/ThreadNumber.h"

namespace {

namespace fs = std::filesystem;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

constexpr std::size_t kFileSizeLimit = 85'000'000;
constexpr const char* kText = "connected to the phone over the data channel, 3 pending requests";

// A scratch folder removed at the end of the run.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "logging-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch folder");
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

ScratchDir& Scratch() {
    static ScratchDir dir;
    return dir;
}

// The same level code the file logger writes ("%*").
class LevelCodeFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        static constexpr std::string_view kCodes[] = {"VRB", "DBG", "INF", "WRN",
                                                      "ERR", "FTL", "FTL"};
        const std::string_view code = kCodes[static_cast<int>(msg.level)];
        dest.append(code.data(), code.data() + code.size());
    }
    [[nodiscard]] std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelCodeFlag>();
    }
};

void BM_SpdlogAlone(benchmark::State& state) {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (Scratch().Path() / "baseline.log").string(), kFileSizeLimit, 2);
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local,
                                                                 std::string("\n"));
    formatter->add_flag<LevelCodeFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S.%e %z [%*] %v");
    sink->set_formatter(std::move(formatter));
    spdlog::logger logger("baseline", sink);
    logger.set_level(spdlog::level::debug);
    logger.flush_on(spdlog::level::trace);
    for (auto _ : state) {
        logger.info("tid:{} {}: {}() {}", plat::CurrentThreadNumber(), "bench.logging_bench",
                    "BM_Facade", kText);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Facade(benchmark::State& state) {
    Brindlewave::Utils::RollingFileLogOptions options;
    options.debugger_output = nullptr;
    auto logger = Brindlewave::Utils::RollingFileLogImpl::Create(Scratch().Path() / "linkdeck.log",
                                                                 level_enum::debug, false, options);
    auto previous = Logger::SetLoggerImpl(logger);
    for (auto _ : state) {
        Logger::Log(level_enum::info, kText);
    }
    Logger::SetLoggerImpl(previous);
    logger->Dispose();
    state.SetItemsProcessed(state.iterations());
}

// Baseline for a dropped line: a call that is not inlined, taking what the facade's entry
// line takes (a member and the call site) and doing nothing with it.
[[gnu::noinline]] void PlainCall(Brindlewave::UiCommon::Member mtd,
                                 std::source_location file = std::source_location::current()) {
    benchmark::DoNotOptimize(mtd);
    benchmark::DoNotOptimize(file);
}

void BM_PlainCall(benchmark::State& state) {
    for (auto _ : state) {
        PlainCall({});
    }
    state.SetItemsProcessed(state.iterations());
}

// What a line below the configured level costs: the facade's early return.
void BM_FacadeBelowLevel(benchmark::State& state) {
    Brindlewave::Utils::RollingFileLogOptions options;
    options.debugger_output = nullptr;
    auto logger = Brindlewave::Utils::RollingFileLogImpl::Create(Scratch().Path() / "quiet.log",
                                                                 level_enum::info, false, options);
    auto previous = Logger::SetLoggerImpl(logger);
    for (auto _ : state) {
        Logger::LogFunction();
    }
    Logger::SetLoggerImpl(previous);
    logger->Dispose();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SpdlogAlone);
BENCHMARK(BM_Facade);
BENCHMARK(BM_FacadeBelowLevel);
BENCHMARK(BM_PlainCall);
