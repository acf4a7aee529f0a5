/*
 * Turns the command line into one of two runs: serving until something ends it, or asking the
 * serving companion to end. Serve claims the control socket, builds a Session on the event loop
 * and stays in the loop. A lost connection, a quit request and a failed start all go through
 * Session::End, after which Serve takes the parts down in a fixed order. The exit code lives in
 * Serve's frame and stays kExitOk unless starting or opening fails.
 */
#include "LinkdeckCompanion/Companion.h"

#include <memory>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckCompanion/AppServiceLinks.h"
#include "LinkdeckCompanion/InstanceControl.h"
#include "plat/EventLoop.h"
#include "plat/appmodel/UnixAppServiceTransport.h"

namespace LinkdeckCompanion {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

std::string Describe(std::exception_ptr failure) {
    return Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::move(failure));
}

// The running companion's parts, made and ended on its loop.
class Session {
public:
    // `transport_` is declared before `links_`, which is built from it. Both callbacks keep a
    // reference to the loop, so the loop has to outlive the session.
    Session(const CompanionSettings& settings, std::shared_ptr<plat::net::IoService> io,
            std::shared_ptr<InstanceControl> control, plat::EventLoop& loop)
        : transport_(plat::appmodel::UnixAppServiceTransport::Create(
              {settings.runtimeDirectory, settings.appFamilyName, settings.appBinaryDirectory, io})),
          control_(std::move(control)),
          links_(std::make_shared<AppServiceLinks>(
              transport_, settings.appFamilyName,
              RequestHandler(ProcessTerminator(settings.backgroundHostPath)), [&loop] { End(loop); })) {
        // Comes last because a quit may arrive at once, on a pool thread, and by now all members
        // exist.
        control_->Serve([&loop] { End(loop); });
    }
    // The links go before the transport, so that closing the transport is not taken for a lost
    // connection.
    ~Session() {
        links_->Dispose();
        control_->Close();
        transport_->Close();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[nodiscard]] std::shared_ptr<AppServiceLinks> Links() const { return links_; }

    static void End(plat::EventLoop& loop) { (void)loop.ShutdownGracefully(); }

private:
    std::shared_ptr<plat::appmodel::UnixAppServiceTransport> transport_;
    std::shared_ptr<InstanceControl> control_;
    std::shared_ptr<AppServiceLinks> links_;
};

// `links` is held by value and so lives as long as the coroutine. `loop` and `exitCode` are
// references into Serve's frame. An exception leaves `opened` false, so it ends the same way as
// finding no service.
plat::FireAndForget Open(std::shared_ptr<AppServiceLinks> links, plat::EventLoop& loop, int& exitCode) {
    bool opened = false;
    try {
        opened = co_await links->OpenAsync();
    } catch (...) {
        Logger::Log(level_enum::err, "opening failed: " + Describe(std::current_exception()));
    }
    if (!opened) {
        Logger::Log(level_enum::err, "no app service of the app could be opened");
        exitCode = Companion::kExitFailed;
        Session::End(loop);
    }
}

}  // namespace

int Companion::Run(const std::vector<std::string>& arguments, const CompanionSettings& settings) {
    // The count matters as well as the word: "startup" followed by "quit" matches neither case and
    // is a usage error.
    if (arguments.empty() || (arguments.size() == 1 && arguments[0] == kStartup)) {
        return Serve(settings);
    }
    if (arguments.size() == 1 && arguments[0] == kQuit) {
        return Quit(settings);
    }
    Logger::Log(level_enum::err, "usage: linkdeck-companion [startup | quit]");
    return kExitUsage;
}

int Companion::Serve(const CompanionSettings& settings) {
    auto loop = plat::EventLoop::OnCurrentThread("CompanionMain");
    const auto io = plat::net::IoService::Start("companion-io");
    std::shared_ptr<InstanceControl> control;
    try {
        // Claimed before any service is opened, so a second companion leaves without having
        // touched the app.
        control = InstanceControl::Claim(io, settings.runtimeDirectory);
    } catch (...) {
        Logger::Log(level_enum::err, "cannot claim the control socket: " + Describe(std::current_exception()));
        return kExitFailed;
    }
    if (!control) {
        Logger::Log(level_enum::warn, "a companion of this user is running already");
        return kExitAlreadyRunning;
    }
    int exitCode = kExitOk;
    std::unique_ptr<Session> session;
    // Runs once the loop does, so the session is made on the loop. Capturing by reference works
    // because these locals outlive Run.
    loop->Post([&] {
        try {
            session = std::make_unique<Session>(settings, io, control, *loop);
            Open(session->Links(), *loop, exitCode);
        } catch (...) {
            Logger::Log(level_enum::err, "cannot start: " + Describe(std::current_exception()));
            exitCode = kExitFailed;
            Session::End(*loop);
        }
    });
    loop->Run();
    // The session first, which closes the control socket, then our own reference to the control.
    // The control holds the connections of those who asked to quit, so they see the end only after
    // the teardown.
    session.reset();
    control.reset();
    Logger::Log("ended");
    return exitCode;
}

int Companion::Quit(const CompanionSettings& settings) {
    const auto io = plat::net::IoService::Start("companion-io");
    try {
        // Blocks until the other side has ended. Finding none running is a success too, as nothing
        // is left to end.
        const bool wasRunning = InstanceControl::AskToQuit(io, settings.runtimeDirectory).Get();
        Logger::Log(wasRunning ? "the running companion has ended" : "no companion was running");
        return kExitOk;
    } catch (...) {
        Logger::Log(level_enum::err, "asking to quit failed: " + Describe(std::current_exception()));
        return kExitFailed;
    }
}

}  // namespace LinkdeckCompanion
