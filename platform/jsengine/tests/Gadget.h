#pragma once

// One fixture class that uses every convention of the binder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <plat/Event.h>
#include <plat/Task.h>
#include <plat/TaskCompletionSource.h>
#include <plat/ValueSet.h>
#include <plat/jsengine/ClassRegistry.h>

namespace plat::jsengine::fixture {

enum class Mode : std::int32_t { Idle = 0, Busy = 2 };

class ISubscribable {
public:
    virtual ~ISubscribable() = default;
    [[nodiscard]] virtual bool IsInvocable() const = 0;
};

class Gadget : public ISubscribable {
public:
    static std::shared_ptr<Gadget> Create(std::string label, std::int32_t size);

    [[nodiscard]] bool IsInvocable() const override { return true; }

    bool EchoBool(bool v) { return v; }
    std::int32_t EchoInt32(std::int32_t v) { return v; }
    std::uint8_t EchoUInt8(std::uint8_t v) { return v; }
    std::int64_t EchoInt64(std::int64_t v) { return v; }
    double EchoDouble(double v) { return v; }
    std::string EchoString(std::string v) { return v; }
    std::optional<std::string> EchoOptional(std::optional<std::string> v) { return v; }
    Mode EchoMode(Mode v) { return v; }
    std::vector<std::uint8_t> EchoBytes(std::vector<std::uint8_t> v) { return v; }
    std::vector<std::int32_t> EchoList(std::vector<std::int32_t> v) { return v; }
    plat::ValueSet EchoSet(plat::ValueSet v) {
        lastSet = v;
        return v;
    }
    ScriptAny EchoAny(ScriptAny v) { return v; }
    std::map<std::string, std::string> EchoMap(std::map<std::string, std::string> v) { return v; }
    // Writes 1, 2, 3, ... into the caller's buffer.
    void Fill(std::span<std::uint8_t> buffer);

    std::int32_t Sum(std::int32_t a) { return a; }
    std::int32_t Sum(std::int32_t a, std::int32_t b) { return a + b; }

    std::string Label() const { return label_; }
    void SetLabel(std::string label) { label_ = std::move(label); }
    std::int32_t Size() const { return size_; }
    std::function<void(std::int32_t)> Onreadystatechange() const { return onReadyStateChange_; }
    void SetOnreadystatechange(std::function<void(std::int32_t)> handler) {
        onReadyStateChange_ = std::move(handler);
    }
    void FireReadyState(std::int32_t state) { onReadyStateChange_(state); }

    std::shared_ptr<Gadget> Self() { return self_.lock(); }
    std::shared_ptr<Gadget> Nothing() { return nullptr; }
    bool Accepts(std::shared_ptr<ISubscribable> other) { return other && other->IsInvocable(); }
    std::int32_t Apply(std::function<std::int32_t(std::int32_t)> fn, std::int32_t v) {
        return fn(v);
    }

    // Completes when the test completes `pending`.
    plat::Task<std::int32_t> ComputeAsync() { return pending.GetTask(); }
    void Throw(std::int32_t code);
    void ThrowPlain();

    plat::Event<std::string, std::int32_t> OnMessage;
    plat::EventToken add_Changed(std::function<void(bool)> handler) {
        ++changedHandlers_;
        return changed_.Add(std::move(handler));
    }
    void remove_Changed(plat::EventToken token) {
        --changedHandlers_;
        changed_.Remove(token);
    }
    void RaiseChanged(bool value) { changed_.Raise(value); }
    [[nodiscard]] std::size_t ChangedHandlers() const { return changedHandlers_.load(); }

    // The name table: each script name comes from one of these.
    std::int32_t CreatePeerConnection() const { return 1; }
    std::int32_t SdpMLineIndex() const { return 2; }
    std::int32_t IPAddress() const { return 3; }
    std::int32_t ID() const { return 4; }
    std::int32_t TYPE_ARG_NAME() const { return 5; }
    std::int32_t Oneror() const { return 6; }
    std::string toJSON() const { return "json"; }

    static std::string Version() { return "1.0"; }
    static std::int32_t Count() { return 7; }

    plat::ValueSet lastSet;
    plat::TaskCompletionSource<std::int32_t> pending;

private:
    std::string label_;
    std::int32_t size_ = 0;
    std::weak_ptr<Gadget> self_;
    std::function<void(std::int32_t)> onReadyStateChange_;
    plat::Event<bool> changed_;
    std::atomic<std::size_t> changedHandlers_{0};
};

// A class made with `new` and nothing else; counts where its instances end.
class Plain {
public:
    Plain() { ++made; }
    ~Plain();
    static inline std::atomic<int> made{0};
    static inline std::atomic<int> endedOnEngineThread{0};
    static inline std::atomic<int> endedElsewhere{0};
    static inline std::thread::id engineThread;
};

// A class script cannot construct.
class Hidden {};

// Registers the fixture classes in the process-wide registry once.
void RegisterFixtureScriptClasses();

}  // namespace plat::jsengine::fixture
