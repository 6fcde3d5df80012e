// The full-screen picture on frames of 1/8 s with fades of 1/4 s: the states through both fades,
// the picture drawn only while it shows, Finished raised once before the last clear ends with the
// input still held, touches ignored outside the picture, refused shows, and the input released and
// the fade cleared when the component goes away mid-sequence.
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Scene/FullScreenImage.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <string>

namespace GameTest::FullScreenImageSuite
{
using Game::FullScreenImage;

// Plays the picture's sequence by updating the screen fader by hand and checks the picture's
// state, the captured input and the Finished event after a number of frames. The picture itself is
// never updated here, so it moves on through the fader's progress and through touches. Show begins
// a fade to the colour, the picture then waits for a touch, and a second pair of fades leads back
// to idle. The fader and the controls are real components, so their state can be checked as well.
class FullScreenImageTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 0.125f;
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        touches = Add<Game::ControlManagerPC>(Make("Controls"));
        // The instance is static and set by hand, so the teardown must clear it, or it would
        // outlast the controls.
        Game::TouchInterface::S().s_Instance = touches;
        picture = Add<FullScreenImage>(Make("Picture"));
        // Two empty entries are enough, since the tests look at the index and not at the textures.
        // Indices 0 and 1 are valid.
        picture->images = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(2);
        picture->Awake();
    }
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        picture = nullptr;
        fader = nullptr;
        touches = nullptr;
        PuzzleFixture::TearDown();
    }
    void Frame(int n = 1)
    {
        // The engine does not update an inactive object, so the helper leaves the fader out while
        // its object is switched off.
        for (int i = 0; i < n; ++i)
            if (fader->get_gameObject()->get_activeSelf())
                fader->Update();
    }
    void Tap() { picture->OnTouch(TarvoEngine::Vector2{10.0f, 10.0f}); }
    // The fade of 0.25 s takes two frames of 0.125 s.
    void Show() { picture->Show(1, 0.0f, 0.0f, 0.0f, 1.0f, 0.25f); }
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<FullScreenImage> picture;
};

TEST_F(FullScreenImageTest, ThePictureShowsBetweenTheFadesAndFinishedComesOnceWithTheInputHeld)
{
    int finished = 0;
    std::string heldAt;
    // The handler holds references to locals of this test, so Finished must not be raised after
    // the test body has returned.
    picture->add_Finished(qv::MakeDelegateFromLambda<FullScreenImage::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
        {
            ++finished;
            // Recorded inside the handler, because the order is the point: by the time Frame
            // returns, input and fader may have moved on.
            heldAt = std::string(touches->get_IsInputCaptured() ? "held" : "released") + ", fader state " +
                     std::to_string(fader->get_State());
        }));
    EXPECT_FALSE(picture->get_enabled()) << "idle and asleep";
    Show();
    EXPECT_EQ(picture->get_State(), FullScreenImage::kFadingIn);
    EXPECT_TRUE(picture->get_enabled());
    EXPECT_TRUE(touches->get_IsInputCaptured());
    Tap(); // ignored while fading to the colour
    // Two frames complete the fade to the colour. The third leaves the picture showing with the
    // clearing fade still under way.
    Frame(3);
    EXPECT_EQ(picture->get_State(), FullScreenImage::kShowing);
    EXPECT_TRUE(fader->IsFadingClear());
    // Three more frames finish the clearing fade, and without a touch nothing further happens.
    Frame(3);
    EXPECT_EQ(picture->get_State(), FullScreenImage::kShowing) << "the picture waits for a touch";
    EXPECT_EQ(finished, 0);
    Tap();
    EXPECT_TRUE(fader->IsFadingToColour());
    // The same count again: the colour is reached, Finished is raised, and the last clearing fade
    // has begun but not ended.
    Frame(3);
    EXPECT_EQ(picture->get_State(), FullScreenImage::kFadingOut);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(heldAt, "held, fader state " + std::to_string(Game::ScreenFader::kFadingClear));
    Tap(); // ignored while clearing
    Frame(3);
    EXPECT_EQ(picture->get_State(), FullScreenImage::kIdle);
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_FALSE(picture->get_enabled());
    EXPECT_EQ(finished, 1);
    // The index of the last picture shown stays readable after the sequence.
    EXPECT_EQ(picture->get_ImageIndex(), 1);
}

// With two images, index 2 is the first one past the end. The running case asks for the valid
// index 0, so it is refused for the running sequence alone.
TEST_F(FullScreenImageTest, ShowIsRefusedWhileRunningOrPastTheImages)
{
    const struct
    {
        const char* what;
        bool running;
        int32_t index;
        bool arrayMissing;
    } cases[] = {
        {"running", true, 0, false},
        {"past the images", false, 2, false},
        {"a negative index", false, -1, false},
        {"no images", false, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.running)
            Show();
        if (c.arrayMissing)
            picture->images = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(0);
        // Taken after the case is set up, so a running sequence is compared with its own state and
        // captured input.
        const int32_t state = picture->get_State(), index = picture->get_ImageIndex();
        const bool captured = touches->get_IsInputCaptured();
        FailedAsserts asserts;
        picture->Show(c.index, 1.0f, 1.0f, 1.0f, 1.0f, 0.25f);
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find("Picture"), std::string::npos);
        EXPECT_EQ(picture->get_State(), state);
        EXPECT_EQ(touches->get_IsInputCaptured(), captured);
        // In the running case the index must stay 1, which shows that a refused call does not
        // store its argument first.
        EXPECT_EQ(picture->get_ImageIndex(), index);
        picture->set_enabled(false); // ends a running sequence
        picture->images = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(2);
    }
}

TEST_F(FullScreenImageTest, GoingAwayMidSequenceReleasesTheInputAndClearsTheFade)
{
    // Disabling comes first, because after the second pass the picture no longer exists.
    for (bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        Show();
        Frame(3);
        ASSERT_EQ(picture->get_State(), FullScreenImage::kShowing);
        Tap();
        // One frame is half of the fade to the colour, so the sequence is cut off with the screen
        // partly covered.
        Frame(1);
        ASSERT_TRUE(touches->get_IsInputCaptured());
        if (destroy)
            TarvoEngine::Object::DestroyImmediate(picture);
        else
            picture->set_enabled(false);
        EXPECT_FALSE(touches->get_IsInputCaptured());
        EXPECT_TRUE(fader->IsFadingClear());
        // Nothing but the fader is left to run; four frames are more than the two a fade needs.
        Frame(4);
        EXPECT_EQ(fader->get_State(), Game::ScreenFader::kClear);
        if (!destroy)
        {
            EXPECT_EQ(picture->get_State(), FullScreenImage::kIdle);
            Show(); // usable again
            EXPECT_EQ(picture->get_State(), FullScreenImage::kFadingIn);
            picture->set_enabled(false);
            // Lets the fade clear completely, so the destroying pass starts from a clear screen.
            Frame(4);
        }
    }
}
} // namespace GameTest::FullScreenImageSuite
