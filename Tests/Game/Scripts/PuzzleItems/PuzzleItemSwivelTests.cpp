// The swivel at frames of 1/60 s: finger moves turn it about world up (opposite ways for right and
// left) and tilt it about its own left axis, within +-45 degrees; the damping; the rolling sound
// while paused and not. The touch and message items; the inert item through the game controller
// lives with the controller's tests.
#include "Game/Objects/HUD.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwivel.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTouch.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <cmath>
#include <limits>
#include <string>

namespace GameTest::SwivelSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

float g_SwivelTimeScale = 1.0f;
float SwivelTimeScale()
{
    return g_SwivelTimeScale;
}
void SetSwivelTimeScale(float v)
{
    g_SwivelTimeScale = v;
}

class SwivelTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        qv::Ref<TarvoEngine::GameObject> go = Make("Swivel");
        receiver = Add<Game::TouchReceiver>(go);
        item = Add<Game::PuzzleItemSwivel>(go);
        item->Start();
        item->SetState(2);
    }
    // One frame of a finger moved by `pixels`, then the item's update.
    void Drag(Vector2 pixels, int frames)
    {
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        for (int i = 0; i < frames; ++i)
        {
            touch->previousPixelPosition = Vector2{500, 250};
            touch->pixelPosition = Vector2{500, 250} + pixels;
            item->OnTouchUpdate(touch);
            item->Update();
        }
    }
    void Coast(int frames)
    {
        for (int i = 0; i < frames; ++i)
            item->Update();
    }
    static float AngleBetween(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }

    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemSwivel> item;
};

TEST_F(SwivelTest, FingerMovesTurnAndTiltOppositeWaysAndStopAtTheirLimits)
{
    const struct
    {
        Vector2 pixels;
        Vector2 angles; // after 60 frames of the drag: at the limit either way
        Vector3 axis;
    } drags[] = {
        {{5, 0}, {-45, 0}, {0, 1, 0}}, // right: turns the negative way about up
        {{-5, 0}, {45, 0}, {0, 1, 0}},
        {{0, 5}, {0, 45}, {-1, 0, 0}}, // up: tilts about its own left axis
        {{0, -5}, {0, -45}, {-1, 0, 0}},
    };
    for (const auto& d : drags)
    {
        item->angles = Vector2{0, 0};
        item->velocity = Vector2{0, 0};
        // 20 deg/s for three frames: exactly 1 degree of turn or tilt.
        Drag(d.pixels, 3);
        const float sign = d.angles.x + d.angles.y > 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(std::fabs(item->angles.x) + std::fabs(item->angles.y), 1.0f, 1e-4f);
        EXPECT_NEAR(AngleBetween(item->get_transform()->get_rotation(), Quaternion::AngleAxis(sign, d.axis)), 0.0f,
                    0.05f);
        Drag(d.pixels * 20.0f, 60);
        EXPECT_EQ(item->angles.x, d.angles.x);
        EXPECT_EQ(item->angles.y, d.angles.y);
        EXPECT_NEAR(AngleBetween(item->get_transform()->get_rotation(), Quaternion::AngleAxis(sign * 45.0f, d.axis)),
                    0.0f, 0.05f);
    }
}

TEST_F(SwivelTest, TheVelocityIsClampedAndFallsToTwoPercentInASecond)
{
    item->turnRange = Vector2{-1000, 1000};
    Drag(Vector2{100, 0}, 1);
    EXPECT_NEAR(item->velocity.x, 200.0f * std::pow(0.02f, 1.0f / 60.0f), 1e-3f) << "clamped to maxSpeed first";
    item->velocity = Vector2{100, 0};
    Coast(60);
    EXPECT_NEAR(item->velocity.x, 2.0f, 1e-3f);
    // A finger move that is not a number is dropped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Drag(Vector2{nan, 0}, 1);
    EXPECT_TRUE(std::isfinite(item->velocity.x));
    EXPECT_TRUE(std::isfinite(item->angles.x));
}

TEST_F(SwivelTest, TheRollingSoundFollowsTheSpeedAndNeverStartsWhilePaused)
{
    qv::Ref<TarvoEngine::AudioSource> roll = Add<TarvoEngine::AudioSource>(Make("Roll"));
    roll->set_clip(Clip("roll.wav", 2.0f));
    item->rollSource = roll;
    item->rollSoundSpeed = 10.0f;
    // The pause sets the time scale: kept here.
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeScale)> getScale{
        TarvoEngine::icall::Time_get_timeScale, &SwivelTimeScale};
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_set_timeScale)> setScale{
        TarvoEngine::icall::Time_set_timeScale, &SetSwivelTimeScale};
    qv::Ref<Game::PauseManager> pause = Add<Game::PauseManager>(Make("Pause"));
    pause->SetPaused(true, false);
    item->velocity = Vector2{5, 0};
    Coast(1);
    EXPECT_FALSE(roll->get_isPlaying());
    EXPECT_FLOAT_EQ(roll->get_volume(), 0.5f);
    pause->SetPaused(false, false);
    item->velocity = Vector2{0, 20};
    Coast(1);
    EXPECT_TRUE(roll->get_isPlaying());
    EXPECT_FLOAT_EQ(roll->get_volume(), 1.0f);
    // Below 1 % of full speed it is not started again.
    roll->Stop();
    item->velocity = Vector2{0.05f, 0};
    Coast(1);
    EXPECT_FALSE(roll->get_isPlaying());
    EXPECT_FLOAT_EQ(roll->get_volume(), 0.005f);
}

TEST_F(SwivelTest, ASaveBringsBackTheSideItWasLeftAtAndABadAngleTheRestPose)
{
    Drag(Vector2{-10, 6}, 30); // 40 degrees of turn and 24 of tilt a second, for half a second
    const Vector2 left = item->angles;
    ASSERT_NEAR(left.x, 20.0f, 1e-3f);
    ASSERT_NEAR(left.y, 12.0f, 1e-3f);
    const Quaternion pose = item->get_transform()->get_rotation();
    qv::Ref<Game::SavedState> record = SavedThroughTheFile(item);
    ASSERT_FALSE(record.IsNull());

    // A fresh swivel at another start pose comes back to the saved side of its own rest pose.
    qv::Ref<TarvoEngine::GameObject> go = Make("Swivel Again");
    Add<Game::TouchReceiver>(go);
    qv::Ref<Game::PuzzleItemSwivel> again = Add<Game::PuzzleItemSwivel>(go);
    again->Start();
    again->LoadState(record, 0);
    EXPECT_EQ(again->angles.x, left.x);
    EXPECT_EQ(again->angles.y, left.y);
    EXPECT_EQ(again->velocity.get_sqrMagnitude(), 0.0f);
    EXPECT_EQ(again->get_State(), 2);
    EXPECT_NEAR(AngleBetween(again->get_transform()->get_rotation(), pose), 0.0f, 0.05f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Vector2 stored, loaded;
        size_t warnings;
    } rows[] = {{{nan, 10}, {0, 0}, 1}, {{90, -60}, {45, -45}, 0}};
    for (const auto& row : rows)
    {
        FailedAsserts failed;
        LogLines().clear();
        qv::As<Game::PuzzleItemSwivelState>(record)->angles = row.stored;
        again->LoadState(record, 0);
        EXPECT_EQ(again->angles.x, row.loaded.x) << row.stored.x;
        EXPECT_EQ(again->angles.y, row.loaded.y) << row.stored.x;
        EXPECT_EQ(WarningLines().size(), row.warnings) << row.stored.x;
        EXPECT_EQ(failed.size(), row.warnings) << row.stored.x;
    }
}

class TouchItemTest : public PuzzleFixture
{
};

// Made as the scene makes them, the items without fields of their own start with the base's
// initial values, so their saved record (hint set -1) loads back: a solved touch item stays solved.
TEST_F(TouchItemTest, ItemsWithoutFieldsOfTheirOwnStartAsAnyItemAndLoadTheirRecord)
{
    qv::Ref<Game::PuzzleItem> items[] = {Add<Game::PuzzleItemTouch>(Make("Touch")),
                                         Add<Game::PuzzleItemDoNothing>(Make("Inert"))};
    for (const qv::Ref<Game::PuzzleItem>& item : items)
    {
        const std::string name = item->get_gameObject()->get_name()->ToUtf8();
        EXPECT_EQ(item->get_HintSetIndex(), -1) << name;
        EXPECT_TRUE(item->get_HintAvailable()) << name;
        EXPECT_EQ(item->hintLevel, 1) << name;
        item->Start();
        item->SetState(2);
        item->Solve();
        qv::Ref<Game::SavedState> record = SavedThroughTheFile(item);
        ASSERT_FALSE(record.IsNull());
        item->ClearSolved();
        item->LoadState(record, 0);
        EXPECT_TRUE(item->get_IsSolved()) << name << ": the record was refused";
    }
}

TEST_F(TouchItemTest, TheFirstTouchSolvesAndTheMessageItemShowsItsTextAtEveryTouch)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Touch");
    qv::Ref<Game::PuzzleItemTouch> touchItem = Add<Game::PuzzleItemTouch>(go);
    touchItem->Start();
    int solved = 0;
    touchItem->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&solved](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solved; }));
    touchItem->OnTouchAdded(nullptr);
    touchItem->OnTouchAdded(nullptr);
    EXPECT_TRUE(touchItem->get_IsSolved());
    EXPECT_EQ(solved, 1) << "a second touch changes nothing";

    qv::Ref<Game::HUD> hud = Add<Game::HUD>(Make("HUD"));
    qv::Ref<Game::PuzzleItemNoInteractionMessage> remark = Add<Game::PuzzleItemNoInteractionMessage>(Make("Remark"));
    remark->messageMode = 1;
    remark->Start();
    for (int i = 0; i < 3; ++i)
    {
        // Another text each time shows that each touch hands it over again.
        const std::string text = "It will not move " + std::to_string(i);
        remark->message = Text(text.c_str());
        remark->OnTouchAdded(nullptr);
        ASSERT_FALSE(hud->get_MessageText().IsNull());
        EXPECT_EQ(hud->get_MessageText()->ToUtf8(), text);
        EXPECT_EQ(hud->get_MessageMode(), 1);
        remark->OnTouchRemoved(nullptr);
        EXPECT_FALSE(remark->get_IsSolved());
    }
}
} // namespace GameTest::SwivelSuite
