/*
 * Exercises a container held in static state, through registering installers, resolving and
 * tearing down. The first Register creates the container and later ones extend it, until
 * Unregister disposes it and a following Register starts anew. Class factories hold no container
 * of their own that survives this: they forward to the current one and fail when there is none.
 * Because the state is shared by all tests, the fixture unregisters after each of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CommonUniversal/DI/ClassFactory.h"

namespace Brindlewave::DI {
namespace {

using plat::ioc::Component;
using plat::ioc::Container;

struct IClock {
    virtual ~IClock() = default;
};
struct WallClock final : IClock {};

struct Greeting {
    std::string text = "hello";
};

// Resolves what an earlier installer registered, as session installers may.
struct Reader final : plat::IDisposable {
    void Dispose() override { *disposed = true; }
    // Shared, so a test can keep the flag and read it after the container has let go of the
    // reader.
    std::shared_ptr<bool> disposed = std::make_shared<bool>(false);
};

class ClockInstaller final : public plat::ioc::IInstaller {
public:
    void Install(Container& container) override {
        container.Register(Component<WallClock>().For<IClock>());
    }
};

class GreetingInstaller final : public plat::ioc::IInstaller {
public:
    void Install(Container& container) override {
        // Resolves during installation, which works only if the clock installer ran earlier in the
        // same Register call.
        clock_seen = container.Resolve<IClock>() != nullptr;
        container.Register(Component<Greeting>());
    }
    bool clock_seen = false;
};

class ReaderInstaller final : public plat::ioc::IInstaller {
public:
    void Install(Container& container) override { container.Register(Component<Reader>()); }
};

class ClassContainerTest : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early, so no container leaks into the next test.
    ~ClassContainerTest() override { ClassContainer::Unregister(); }

    [[nodiscard]] std::vector<std::string> Lines() const { return log_->Texts(); }

    Testing::ScopedRecordingLogger log_;
};

TEST_F(ClassContainerTest, EmptyRegisterBuildsTheContainerWithTheFactoryOnly) {
    ClassContainer::Register({});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Register()", "Register() Creating IoC container",
                                                 "Register() Done"}));
    const auto container = ClassContainer::Instance();
    ASSERT_NE(container, nullptr);
    const auto factory = container->Resolve<Factory::IClassFactory>();
    EXPECT_NE(std::dynamic_pointer_cast<ClassFactory>(factory), nullptr);
    // Each route, and each repeated call, must give the same factory object.
    EXPECT_EQ(container->Resolve<Factory::IClassFactory>(), factory);
    EXPECT_EQ(ClassContainer::Resolve<Factory::IClassFactory>(), factory);
    EXPECT_EQ(container->ResolveAll<Factory::IClassFactory>().size(), 1U);
}

TEST_F(ClassContainerTest, InstallersRunInOrderAndASecondRegisterExtendsTheContainer) {
    auto greeting = std::make_shared<GreetingInstaller>();
    ClassContainer::Register({std::make_shared<ClockInstaller>(), greeting});
    EXPECT_TRUE(greeting->clock_seen);
    const auto first = ClassContainer::Instance();

    ClassContainer::Register({std::make_shared<ReaderInstaller>()});
    EXPECT_EQ(ClassContainer::Instance(), first);
    const auto lines = Lines();
    // Two Register calls finish, but only the first creates a container.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Register() Creating IoC container"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Register() Done"), 2);

    // The factory components receive reaches everything registered so far.
    auto factory = ClassContainer::Resolve<Factory::IClassFactory>();
    // The greeting came with the first Register and the reader with the second; one factory
    // reaches both.
    EXPECT_EQ(factory->Resolve<Greeting>()->text, "hello");
    EXPECT_NE(factory->Resolve<IClock>(), nullptr);
    EXPECT_EQ(factory->Resolve<Reader>(), first->Resolve<Reader>());
}

TEST_F(ClassContainerTest, UnregisterDisposesAndForgetsTheContainer) {
    ClassContainer::Register({std::make_shared<ReaderInstaller>()});
    // Flag and factory are taken now, because nothing can be resolved after Unregister.
    const auto disposed = ClassContainer::Resolve<Reader>()->disposed;
    const auto factory = ClassContainer::Resolve<Factory::IClassFactory>();

    ClassContainer::Unregister();
    EXPECT_TRUE(*disposed);
    EXPECT_EQ(ClassContainer::Instance(), nullptr);
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 3U);
    // Only the last three lines belong to the teardown; the size check above keeps the iterator
    // arithmetic within the vector.
    EXPECT_EQ((std::vector<std::string>(lines.end() - 3, lines.end())),
              (std::vector<std::string>{"Unregister()", "Unregister() Disposing IoC container",
                                        "Unregister() Disposed IoC container"}));
    // A factory kept past teardown has nothing to forward to.
    EXPECT_THROW((void)factory->Resolve<Greeting>(), plat::InvalidOperationException);

    // The new container starts with the factory alone: the reader from the first round is not
    // carried over.
    ClassContainer::Register({});
    EXPECT_NE(ClassContainer::Instance(), nullptr);
    EXPECT_THROW((void)ClassContainer::Resolve<Reader>(), plat::ioc::ComponentNotFoundException);
}

TEST_F(ClassContainerTest, UnregisterWithoutContainerLogsOnlyItsEntry) {
    ClassContainer::Unregister();
    // The disposing lines are absent, as there is no container to dispose.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Unregister()"}));
}

TEST_F(ClassContainerTest, ResolvingBeforeRegisterFails) {
    EXPECT_THROW((void)ClassContainer::Resolve<Greeting>(), plat::InvalidOperationException);
    // A factory built directly depends on the static container as well, so it fails just like
    // ClassContainer itself.
    ClassFactory factory;
    Factory::IClassFactory& facade = factory;
    EXPECT_THROW((void)facade.Resolve<Greeting>(), plat::InvalidOperationException);
    EXPECT_THROW((void)facade.ResolveAll<Greeting>(), plat::InvalidOperationException);
}

}  // namespace
}  // namespace Brindlewave::DI
