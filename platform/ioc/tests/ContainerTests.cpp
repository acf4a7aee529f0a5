#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace demo {

// Services and implementations, named like the components installers register.
struct IGreeter {
    virtual ~IGreeter() = default;
    [[nodiscard]] virtual std::string Greet() const = 0;
};

struct PlainGreeter final : IGreeter {
    [[nodiscard]] std::string Greet() const override { return "plain"; }
};

struct LoudGreeter final : IGreeter {
    [[nodiscard]] std::string Greet() const override { return "loud"; }
};

struct QuietGreeter final : IGreeter {
    [[nodiscard]] std::string Greet() const override { return "quiet"; }
};

// Wraps whatever other greeter the container hands it.
struct GreeterDecorator final : IGreeter {
    explicit GreeterDecorator(std::shared_ptr<IGreeter> inner) : inner_(std::move(inner)) {}
    static std::shared_ptr<GreeterDecorator> Create(plat::ioc::Resolver& resolver) {
        return std::make_shared<GreeterDecorator>(resolver.Component<IGreeter>("inner"));
    }
    [[nodiscard]] std::string Greet() const override { return "[" + inner_->Greet() + "]"; }
    std::shared_ptr<IGreeter> inner_;
};

struct Settings {
    std::string url;
};

// Takes a greeter and a named value.
struct Welcome {
    static std::shared_ptr<Welcome> Create(plat::ioc::Resolver& resolver) {
        auto welcome = std::make_shared<Welcome>();
        welcome->greeter = resolver.Component<IGreeter>("greeter");
        welcome->title = resolver.ValueOr<std::string>("title", "none");
        return welcome;
    }
    std::shared_ptr<IGreeter> greeter;
    std::string title;
};

struct NeedsSettings {
    static std::shared_ptr<NeedsSettings> Create(plat::ioc::Resolver& resolver) {
        auto made = std::make_shared<NeedsSettings>();
        made->settings = resolver.Component<Settings>("settings");
        return made;
    }
    std::shared_ptr<Settings> settings;
};

struct NeedsValue {
    static std::shared_ptr<NeedsValue> Create(plat::ioc::Resolver& resolver) {
        auto made = std::make_shared<NeedsValue>();
        made->count = resolver.Value<int>("count");
        return made;
    }
    int count = 0;
};

// Two services, one object: the second base sits at a non-zero offset.
struct IToastCreator {
    virtual ~IToastCreator() = default;
    int creator_marker = 1;
};
struct IPushListener {
    virtual ~IPushListener() = default;
    int listener_marker = 2;
};
struct ToastAndPush final : IToastCreator, IPushListener {};

// Cycles.
struct ChickenAndEgg;
struct Chicken {
    static std::shared_ptr<Chicken> Create(plat::ioc::Resolver& resolver);
    std::shared_ptr<ChickenAndEgg> egg;
};
struct ChickenAndEgg {
    static std::shared_ptr<ChickenAndEgg> Create(plat::ioc::Resolver& resolver) {
        auto made = std::make_shared<ChickenAndEgg>();
        made->chicken = resolver.Component<Chicken>("chicken");
        return made;
    }
    std::shared_ptr<Chicken> chicken;
};
inline std::shared_ptr<Chicken> Chicken::Create(plat::ioc::Resolver& resolver) {
    auto made = std::make_shared<Chicken>();
    made->egg = resolver.Component<ChickenAndEgg>("egg");
    return made;
}

}  // namespace demo

namespace plat::ioc {
namespace {

using namespace demo;

TEST(TypeNameTest, WritesTheQualifiedNameDotted) {
    EXPECT_EQ(TypeName<demo::PlainGreeter>(), "demo.PlainGreeter");
    EXPECT_EQ(TypeName<plat::ioc::Container>(), "plat.ioc.Container");
    EXPECT_EQ(TypeName<int>(), "int");
}

TEST(ContainerResolveTest, ByTypeByNameWithValuesAndDependsOn) {
    Container container;
    container.Register(Component<LoudGreeter>().For<IGreeter>(),
                       Component<QuietGreeter>().For<IGreeter>().Named("quiet"));
    container.Register(Component<Welcome>());
    container.Register(Component<Welcome>().Named("quiet.welcome").DependsOn<IGreeter>("quiet"));

    EXPECT_EQ(container.Resolve<IGreeter>()->Greet(), "loud");
    EXPECT_EQ(container.Resolve<IGreeter>("quiet")->Greet(), "quiet");
    EXPECT_EQ(container.Resolve<IGreeter>("demo.LoudGreeter")->Greet(), "loud");

    const auto welcome = container.Resolve<Welcome>("demo.Welcome");
    EXPECT_EQ(welcome->greeter->Greet(), "loud");
    EXPECT_EQ(welcome->title, "none");

    EXPECT_EQ(container.Resolve<Welcome>("quiet.welcome")->greeter->Greet(), "quiet");

    // A named argument wins over both the override and the container's choice.
    Container fresh;
    fresh.Register(Component<LoudGreeter>().For<IGreeter>(),
                   Component<Welcome>().LifestyleTransient().DependsOn<IGreeter>("nowhere"));
    auto given = std::make_shared<QuietGreeter>();
    const auto argued = fresh.Resolve<Welcome>(
        Arguments{{"greeter", std::shared_ptr<IGreeter>(given)}, {"title", "Hello"}});
    EXPECT_EQ(argued->greeter.get(), given.get());
    EXPECT_EQ(argued->title, "Hello");
}

TEST(ContainerResolveTest, ComponentsListsRegistrationsInOrder) {
    Container container;
    container.Register(Component<QuietGreeter>().For<IGreeter>().Named("quiet"),
                       Component<LoudGreeter>().For<IGreeter>().IsDefault().LifestyleTransient());
    container.Register(Component<Welcome>());

    const auto components = container.Components();
    ASSERT_EQ(components.size(), 3u);
    EXPECT_EQ(components[0].Name(), "quiet");
    EXPECT_EQ(components[1].Name(), "demo.LoudGreeter");
    EXPECT_TRUE(components[1].IsDefault());
    EXPECT_EQ(components[1].GetLifestyle(), Lifestyle::Transient);
    EXPECT_EQ(components[2].Implementation(), "demo.Welcome");
}

struct ChoiceCase {
    const char* label;
    bool first_default, first_fallback, second_default, second_fallback;
    const char* expected;
};

class ContainerChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ContainerChoiceTest, PicksDefaultThenFirstNonFallbackThenFallback) {
    const auto& c = GetParam();
    Component<LoudGreeter> first;
    first.For<IGreeter>();
    if (c.first_default) first.IsDefault();
    if (c.first_fallback) first.IsFallback();
    Component<QuietGreeter> second;
    second.For<IGreeter>();
    if (c.second_default) second.IsDefault();
    if (c.second_fallback) second.IsFallback();
    Container container;
    container.Register(first);
    container.Register(second);
    EXPECT_EQ(container.Resolve<IGreeter>()->Greet(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContainerChoiceTest,
    ::testing::Values(ChoiceCase{"first_registered", false, false, false, false, "loud"},
                      ChoiceCase{"later_default", false, false, true, false, "quiet"},
                      ChoiceCase{"first_is_fallback", false, true, false, false, "quiet"},
                      ChoiceCase{"default_beats_order", true, false, false, false, "loud"},
                      ChoiceCase{"only_fallbacks", false, true, false, true, "loud"},
                      ChoiceCase{"default_fallback_pair", false, true, true, false, "quiet"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ContainerResolveTest, DefaultDecoratorWrapsTheFallback) {
    Container container;
    container.Register(Component<PlainGreeter>()
                           .For<IGreeter>()
                           .Named("IGreeter")
                           .IsFallback()
                           .LifestyleTransient());
    container.Register(Component<GreeterDecorator>()
                           .For<IGreeter>()
                           .Named("demo.IGreeter_Recovery")
                           .IsDefault()
                           .LifestyleTransient());
    const auto first = container.Resolve<IGreeter>();
    EXPECT_EQ(first->Greet(), "[plain]");
    EXPECT_NE(first, container.Resolve<IGreeter>());
}

TEST(ContainerResolveTest, OneInstanceServesTwoServicesAcrossMultipleInheritance) {
    Container container;
    container.Register(Component<ToastAndPush>().For<ToastAndPush, IToastCreator, IPushListener>());
    const auto creator = container.Resolve<IToastCreator>();
    const auto listener = container.Resolve<IPushListener>();
    const auto whole = container.Resolve<ToastAndPush>();
    EXPECT_EQ(creator->creator_marker, 1);
    EXPECT_EQ(listener->listener_marker, 2);
    EXPECT_EQ(static_cast<IToastCreator*>(whole.get()), creator.get());
    EXPECT_EQ(static_cast<IPushListener*>(whole.get()), listener.get());
    EXPECT_EQ(IdentityOf(creator.get()), IdentityOf(listener.get()));
}

TEST(ContainerResolveTest, SingletonIsSharedTransientIsNewAndArgumentsOnlyBuildTheSingleton) {
    Container container;
    container.Register(Component<LoudGreeter>().For<IGreeter>(),
                       Component<Welcome>().Named("shared"),
                       Component<Welcome>().Named("fresh").LifestyleTransient());
    const auto shared = container.Resolve<Welcome>("shared", Arguments{{"title", "first"}});
    EXPECT_EQ(container.Resolve<Welcome>("shared", Arguments{{"title", "second"}}), shared);
    EXPECT_EQ(shared->title, "first");

    const auto one = container.Resolve<Welcome>("fresh", Arguments{{"title", "a"}});
    const auto two = container.Resolve<Welcome>("fresh", Arguments{{"title", "b"}});
    EXPECT_NE(one, two);
    EXPECT_EQ(one->title, "a");
    EXPECT_EQ(two->title, "b");
    EXPECT_EQ(one->greeter, two->greeter);  // the singleton greeter
}

class CountingSelector final : public IHandlerSelector {
public:
    bool HasOpinionAbout(std::string_view, const ServiceId& service) override {
        std::lock_guard lock(mutex_);
        ++asked_;
        return service.type == typeid(IGreeter);
    }
    const ComponentModel* SelectHandler(
        std::string_view, const ServiceId&,
        const std::vector<const ComponentModel*>& handlers) override {
        std::lock_guard lock(mutex_);
        for (const auto* handler : handlers) {
            if (handler->Name() == wanted_) {
                return handler;
            }
        }
        return nullptr;
    }
    void Want(std::string name) {
        std::lock_guard lock(mutex_);
        wanted_ = std::move(name);
    }
    int Asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::mutex mutex_;
    std::string wanted_;
    int asked_ = 0;
};

TEST(ContainerResolveTest, SelectorIsAskedOnEveryResolutionIncludingDependencies) {
    Container container;
    container.Register(
        Component<LoudGreeter>().For<IGreeter>().Named("loud").LifestyleTransient(),
        Component<QuietGreeter>().For<IGreeter>().Named("quiet").LifestyleTransient(),
        Component<Welcome>().LifestyleTransient());
    auto selector = std::make_shared<CountingSelector>();
    container.AddHandlerSelector(selector);

    selector->Want("quiet");
    EXPECT_EQ(container.Resolve<IGreeter>()->Greet(), "quiet");
    EXPECT_EQ(container.Resolve<Welcome>()->greeter->Greet(), "quiet");
    selector->Want("loud");
    EXPECT_EQ(container.Resolve<IGreeter>()->Greet(), "loud");
    EXPECT_EQ(container.Resolve<Welcome>()->greeter->Greet(), "loud");
    selector->Want("nobody");  // no pick: the container's own rule
    EXPECT_EQ(container.Resolve<IGreeter>()->Greet(), "loud");
    // Two for each Welcome (itself and its greeter), one for each direct greeter.
    EXPECT_EQ(selector->Asked(), 7);
}

TEST(ContainerResolveTest, ResolveAllFollowsRegistrationOrder) {
    Container container;
    container.Register(Component<QuietGreeter>().For<IGreeter>());
    container.Register(Component<PlainGreeter>().For<IGreeter>().IsFallback(),
                       Component<LoudGreeter>().For<IGreeter>().IsDefault());
    std::vector<std::string> greetings;
    for (const auto& greeter : container.ResolveAll<IGreeter>()) {
        greetings.push_back(greeter->Greet());
    }
    EXPECT_EQ(greetings, (std::vector<std::string>{"quiet", "plain", "loud"}));
    EXPECT_TRUE(container.ResolveAll<Settings>().empty());
}

TEST(ContainerFailureTest, MissingServiceNamesIt) {
    Container container;
    container.Register(Component<QuietGreeter>().For<IGreeter>().Named("quiet"));
    try {
        (void)container.Resolve<Settings>();
        FAIL() << "resolved an unregistered service";
    } catch (const ComponentNotFoundException& missing) {
        EXPECT_EQ(missing.Service(), "demo.Settings");
        EXPECT_NE(missing.Message().find("demo.Settings"), std::string::npos);
    }
    try {
        (void)container.Resolve<IGreeter>("loud");
        FAIL() << "resolved an unknown name";
    } catch (const ComponentNotFoundException& missing) {
        EXPECT_EQ(missing.Name(), "loud");
    }
    // A name that exists but does not serve the service.
    EXPECT_THROW((void)container.Resolve<Settings>("quiet"), ComponentNotFoundException);
}

TEST(ContainerFailureTest, UnresolvableParameterNamesComponentAndParameter) {
    struct Case {
        const char* component;
        const char* parameter;
    };
    Container container;
    container.Register(Component<NeedsSettings>(), Component<NeedsValue>());
    const auto check = [](auto resolve, const Case& expected) {
        try {
            resolve();
            FAIL() << "resolved without its dependency";
        } catch (const DependencyResolutionException& failure) {
            EXPECT_EQ(failure.Component(), expected.component);
            EXPECT_EQ(failure.Parameter(), expected.parameter);
            EXPECT_NE(failure.Message().find(expected.parameter), std::string::npos);
        }
    };
    check([&] { (void)container.Resolve<NeedsSettings>(); }, {"demo.NeedsSettings", "settings"});
    check([&] { (void)container.Resolve<NeedsValue>(); }, {"demo.NeedsValue", "count"});
    check(
        [&] {
            (void)container.Resolve<NeedsValue>(Arguments{{"count", "seven"}});
        },
        {"demo.NeedsValue", "count"});
    EXPECT_EQ(container.Resolve<NeedsValue>(Arguments{{"count", 7}})->count, 7);
}

TEST(ContainerFailureTest, CycleFailsNamingTheComponents) {
    for (const auto lifestyle : {Lifestyle::Singleton, Lifestyle::Transient}) {
        Container container;
        Component<Chicken> chicken;
        Component<ChickenAndEgg> egg;
        if (lifestyle == Lifestyle::Transient) {
            chicken.LifestyleTransient();
            egg.LifestyleTransient();
        }
        container.Register(chicken, egg);
        try {
            (void)container.Resolve<Chicken>();
            FAIL() << "built a cycle";
        } catch (const DependencyResolutionException& failure) {
            EXPECT_EQ(failure.Cycle(), (std::vector<std::string>{
                                           "demo.Chicken", "demo.ChickenAndEgg", "demo.Chicken"}));
        }
        // The failure leaves nothing half-built behind: the second attempt fails the same way.
        EXPECT_THROW((void)container.Resolve<ChickenAndEgg>(), DependencyResolutionException);
    }
}

TEST(ContainerFailureTest, DuplicateNameIsRefusedAndTheBatchDropped) {
    Container container;
    container.Register(Component<LoudGreeter>().For<IGreeter>().Named("greeter"));
    EXPECT_THROW(container.Register(Component<QuietGreeter>().For<IGreeter>().Named("greeter")),
                 ComponentRegistrationException);
    EXPECT_THROW(container.Register(Component<PlainGreeter>().For<IGreeter>(),
                                    Component<PlainGreeter>().For<IGreeter>()),
                 ComponentRegistrationException);
    EXPECT_EQ(container.ResolveAll<IGreeter>().size(), 1U);
}

// Records the order in which instances are disposed.
struct DisposalLog {
    std::mutex mutex;
    std::vector<std::string> order;
    void Add(std::string what) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(what));
    }
};

struct Tracked : IDisposable {
    Tracked(std::shared_ptr<DisposalLog> log, std::string name)
        : log_(std::move(log)), name_(std::move(name)) {}
    void Dispose() override { log_->Add(name_); }
    std::shared_ptr<DisposalLog> log_;
    std::string name_;
};
struct First : Tracked {
    using Tracked::Tracked;
};
struct Second : Tracked {
    using Tracked::Tracked;
};
struct Worker : Tracked {
    using Tracked::Tracked;
};

TEST(ContainerLifetimeTest, ReleaseDisposesTransientsOnceAndDisposeGoesInReverse) {
    auto log = std::make_shared<DisposalLog>();
    Container container;
    container.Register(
        Component<First>().UsingFactory(
            [log](Resolver&) { return std::make_shared<First>(log, "first"); }),
        Component<Second>().UsingFactory([log](Resolver& resolver) {
            (void)resolver.Component<First>("first");
            return std::make_shared<Second>(log, "second");
        }),
        Component<Worker>().LifestyleTransient().UsingFactory([log](Resolver& resolver) {
            return std::make_shared<Worker>(log, "worker " + resolver.Value<std::string>("id"));
        }));

    const auto released = container.Resolve<Worker>(Arguments{{"id", "1"}});
    (void)container.Resolve<Second>();
    auto kept = container.Resolve<Worker>(Arguments{{"id", "2"}});
    (void)container.Resolve<Worker>(Arguments{{"id", "3"}});  // dropped at once: nothing to dispose

    container.Release(released);
    container.Release(released);
    container.Release(container.Resolve<Second>());  // a singleton: ignored
    EXPECT_EQ(log->order, (std::vector<std::string>{"worker 1"}));

    container.Dispose();
    EXPECT_EQ(log->order, (std::vector<std::string>{"worker 1", "worker 2", "second", "first"}));
    container.Dispose();
    EXPECT_EQ(log->order.size(), 4U);
    EXPECT_THROW((void)container.Resolve<First>(), ObjectDisposedException);
    EXPECT_THROW(container.Register(Component<PlainGreeter>()), ObjectDisposedException);
}

TEST(ContainerConcurrencyTest, ManyThreadsResolvingOneSingletonGetOneInstance) {
    constexpr int kThreads = 8;
    std::atomic<int> built{0};
    Container container;
    container.Register(Component<LoudGreeter>().For<IGreeter>(),
                       Component<Welcome>().UsingFactory([&built](Resolver& resolver) {
                           built.fetch_add(1);
                           auto welcome = std::make_shared<Welcome>();
                           welcome->greeter = resolver.Component<IGreeter>("greeter");
                           return welcome;
                       }));
    std::barrier start(kThreads);
    std::vector<std::shared_ptr<Welcome>> seen(kThreads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = container.Resolve<Welcome>();
        });
    }
    threads.clear();
    EXPECT_EQ(built.load(), 1);
    for (const auto& welcome : seen) {
        EXPECT_EQ(welcome, seen.front());
    }
}

class GreeterInstaller final : public IInstaller {
public:
    void Install(Container& container) override {
        container.Register(Component<LoudGreeter>().For<IGreeter>());
    }
};

TEST(ContainerResolveTest, InstallerContributesRegistrations) {
    Container container;
    GreeterInstaller installer;
    installer.Install(container);
    EXPECT_EQ(container.Resolve<IGreeter>()->Greet(), "loud");
}

}  // namespace
}  // namespace plat::ioc

namespace plat::ioc {
namespace {

// Builds its greeter on another thread and waits for it: the container holds no lock of its
// own while a constructor runs.
struct BuiltElsewhere {
    static std::shared_ptr<BuiltElsewhere> Create(Resolver& resolver);
    std::shared_ptr<IGreeter> greeter;
};

Container* elsewhere_container = nullptr;

std::shared_ptr<BuiltElsewhere> BuiltElsewhere::Create(Resolver&) {
    auto made = std::make_shared<BuiltElsewhere>();
    std::jthread other([made] { made->greeter = elsewhere_container->Resolve<IGreeter>(); });
    other.join();
    return made;
}

TEST(ContainerConcurrencyTest, ConstructorMayResolveOnAnotherThread) {
    Container container;
    elsewhere_container = &container;
    container.Register(Component<LoudGreeter>().For<IGreeter>(), Component<BuiltElsewhere>());
    EXPECT_EQ(container.Resolve<BuiltElsewhere>()->greeter->Greet(), "loud");
    elsewhere_container = nullptr;
}

}  // namespace
}  // namespace plat::ioc

namespace plat::ioc {
namespace {

// A cycle entered from both ends at once, on two threads: each builds one singleton and then
// waits for the other's.
std::latch* both_building = nullptr;
std::atomic<int> first_builds{0};

// Only the first two builds meet; a retry after the other thread gave up goes straight on.
void MeetTheOtherBuilder() {
    if (first_builds.fetch_add(1) < 2) {
        both_building->arrive_and_wait();
    }
}

struct Left;
struct Right {
    static std::shared_ptr<Right> Create(Resolver& resolver);
    std::shared_ptr<Left> left;
};
struct Left {
    static std::shared_ptr<Left> Create(Resolver& resolver) {
        MeetTheOtherBuilder();
        auto made = std::make_shared<Left>();
        made->right = resolver.Component<Right>("right");
        return made;
    }
    std::shared_ptr<Right> right;
};
std::shared_ptr<Right> Right::Create(Resolver& resolver) {
    MeetTheOtherBuilder();
    auto made = std::make_shared<Right>();
    made->left = resolver.Component<Left>("left");
    return made;
}

TEST(ContainerConcurrencyTest, CycleAcrossThreadsFailsInsteadOfDeadlocking) {
    std::latch barrier(2);
    both_building = &barrier;
    Container container;
    container.Register(Component<Left>(), Component<Right>());
    std::atomic<int> failures{0};
    {
        std::jthread left([&] {
            try {
                (void)container.Resolve<Left>();
            } catch (const DependencyResolutionException&) {
                failures.fetch_add(1);
            }
        });
        std::jthread right([&] {
            try {
                (void)container.Resolve<Right>();
            } catch (const DependencyResolutionException&) {
                failures.fetch_add(1);
            }
        });
    }
    EXPECT_EQ(failures.load(), 2);
    both_building = nullptr;
}

}  // namespace
}  // namespace plat::ioc
