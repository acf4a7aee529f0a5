// The input context's answers to the core, the mouse hand-back to the PC, and the geometry the
// core reads while script changes it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "InputTestRig.h"
#include "plat/ThreadNumber.h"
#include "plat/ui/ApplicationView.h"

namespace LinkdeckBtPwa::Testing {
namespace {

using WebObjects::Input::InputContextWrapper;
using Context = InputContextWrapper::InputContext;

class InputContextTest : public InputRig {
protected:
    std::shared_ptr<Context> Inner() {
        input->ResetWrapped();
        return input->GetInputContext();
    }
};

TEST_F(InputContextTest, TheCoresQuestionsAreAnsweredFromTheStoredSurface) {
    const auto context = Inner();
    EXPECT_EQ(context->mapVK(static_cast<Context::eVKCodes>(65)), 65U);
    EXPECT_EQ(context->mapScan(static_cast<Context::eScanCodes>(30)), 30U);
    EXPECT_EQ(context->convertVKCodeToUnicode(0x12345U), 0x2345U);
    EXPECT_EQ(context->getSystemMouseSpeed(), 10U);
    Context::Point point(3, 4);
    EXPECT_TRUE(context->screenToInputSurface(&point));
    EXPECT_TRUE(context->inputSurfaceToScreen(&point));
    EXPECT_EQ(std::vector<std::int32_t>({point.x(), point.y()}), std::vector<std::int32_t>({3, 4}));

    context->SetSurfaceRect({10.7, 20.2, 100, 50});
    Context::Rect rect;
    ASSERT_TRUE(context->getInputSurfaceRectWithinScreen(&rect));
    EXPECT_EQ(std::vector<std::int32_t>({rect.left(), rect.top(), rect.right(), rect.bottom()}),
              std::vector<std::int32_t>({10, 20, 110, 70}));
    EXPECT_FALSE(context->getInputSurfaceRectWithinScreen(nullptr));
}

TEST_F(InputContextTest, GeometryBeforeTheContextIsKeptAndSendsAreDropped) {
    input->SendKeyDown(0x41, 0x1E, 1);
    input->SendPointerDown(1, 7, 10, 10, true);
    input->SetDestinationDimensions(0, 2400, 2.5, 12);
    input->SetSourceDimensions(10, 20, 300, 400);
    EXPECT_EQ(input->GetInputContext(), nullptr);
    EXPECT_EQ(input->LastDestinationDimensions().width, 0);
    // The next context starts from the stored surface.
    EXPECT_EQ(Inner()->SurfaceRect(), (plat::ui::Rect{10, 20, 300, 400}));
    // A width of 0 is never sent again.
    input->ResendDimensions();
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "width=0"), 1U);
    const auto keys = log->Lines();
    const auto key = std::find_if(keys.begin(), keys.end(),
                                  [](const auto& line) { return line.pii.find("key=65") != std::string::npos; });
    ASSERT_NE(key, keys.end());
    EXPECT_TRUE(key->is_private);
}

TEST_F(InputContextTest, UnlockingRaisesMouseUnlockedThenMovesTheCursorOnTheUiThread) {
    auto view = std::make_shared<plat::ui::ApplicationView>();
    const auto previous = plat::ui::ApplicationView::SetCurrentView(view);
    view->SetVisibleBounds({100, 200, 1280, 720});
    input->SetSourceDimensions(10, 20, 300, 400);
    const auto context = Inner();
    Arrivals<std::size_t> unlocked;  // the cursor moves made when MouseUnlocked was raised
    (void)input->add_MouseUnlocked([&] { unlocked.Add(view->Window().PointerMoves().size()); });
    const auto uiThread = OnUi([] { return plat::CurrentThreadNumber(); });

    context->unlockSystemMouse(5, 6);  // as the core's thread does
    ASSERT_TRUE(unlocked.WaitFor(1));
    DrainUi();
    EXPECT_EQ(unlocked.Values(), std::vector<std::size_t>{0});
    EXPECT_EQ(view->Window().PointerMoves(),
              std::vector<plat::ui::PointerMove>({{{115, 226}, uiThread}}));
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(
                  log, "win start=(100,200),in win surface=(10,20) 300x400, unlock in surface=(5,6)"),
              1U);
    plat::ui::ApplicationView::SetCurrentView(previous);
}

TEST_F(InputContextTest, TheCoreReadsAWholeRectangleWhileScriptSetsIt) {
    const auto context = Inner();
    std::atomic<bool> done{false};
    std::thread script([&] {
        for (std::int32_t i = 1; i <= 2000; ++i) {
            input->SetSourceDimensions(i, i, i, i);
        }
        done = true;
    });
    std::size_t torn = 0;
    Context::Rect rect;
    while (!done) {
        ASSERT_TRUE(context->getInputSurfaceRectWithinScreen(&rect));
        torn += (rect.left() != rect.top() || rect.right() != 2 * rect.left()) ? 1 : 0;
    }
    script.join();
    EXPECT_EQ(torn, 0U);
    ASSERT_TRUE(context->getInputSurfaceRectWithinScreen(&rect));
    EXPECT_EQ(rect.right(), 4000);
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
