/*
 * Checks the settings containers in memory: creating a container by name, storing and removing
 * typed values, swapping the process-wide root for a scope, and using one root from several
 * threads.
 */
#include "plat/appmodel/LocalSettings.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "plat/Exception.h"

namespace plat::appmodel {
namespace {

TEST(LocalSettingsTest, CreateContainerCreatesOnceAndKeepsValues) {
    auto root = ApplicationDataContainer::CreateInMemoryRoot();
    auto container = root->CreateContainer("ReportingSettings");
    EXPECT_EQ(container->Name(), "ReportingSettings");
    auto settings = container->Values();
    settings->Insert("ReportingEnabled", true);
    settings->Insert("Count", std::int64_t{5});

    auto again = root->CreateContainer("ReportingSettings");
    // Asking for an existing name returns the same object, so values written through the first
    // handle show up through the second and the other way round.
    EXPECT_EQ(again, container);
    ASSERT_TRUE(again->Values()->Lookup("ReportingEnabled").has_value());
    EXPECT_EQ(*again->Values()->Lookup("ReportingEnabled"), PropertyValue(true));
    EXPECT_EQ(again->Values()->Lookup("Count")->Kind(), PropertyKind::Int64);
    EXPECT_FALSE(again->Values()->Lookup("Missing").has_value());

    EXPECT_TRUE(again->Values()->Remove("ReportingEnabled"));
    EXPECT_FALSE(again->Values()->Remove("ReportingEnabled"));
    EXPECT_FALSE(settings->Lookup("ReportingEnabled").has_value());
    EXPECT_EQ(settings->Size(), 1u);
    EXPECT_THROW((void)root->CreateContainer(""), ArgumentException);
}

TEST(LocalSettingsTest, ScopedStoreReplacesAndRestoresTheProcessRoot) {
    // Holds the process root, so the last check can prove that nothing written inside the scope
    // reached it.
    const auto original = ApplicationData::LocalSettings();
    {
        ScopedLocalSettings scoped;
        EXPECT_NE(ApplicationData::LocalSettings(), original);
        ApplicationData::LocalSettings()->CreateContainer("A")->Values()->Insert("k", "v");
        EXPECT_TRUE(scoped.Root().CreateContainer("A")->Values()->Lookup("k").has_value());
    }
    EXPECT_EQ(ApplicationData::LocalSettings(), original);
    EXPECT_FALSE(original->CreateContainer("A")->Values()->Lookup("k").has_value());
}

TEST(LocalSettingsTest, ConcurrentWritersAndReaders) {
    auto root = ApplicationDataContainer::CreateInMemoryRoot();
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Lines all threads up so that creating containers and writing to them really overlap.
            start.arrive_and_wait();
            for (int i = 0; i < 200; ++i) {
                auto values = root->CreateContainer("C" + std::to_string(i % 3))->Values();
                values->Insert("k" + std::to_string(t), i);
                (void)values->Lookup("k0");
                (void)values->Keys();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // i % 3 sends every thread to C0, and each one writes its own key there, overwriting it on
    // later rounds. Six threads therefore leave exactly six keys; fewer would mean a lost write or
    // a container created twice.
    EXPECT_EQ(root->CreateContainer("C0")->Values()->Size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace plat::appmodel
