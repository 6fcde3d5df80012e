// The full-screen video player on frames of 1/8 s: the folder by the main camera's aspect (exactly
// 4:3 and 16:9; without one, 4:3), the file-name part of a path or address, the control mode, and
// the order of the movie, the post-play delay, Finished and the input release.
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Objects/VideoPlayer.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Input.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::VideoPlayerSuite
{
using TarvoEngine::Color;

// What the platform's movie player was asked: the path and the control mode.
std::vector<std::string>& Movies()
{
    static std::vector<std::string> asked;
    return asked;
}
bool RecordMovie(qv::Ref<System::String> path, Color&, TarvoEngine::FullScreenMovieControlMode control,
                 TarvoEngine::FullScreenMovieScalingMode scaling)
{
    Movies().push_back(path->ToUtf8() + " " + std::to_string(static_cast<int>(control)) + " " +
                       std::to_string(static_cast<int>(scaling)));
    return true;
}

class VideoPlayerTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        // After the world is made: its registration would put the natives back.
        movieCall.emplace(TarvoEngine::icall::Handheld_INTERNAL_CALL_PlayFullScreenMovie, &RecordMovie);
        s_DeltaTime = 0.125f;
        Movies().clear();
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        touches = Add<Game::ControlManagerPC>(Make("Controls"));
        Game::TouchInterface::S().s_Instance = touches;
        player = Add<Game::VideoPlayer>(Make("Movies"));
    }
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        player = nullptr;
        fader = nullptr;
        touches = nullptr;
        PuzzleFixture::TearDown();
        movieCall.reset();
    }
    // The player's update, then the fader's (whose completion starts the movie).
    void Frame()
    {
        player->Update();
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
    }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Handheld_INTERNAL_CALL_PlayFullScreenMovie)>>
        movieCall;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<Game::VideoPlayer> player;
};

TEST_F(VideoPlayerTest, TheFolderFollowsTheAspectAndOnlyTheFileNameIsKept)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    const std::string standard = Game::GraphRuntimeLiterals::MovieFolderStandard()->ToUtf8();
    const std::string wide = Game::GraphRuntimeLiterals::MovieFolderWide()->ToUtf8();
    struct Case
    {
        float aspect;
        const char* name;
        std::string path;
    };
    for (const Case& c : {Case{1.3333334f, "m.mp4", standard + "/m.mp4"}, Case{16.0f / 9.0f, "m.mp4", wide + "/m.mp4"},
                          Case{1.25f, "a/b/m.mp4", standard + "/m.mp4"},
                          Case{16.0f / 9.0f, "../../m.mp4", wide + "/m.mp4"}, Case{2.0f, "a\\m.mp4", wide + "/m.mp4"}})
    {
        camera->set_aspect(c.aspect);
        EXPECT_EQ(Game::VideoPlayer::MoviePathFor(Text(c.name))->ToUtf8(), c.path) << c.aspect << " " << c.name;
    }
    // Without a main camera a path or a web address is cut to its file name too, in the 4:3 folder.
    camera->get_gameObject()->SetActive(false);
    ASSERT_FALSE(qv::IsLive(TarvoEngine::Camera::get_main().get()));
    for (const char* name : {"http://example.invalid/m.mp4", "../../m.mp4", "/tmp/m.mp4", "m.mp4"})
        EXPECT_EQ(Game::VideoPlayer::MoviePathFor(Text(name))->ToUtf8(), standard + "/m.mp4") << name;
    camera->get_gameObject()->SetActive(true);
}

TEST_F(VideoPlayerTest, FinishedComesOneSecondAfterPlaybackStartsBeforeTheInputIsReleased)
{
    TarvoEngine::Camera::get_main()->set_aspect(16.0f / 9.0f);
    int finished = 0;
    bool capturedAtFinish = false;
    player->add_Finished(qv::MakeDelegateFromLambda<Game::VideoPlayer::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
        {
            ++finished;
            capturedAtFinish = touches->get_IsInputCaptured();
        }));
    player->Play(Text("intro/clip.mp4"), false, 1, 0);
    EXPECT_EQ(player->State, Game::VideoPlayer::kFadingOut);
    EXPECT_TRUE(touches->get_IsInputCaptured());
    int frames = 0;
    while (player->State == Game::VideoPlayer::kFadingOut && frames < 20)
    {
        Frame();
        ++frames;
    }
    ASSERT_EQ(player->State, Game::VideoPlayer::kPlayed);
    ASSERT_EQ(Movies().size(), 1u);
    EXPECT_EQ(Movies()[0], Game::GraphRuntimeLiterals::MovieFolderWide()->ToUtf8() + "/clip.mp4 3 1")
        << "not skippable: no controls";
    EXPECT_TRUE(player->MoviePath.IsNull());
    // One second of game time: eight frames, Finished in the ninth (the timer drops below 0).
    for (int i = 0; i < 8; ++i)
    {
        Frame();
        EXPECT_EQ(finished, 0) << i;
    }
    Frame();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(capturedAtFinish) << "the screen is still covered and the input held";
    EXPECT_EQ(player->State, Game::VideoPlayer::kFadingBack);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(touches->get_IsInputCaptured()) << "released after the fade back";
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player->State, Game::VideoPlayer::kFadingBack) << "until Reset";
    player->Reset();
    EXPECT_EQ(player->State, Game::VideoPlayer::kIdle);

    // Skippable: a touch cancels it (control mode 2).
    player->PlayWithColour(Text("b.mp4"), true, 0, 0, Color{1.0f, 1.0f, 1.0f, 1.0f});
    for (int i = 0; i < 10 && player->State == Game::VideoPlayer::kFadingOut; ++i)
        Frame();
    ASSERT_EQ(Movies().size(), 2u);
    EXPECT_EQ(Movies()[1], Game::GraphRuntimeLiterals::MovieFolderWide()->ToUtf8() + "/b.mp4 2 0");
}
} // namespace GameTest::VideoPlayerSuite
