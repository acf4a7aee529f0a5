/*
 * Keeps the process's current host and application in two slots. Start fills the host slot first,
 * because the constructor that the factory runs reads it, and fills the application slot later,
 * inside the host's run. The host slot stays taken until ResetCurrent, and until then another
 * Start throws.
 */
#include "plat/appmodel/Application.h"

#include <utility>

#include "plat/AtomicSharedPtr.h"
#include "plat/Exception.h"
#include "plat/appmodel/ApplicationHost.h"

namespace plat::appmodel {
namespace {

// Allocated once and never deleted, so the slot stays usable while static objects are destroyed at
// process exit.
AtomicSharedPtr<Application>& CurrentSlot() {
    static auto& slot = *new AtomicSharedPtr<Application>();
    return slot;
}

AtomicSharedPtr<IApplicationHost>& HostSlot() {
    static auto& slot = *new AtomicSharedPtr<IApplicationHost>();
    return slot;
}

}  // namespace

// Only a weak reference is kept, so host and application do not own each other in a cycle.
Application::Application() : host_(HostSlot().load()) {
    if (host_.expired()) {
        throw InvalidOperationException("An application is made only by Application::Start.");
    }
}

Application::~Application() = default;

int Application::Start(std::shared_ptr<IApplicationHost> host, const Factory& factory) {
    if (!host || !factory) {
        throw ArgumentNullException("Value cannot be null. (Parameter 'host')");
    }
    if (HostSlot().load()) {
        throw InvalidOperationException("An application is already running.");
    }
    HostSlot().store(host);
    // A host may queue this work in its own loop; a strong pointer in it would make the host own
    // itself.
    const std::weak_ptr<IApplicationHost> weak = host;
    return host->Run([weak, factory] {
        const auto running = weak.lock();
        if (!running) {
            return;
        }
        auto application = factory();
        // Stored before Attach, so Current() already answers when deliveries begin.
        CurrentSlot().store(application);
        running->Attach(std::move(application));
    });
}

std::shared_ptr<Application> Application::Current() { return CurrentSlot().load(); }

std::shared_ptr<IApplicationHost> Application::CurrentHost() { return HostSlot().load(); }

void Application::ResetCurrent() {
    CurrentSlot().store(nullptr);
    HostSlot().store(nullptr);
}

void Application::OnLaunched(std::shared_ptr<LaunchActivatedEventArgs>) {}
void Application::OnActivated(std::shared_ptr<IActivatedEventArgs>) {}
void Application::OnShareTargetActivated(std::shared_ptr<ShareTargetActivatedEventArgs>) {}
void Application::OnBackgroundActivated(std::shared_ptr<BackgroundActivatedEventArgs>) {}

void Application::Exit() {
    if (const auto host = host_.lock()) {
        host->Exit();
    }
}

}  // namespace plat::appmodel
