// Peers and the peer vector: the device type the core derives, freshness, the borrowed
// address, and peers read from a vector that outlive it.

#include <gtest/gtest.h>

#include "BluetoothTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using Type = bt::BluetoothPeer::Type;

class Peers : public BluetoothTest {};

TEST_F(Peers, DeviceTypeIsTheMajorClassPlusOne) {
    const struct {
        std::uint32_t deviceClass;
        Type type;
    } cases[] = {
        {0x5A020C, Type::DEVICETYPE_PHONE},   {0x000104, Type::DEVICETYPE_COMPUTER},
        {0x001F00, Type::DEVICETYPE_NONE},    {0, Type::DEVICETYPE_NONE},
        {0x000004, Type::DEVICETYPE_MISC},    {0x000900, Type::DEVICETYPE_HEALTH},
        {0x000A00, Type::DEVICETYPE_NONE},    {0x240404, Type::DEVICETYPE_AV},
    };
    const CMacAddress address(std::uint64_t{0x001122334455});
    for (const auto& c : cases) {
        bt::BluetoothPeer peer(&address, Text("phone"), c.deviceClass, true);
        EXPECT_EQ(peer.deviceType(), c.type) << std::hex << c.deviceClass;
        EXPECT_EQ(peer.deviceClass(), c.deviceClass);
    }
}

TEST_F(Peers, KeepTheirRecordAndFreshness) {
    const CMacAddress address(Text("00:11:22:AA:BB:CC"));
    bt::BluetoothPeer peer(&address, Text("Ünïcode phone"), 0x5A020C, true);
    EXPECT_EQ(peer.name(), Text("Ünïcode phone"));
    EXPECT_TRUE(peer.isPaired());
    EXPECT_EQ(peer.address()->getStdStringAddress(), Text("00:11:22:AA:BB:CC"));
    EXPECT_FALSE(peer.isStale());
    peer.markStale();
    EXPECT_TRUE(peer.isStale());
    peer.touch();
    EXPECT_FALSE(peer.isStale());
    peer.update(Text("renamed"), 0x000104, false);
    EXPECT_EQ(peer.name(), Text("renamed"));
    EXPECT_FALSE(peer.isPaired());
    EXPECT_EQ(peer.deviceType(), Type::DEVICETYPE_COMPUTER);

    // The address is borrowed: disposing its proxy leaves the peer's address.
    peer.address()->Dispose();
    EXPECT_EQ(peer.address()->getUllAddress(), 0x001122AABBCCu);
}

TEST_F(Peers, WithoutAnAddressGiveAProxyOverNull) {
    bt::BluetoothPeer named(Text("name only"));
    const auto address = named.address();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->CPtr(), nullptr);
    EXPECT_EQ(named.name(), Text("name only"));

    // A null name crosses as null, and the constructor does not check.
    core::ScopedCallLog log;
    bt::BluetoothPeer unnamed{Text()};
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"new_BluetoothPeer__SWIG_1"}));
    EXPECT_EQ(unnamed.name(), Text());
}

TEST_F(Peers, ReadFromAVectorOutliveItAndCountsEndAtZero) {
    const auto handlesAtStart = core::Counts("BluetoothPeer").live;
    const CMacAddress first(std::uint64_t{1});
    const CMacAddress second(std::uint64_t{2});
    std::shared_ptr<bt::BluetoothPeer> kept;
    {
        bt::BluetoothPeerVector vector;
        vector.Add(std::make_shared<bt::BluetoothPeer>(&first, Text("a"), 0x5A020C, true));
        vector.Add(std::make_shared<bt::BluetoothPeer>(&second, Text("b"), 0x000104, false));
        vector.Add(nullptr);
        ASSERT_EQ(vector.Count(), 3);
        EXPECT_EQ(vector.get(2), nullptr);
        kept = vector.get(1);
        const auto again = vector.get(1);
        EXPECT_NE(kept->CPtr(), again->CPtr()) << "each read is a counted reference of its own";
        EXPECT_EQ(core::Counts("BluetoothPeer object").live, 2u);
        vector.Dispose();
        vector.Dispose();
    }
    EXPECT_EQ(kept->name(), Text("b"));
    EXPECT_EQ(core::Counts("BluetoothPeer object").live, 1u);
    const auto deletedBefore = core::Counts("BluetoothPeer").deleted;
    kept->Dispose();
    kept->Dispose();
    EXPECT_EQ(core::Counts("BluetoothPeer").deleted, deletedBefore + 1);
    EXPECT_EQ(core::Counts("BluetoothPeer").live, handlesAtStart);
    EXPECT_EQ(core::Counts("BluetoothPeer object").live, 0u);
}

// A failure the core raised in an unchecked bluetooth entry waits for the next bluetooth
// check on the same thread; a common check does not see it.
TEST_F(Peers, APendingFailureBelongsToItsModule) {
    bt::BluetoothPeer peer(Text("x"));
    core::InjectFaults("new_BluetoothPeer__SWIG_1", {{core::FaultKind::IO, "left", ""}});
    bt::BluetoothPeer unchecked(Text("y"));
    const CMacAddress address(std::uint64_t{3});
    EXPECT_NO_THROW((void)address.isEmpty());
    EXPECT_THROW((void)peer.isPaired(), plat::IOException);
    EXPECT_NO_THROW((void)peer.isPaired());
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
