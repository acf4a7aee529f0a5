#include "plat/appmodel/LocalSettings.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "plat/Exception.h"

namespace plat::appmodel {
namespace {

TEST(LocalSettingsTest, CreateContainerCreatesOnceAndKeepsValues) {
    InMemoryLocalSettingsContainer root;
    auto settings = root.CreateContainer("ReportingSettings");
    EXPECT_EQ(settings->Name(), "ReportingSettings");
    settings->Insert("ReportingEnabled", true);
    settings->Insert("Count", std::int64_t{5});

    auto again = root.CreateContainer("ReportingSettings");
    EXPECT_EQ(again, settings);
    ASSERT_TRUE(again->Lookup("ReportingEnabled").has_value());
    EXPECT_EQ(*again->Lookup("ReportingEnabled"), Value(true));
    EXPECT_EQ(again->Lookup("Count")->Kind(), ValueKind::Int64);
    EXPECT_FALSE(again->Lookup("Missing").has_value());

    EXPECT_TRUE(again->Remove("ReportingEnabled"));
    EXPECT_FALSE(again->Remove("ReportingEnabled"));
    EXPECT_FALSE(settings->Lookup("ReportingEnabled").has_value());
    EXPECT_EQ(settings->Values().Size(), 1u);
    EXPECT_THROW((void)root.CreateContainer(""), ArgumentException);
}

TEST(LocalSettingsTest, ScopedStoreReplacesAndRestoresTheProcessRoot) {
    const auto original = ApplicationData::LocalSettings();
    {
        ScopedLocalSettings scoped;
        EXPECT_NE(ApplicationData::LocalSettings(), original);
        ApplicationData::LocalSettings()->CreateContainer("A")->Insert("k", "v");
        EXPECT_TRUE(scoped.Root().CreateContainer("A")->Lookup("k").has_value());
    }
    EXPECT_EQ(ApplicationData::LocalSettings(), original);
    EXPECT_FALSE(original->CreateContainer("A")->Lookup("k").has_value());
}

TEST(LocalSettingsTest, ConcurrentWritersAndReaders) {
    InMemoryLocalSettingsContainer root;
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 200; ++i) {
                auto container = root.CreateContainer("C" + std::to_string(i % 3));
                container->Insert("k" + std::to_string(t), i);
                (void)container->Lookup("k0");
                (void)container->Values();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(root.CreateContainer("C0")->Values().Size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace plat::appmodel
