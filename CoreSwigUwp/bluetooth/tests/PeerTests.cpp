// Peers and the peer vector: the device type the core derives, freshness, the borrowed
// address, and peers read from a vector that outlive it.

#include <gtest/gtest.h>

#include <span>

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
        {0x5A020C, Type::DEVICETYPE_PHONE}, {0x000104, Type::DEVICETYPE_COMPUTER},
        {0x001F00, Type::DEVICETYPE_NONE},  {0, Type::DEVICETYPE_NONE},
        {0x000004, Type::DEVICETYPE_MISC},  {0x000900, Type::DEVICETYPE_HEALTH},
        {0x000A00, Type::DEVICETYPE_NONE},  {0x240404, Type::DEVICETYPE_AV},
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

// The rest of the vector family over shared peers: every result is a counted reference of
// its own, and a bad index is the core's argument-out-of-range failure.
TEST_F(Peers, TheVectorFamilyWorksOverSharedPeers) {
    std::vector<std::shared_ptr<bt::BluetoothPeer>> made;
    for (std::uint64_t i = 1; i <= 3; ++i) {
        const CMacAddress address(i);
        made.push_back(std::make_shared<bt::BluetoothPeer>(&address, Text(std::to_string(i)),
                                                           0x5A020C, false));
    }
    bt::BluetoothPeerVector vector{std::span<const std::shared_ptr<bt::BluetoothPeer>>(made)};
    auto names = [](const bt::BluetoothPeerVector& v) {
        std::vector<Text> out;
        for (const auto& peer : v) {
            out.push_back(peer ? peer->name() : Text("<none>"));
        }
        return out;
    };
    EXPECT_EQ(names(vector), (std::vector<Text>{Text("1"), Text("2"), Text("3")}));
    vector.Reverse();
    vector.Insert(1, nullptr);
    EXPECT_EQ(names(vector), (std::vector<Text>{Text("3"), Text("<none>"), Text("2"), Text("1")}));
    vector.set(1, made[0]);
    vector.RemoveAt(3);
    auto range = vector.GetRange(0, 2);
    ASSERT_TRUE(range);
    EXPECT_EQ(names(*range), (std::vector<Text>{Text("3"), Text("1")}));
    auto repeated = bt::BluetoothPeerVector::Repeat(made[1], 2);
    ASSERT_TRUE(repeated);
    vector.SetRange(1, &*repeated);
    vector.Reverse(0, 2);
    EXPECT_EQ(names(vector), (std::vector<Text>{Text("2"), Text("3"), Text("2")}));
    std::vector<std::shared_ptr<bt::BluetoothPeer>> copied(3);
    vector.CopyTo(copied);
    EXPECT_EQ(copied[1]->name(), Text("3"));
    EXPECT_THROW((void)vector.get(3), plat::ArgumentOutOfRangeException);
    vector.Clear();
    EXPECT_EQ(vector.Count(), 0);
    EXPECT_EQ(copied[0]->name(), Text("2")) << "copies outlive what they were read from";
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
