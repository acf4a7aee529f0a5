#include "plat/ioc/Container.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "plat/TaskHooks.h"
#include "plat/ioc/Exceptions.h"

namespace plat::ioc {

namespace detail {

struct ComponentEntry {
    ComponentEntry(ComponentModel component_model, Registration& registration)
        : model(std::move(component_model)),
          depends_on(std::move(registration.depends_on)),
          create(std::move(registration.create)) {}

    const ComponentModel model;
    const std::vector<std::pair<std::type_index, std::string>> depends_on;
    const std::function<std::shared_ptr<Instance>(Resolver&)> create;

    // Guarded by the container's build mutex: the singleton once built, and the thread
    // building it meanwhile (so that racing first resolutions build it once).
    std::shared_ptr<Instance> singleton;
    std::thread::id builder;
};

}  // namespace detail

namespace {

using detail::ComponentEntry;
using EntryPtr = std::shared_ptr<ComponentEntry>;

// The components being built on this thread, outermost first.
thread_local std::vector<const ComponentEntry*> building_stack;

class BuildingScope {
public:
    explicit BuildingScope(const ComponentEntry& entry) { building_stack.push_back(&entry); }
    ~BuildingScope() { building_stack.pop_back(); }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;
};

[[nodiscard]] bool IsBeingBuilt(const ComponentEntry& entry) {
    return std::find(building_stack.begin(), building_stack.end(), &entry) != building_stack.end();
}

// From `entry`'s place on the stack to the top, then `entry` again.
[[noreturn]] void ThrowCycle(const ComponentEntry& entry) {
    std::vector<std::string> cycle;
    auto first = std::find(building_stack.begin(), building_stack.end(), &entry);
    for (auto it = first; it != building_stack.end(); ++it) {
        cycle.push_back((*it)->model.Name());
    }
    cycle.push_back(entry.model.Name());
    throw DependencyResolutionException(std::move(cycle));
}

}  // namespace

struct Container::State {
    mutable std::shared_mutex registry_mutex;
    std::vector<EntryPtr> entries;  // registration order
    std::unordered_map<std::string, EntryPtr> by_name;
    std::vector<std::shared_ptr<IHandlerSelector>> selectors;

    std::atomic<bool> disposed{false};

    // Singleton creation: held only to read or change an entry's singleton and builder, never
    // while a component is built. `waiting` says which singleton each blocked thread waits for,
    // so a wait that would close a cycle across threads fails instead of deadlocking.
    std::mutex build_mutex;
    std::condition_variable built;
    std::unordered_map<std::thread::id, const ComponentEntry*> waiting;

    // What the container made and must dispose, in creation order: singletons held strongly,
    // disposable transients weakly.
    struct Made {
        std::shared_ptr<detail::Instance> singleton;
        detail::WeakDisposer transient;
    };
    std::mutex made_mutex;
    std::vector<Made> made;
    std::size_t prune_at = 64;

    void ThrowIfDisposed() const {
        if (disposed.load(std::memory_order_acquire)) {
            throw ObjectDisposedException("The container has been disposed.");
        }
    }

    // The component to build for `service` (and `name`). With `pass_over_building`, the
    // components being built on this thread are not candidates.
    [[nodiscard]] EntryPtr Choose(const ServiceId& service, std::optional<std::string_view> name,
                                  bool pass_over_building) const {
        std::vector<EntryPtr> candidates;
        std::vector<std::shared_ptr<IHandlerSelector>> asked;
        {
            std::shared_lock lock(registry_mutex);
            if (name) {
                auto found = by_name.find(std::string(*name));
                if (found != by_name.end() && found->second->model.Serves(service.type)) {
                    candidates.push_back(found->second);
                }
            } else {
                for (const auto& entry : entries) {
                    if (entry->model.Serves(service.type)) {
                        candidates.push_back(entry);
                    }
                }
            }
            asked = selectors;
        }
        if (candidates.empty()) {
            throw ComponentNotFoundException(service.name, name ? std::string(*name) : "");
        }
        if (pass_over_building) {
            const EntryPtr first = candidates.front();
            std::erase_if(candidates, [](const EntryPtr& entry) { return IsBeingBuilt(*entry); });
            if (candidates.empty()) {
                ThrowCycle(*first);
            }
        }
        return Select(service, name.value_or(std::string_view()), candidates, asked);
    }

    [[nodiscard]] static EntryPtr Select(
        const ServiceId& service, std::string_view key, const std::vector<EntryPtr>& candidates,
        const std::vector<std::shared_ptr<IHandlerSelector>>& asked) {
        if (!asked.empty()) {
            std::vector<const ComponentModel*> models;
            models.reserve(candidates.size());
            for (const auto& entry : candidates) {
                models.push_back(&entry->model);
            }
            for (const auto& selector : asked) {
                if (!selector->HasOpinionAbout(key, service)) {
                    continue;
                }
                const ComponentModel* chosen = selector->SelectHandler(key, service, models);
                for (const auto& entry : candidates) {
                    if (&entry->model == chosen) {
                        return entry;
                    }
                }
            }
        }
        for (const auto& entry : candidates) {
            if (entry->model.IsDefault()) {
                return entry;
            }
        }
        for (const auto& entry : candidates) {
            if (!entry->model.IsFallback()) {
                return entry;
            }
        }
        return candidates.front();
    }

    // The instance of `entry` for this resolution, built if its lifestyle says so.
    [[nodiscard]] std::shared_ptr<detail::Instance> Obtain(Container& container,
                                                           ComponentEntry& entry,
                                                           const Arguments& arguments) {
        if (entry.model.GetLifestyle() == Lifestyle::Transient) {
            auto instance = Build(container, entry, arguments);
            if (instance->IsDisposable()) {
                Keep(instance, /*strongly=*/false);
            }
            return instance;
        }
        if (IsBeingBuilt(entry)) {
            ThrowCycle(entry);
        }
        {
            std::unique_lock lock(build_mutex);
            if (!AwaitBuilder(lock, entry)) {
                return entry.singleton;
            }
            entry.builder = std::this_thread::get_id();
        }
        std::shared_ptr<detail::Instance> instance;
        try {
            instance = Build(container, entry, arguments);
            Keep(instance, /*strongly=*/true);
        } catch (...) {
            FinishBuilding(entry, nullptr);
            throw;
        }
        FinishBuilding(entry, instance);
        return instance;
    }

    // Waits while another thread builds `entry`. Returns false when the singleton exists,
    // true when the caller is to build it. Throws DependencyResolutionException when waiting
    // would close a cycle of threads each waiting for a singleton another one builds.
    bool AwaitBuilder(std::unique_lock<std::mutex>& lock, const ComponentEntry& entry) {
        const auto self = std::this_thread::get_id();
        while (!entry.singleton && entry.builder != std::thread::id()) {
            std::vector<std::string> chain{entry.model.Name()};
            for (auto thread = entry.builder;;) {
                if (thread == self) {
                    throw DependencyResolutionException(std::move(chain));
                }
                auto next = waiting.find(thread);
                if (next == waiting.end() || next->second->builder == std::thread::id()) {
                    break;
                }
                chain.push_back(next->second->model.Name());
                thread = next->second->builder;
            }
            waiting[self] = &entry;
            built.wait(lock);
            waiting.erase(self);
        }
        return !entry.singleton;
    }

    void FinishBuilding(ComponentEntry& entry, std::shared_ptr<detail::Instance> instance) {
        {
            std::lock_guard lock(build_mutex);
            entry.singleton = std::move(instance);
            entry.builder = std::thread::id();
        }
        built.notify_all();
    }

    [[nodiscard]] std::shared_ptr<detail::Instance> Build(Container& container,
                                                          ComponentEntry& entry,
                                                          const Arguments& arguments) {
        if (IsBeingBuilt(entry)) {
            ThrowCycle(entry);
        }
        BuildingScope scope(entry);
        Resolver resolver(container, entry, arguments);
        return entry.create(resolver);
    }

    // Records a new instance for disposal; disposes it at once and throws if the container
    // was disposed while it was being built.
    void Keep(const std::shared_ptr<detail::Instance>& instance, bool strongly) {
        {
            std::lock_guard lock(made_mutex);
            if (!disposed.load(std::memory_order_acquire)) {
                if (made.size() >= prune_at) {
                    PruneGoneTransients();
                }
                made.push_back(strongly ? Made{instance, {}}
                                        : Made{nullptr, instance->MakeWeakDisposer()});
                return;
            }
        }
        instance->Dispose();
        ThrowIfDisposed();
    }

    void PruneGoneTransients() {
        std::erase_if(made, [](const Made& entry) {
            return !entry.singleton && entry.transient.alive.expired();
        });
        prune_at = std::max<std::size_t>(64, made.size() * 2);
    }

    [[nodiscard]] std::any Resolve(Container& container, const ServiceId& service,
                                   std::optional<std::string_view> name, const Arguments& arguments,
                                   bool pass_over_building) {
        ThrowIfDisposed();
        auto entry = Choose(service, name, pass_over_building);
        return Obtain(container, *entry, arguments)->View(service.type);
    }
};

Container::Container() : state_(std::make_shared<State>()) {}

Container::~Container() {
    Dispose();
}

void Container::RegisterBatch(std::vector<detail::Registration> batch) {
    state_->ThrowIfDisposed();
    std::unique_lock lock(state_->registry_mutex);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const auto& name = batch[i].name;
        bool taken = state_->by_name.contains(name);
        for (std::size_t j = 0; j < i && !taken; ++j) {
            taken = batch[j].name == name;
        }
        if (taken) {
            throw ComponentRegistrationException(name,
                                                 "there is already a component with that name");
        }
    }
    for (auto& registration : batch) {
        ComponentModel model(registration.name, registration.implementation, registration.services,
                             registration.lifestyle, registration.is_default,
                             registration.is_fallback);
        auto entry = std::make_shared<ComponentEntry>(std::move(model), registration);
        state_->by_name.emplace(entry->model.Name(), entry);
        state_->entries.push_back(std::move(entry));
    }
}

std::vector<ComponentModel> Container::Components() const {
    std::shared_lock lock(state_->registry_mutex);
    std::vector<ComponentModel> components;
    components.reserve(state_->entries.size());
    for (const auto& entry : state_->entries) {
        components.push_back(entry->model);
    }
    return components;
}

void Container::AddHandlerSelector(std::shared_ptr<IHandlerSelector> selector) {
    if (!selector) {
        throw ArgumentNullException("A handler selector is required.");
    }
    state_->ThrowIfDisposed();
    std::unique_lock lock(state_->registry_mutex);
    state_->selectors.push_back(std::move(selector));
}

std::any Container::ResolveService(const ServiceId& service, std::optional<std::string_view> name,
                                   const Arguments& arguments) {
    return state_->Resolve(*this, service, name, arguments, /*pass_over_building=*/false);
}

std::vector<std::any> Container::ResolveAllServices(const ServiceId& service) {
    state_->ThrowIfDisposed();
    std::vector<EntryPtr> serving;
    {
        std::shared_lock lock(state_->registry_mutex);
        for (const auto& entry : state_->entries) {
            if (entry->model.Serves(service.type)) {
                serving.push_back(entry);
            }
        }
    }
    std::vector<std::any> all;
    all.reserve(serving.size());
    const Arguments none;
    for (const auto& entry : serving) {
        all.push_back(state_->Obtain(*this, *entry, none)->View(service.type));
    }
    return all;
}

void Container::ReleaseInstance(const void* identity) {
    if (identity == nullptr) {
        return;
    }
    std::function<void()> dispose;
    {
        std::lock_guard lock(state_->made_mutex);
        auto found = std::find_if(state_->made.begin(), state_->made.end(), [&](const auto& made) {
            return !made.singleton && made.transient.identity == identity &&
                   !made.transient.alive.expired();
        });
        if (found == state_->made.end()) {
            return;
        }
        dispose = std::move(found->transient.dispose);
        state_->made.erase(found);
    }
    if (dispose) {
        dispose();
    }
}

void Container::Dispose() {
    if (state_->disposed.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    std::vector<State::Made> made;
    {
        std::lock_guard lock(state_->made_mutex);
        made.swap(state_->made);
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        try {
            if (it->singleton) {
                it->singleton->Dispose();
            } else if (it->transient.dispose) {
                it->transient.dispose();
            }
        } catch (...) {
            // One component failing to let go must not keep the others alive.
            ReportUnhandledException(std::current_exception());
        }
    }
    std::vector<EntryPtr> entries;
    {
        std::shared_lock lock(state_->registry_mutex);
        entries = state_->entries;
    }
    {
        std::lock_guard lock(state_->build_mutex);
        for (const auto& entry : entries) {
            entry->singleton.reset();
        }
    }
    // The last made goes first.
    while (!made.empty()) {
        made.pop_back();
    }
}

const ComponentModel& Resolver::Building() const noexcept {
    return building_.model;
}

const std::any* Resolver::FindArgument(std::string_view param) const noexcept {
    return arguments_.Find(param);
}

std::any Resolver::ResolveDependency(const ServiceId& service, std::string_view param) {
    auto& state = *container_.state_;
    state.ThrowIfDisposed();
    std::optional<std::string> named;
    for (const auto& [type, name] : building_.depends_on) {
        if (type == service.type) {
            named = name;
            break;
        }
    }
    EntryPtr chosen;
    try {
        chosen = named ? state.Choose(service, *named, /*pass_over_building=*/false)
                       : state.Choose(service, std::nullopt, /*pass_over_building=*/true);
    } catch (const ComponentNotFoundException& missing) {
        throw DependencyResolutionException(building_.model.Name(), std::string(param),
                                            missing.Message(), std::current_exception());
    }
    const Arguments none;
    return state.Obtain(container_, *chosen, none)->View(service.type);
}

void Resolver::ThrowMissingValue(std::string_view param) const {
    throw DependencyResolutionException(building_.model.Name(), std::string(param),
                                        "no argument of that name was given");
}

void Resolver::ThrowWrongArgumentType(std::string_view param, const std::string& expected) const {
    throw DependencyResolutionException(building_.model.Name(), std::string(param),
                                        "the argument of that name is not a " + expected);
}

}  // namespace plat::ioc
