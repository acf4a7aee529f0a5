// CMacAddress parsing and printing, and the connection handle.

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/common/CMacAddress.h"
#include "CoreSwigUwp/common/connection.h"

namespace Brindlewave::Swig::testing {
namespace {

using namespace common;

// The tests cover two small proxies, a 48-bit address built from text or a number, and a handle to
// a connection slot. Address cases compare the number, the printed text and the emptiness flag,
// while connection cases ask the core about the slot itself, because its state outlives the
// handle.
class MacAddresses : public BridgeTest {};

TEST_F(MacAddresses, ParseAndPrintTable) {
    struct Case {
        // An optional text, since a missing string is one of the inputs and must behave like one
        // that cannot be parsed.
        Text text;
        std::uint64_t value;
        std::string printed;
    };
    const Case cases[] = {
        {"AA:BB:CC:DD:EE:FF", 0xAABBCCDDEEFF, "AA:BB:CC:DD:EE:FF"},
        {"aa-bb-cc-dd-ee-ff", 0xAABBCCDDEEFF, "AA:BB:CC:DD:EE:FF"},
        {"00:11:22:33:44:5a", 0x00112233445A, "00:11:22:33:44:5A"},
        {"AA:BB:CC:DD:EE", 0, "00:00:00:00:00:00"},
        {"AA:BB:CC:DD:EE:FF:00", 0, "00:00:00:00:00:00"},
        {"GG:BB:CC:DD:EE:FF", 0, "00:00:00:00:00:00"},
        {"AA BB CC DD EE FF", 0, "00:00:00:00:00:00"},
        {"", 0, "00:00:00:00:00:00"},
        {std::nullopt, 0, "00:00:00:00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("none"));
        CMacAddress address(c.text);
        EXPECT_EQ(address.getUllAddress(), c.value);
        EXPECT_EQ(address.getStdStringAddress(), c.printed);
        // Zero doubles as the empty state: text that fails to parse gives the number 0, prints as
        // zeros and reports empty, with no exception.
        EXPECT_EQ(address.isEmpty(), c.value == 0);
    }
}

TEST_F(MacAddresses, NumbersKeep48BitsAndCopiesCheck) {
    // The upper 16 bits, 0x1122, are dropped and the lower 48 bits stay.
    CMacAddress wide(std::uint64_t{0x1122AABBCCDDEEFF});
    EXPECT_EQ(wide.getUllAddress(), 0xAABBCCDDEEFFu);
    CMacAddress copy(&wide);
    EXPECT_EQ(copy.getStdStringAddress(), "AA:BB:CC:DD:EE:FF");
    EXPECT_TRUE(CMacAddress().isEmpty());
    EXPECT_EQ(TypeOf(Thrown([] { CMacAddress bad(static_cast<const CMacAddress*>(nullptr)); })),
              "System.ArgumentNullException");
    const auto before = core::Counts("CMacAddress");
    {
        CMacAddress borrowed(wide.CPtr(), false);
        borrowed.Dispose();
    }
    EXPECT_EQ(core::Counts("CMacAddress").deleted, before.deleted);
}

class Connections : public BridgeTest {};

TEST_F(Connections, ANewHandleIsEmpty) {
    connection handle;
    EXPECT_FALSE(handle.connected());
    EXPECT_FALSE(handle.blocked());
    // Disconnecting a handle that has no slot is allowed and changes nothing.
    handle.disconnect();
    EXPECT_FALSE(handle.connected());
}

TEST_F(Connections, DisposingAHandleLeavesItsSlotConnected) {
    void* address = core::ConnectTestSlot();
    {
        connection handle(address, true);
        EXPECT_TRUE(handle.connected());
        EXPECT_FALSE(handle.blocked());
    }
    // The owning handle has been destroyed, yet the slot is still connected. Ending a connection
    // takes an explicit disconnect.
    EXPECT_TRUE(core::TestSlotConnected(address));

    connection blocked(core::ConnectTestSlot(true), true);
    EXPECT_TRUE(blocked.blocked());
    blocked.disconnect();
    EXPECT_FALSE(blocked.connected());
    // disconnect does not release the handle, so its address can still be passed to the core.
    EXPECT_FALSE(core::TestSlotConnected(blocked.CPtr()));
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
