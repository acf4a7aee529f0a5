// A proxy with two class levels over one shared core object, in the shape the derived
// sessions take: each level holds a counted reference of its own, Dispose releases both once,
// and a base part that fails to build leaks no reference.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "BluetoothTestSupport.h"
#include "CoreSwigUwp/SharedLevel.h"

namespace Brindlewave::Swig::testing {
namespace {

using PeerLevel = SharedLevel<BluetoothPINVOKE, btrows::delete_BluetoothPeer>;
using Upcast = std::function<void*(void*)>;

// The core keeping a share stands in for the class's upcast entry.
void* ShareUpcast(void* handle) {
    return core::ShareOf("BluetoothPeer", handle);
}

class TwoLevelPeer : private PeerLevel, public bt::BluetoothPeer {
public:
    TwoLevelPeer(void* cPtr, bool cMemoryOwn, const Upcast& upcast)
        : PeerLevel(cPtr, cMemoryOwn), BluetoothPeer(upcast(cPtr), true) {}
    ~TwoLevelPeer() override { DisposeNoThrow(); }
    void Dispose() override {
        std::lock_guard lock(Mutex());
        ReleaseLevel();
        BluetoothPeer::Dispose();
    }
    using PeerLevel::LevelHandle;
};

void* NewPeerHandle() {
    return BluetoothPINVOKE::Invoke<btrows::new_BluetoothPeer__SWIG_1>("two levels");
}

class SharedLevels : public BluetoothTest {};

TEST_F(SharedLevels, EachLevelHoldsItsOwnReferenceAndDisposeReleasesBothOnce) {
    const auto before = core::Counts("BluetoothPeer");
    {
        TwoLevelPeer peer(NewPeerHandle(), true, ShareUpcast);
        EXPECT_NE(peer.LevelHandle(), peer.CPtr());
        EXPECT_EQ(core::Counts("BluetoothPeer").live, before.live + 2);
        EXPECT_EQ(peer.name(), Text("two levels")) << "the base part reaches the same object";
        peer.Dispose();
        peer.Dispose();
        EXPECT_EQ(peer.LevelHandle(), nullptr);
        EXPECT_EQ(peer.CPtr(), nullptr);
    }
    EXPECT_EQ(core::Counts("BluetoothPeer").deleted, before.deleted + 2);
    EXPECT_EQ(core::Counts("BluetoothPeer object").live, 0u);
}

TEST_F(SharedLevels, ABasePartThatFailsToBuildLeaksNoReference) {
    const auto before = core::Counts("BluetoothPeer");
    const Upcast failing = [](void*) -> void* { throw std::runtime_error("upcast refused"); };
    EXPECT_THROW(TwoLevelPeer(NewPeerHandle(), true, failing), std::runtime_error);
    EXPECT_EQ(core::Counts("BluetoothPeer").live, before.live);
    EXPECT_EQ(core::Counts("BluetoothPeer object").live, 0u);
}

TEST_F(SharedLevels, ABorrowedLevelReleasesNothing) {
    void* handle = NewPeerHandle();
    {
        TwoLevelPeer peer(handle, false, ShareUpcast);
    }
    EXPECT_EQ(core::Counts("BluetoothPeer object").live, 1u);
    BluetoothPINVOKE::Invoke<btrows::delete_BluetoothPeer>(handle);
    EXPECT_EQ(core::Counts("BluetoothPeer object").live, 0u);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
