// The peer families: functions run at once on the core's calling thread, peers arrive as
// owning proxies (none for a null handle), and the lent vector reads null once the core's
// call returned.

#include <gtest/gtest.h>

#include "BluetoothTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

class PeerCallbacks : public BluetoothTest {
protected:
    const CMacAddress first_{std::uint64_t{0x0A0B0C0D0E01}};
    const CMacAddress second_{std::uint64_t{0x0A0B0C0D0E02}};
};

TEST_F(PeerCallbacks, AListUpdateRunsOnTheCoreThreadBeforeTheEmissionReturns) {
    bt::SignalPeerListUpdateCallback signal(core::NewSignal("PeerListUpdateCallback"), true);
    bt::BluetoothPeerVector peers;
    peers.Add(std::make_shared<bt::BluetoothPeer>(&first_, Text("one"), 0x5A020C, true));
    peers.Add(std::make_shared<bt::BluetoothPeer>(&second_, Text("two"), 0x000104, false));

    std::vector<Text> names;
    std::thread::id thread;
    bool flag = false;
    std::shared_ptr<bt::BluetoothPeerVector> kept;
    (void)signal.connect([&](bool updated, std::shared_ptr<bt::BluetoothPeerVector> list) {
        flag = updated;
        thread = std::this_thread::get_id();
        for (std::int32_t i = 0; i < list->Count(); ++i) {
            names.push_back(list->get(i)->name());
        }
        kept = std::move(list);
    });
    std::size_t seenBeforeReturn = 0;
    core::RunOnCoreThread([&] {
        BluetoothPINVOKE::Call<btrows::SignalPeerListUpdateCallback_call>(signal.CPtr(), 7,
                                                                         peers.CPtr());
        seenBeforeReturn = names.size();
    });
    EXPECT_EQ(seenBeforeReturn, 2u);
    EXPECT_EQ(names, (std::vector<Text>{Text("one"), Text("two")}));
    EXPECT_TRUE(flag) << "any non-zero value is true";
    EXPECT_EQ(thread, core::CoreThreadId());

    // The kept proxy no longer points into the core's vector: a late use passes null, and
    // the core reports it.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->CPtr(), nullptr);
    core::ScopedMisuseRecorder misuse;
    (void)kept->Count();
    EXPECT_EQ(misuse.Reports().size(), 1u);
    EXPECT_EQ(peers.Count(), 2);
}

TEST_F(PeerCallbacks, PeersArriveAsOwningProxiesAndNullAsNone) {
    auto peers = std::make_shared<Arrivals<std::shared_ptr<bt::BluetoothPeer>>>();
    auto codes = std::make_shared<Arrivals<std::int32_t>>();
    auto onePeer = bt::PeerCallback::makeNative(bt::PeerCallback::FromFunction(
        [peers](std::shared_ptr<bt::BluetoothPeer> peer) { peers->Add(std::move(peer)); }));
    auto withError = bt::PeerCallbackError::makeNative(bt::PeerCallbackError::FromFunction(
        [peers, codes](std::shared_ptr<bt::BluetoothPeer> peer, std::shared_ptr<error_code> ec) {
            peers->Add(std::move(peer));
            codes->Add(ec->value());
        }));
    {
        bt::BluetoothPeer peer(&first_, Text("phone"), 0x5A020C, true);
        const error_code code;
        core::RunOnCoreThread([&] {
            BluetoothPINVOKE::Call<btrows::PeerCallback_call>(onePeer->CPtr(), peer.CPtr());
            BluetoothPINVOKE::Call<btrows::PeerCallback_call>(onePeer->CPtr(), nullptr);
            BluetoothPINVOKE::Call<btrows::PeerCallbackError_call>(withError->CPtr(), peer.CPtr(),
                                                                  code.CPtr());
        });
    }
    const auto received = peers->Values();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1], nullptr);
    for (const auto& thread : peers->Threads()) {
        EXPECT_EQ(thread, core::CoreThreadId());
    }
    // The sender's peer is gone; each received one holds a counted reference of its own.
    EXPECT_TRUE(received[0]->OwnsNative());
    EXPECT_EQ(received[0]->name(), Text("phone"));
    EXPECT_EQ(received[2]->address()->getUllAddress(), 0x0A0B0C0D0E01u);
    EXPECT_EQ(codes->Values(), std::vector<std::int32_t>{0});
}

TEST_F(PeerCallbacks, MakeNativeOfAWrappedHandleReturnsIt) {
    auto recorder = core::MakeRecorder("PeerCallback");
    auto wrapped = bt::PeerCallback::Wrap(recorder.functionObject, true);
    EXPECT_EQ(bt::PeerCallback::makeNative(wrapped), wrapped);
    auto made = bt::PeerCallback::makeNative(bt::PeerCallback::WithoutHandler());
    EXPECT_NE(made->CPtr(), nullptr);
}

TEST_F(PeerCallbacks, UnpinAfterTheProgramLetGoWhilePinnedHandsTheDirectorToTheCore) {
    void* held = nullptr;
    const void* director = nullptr;
    {
        auto handler = bt::PeerListUpdateCallback::FromFunction(
            [](bool, std::shared_ptr<bt::BluetoothPeerVector>) {});
        director = handler->wrapper()->CPtr();
        auto native = bt::PeerListUpdateCallback::makeNative(handler);
        held = core::HoldCopy("PeerListUpdateCallback", native->CPtr());
    }
    auto state = core::DirectorState(director);
    EXPECT_TRUE(state.alive);
    EXPECT_EQ(state.pins, 1u);
    core::RunOnCoreThread([&] { core::ReleaseHeldCopy("PeerListUpdateCallback", held); });
    state = core::DirectorState(director);
    EXPECT_EQ(state.unpins, 1u);
    EXPECT_FALSE(state.alive) << "unpin answered true: the core deleted the director";
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
