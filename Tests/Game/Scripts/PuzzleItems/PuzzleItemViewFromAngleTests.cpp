// The view-from-angle item in the puzzle world (camera at (0, 0, -10) facing +z, frames of
// 0.125 s): counting the held view, its resets, solving at once, the fly-and-fade sequence with
// the captured input, leaving the face mid-way and missing references.
#include "Game/Camera/Goggles.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemViewFromAngle.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <string>

namespace GameTest
{
namespace ViewFromAngleTests
{
using Game::PuzzleItemViewFromAngle;
using TarvoEngine::Vector3;

// Tests build an item with Picture, drive it by hand through Frames, and change what it sees by
// moving the main camera, switching the goggles or entering and leaving the face. Time passes
// through these calls alone: 7 updates of 0.125 s leave the hold short, and the 8th, at 1 s,
// reaches it.
class ViewFromAngleTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 0.125f;
        // The count stands still while the goggles are off, so they have to be on before a test
        // starts counting.
        goggles = Add<Game::Goggles>(Make("Goggles"));
        goggles->SetOn(true);
        face = Add<Game::Face>(Make("Face"));
        touches = Add<Game::ControlManagerPC>(Make("Controls"));
        Game::TouchInterface::S().s_Instance = touches;
    }
    void TearDown() override
    {
        // The static instance is cleared before the world goes down, so it can't carry this test's
        // controls into the next one.
        Game::TouchInterface::S().s_Instance = nullptr;
        PuzzleFixture::TearDown();
    }
    // Looking for the view from straight behind the main camera; started, active, its face entered.
    qv::Ref<PuzzleItemViewFromAngle> Picture(bool fly = false)
    {
        qv::Ref<PuzzleItemViewFromAngle> item = Add<PuzzleItemViewFromAngle>(Make("Picture"));
        // The face and the view point are in place before Start, which reports a missing face with
        // a warning.
        item->face = face;
        qv::Ref<TarvoEngine::GameObject> view = Make("View Point");
        view->get_transform()->set_position(Vector3{0, 0, -20});
        item->viewPoint = view->get_transform();
        item->flyToView = fly;
        item->Start();
        item->SetState(2);
        EXPECT_FALSE(item->get_enabled()) << "off until its face is focused";
        face->Enter();
        return item;
    }
    static void Frames(const qv::Ref<PuzzleItemViewFromAngle>& item, int n)
    {
        // An item that switches itself off gets no further updates, as in the engine, so n is an
        // upper limit and not a promise.
        for (int i = 0; i < n; ++i)
            if (item->get_enabled())
                item->Update();
    }
    static void LookFrom(Vector3 at) { TarvoEngine::Camera::get_main()->get_transform()->set_position(at); }
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::Face> face;
    qv::Ref<Game::TouchInterface> touches;
};

TEST_F(ViewFromAngleTest, TheHeldViewCountsOnlyFromTheRightSideAfterThePrerequisitesAndSolvesWhenHeld)
{
    qv::Ref<PuzzleItemViewFromAngle> item = Picture();
    // 7 x 0.125 s = 0.875 s, one frame short of the hold.
    Frames(item, 7);
    EXPECT_FLOAT_EQ(item->get_HoldTimer(), 0.875f);
    LookFrom(Vector3{10, 0, -10}); // 45 degrees off
    Frames(item, 1);
    EXPECT_EQ(item->get_HoldTimer(), 0.0f) << "looking away starts again";
    LookFrom(Vector3{0, 0, -10});

    // The prerequisite is added while the timer stands at 0, so three idle frames show that
    // counting never began, not that it was reset.
    qv::Ref<Game::PuzzleItem> before = Add<Game::PuzzleItem>(Make("Before"));
    item->prerequisites->Add(before);
    Frames(item, 3);
    EXPECT_EQ(item->get_HoldTimer(), 0.0f) << "an unsolved prerequisite keeps it from counting";
    before->Solve();

    // Three frames give 0.375 s. The four frames without the eyepiece neither add to it nor clear
    // it, unlike looking away, which drops the count to 0.
    Frames(item, 3);
    goggles->SetOn(false);
    Frames(item, 4);
    EXPECT_FLOAT_EQ(item->get_HoldTimer(), 0.375f) << "the eyepiece off holds the count";
    goggles->SetOn(true);
    face->Exit();
    EXPECT_FALSE(item->get_enabled());
    face->Enter();
    EXPECT_EQ(item->get_HoldTimer(), 0.0f) << "refocused from 0";

    Frames(item, 7);
    EXPECT_FALSE(item->get_IsSolved());
    Frames(item, 1);
    EXPECT_TRUE(item->get_IsSolved()) << "in the frame the hold is reached";
    EXPECT_FALSE(item->get_enabled());
}

TEST_F(ViewFromAngleTest, HeldWithTheFlightTheCameraStepsTheScreenFadesAndTheItemSolvesWhileCovered)
{
    qv::Ref<Game::ScreenFader> fader = Add<Game::ScreenFader>(Make("Screen Fader"));
    qv::Ref<PuzzleItemViewFromAngle> item = Picture(true);
    // The 8th frame reaches the hold, but with flyToView it starts the flight and captures the
    // input instead of solving.
    Frames(item, 8);
    EXPECT_TRUE(item->get_IsFlying());
    EXPECT_TRUE(touches->get_IsInputCaptured());
    EXPECT_FALSE(item->get_IsSolved());
    Frames(item, 1);
    // The camera covers 0.125 of the 10 units from z -10 to z -20 in this frame: -10 - 1.25 =
    // -11.25.
    EXPECT_FLOAT_EQ(TarvoEngine::Camera::get_main()->get_transform()->get_position().z, -11.25f)
        << "an eighth of the way to the view point";
    EXPECT_FALSE(item->get_enabled()) << "one step, then the fade";
    EXPECT_TRUE(fader->IsFadingToColour());
    EXPECT_EQ(fader->get_CurrentColour().g, 1.0f) << "to white";

    bool wasSolvedCovered = false;
    // The item is off by now, so the fader's updates alone carry the sequence on. The loop ends
    // with the update that solves, which leaves the flag describing that very moment; the limit of
    // 8 keeps a failure from hanging.
    for (int i = 0; i < 8 && !item->get_IsSolved(); ++i)
    {
        fader->Update();
        wasSolvedCovered = item->get_IsSolved() && !fader->IsFadingToColour();
    }
    EXPECT_TRUE(wasSolvedCovered);
    EXPECT_FALSE(goggles->IsOn()) << "the eyepiece is taken off";
    EXPECT_TRUE(touches->get_IsInputCaptured()) << "until the screen is clear again";
    for (int i = 0; i < 8 && touches->get_IsInputCaptured(); ++i)
        fader->Update();
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_FALSE(item->get_IsFlying());
}

TEST_F(ViewFromAngleTest, LeavingTheFaceBeforeTheFadeGivesTheInputBackAndMissingReferencesKeepItOff)
{
    qv::Ref<PuzzleItemViewFromAngle> item = Picture(true);
    Frames(item, 8);
    // Without a capture here, the release checked after Exit would pass for nothing.
    ASSERT_TRUE(touches->get_IsInputCaptured());
    face->Exit();
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_FALSE(item->get_IsFlying());
    EXPECT_FALSE(item->get_IsSolved());

    // Clearing the log first lets the count of one warning speak for the blind item alone.
    LogLines().clear();
    qv::Ref<PuzzleItemViewFromAngle> blind = Add<PuzzleItemViewFromAngle>(Make("Blind"));
    blind->Start();
    ASSERT_EQ(WarningLines().size(), 1u);
    EXPECT_NE(WarningLines()[0].find(std::string(Game::Names::kViewFromAngleNoFace) + "Blind"), std::string::npos)
        << WarningLines()[0];
    // Frames skips a disabled item, so it is enabled by hand to run Update with its references
    // null.
    blind->set_enabled(true);
    Frames(blind, 3);
    EXPECT_FALSE(blind->get_IsSolved());
}
} // namespace ViewFromAngleTests
} // namespace GameTest
