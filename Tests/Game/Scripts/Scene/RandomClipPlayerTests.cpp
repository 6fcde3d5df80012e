// The ambient clip player on the mixer stand-in, frames of 1/8 s with the mixer moved on first:
// the fixed pause counted from the frame a clip is found finished, group switches that let the
// playing clip end, every clip of a group chosen, an empty group, and the saved group (a hostile
// one clamped, a graph's group 3 giving group 2).
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <set>

namespace GameTest
{
namespace
{
// Runs one ambient player at a time: Player builds and starts it, Frame and Frames step it, and
// the tests read what happened from the letters they return.
class ClipPlayerTest : public PuzzleFixture
{
  protected:
    // An eighth of a second is exact in binary, so repeated subtraction from pauses such as 0.5 or
    // 0.25 reaches zero without rounding and the frame counts below are exact.
    static constexpr float kFrame = 0.125f;

    // Builds a started player with a fixed pause. Group 2 is left empty. A second call in the same
    // test replaces the player, so Frame and Frames then step the new one.
    qv::Ref<Game::RandomClipPlayer> Player(float delay, std::initializer_list<qv::Ref<TarvoEngine::AudioClip>> group0,
                                           std::initializer_list<qv::Ref<TarvoEngine::AudioClip>> group1 = {})
    {
        // A fixed seed makes the clip choices the same on each run, which the test that waits to
        // hear all three clips relies on.
        TarvoEngine::Random::InitState(11);
        player = Add<Game::RandomClipPlayer>(Make("Ambience"));
        // With both limits equal, a pause drawn between them can have just one length.
        player->minDelay = player->maxDelay = delay;
        player->clips0 = Array(group0);
        player->clips1 = Array(group1);
        player->clips2 = Array({});
        // Start comes after the delays and groups are set, so the first pause already uses them.
        player->Start();
        return player;
    }
    static qv::Ref<Game::AudioClipArray> Array(std::initializer_list<qv::Ref<TarvoEngine::AudioClip>> clips)
    {
        qv::Ref<Game::AudioClipArray> a = Game::AudioClipArray::New(static_cast<int32_t>(clips.size()));
        int32_t i = 0;
        for (const auto& c : clips)
            a->Data()[i++] = c;
        return a;
    }
    // One frame; answers what happened: 's' a clip started, 'f' a finished clip was found, '.' else.
    char Frame()
    {
        // The mixer moves before Update, so a clip that ends within this frame can be found
        // finished in the same frame.
        AudioFrame();
        s_DeltaTime = kFrame;
        // The countdown's sign tells the two states apart: it is negative while a clip plays and
        // zero or more during a pause. Frame reports the crossings between them.
        const float before = player->get_Countdown();
        player->Update();
        const float after = player->get_Countdown();
        if (before >= 0.0f && after < 0.0f)
            return 's';
        if (before < 0.0f && after >= 0.0f)
            return 'f';
        // This also covers an empty group's turn: the pause runs out and a new one is drawn within
        // one Update, so no negative value is seen here.
        return '.';
    }
    std::string Frames(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += Frame();
        return s;
    }
    qv::Ref<Game::RandomClipPlayer> player;
};

TEST_F(ClipPlayerTest, EqualDelaysGiveAFixedPauseFromTheFrameTheClipIsFoundFinished)
{
    // The clip is shorter than one frame, so the pauses make up most of each cycle.
    qv::Ref<TarvoEngine::AudioClip> only = Clip("drip.wav", 0.1f);
    Player(0.5f, {only});
    const std::string frames = Frames(40);
    // A pause of 0.5 s runs out exactly in the fourth frame of 1/8 s: it plays then.
    EXPECT_EQ(frames.find('s'), 3u) << "nothing before the first pause of four frames has run out: " << frames;
    size_t cycles = 0;
    for (size_t f = frames.find('f'); f != std::string::npos; f = frames.find('f', f + 1))
    {
        // The pause of 0.5 s already loses 0.125 s in the frame that draws it, leaving 0.375 s.
        // The next three frames bring it to 0.25, 0.125 and 0, so the start is three letters after
        // the 'f'.
        const size_t next = frames.find('s', f);
        // The 40 frames may end inside a pause, which then has no start to measure.
        if (next == std::string::npos)
            break;
        EXPECT_EQ(next - f, 3u) << "the pause counts the frame it was drawn in: " << frames;
        ++cycles;
    }
    // Without a minimum the loop above could pass having compared nothing.
    EXPECT_GE(cycles, 3u) << frames;
    EXPECT_EQ(player->get_Source()->get_clip().get(), only.get()) << "a one-clip group always plays it";
}

TEST_F(ClipPlayerTest, ASwitchLetsThePlayingClipFinishAndTheNextComesFromTheNewGroup)
{
    qv::Ref<TarvoEngine::AudioClip> wind = Clip("wind.wav", 0.5f);
    qv::Ref<TarvoEngine::AudioClip> creak = Clip("creak.wav", 0.1f);
    Player(0.25f, {wind}, {creak});
    // The pause of 0.25 s takes two frames, so the wind clip starts in the second and the switch
    // below happens while it plays.
    ASSERT_EQ(Frames(2), ".s");
    player->SetClipGroup(1);
    EXPECT_EQ(player->get_ClipGroup(), 1);
    // Three frames are 0.375 s, less than the clip's 0.5 s, so no finish may be reported yet.
    const std::string during = Frames(3);
    EXPECT_EQ(during, "...");
    EXPECT_TRUE(player->get_Source()->get_isPlaying());
    EXPECT_EQ(player->get_Source()->get_clip().get(), wind.get());
    // Twenty frames are 2.5 s, enough for the rest of the wind clip and the pause after it. The
    // source keeps its last clip, so the check below holds even if the creak has ended by then.
    const std::string after = Frames(20);
    ASSERT_NE(after.find('s'), std::string::npos) << after;
    EXPECT_EQ(player->get_Source()->get_clip().get(), creak.get());
}

TEST_F(ClipPlayerTest, EveryClipOfAGroupIsChosenAndAnEmptyGroupPlaysNothingButDrawsANewPause)
{
    qv::Ref<TarvoEngine::AudioClip> clips[] = {Clip("a.wav", 0.05f), Clip("b.wav", 0.05f), Clip("c.wav", 0.05f)};
    Player(0.25f, {clips[0], clips[1], clips[2]});
    // Clips are told apart by address; the array above keeps them alive, so no address can be used
    // again.
    std::set<const void*> heard;
    for (int i = 0; i < 200; ++i)
        if (Frame() == 's')
            heard.insert(player->get_Source()->get_clip().get());
    EXPECT_EQ(heard.size(), 3u);

    // From here the frames drive a second player whose selected group 0 has no clips.
    Player(0.25f, {}, {clips[0]});
    const std::string frames = Frames(8);
    EXPECT_EQ(frames.find('s'), std::string::npos) << frames;
    EXPECT_FALSE(player->get_Source()->get_isPlaying());
    EXPECT_GT(player->get_Countdown(), 0.0f) << "a new pause after each empty turn";
    player->SetClipGroup(1);
    // At most two frames of the current pause of 0.25 s are left, so four are enough for the new
    // group to start.
    EXPECT_NE(Frames(4).find('s'), std::string::npos);
    EXPECT_EQ(player->get_Source()->get_clip().get(), clips[0].get());
}

TEST_F(ClipPlayerTest, TheSavedGroupReturnsOnLoadAfterStartAndABadOneIsClampedWithOneAssertion)
{
    FailedAsserts asserted;
    Player(1.0f, {});
    player->SetClipGroup(2);
    qv::Ref<Game::SavedState> saved = player->CreateState();
    player->SaveState(saved);
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "RandomClipPlayer+State");
    qv::Ref<Game::RandomClipPlayer> restored = Add<Game::RandomClipPlayer>(Make("Restored"));
    // Loading before Start has no lasting effect, because Start selects group 0 again. A saved
    // group must therefore be loaded after Start.
    restored->LoadState(saved, 1);
    restored->Start();
    EXPECT_EQ(restored->get_ClipGroup(), 0) << "start selects group 0";
    restored->LoadState(saved, 1);
    EXPECT_EQ(restored->get_ClipGroup(), 2);
    EXPECT_TRUE(asserted.empty());

    // Valid groups are 0 to 2. The value 3 is the first one past the end and would get through a
    // check that compares with the count by "greater than" alone.
    const struct
    {
        int32_t group;
        int32_t kept;
    } hostile[] = {{5, 2}, {-1, 0}, {3, 2}};
    for (const auto& h : hostile)
    {
        // Both records are emptied for each row, so the counts of one below belong to this load.
        asserted.clear();
        LogLines().clear();
        // The record is changed in place, and the same one is loaded again for each row.
        qv::As<Game::RandomClipPlayer::State>(saved)->clipGroup = h.group;
        restored->LoadState(saved, 1);
        EXPECT_EQ(restored->get_ClipGroup(), h.kept) << h.group;
        EXPECT_EQ(asserted.size(), 1u) << h.group;
        EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                                [](const std::string& l)
                                { return l[0] == '2' && l.find("Restored") != std::string::npos; }),
                  1)
            << h.group;
    }

    // A graph's group 3: one assertion and one warning naming the object, group 2.
    asserted.clear();
    LogLines().clear();
    restored->SetClipGroup(3);
    EXPECT_EQ(restored->get_ClipGroup(), 2);
    EXPECT_EQ(asserted.size(), 1u);
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                            [&](const std::string& l)
                            {
                                // The first 3 is the group asked for and the second is the number
                                // of groups.
                                return l.find("RandomClipPlayer: clip group 3 of 3 on " +
                                              restored->get_gameObject()->get_name()->ToUtf8()) != std::string::npos;
                            }),
              1);
    EXPECT_EQ(Game::RandomClipPlayer::S().GroupCount, 3);
}
} // namespace
} // namespace GameTest
