// A session of the service base over a scripted link, for tests of what the base does.

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "CoreBluetoothService.h"
#include "corepwa/testing.h"

namespace plat::corepwa::bluetooth {
namespace {

class ScriptedSession final : public CoreBluetoothService {
public:
    explicit ScriptedSession(std::int32_t openResult) : openResult_(openResult) {}

    // Holds the worker until the link drops, then answers `result` (unless already answered).
    void HeldRequest(void* completion, std::int32_t result) {
        Request(completion, [this, result] {
            std::unique_lock lock(linkMutex_);
            dropped_.wait(lock, [&] { return linkDropped_; });
            return result;
        });
    }
    // The base answers what is pending first; the held work then finds it answered.
    void Drop() {
        LinkLost();
        {
            std::lock_guard lock(linkMutex_);
            linkDropped_ = true;
        }
        dropped_.notify_all();
    }

protected:
    std::int32_t OpenLink(const PeerCore&) override {
        std::lock_guard lock(linkMutex_);
        linkDropped_ = false;
        return openResult_;
    }
    void CloseLink() override {}

private:
    const std::int32_t openResult_;
    std::mutex linkMutex_;
    std::condition_variable dropped_;
    bool linkDropped_ = false;
};

ScriptedSession& SessionOf(void* handle) {
    auto service = Services::Of(handle, kIBluetoothService, "ScriptedSession");
    auto* session = dynamic_cast<ScriptedSession*>(service.get());
    if (session == nullptr) {
        throw std::invalid_argument("not a scripted session");
    }
    return *session;
}

}  // namespace
}  // namespace plat::corepwa::bluetooth

namespace plat::corepwa::testing {

using bluetooth::ScriptedSession;

void* NewScriptedSession(std::int32_t openResult) {
    auto session =
        SharedObjects<ScriptedSession>::Make(bluetooth::kIBluetoothServiceObject, openResult);
    session->Publish();
    return bluetooth::Services::NewHandle(std::move(session), bluetooth::kIBluetoothService);
}

void ScriptedRequest(void* session, void* callback, std::int32_t result, bool untilLinkDrops) {
    auto& scripted = bluetooth::SessionOf(session);
    void* completion = bluetooth::CopyCompletion(callback, "ScriptedRequest");
    if (untilLinkDrops) {
        scripted.HeldRequest(completion, result);
    } else {
        scripted.Request(completion, [result] { return result; });
    }
}

void DropScriptedLink(void* session) {
    bluetooth::SessionOf(session).Drop();
}

}  // namespace plat::corepwa::testing
