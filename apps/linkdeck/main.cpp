// The app's entry point: the window process, composed, with one line on standard output per
// milestone. Ctrl+C (SIGINT) quits the app; SIGTERM closes its window.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LinkdeckApp/WindowProcess.h"
#include "ObexLib/Testing/PhoneMapService.h"
#include "plat/Clock.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/appmodel/LinuxApplicationHost.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/bluetooth/sim/SimScenario.h"

namespace {

void Say(const std::string& line) {
    // Flushed per line because standard output is block-buffered when it is a pipe; a reader
    // waiting for a milestone would otherwise not see it until the buffer filled or the program
    // ended.
    std::printf("linkdeck: %s\n", line.c_str());
    std::fflush(stdout);
}

// With LINKDECK_SIM_PHONE naming a fixture, its simulated phones stand in for the radio, on a
// loop of their own; a phone with a "messages" store also serves message access.
class SimulatedPhones {
public:
    // None when the variable is unset or empty. Throws for a fixture that cannot be read.
    [[nodiscard]] static std::unique_ptr<SimulatedPhones> FromEnvironment() {
        const char* fixture = std::getenv(plat::bluetooth::sim::SimScenario::kEnvironmentVariable);
        if (fixture == nullptr || *fixture == '\0') {
            return nullptr;
        }
        // Plain `new` because the constructor is private and `make_unique` could not reach it. The
        // fixture is read before the object is built, so an unreadable file throws before the
        // simulator's loop is started.
        return std::unique_ptr<SimulatedPhones>(new SimulatedPhones(ReadFixture(fixture)));
    }
    ~SimulatedPhones() {
        // Teardown runs against the order of construction: the message services stop and are
        // released, then the scenario they were made from, and last the loop whose context the
        // scenario was given. Waiting for the shutdown keeps the destructor from returning while
        // the loop still runs.
        for (const auto& service : messageAccess_) {
            service->Stop();
        }
        messageAccess_.clear();
        scenario_.reset();
        loop_->ShutdownGracefully().Wait();
    }
    SimulatedPhones(const SimulatedPhones&) = delete;
    SimulatedPhones& operator=(const SimulatedPhones&) = delete;

    // Hands the app the same RFCOMM object and loop context that the scenario uses, so both sides
    // meet on one transport. The loop itself stays owned here, so this object must outlive the
    // app's use of the backing.
    [[nodiscard]] LinkdeckHosting::BluetoothBacking Backing() const {
        return {scenario_->Platform(), rfcomm_, loop_->Context()};
    }
    [[nodiscard]] std::size_t PhoneCount() const { return scenario_->Phones().size(); }
    [[nodiscard]] std::size_t WithMessages() const { return messageAccess_.size(); }

private:
    explicit SimulatedPhones(const std::string& json) {
        plat::bluetooth::sim::SimPlatformOptions options;
        options.Clock = plat::DefaultClock();
        options.Context = loop_->Context();
        options.Rfcomm = rfcomm_;
        scenario_ = plat::bluetooth::sim::SimScenario::Load(json, options);
        messageAccess_ = ObexLib::Testing::PhoneMapService::FromScenario(*scenario_);
        for (const auto& service : messageAccess_) {
            (void)service->Offer();
        }
    }

    static std::string ReadFixture(const char* path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw plat::IOException(std::string("cannot read ") + path);
        }
        std::string json;
        // One byte more than allowed is enough to detect an oversized file without reading all of
        // it. With a limit of 100, the buffer is 101: a 100-byte file yields 100 and passes, while
        // a 5000-byte file yields 101 and is rejected below.
        json.resize(plat::bluetooth::sim::SimScenario::kMaxFixtureBytes + 1);
        in.read(json.data(), static_cast<std::streamsize>(json.size()));
        // A file shorter than the buffer ends the read early and sets the stream's fail bit, which
        // is the normal case here; the count gives the real length.
        json.resize(static_cast<std::size_t>(in.gcount()));
        if (json.size() > plat::bluetooth::sim::SimScenario::kMaxFixtureBytes) {
            throw plat::IOException(std::string(path) + " is larger than a fixture may be");
        }
        return json;
    }

    // The loop and the RFCOMM object have initializers, so they exist before the constructor body
    // passes them to the scenario.
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("BluetoothSim");
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm_ = plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<plat::bluetooth::sim::SimScenario> scenario_;
    std::vector<std::shared_ptr<ObexLib::Testing::PhoneMapService>> messageAccess_;
};

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: every thread inherits the blocked stop signals.
    plat::appmodel::LinuxApplicationHost::BlockStopSignals();
    LinkdeckApp::WindowProcessOptions options;
    options.arguments.assign(argv + 1, argv + argc);
    options.onMilestone = [](LinkdeckApp::Milestone milestone, const std::string& detail) {
        const std::string text(LinkdeckApp::ToString(milestone));
        // With a detail the line reads like "linkdeck: stopping (SIGINT)", without one like
        // "linkdeck: window open". The smoke test compares whole lines, so a change in this format
        // breaks it.
        Say(detail.empty() ? text : text + " (" + detail + ")");
    };
    // Declared outside the try block so that the phones live through the whole run of the window
    // process.
    std::unique_ptr<SimulatedPhones> phones;
    try {
        phones = SimulatedPhones::FromEnvironment();
    } catch (const plat::Exception& error) {
        std::fprintf(stderr, "linkdeck: the simulated phone cannot be loaded: %s\n", error.what());
        return 1;
    }
    // Without simulated phones the Bluetooth backing keeps its default.
    if (phones) {
        options.backings.bluetooth = phones->Backing();
        Say("simulated Bluetooth with " + std::to_string(phones->PhoneCount()) + " phone(s), " +
            std::to_string(phones->WithMessages()) + " with messages");
    }
    int status = 0;
    try {
        status = LinkdeckApp::RunWindowProcess(std::move(options));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "linkdeck: cannot start: %s\n", error.what());
        return 1;
    }
    // The app has returned by now, so nothing of its run still needs the backing. Resetting here,
    // not at the end of main, means "stopped cleanly" is printed only once the simulator's loop
    // has shut down too.
    phones.reset();
    if (status == 0) {
        Say("stopped cleanly");
    }
    return status;
}
