// The rod a graph lets go of, on frames of a set time with a game controller counting input
// blocks: Release locked at once still returns and raises Returned once, after giving its one block
// back; a second Release takes no second block; a rod that cannot move answers at once; a rod
// destroyed on the way gives its block back.
#include "Game/Core/GameController.h"
#include "Game/Scripts/PuzzleItems/ReturnSliderItem.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest::ReturnSliderTests
{
using TarvoEngine::Vector3;

class ReturnSliderTest : public PuzzleFixture
{
  protected:
    // A rod along +x of the given length, pulled out to 0.8 and active; Returned is counted with the
    // block count seen then.
    void Rod(float length = 1.0f)
    {
        controller = Add<Game::GameController>(Make("Game Controller"));
        qv::Ref<TarvoEngine::GameObject> go = Make("Return Rod");
        receiver = Add<Game::TouchReceiver>(go);
        rod = Add<Game::ReturnSliderItem>(go);
        rod->axis = Vector3{1.0f, 0, 0};
        rod->length = length;
        rod->slideClip = Clip("slide.wav", 0.5f);
        rod->Start();
        rod->SetState(2);
        rod->get_transform()->set_localPosition(Vector3{0.8f * (length > 0.0f ? length : 0.0f), 0, 0});
        rod->add_Returned(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
            {
                EXPECT_EQ(sender.get(), static_cast<System::Object*>(rod.get()));
                ++returned;
                blocksAtReturned = controller->InputBlockCount();
            }));
    }
    // Frames of 0.1 s while the engine would run the rod (it is enabled); the number run.
    int FramesUntilReturned(int limit = 100)
    {
        int n = 0;
        for (s_DeltaTime = 0.1f; returned == 0 && n < limit; ++n)
            if (rod->get_enabled())
                rod->Update();
        return n;
    }
    float X() { return rod->get_transform()->get_localPosition().x; }
    qv::Ref<TarvoEngine::AudioSource> Loop() { return rod->get_gameObject()->GetComponent<TarvoEngine::AudioSource>(); }

    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::ReturnSliderItem> rod;
    int returned = 0;
    int32_t blocksAtReturned = -1;
};

TEST_F(ReturnSliderTest, ReleasedAndLockedAtOnceItStillReturnsAndRaisesReturnedAfterGivingItsBlockBack)
{
    Rod();
    rod->Release();
    EXPECT_EQ(controller->InputBlockCount(), 1);
    ASSERT_FALSE(Loop().IsNull());
    EXPECT_TRUE(Loop()->get_isPlaying());
    EXPECT_EQ(Loop()->get_volume(), 0.0f) << "the loop starts silent";
    // The graph locks it in the same step: it keeps moving.
    rod->SetState(0);
    EXPECT_TRUE(rod->get_enabled());
    EXPECT_TRUE(rod->get_Releasing());
    s_DeltaTime = 0.1f;
    rod->Update();
    rod->Update();
    EXPECT_LT(X(), 0.8f) << "on its way while locked";
    EXPECT_EQ(returned, 0);
    // A touch on the way is handed back.
    receiver->AddTouch(TouchAt(rod->get_transform()->get_position()));
    EXPECT_EQ(receiver->get_TouchCount(), 0);
    EXPECT_LT(FramesUntilReturned(), 100);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(blocksAtReturned, 0) << "the block is given back before Returned";
    EXPECT_LT(X(), Game::PuzzleItemMultiSlider::kHomeZone);
    EXPECT_FALSE(rod->get_Releasing());
    EXPECT_FALSE(rod->get_enabled()) << "at rest and locked it stays off";
    for (int i = 0; i < 5; ++i)
        rod->Update();
    EXPECT_EQ(returned, 1) << "once per release";
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

TEST_F(ReturnSliderTest, ASecondReleaseOnTheWayTakesNoSecondBlockAndALaterOneStartsAgain)
{
    Rod();
    rod->Release();
    rod->Update();
    rod->Release();
    EXPECT_EQ(controller->InputBlockCount(), 1);
    FramesUntilReturned();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // Pulled out again and released: a new return, a new block, a second Returned.
    rod->SetState(2);
    rod->get_transform()->set_localPosition(Vector3{0.5f, 0, 0});
    rod->Release();
    EXPECT_EQ(controller->InputBlockCount(), 1);
    returned = 0;
    FramesUntilReturned();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

TEST_F(ReturnSliderTest, ARodThatCannotMoveAnswersReleaseAtOnceWithoutABlock)
{
    FailedAsserts asserts;
    Rod(0.0f);
    EXPECT_FALSE(asserts.empty()) << "the bad track is reported at Start";
    rod->Release();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(blocksAtReturned, 0);
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

TEST_F(ReturnSliderTest, DestroyedOnTheWayItGivesItsBlockBack)
{
    Rod();
    rod->Release();
    rod->Update();
    ASSERT_EQ(controller->InputBlockCount(), 1);
    rod->OnDestroy();
    EXPECT_EQ(controller->InputBlockCount(), 0);
    EXPECT_EQ(returned, 0);
}
} // namespace GameTest::ReturnSliderTests
