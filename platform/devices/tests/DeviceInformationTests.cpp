/*
 * Checks the ordered property list that a device carries and the way an update is merged into it.
 * An update takes effect only when its id equals the device's id, and a display-name property in
 * it also changes the device's name.
 */
#include "plat/devices/DeviceInformation.h"

#include <gtest/gtest.h>

namespace plat::devices {
namespace {

TEST(DevicePropertiesTest, KeepsOrderAndReplacesInPlace) {
    DeviceProperties properties{{"b", std::int64_t{1}}, {"a", true}};
    // Set may change the type of a value as well: "b" goes from integer to string but keeps index
    // 0.
    properties.Set("b", std::string("two"));
    // An empty value still counts as an entry, so Contains finds "c" and the size becomes 3.
    properties.Set("c", PropertyValue{});
    ASSERT_EQ(properties.Size(), 3u);
    EXPECT_EQ(properties.Entries()[0].first, "b");
    EXPECT_EQ(*properties.FindAs<std::string>("b"), "two");
    EXPECT_EQ(properties.FindAs<bool>("b"), nullptr);
    EXPECT_TRUE(properties.Contains("c"));
    EXPECT_TRUE(properties.Remove("a"));
    EXPECT_FALSE(properties.Remove("a"));
    EXPECT_EQ(properties.Find("a"), nullptr);
}

TEST(DeviceInformationTest, UpdateAppliesOnlyItsOwnIdAndRenames) {
    DeviceInformation device("id-1", "Phone", DeviceInformationKind::AssociationEndpoint,
                             {{"System.Devices.Aep.SignalStrength", std::int64_t{-60}}});
    // The ids differ, so the signal must stay at -60.
    device.Update({"id-2", DeviceInformationKind::AssociationEndpoint,
                   {{"System.Devices.Aep.SignalStrength", std::int64_t{-50}}}});
    EXPECT_EQ(*device.Properties().FindAs<std::int64_t>("System.Devices.Aep.SignalStrength"), -60);

    device.Update({"id-1", DeviceInformationKind::AssociationEndpoint,
                   {{"System.Devices.Aep.SignalStrength", std::int64_t{-50}},
                    {std::string(kItemNameDisplayProperty), std::string("Renamed")}}});
    EXPECT_EQ(*device.Properties().FindAs<std::int64_t>("System.Devices.Aep.SignalStrength"), -50);
    EXPECT_EQ(device.Name(), "Renamed");
}

}  // namespace
}  // namespace plat::devices
