// The menu behaviours: the edge follower beside a 100-wide widget (centred and left pivots, the
// other sides), the backdrop cross-fade from a first-group to a second-group screen and the 2 s
// hold, the yaw by screen position, the motion tilt's spring back, and the rating bridge off the
// device platform.
#include "Game/Objects/MenuBehaviours.h"
#include "Game/Scripts/AppStoreRating.h"
#include "Managed/TarvoEngine/Application.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>

namespace GameTest::MenuBehavioursSuite
{
using TarvoEngine::Vector3;

// Fixture for behaviours stepped by hand. One Update() stands for a quarter of a second, a value
// floats hold exactly, so eight of them make exactly 2 s.
class MenuBehavioursTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 0.25f;
    }
    qv::Ref<Game::WidgetPanel> Panel(const char* name) { return Make(name)->AddComponent<Game::WidgetPanel>(); }
};

TEST_F(MenuBehavioursTest, TheEdgeFollowerStandsAGapBesideTheWidgetCorrectedForItsPivot)
{
    struct Case
    {
        int32_t side;
        Game::WidgetPivot pivot;
        float x;
    };
    // The label is 100 wide at x = 0 and the expected gap is 10. With a centred pivot the right
    // edge is at 50, so the icon goes to 60; with a left pivot the edge is at 100, giving 110.
    // Side 0 mirrors this to the left. Side 7 is neither side and leaves x at 3.
    for (const Case& c : {Case{1, Game::WidgetPivot::Center, 60.0f}, Case{1, Game::WidgetPivot::Left, 110.0f},
                          Case{0, Game::WidgetPivot::Center, -60.0f}, Case{0, Game::WidgetPivot::TopRight, -110.0f},
                          Case{7, Game::WidgetPivot::Center, 3.0f}})
    {
        qv::Ref<TarvoEngine::GameObject> label = Make("Label");
        qv::Ref<QuadWidget> widget = label->AddComponent<QuadWidget>();
        widget->set_Pivot(c.pivot);
        label->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        label->get_transform()->set_localScale(Vector3{100.0f, 20.0f, 1.0f});
        qv::Ref<TarvoEngine::GameObject> icon = Make("Icon");
        // Three different start values, so a y or z that was touched, or an x that was not moved,
        // shows up.
        icon->get_transform()->set_localPosition(Vector3{3.0f, 4.0f, 5.0f});
        qv::Ref<Game::WidgetEdgeFollower> follower = icon->AddComponent<Game::WidgetEdgeFollower>();
        follower->Target = widget;
        follower->Side = c.side;
        follower->Update();
        const Vector3 p = icon->get_transform()->get_localPosition();
        EXPECT_NEAR(p.x, c.x, 1e-4f) << "side " << c.side << " pivot " << int(c.pivot);
        EXPECT_EQ(p.y, 4.0f);
        EXPECT_EQ(p.z, 5.0f);
    }
}

TEST_F(MenuBehavioursTest, FromTheFirstGroupToTheSecondTheFirstBackdropHoldsUntilTheSecondIsFull)
{
    qv::Ref<Game::WidgetPanel> menu = Panel("Main Menu");
    qv::Ref<Game::WidgetPanel> slots = Panel("Slots");
    // Belongs to neither group; it is used further down to leave the groups.
    qv::Ref<Game::WidgetPanel> loose = Panel("Credits");
    qv::Ref<Game::BackdropCrossFader> fader = Make("Backdrops")->AddComponent<Game::BackdropCrossFader>();
    fader->FirstGroupScreens->Add(menu);
    fader->SecondGroupScreens->Add(slots);
    fader->FirstBackdrop = Panel("Backdrop A");
    fader->SecondBackdrop = Panel("Backdrop B");
    // There is no previous screen yet, so the fader has to settle on the first backdrop from the
    // new screen alone.
    fader->SetScreen(menu, nullptr, true);
    EXPECT_TRUE(fader->get_InGroup());
    fader->ApplyImmediately();
    EXPECT_EQ(fader->FirstBackdrop->get_Alpha(), 1.0f);
    EXPECT_EQ(fader->SecondBackdrop->get_Alpha(), 0.0f);

    fader->SetScreen(slots, menu, true);
    slots->SetAlpha(0.0f);
    // The second backdrop follows the alpha of the incoming screen. The first stays at 1 behind
    // it, so the pair never becomes partly transparent in mid-fade.
    for (float a : {0.25f, 0.5f, 0.75f})
    {
        slots->SetAlpha(a);
        fader->Update();
        EXPECT_FLOAT_EQ(fader->SecondBackdrop->get_Alpha(), a);
        EXPECT_FLOAT_EQ(fader->FirstBackdrop->get_Alpha(), 1.0f) << "held at full weight at " << a;
    }
    slots->SetAlpha(1.0f);
    fader->Update();
    EXPECT_FLOAT_EQ(fader->SecondBackdrop->get_Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(fader->FirstBackdrop->get_Alpha(), 0.0f) << "dropped once the second is full";

    // Leaving the groups: the backdrops follow the screen's alpha down.
    fader->SetScreen(loose, slots, true);
    EXPECT_FALSE(fader->get_InGroup());
    // The screen being left now drives the fade, as the new one has no backdrop of its own.
    slots->SetAlpha(0.4f);
    fader->Update();
    EXPECT_FLOAT_EQ(fader->SecondBackdrop->get_Alpha(), 0.4f);
    fader->SetScreen(nullptr, slots, false);
    EXPECT_FALSE(fader->get_InGroup()) << "a null screen is ignored";
}

TEST_F(MenuBehavioursTest, ATwoSecondHoldFadesTheSecondBackdropFromOneToZeroWhileTheFirstStaysHidden)
{
    qv::Ref<Game::BackdropCrossFader> fader = Make("Backdrops")->AddComponent<Game::BackdropCrossFader>();
    fader->FirstBackdrop = Panel("Backdrop A");
    fader->SecondBackdrop = Panel("Backdrop B");
    // Starts fully visible, so the zeros read in the loop prove that the hold hides it.
    fader->FirstBackdrop->SetAlpha(1.0f);
    fader->StartDelay(2.0f);
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i)
    {
        fader->Update();
        seen.push_back(fader->SecondBackdrop->get_Alpha());
        EXPECT_EQ(fader->FirstBackdrop->get_Alpha(), 0.0f);
    }
    // Each step removes 0.25 / 2 = 0.125: the first reading is 0.875 and the eighth is 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(seen[i], 1.0f - 0.125f * float(i + 1), 1e-5f) << i;
    EXPECT_EQ(fader->get_Visibility(), 1.0f);
}

namespace PlayingStandIn
{
bool Playing()
{
    return true;
}
} // namespace PlayingStandIn

TEST_F(MenuBehavioursTest, TheYawFollowsTheScreenPositionAndTheTiltSpringsBack)
{
    // Application reports that it is playing for the whole test, until this scope ends.
    ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)> playing{
        TarvoEngine::icall::Application_get_isPlaying, &PlayingStandIn::Playing};
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    qv::Ref<TarvoEngine::GameObject> card = Make("Card");
    qv::Ref<Game::ViewYawFollower> yaw = card->AddComponent<Game::ViewYawFollower>();
    yaw->ViewCamera = camera;
    yaw->Start();
    // The yaw runs from -20 degrees at the left edge of the view to 20 at the right, so 0.75 gives
    // 10. A single Follow call must reach it, with no easing over frames.
    for (float vx : {0.5f, 0.0f, 1.0f, 0.75f})
    {
        card->get_transform()->set_position(camera->ViewportToWorldPoint(Vector3{vx, 0.5f, 10.0f}));
        yaw->Follow(0.016f);
        float y = card->get_transform()->get_localEulerAngles().y;
        // Euler angles come back as 0..360, so -20 reads as 340 and is brought back to a signed
        // angle.
        if (y > 180.0f)
            y -= 360.0f;
        EXPECT_NEAR(y, 20.0f * (vx * 2.0f - 1.0f), 1e-2f) << vx;
    }
    yaw->OnDisable();
    // A w of 1 is the identity rotation: disabling puts the card straight again.
    EXPECT_EQ(card->get_transform()->get_localRotation().w, 1.0f);
    EXPECT_EQ(Game::UpdateDispatcher::get_Instance().IsNull(), false) << "registered as a real-time callback";
    EXPECT_EQ(Game::UpdateDispatcher::get_Instance()->get_RealTimeCount(), 1);
    // Removes the dispatcher, with the callback registered on it, before the tilt part starts.
    TarvoEngine::Object::DestroyImmediate(Game::UpdateDispatcher::get_Instance()->get_gameObject());

    qv::Ref<TarvoEngine::GameObject> tile = Make("Tile");
    qv::Ref<Game::MotionTilt> tilt = tile->AddComponent<Game::MotionTilt>();
    // The first call only records where the tile stands, so it gives no tilt.
    tilt->Tilt(0.0f);
    EXPECT_EQ(tilt->get_Angle(), 0.0f);
    tile->get_transform()->set_position(Vector3{0.5f, 0.0f, 0.0f});
    tilt->Tilt(0.0f);
    EXPECT_FLOAT_EQ(tilt->get_Angle(), 15.0f) << "30 degrees a unit, no spring in no time";
    float before = tilt->get_Angle();
    // The tile now stays still, so only the spring acts. Over 20 steps of 0.05 s the angle must
    // fall at every step and end between 0 and 0.5, without swinging past zero.
    for (int i = 0; i < 20; ++i)
    {
        tilt->Tilt(0.05f);
        EXPECT_LT(tilt->get_Angle(), before);
        before = tilt->get_Angle();
    }
    EXPECT_LT(tilt->get_Angle(), 0.5f);
    EXPECT_GT(tilt->get_Angle(), 0.0f);
}

namespace RatingStandIns
{
// Global because the replacement is installed as a plain function pointer and cannot carry state.
// The test sets it to 0 before use.
int g_RatingCalls = 0;
bool CountedRating()
{
    ++g_RatingCalls;
    return true;
}
} // namespace RatingStandIns

TEST_F(MenuBehavioursTest, TheRatingIsAskedOnlyOnTheDevicePlatform)
{
    ScopedInternalCall<decltype(Game::icall::AppStoreRating_Plugin_HasRatedApp)> rated{
        Game::icall::AppStoreRating_Plugin_HasRatedApp, &RatingStandIns::CountedRating};
    RatingStandIns::g_RatingCalls = 0;
    {
        // This platform scope closes before the next one opens, so the two overrides do not
        // overlap.
        ScopedPlatform platform(7);
        EXPECT_FALSE(Game::AppStoreRating::HasRatedApp());
        EXPECT_EQ(RatingStandIns::g_RatingCalls, 0) << "no native call";
    }
    ScopedPlatform platform(8);
    EXPECT_TRUE(Game::AppStoreRating::HasRatedApp());
    // The count was still 0 after the first platform, so this one call comes from the second.
    EXPECT_EQ(RatingStandIns::g_RatingCalls, 1);
}
} // namespace GameTest::MenuBehavioursSuite
