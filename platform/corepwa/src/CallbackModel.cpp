#include "CallbackModel.h"

#include <algorithm>
#include <map>

namespace plat::corepwa::callbacks {

// What tests read of a director, kept after its deletion until its address is reused.
struct DirectorRecord {
    std::atomic<bool> alive{true};
    std::atomic<bool> connected{false};
    std::atomic<bool> pinEntry{false};
    std::atomic<bool> unpinEntry{false};
    std::atomic<bool> callEntry{false};
    std::atomic<std::int32_t> holds{0};
    std::atomic<std::uint64_t> pins{0};
    std::atomic<std::uint64_t> unpins{0};
};

namespace {

struct DirectorTables {
    std::mutex mutex;
    std::map<const void*, std::shared_ptr<DirectorCore>> live;
    std::map<const void*, std::shared_ptr<DirectorRecord>> records;
};
DirectorTables& Tables() {
    static DirectorTables tables;
    return tables;
}

}  // namespace

// ---- directors --------------------------------------------------------------------------
DirectorCore::DirectorCore(const ClassId& cls)
    : cls_(cls), record_(std::make_shared<DirectorRecord>()) {}

DirectorCore::~DirectorCore() = default;

void DirectorCore::Connect(PinEntry pin, UnpinEntry unpin, ErasedEntry call) {
    pin_.store(pin);
    unpin_.store(unpin);
    call_.store(call);
    record_->pinEntry.store(pin != nullptr);
    record_->unpinEntry.store(unpin != nullptr);
    record_->callEntry.store(call != nullptr);
    record_->connected.store(true);
}

void DirectorCore::AddHold() {
    std::lock_guard lock(transitions_);
    const auto before = holds_.fetch_add(1);
    record_->holds.store(before + 1);
    if (before == 0) {
        record_->pins.fetch_add(1);
        if (const auto pin = pin_.load()) {
            pin();
        }
    }
}

void DirectorCore::ReleaseHold(const std::shared_ptr<DirectorCore>& self) {
    bool deleteIt = false;
    {
        std::lock_guard lock(transitions_);
        const auto before = holds_.fetch_sub(1);
        record_->holds.store(before - 1);
        if (before != 1) {
            return;
        }
        record_->unpins.fetch_add(1);
        if (const auto unpin = unpin_.load()) {
            deleteIt = unpin() != 0;
        }
    }
    if (deleteIt) {
        Remove(self);
    }
}

void* DirectorCore::New(const ClassId& cls) {
    auto director = std::make_shared<DirectorCore>(cls);
    void* address = director.get();
    {
        std::lock_guard lock(Tables().mutex);
        Tables().live[address] = director;
        Tables().records[address] = director->record_;
    }
    Registry::Instance().AddObject(address, cls);
    return address;
}

std::shared_ptr<DirectorCore> DirectorCore::Find(const void* address, const ClassId& cls,
                                                 std::string_view entry) {
    (void)Expect<DirectorCore>(address, cls, entry);
    std::lock_guard lock(Tables().mutex);
    auto it = Tables().live.find(address);
    if (it == Tables().live.end()) {
        throw MisuseStop{};
    }
    return it->second;
}

void DirectorCore::Delete(const void* address, const ClassId& cls, std::string_view entry) {
    if (address == nullptr || !Registry::Instance().ExpectObject(address, cls, entry)) {
        return;
    }
    auto director = Find(address, cls, entry);
    if (const auto holds = director->Holds(); holds > 0) {
        ReportMisuse({std::string(entry), address, std::string(cls.name) + " without holds",
                      fmt::format("{} held by {} function objects", cls.name, holds)});
        return;
    }
    Remove(director);
}

void DirectorCore::Remove(const std::shared_ptr<DirectorCore>& director) {
    const void* address = director.get();
    {
        std::lock_guard lock(Tables().mutex);
        auto it = Tables().live.find(address);
        if (it == Tables().live.end() || it->second != director) {
            return;
        }
        Tables().live.erase(it);
    }
    director->record_->alive.store(false);
    Registry::Instance().RemoveObject(address, director->cls_);
}

// ---- function objects -------------------------------------------------------------------
FunctionCore::FunctionCore(std::shared_ptr<DirectorCore> director,
                           std::shared_ptr<RecorderCore> recorder,
                           std::shared_ptr<const void> listener)
    : director_(std::move(director)), recorder_(std::move(recorder)), listener_(std::move(listener)) {
    if (director_) {
        director_->AddHold();
    }
}

FunctionCore::FunctionCore(const FunctionCore& other)
    : FunctionCore(other.director_, other.recorder_, other.listener_) {}

FunctionCore::~FunctionCore() {
    if (director_) {
        director_->ReleaseHold(director_);
    }
}

void* FunctionCore::New(FunctionCore object, const ClassId& cls) {
    return Adopt(std::make_unique<FunctionCore>(std::move(object)), cls);
}

void* FunctionCore::NewCopy(const void* other, const ClassId& cls, std::string_view entry) {
    return New(*Find(other, cls, entry), cls);
}

FunctionCore* FunctionCore::Find(const void* address, const ClassId& cls, std::string_view entry) {
    return Expect<FunctionCore>(address, cls, entry);
}

void FunctionCore::Delete(void* address, const ClassId& cls, std::string_view entry) {
    if (address == nullptr || !Registry::Instance().ExpectObject(address, cls, entry)) {
        return;
    }
    Registry::Instance().RemoveObject(address, cls);
    delete static_cast<FunctionCore*>(address);
}

std::shared_ptr<void> KeepFunction(void* value, const ClassId& cls, std::string_view entry) {
    if (value == nullptr) {
        return nullptr;
    }
    return {FunctionCore::NewCopy(value, cls, entry), [&cls](void* copy) {
                FunctionCore::Delete(copy, cls, "recorder");
            }};
}

std::string DescribeText(const char* text) {
    return text == nullptr ? "<null>" : text;
}

std::string DescribeText(const char16_t* text) {
    return text == nullptr ? "<null>" : ToUtf8(text);
}

// ---- signals ----------------------------------------------------------------------------
class SignalSlot final : public SlotState {
public:
    SignalSlot(std::optional<std::int32_t> group, std::uint64_t id,
               std::shared_ptr<FunctionCore> copy)
        : group_(group), id_(id), copy_(std::move(copy)) {}

    // Releases the slot's copy (and with it its hold) after unlocking.
    void Disconnect() override {
        std::shared_ptr<FunctionCore> released;
        std::lock_guard lock(mutex_);
        connected.store(false);
        released.swap(copy_);
    }

    // The copy to call, or null once disconnected or while blocked.
    [[nodiscard]] std::shared_ptr<FunctionCore> Target() const {
        std::lock_guard lock(mutex_);
        return connected.load() && !blocked.load() ? copy_ : nullptr;
    }

    [[nodiscard]] const std::optional<std::int32_t>& Group() const { return group_; }
    [[nodiscard]] std::uint64_t Id() const { return id_; }

private:
    const std::optional<std::int32_t> group_;
    const std::uint64_t id_;
    mutable std::mutex mutex_;
    std::shared_ptr<FunctionCore> copy_;
};

SignalCore::~SignalCore() {
    DisconnectAll();
}

std::shared_ptr<SlotState> SignalCore::ConnectOwn(FunctionCore object) {
    auto copy = std::make_shared<FunctionCore>(std::move(object));
    std::lock_guard lock(mutex_);
    auto slot = std::make_shared<SignalSlot>(std::nullopt, nextId_++, std::move(copy));
    slots_.push_back(slot);
    return slot;
}

void* SignalCore::Connect(std::optional<std::int32_t> group, void* callback,
                          const ClassId& functionCls, std::string_view entry) {
    if (callback == nullptr) {
        return Adopt(std::make_unique<Connection>(), kConnection);
    }
    auto copy = std::make_shared<FunctionCore>(*FunctionCore::Find(callback, functionCls, entry));
    std::shared_ptr<SignalSlot> slot;
    {
        std::lock_guard lock(mutex_);
        slot = std::make_shared<SignalSlot>(group, nextId_++, std::move(copy));
        slots_.push_back(slot);
    }
    return Adopt(std::make_unique<Connection>(Connection{slot}), kConnection);
}

void SignalCore::Emit(const std::function<void(const FunctionCore&)>& call) {
    std::vector<std::shared_ptr<SignalSlot>> snapshot;
    {
        std::lock_guard lock(mutex_);
        PruneLocked();
        snapshot = slots_;
    }
    std::stable_sort(snapshot.begin(), snapshot.end(), [](const auto& a, const auto& b) {
        const auto& ga = a->Group();
        const auto& gb = b->Group();
        if (ga.has_value() != gb.has_value()) {
            return ga.has_value();
        }
        return ga.has_value() && *ga < *gb;
    });
    for (const auto& slot : snapshot) {
        if (const auto target = slot->Target()) {
            call(*target);
        }
    }
}

std::uint32_t SignalCore::NumSlots() {
    std::lock_guard lock(mutex_);
    PruneLocked();
    return static_cast<std::uint32_t>(slots_.size());
}

void SignalCore::DisconnectAll() {
    std::vector<std::shared_ptr<SignalSlot>> slots;
    {
        std::lock_guard lock(mutex_);
        slots.swap(slots_);
    }
    for (const auto& slot : slots) {
        slot->Disconnect();
    }
}

void SignalCore::PruneLocked() {
    std::erase_if(slots_, [](const auto& slot) { return !slot->connected.load(); });
}

void* SignalCore::New(const ClassId& cls) {
    return Adopt(std::make_unique<SignalCore>(), cls);
}

SignalCore* SignalCore::Find(const void* address, const ClassId& cls, std::string_view entry) {
    return Expect<SignalCore>(address, cls, entry);
}

void SignalCore::Delete(void* address, const ClassId& cls, std::string_view entry) {
    if (address == nullptr || !Registry::Instance().ExpectObject(address, cls, entry)) {
        return;
    }
    Registry::Instance().RemoveObject(address, cls);
    delete static_cast<SignalCore*>(address);
}

}  // namespace plat::corepwa::callbacks

namespace plat::corepwa::testing {

DirectorInfo DirectorState(const void* director) {
    std::shared_ptr<callbacks::DirectorRecord> record;
    {
        std::lock_guard lock(callbacks::Tables().mutex);
        auto it = callbacks::Tables().records.find(director);
        if (it == callbacks::Tables().records.end()) {
            return {};
        }
        record = it->second;
    }
    return {true,
            record->alive.load(),
            record->connected.load(),
            record->pinEntry.load(),
            record->unpinEntry.load(),
            record->callEntry.load(),
            record->holds.load(),
            record->pins.load(),
            record->unpins.load()};
}

}  // namespace plat::corepwa::testing
