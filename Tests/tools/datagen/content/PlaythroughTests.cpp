// The playthrough writer: projection through a face's fixed camera, the touch lines and moment
// frames of a table, and the tables it refuses.
#include "tools/datagen/content/Playthrough.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace PlaythroughTests
{
using Playthrough::FixedCamera;
using Playthrough::Point;

// A room of three objects on two faces, each face's camera 5 units before the origin.
Playthrough::Scene SmallRoom()
{
    static const std::map<std::string, Vector3f> centres = {
        {"Lid", Vector3f(0.0f, 0.0f, 0.0f)}, {"Knob", Vector3f(1.0f, 0.5f, 0.0f)}, {"Far Away", Vector3f(50.0f, 0, 0)}};
    Playthrough::Scene scene;
    scene.width = 640.0f;
    scene.height = 360.0f;
    scene.colliderCentre = [](const std::string& name, Vector3f& c)
    {
        auto it = centres.find(name);
        return it != centres.end() && (c = it->second, true);
    };
    scene.faceCamera = [](const std::string& face, FixedCamera& camera)
    {
        if (face == "Front")
            camera = {Vector3f(0.0f, 0.0f, -5.0f), Quaternionf::identity(), 60.0f};
        else if (face == "Back") // behind the objects, looking the other way
            camera = {Vector3f(0.0f, 0.0f, 5.0f), EulerToQuaternion(Vector3f(0.0f, 3.14159265f, 0.0f)), 60.0f};
        else
            return false;
        return true;
    };
    scene.hudPoint = [](const std::string& point, Point& at)
    {
        if (point != "Bag")
            return false;
        at = {600.0f, 340.0f};
        return true;
    };
    return scene;
}

TEST(PlaythroughTest, AnObjectProjectsThroughItsFacesCameraOntoTheScreen)
{
    const Playthrough::Scene scene = SmallRoom();
    FixedCamera front{Vector3f(0.0f, 0.0f, -5.0f), Quaternionf::identity(), 60.0f};
    Point at;
    ASSERT_TRUE(Playthrough::Project(front, Vector3f(0, 0, 0), 640.0f, 360.0f, at));
    EXPECT_FLOAT_EQ(at.x, 320.0f);
    EXPECT_FLOAT_EQ(at.y, 180.0f);
    // One unit right and half a unit up at 5 units: tan(30 deg) * 5 units fill half the height.
    ASSERT_TRUE(Playthrough::Project(front, Vector3f(1.0f, 0.5f, 0.0f), 640.0f, 360.0f, at));
    const float half = 5.0f * std::tan(3.14159265f / 6.0f);
    EXPECT_NEAR(at.x, 320.0f + 180.0f * 1.0f / half, 0.01f);
    EXPECT_NEAR(at.y, 180.0f - 180.0f * 0.5f / half, 0.01f) << "rows count from the top";
    // Seen from behind, right and left change places; a point behind a camera has no place.
    FixedCamera back;
    ASSERT_TRUE(scene.faceCamera("Back", back));
    ASSERT_TRUE(Playthrough::Project(back, Vector3f(1.0f, 0.5f, 0.0f), 640.0f, 360.0f, at));
    EXPECT_NEAR(at.x, 320.0f - 180.0f * 1.0f / half, 0.01f);
    EXPECT_FALSE(Playthrough::Project(front, Vector3f(0.0f, 0.0f, -6.0f), 640.0f, 360.0f, at));
}

TEST(PlaythroughTest, ATableGivesTouchLinesAtItsFramesAndTheFrameOfEachMoment)
{
    using namespace Playthrough;
    const std::vector<Step> steps = {Moment("start"),      Wait(10),
                                     Tap("Lid", "Front"),  Moment("after-tap"),
                                     HudTap("Bag", 2),     Drag("Lid", "Knob", "Front", 3),
                                     Moment("after-drag"), Tap("Knob", "Back", 1)};
    Replay replay;
    std::string error;
    ASSERT_TRUE(Write(steps, SmallRoom(), 5, replay, error)) << error;
    EXPECT_EQ(replay.touches, "15 touch 1 began 320 180\n"
                              "19 touch 1 ended 320 180\n"
                              "19 touch 2 began 600 340\n"
                              "21 touch 2 ended 600 340\n"
                              "21 touch 3 began 320 180\n"
                              "22 touch 3 moved 341 170\n"
                              "23 touch 3 moved 362 159\n"
                              "24 touch 3 ended 382 149\n"
                              "24 touch 4 began 258 149\n"
                              "25 touch 4 ended 258 149\n");
    const std::vector<std::pair<std::string, int>> moments = {{"start", 5}, {"after-tap", 19}, {"after-drag", 24}};
    EXPECT_EQ(replay.moments, moments);
    // At two host ticks a frame the lines name ticks; the moments stay frames.
    Playthrough::Scene slower = SmallRoom();
    slower.ticksPerFrame = 2;
    ASSERT_TRUE(Write({Wait(10), Tap("Lid", "Front"), Moment("after")}, slower, 1, replay, error)) << error;
    EXPECT_EQ(replay.touches, "22 touch 1 began 320 180\n30 touch 1 ended 320 180\n");
    EXPECT_EQ(replay.moments, (std::vector<std::pair<std::string, int>>{{"after", 15}}));
    // A spread moves two fingers apart around the point; a HUD drag starts on the HUD point.
    ASSERT_TRUE(Write({Spread("Lid", "Front", 2), HudDrag("Bag", "Lid", "Front", 2), Moment("end")}, SmallRoom(), 0,
                      replay, error))
        << error;
    EXPECT_EQ(replay.touches, "0 touch 1 began 300 180\n"
                              "0 touch 2 began 340 180\n"
                              "1 touch 1 moved 260 180\n"
                              "1 touch 2 moved 380 180\n"
                              "2 touch 1 ended 220 180\n"
                              "2 touch 2 ended 420 180\n"
                              "2 touch 3 began 600 340\n"
                              "3 touch 3 moved 460 260\n"
                              "4 touch 3 ended 320 180\n");
    EXPECT_EQ(replay.moments, (std::vector<std::pair<std::string, int>>{{"end", 4}}));
    // A pinch moves two fingers together around the point. A drag by pixels rests a frame on its
    // point before it moves and lets go a frame after, so that the item it lands on gets every move.
    ASSERT_TRUE(Write({Pinch("Lid", "Front", 2), DragBy("Lid", "Front", -30.0f, 10.0f, 2), Moment("end")}, SmallRoom(),
                      0, replay, error))
        << error;
    EXPECT_EQ(replay.touches, "0 touch 1 began 220 180\n"
                              "0 touch 2 began 420 180\n"
                              "1 touch 1 moved 260 180\n"
                              "1 touch 2 moved 380 180\n"
                              "2 touch 1 ended 300 180\n"
                              "2 touch 2 ended 340 180\n"
                              "2 touch 3 began 320 180\n"
                              "4 touch 3 moved 305 185\n"
                              "5 touch 3 moved 290 190\n"
                              "6 touch 3 ended 290 190\n");
    EXPECT_EQ(replay.moments, (std::vector<std::pair<std::string, int>>{{"end", 6}}));
    // A message is a control line before its frame and takes none.
    ASSERT_TRUE(Write({Message("Loader NewGame"), Wait(2), Message("Loader Play 1"), Tap("Lid", "Front", 1)}, slower, 3,
                      replay, error))
        << error;
    EXPECT_EQ(replay.touches, "6 message Loader NewGame\n10 message Loader Play 1\n10 touch 1 began 320 180\n"
                              "12 touch 1 ended 320 180\n");
    // With a moment message each moment sends it with its name in its own frame, taking none.
    slower.momentMessage = "Loader Look";
    ASSERT_TRUE(Write({Moment("first"), Tap("Lid", "Front", 1), Moment("tapped"), Wait(1), Moment("later")}, slower, 3,
                      replay, error))
        << error;
    EXPECT_EQ(replay.touches, "6 message Loader Look first\n6 touch 1 began 320 180\n8 touch 1 ended 320 180\n"
                              "8 message Loader Look tapped\n10 message Loader Look later\n");
    EXPECT_EQ(replay.moments, (std::vector<std::pair<std::string, int>>{{"first", 3}, {"tapped", 4}, {"later", 5}}));
    EXPECT_TRUE(replay.looks.empty());
    // A look is a moment inside a chain: it sends the message too and is listed apart; the moments
    // file marks it.
    ASSERT_TRUE(Write({Look("flash"), Wait(1), Look("cutscene"), Wait(2), Moment("free")}, slower, 3, replay, error))
        << error;
    EXPECT_EQ(replay.touches, "6 message Loader Look flash\n8 message Loader Look cutscene\n"
                              "12 message Loader Look free\n");
    EXPECT_EQ(replay.moments, (std::vector<std::pair<std::string, int>>{{"flash", 3}, {"cutscene", 4}, {"free", 6}}));
    EXPECT_EQ(replay.looks, (std::vector<std::string>{"flash", "cutscene"}));
    const std::string folder = ::testing::TempDir();
    ASSERT_TRUE(Save(replay, folder, "playthrough-looks", error)) << error;
    std::ifstream file(folder + "/playthrough-looks.moments");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
              "flash 3 look\ncutscene 4 look\nfree 6\n");
}

TEST(PlaythroughTest, ATableNamingWhatTheRoomCannotPlaceIsRefusedWithItsStep)
{
    using namespace Playthrough;
    const struct
    {
        std::vector<Step> steps;
        const char* reason;
    } cases[] = {
        {{Wait(3), Tap("Nothing", "Front")}, "step 2: no collider for 'Nothing'"},
        {{Tap("Lid", "Side")}, "step 1: no fixed camera for the face 'Side'"},
        {{Tap("Far Away", "Front")}, "step 1: 'Far Away' is off the screen of the face 'Front'"},
        {{Drag("Lid", "Far Away", "Front")}, "step 1: 'Far Away' is off the screen"},
        {{HudTap("Pocket")}, "step 1: no HUD point 'Pocket'"},
        {{HudDrag("Pocket", "Lid", "Front")}, "step 1: no HUD point 'Pocket'"},
        {{HudDrag("Bag", "Far Away", "Front")}, "step 1: 'Far Away' is off the screen"},
        {{Spread("Nothing", "Front")}, "step 1: no collider for 'Nothing'"},
        {{Pinch("Lid", "Side")}, "step 1: no fixed camera for the face 'Side'"},
        {{DragBy("Far Away", "Front", 1.0f, 0.0f)}, "step 1: 'Far Away' is off the screen"},
        {{DragBy("Lid", "Front", 0.0f, -200.0f)}, "step 1: the drag from 'Lid' leaves the screen"},
        {{Wait(0)}, "step 1: a wait of no frames"},
        {{Moment("x"), Wait(1), Moment("x")}, "step 3: the moment 'x'"},
        {{Moment("")}, "step 1: the moment ''"},
        {{Moment("x"), Look("x"), Moment("y")}, "step 2: the look 'x' has no name or is named twice"},
        // A chain's look with no moment after it: the block it holds would never be checked.
        {{Moment("x"), Look("y"), Wait(1), Look("z"), Wait(1)}, "step 4: the look 'z' has no moment after it"},
        {{Wait(1), Message("NewGame")}, "step 2: the message 'NewGame' names no object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        Replay replay;
        std::string error;
        EXPECT_FALSE(Write(c.steps, SmallRoom(), 1, replay, error));
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

// Two fingers over an object keep off the HUD's controls (and on the screen): over its centre where
// they can, else over the nearest point of its collider as the face's camera shows it, else the step
// is refused; a touch that would begin on a control is refused. The lid is 2 units square at 5 units
// from the camera: about 62 pixels a unit, its centre at (320, 180).
TEST(PlaythroughTest, TwoFingersKeepOffTheHudsControlsWithinTheirObject)
{
    using namespace Playthrough;
    const struct
    {
        const char* what;
        std::vector<Area> controls;
        Step step;
        float y;            // the fingers' row (the first touch's start)
        const char* reason; // or the refusal
    } cases[] = {
        {"no control", {}, Spread("Lid", "Front"), 180.0f, nullptr},
        {"a control beside the fingers' reach",
         {{430.0f, 170.0f, 470.0f, 190.0f}},
         Spread("Lid", "Front"),
         180.0f,
         nullptr},
        // The row moves down past the control's edge and the margin (8 pixels), less far than up.
        {"a slot under the right finger", {{400.0f, 165.0f, 440.0f, 190.0f}}, Spread("Lid", "Front"), 200.0f, nullptr},
        {"a slot under the left finger's pinch",
         {{200.0f, 170.0f, 240.0f, 195.0f}},
         Pinch("Lid", "Front"),
         160.0f,
         nullptr},
        {"a strip over every row of the lid",
         {{0.0f, 100.0f, 640.0f, 260.0f}},
         Spread("Lid", "Front"),
         0.0f,
         "step 1: two fingers over 'Lid' on the face 'Front' reach a HUD control"},
        {"an object whose collider is unknown",
         {{400.0f, 100.0f, 440.0f, 260.0f}},
         Spread("Knob", "Front"),
         0.0f,
         "step 1: two fingers over 'Knob'"},
        {"a tap under a control",
         {{300.0f, 160.0f, 340.0f, 200.0f}},
         Tap("Lid", "Front"),
         0.0f,
         "step 1: 'Lid' lies under a HUD control on the face 'Front'"},
        {"a drag from under a control",
         {{300.0f, 160.0f, 340.0f, 200.0f}},
         Drag("Lid", "Knob", "Front"),
         0.0f,
         "step 1: 'Lid' lies under a HUD control"},
        {"a drag by pixels from under a control",
         {{300.0f, 160.0f, 340.0f, 200.0f}},
         DragBy("Lid", "Front", 5, 0),
         0.0f,
         "step 1: 'Lid' lies under a HUD control"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene = SmallRoom();
        scene.colliderSize = [](const std::string& name, Vector3f& size)
        { return name == "Lid" && (size = Vector3f(2.0f, 2.0f, 0.2f), true); };
        scene.hudControls = c.controls;
        Replay replay;
        std::string error;
        const bool written = Write({c.step}, scene, 0, replay, error);
        if (c.reason != nullptr)
        {
            EXPECT_FALSE(written);
            EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(written) << error;
        float x = 0.0f, y = 0.0f;
        ASSERT_EQ(std::sscanf(replay.touches.c_str(), "0 touch 1 began %f %f", &x, &y), 2) << replay.touches;
        EXPECT_NEAR(y, c.y, 2.0f) << replay.touches;
        // Straight up or down from the centre: the nearest free row.
        EXPECT_EQ(x, c.step.kind == StepKind::Spread ? 300.0f : 220.0f) << replay.touches;
    }
}

// A campaign level's two replays from one table: slot 0 started, the level loaded again, then the
// table; slot 0 continued, then only the steps after the resume moment, at the same distance from
// the level's load as in the whole run or up to 5 frames later: each as many frames after a multiple
// of the fixed-step cycle (6) as in the whole run, so a drag meets the same fixed steps. So too a
// continued replay written alone.
TEST(PlaythroughTest, ACampaignTableGivesTheStartedAndTheContinuedReplay)
{
    using namespace Playthrough;
    const std::string folder = ::testing::TempDir();
    auto read = [&](const std::string& name)
    {
        std::ifstream file(folder + "/" + name);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::vector<Step> steps = {Message("Lid Solve"),  Wait(2), Moment("saved"),
                                     Message("Knob Solve"), Wait(3), Moment("end")};
    std::string error;
    ASSERT_TRUE(WriteCampaign(steps, SmallRoom(), 10, "saved", folder, "campaign", error)) << error;
    const std::string loader = LoaderCopy();
    EXPECT_EQ(loader, "LevelLoader(Clone)");
    // The new game's messages from frame 1; the level is in again at frame 7, the table 10 on.
    EXPECT_EQ(read("campaign.touches"), "1 message " + loader + " CreateSlot Player\n2 message " + loader +
                                            " SetCurrentSlot 0\n3 message " + loader +
                                            " NewGame\n17 message Lid Solve\n19 message Knob Solve\n");
    EXPECT_EQ(read("campaign.moments"), "saved 19\nend 22\n");
    // The continue's messages; the level is in at frame 6, the steps after "saved" 10 + 3 on: the
    // end at frame 22 as in the whole run (19 would be 3 frames into another cycle).
    EXPECT_EQ(read("campaign-continue.touches"), "1 message " + loader + " SetCurrentSlot 0\n2 message " + loader +
                                                     " ContinueGame\n19 message Knob Solve\n");
    EXPECT_EQ(read("campaign-continue.moments"), "end 22\n");
    // Three frames more before "saved": the continue's end (19) already falls 6 frames before the
    // whole run's (25) and keeps its frames.
    const std::vector<Step> longer = {Message("Lid Solve"),  Wait(5), Moment("saved"),
                                      Message("Knob Solve"), Wait(3), Moment("end")};
    ASSERT_TRUE(WriteCampaign(longer, SmallRoom(), 10, "saved", folder, "longer", error)) << error;
    EXPECT_EQ(read("longer.moments"), "saved 22\nend 25\n");
    EXPECT_EQ(read("longer-continue.moments"), "end 19\n");
    EXPECT_FALSE(WriteCampaign(steps, SmallRoom(), 10, "never", folder, "campaign", error));
    EXPECT_EQ(error, "the table has no moment 'never'");
    // A campaign begun at a later level: the same frames, the loader's start at that level.
    Scene later = SmallRoom();
    later.campaignLevel = 1;
    ASSERT_TRUE(WriteCampaign(steps, later, 10, "saved", folder, "later", error)) << error;
    EXPECT_EQ(read("later.touches"), "1 message " + loader + " CreateSlot Player\n2 message " + loader +
                                         " SetCurrentSlot 0\n3 message " + loader +
                                         " StartCampaignAt 1\n17 message Lid Solve\n19 message Knob Solve\n");
    EXPECT_EQ(read("later.moments"), "saved 19\nend 22\n");
    // A continued replay of its own, from the same table or one that plays a step again (what no
    // save keeps) before the campaign's: the first moment both play after "saved" on the cycle.
    struct Continued
    {
        std::vector<Step> steps;
        const char* touches;
        const char* moments;
    };
    const Continued continues[] = {
        {steps, "19 message Knob Solve\n", "end 22\n"},
        {{Message("Lid Solve"), Wait(2), Moment("saved"), Message("Lid Solve"), Wait(4), Moment("again"),
          Message("Knob Solve"), Wait(3), Moment("end")},
         "21 message Lid Solve\n25 message Knob Solve\n",
         "again 25\nend 28\n"},
    };
    for (const Continued& c : continues)
    {
        ASSERT_TRUE(WriteContinue(c.steps, steps, SmallRoom(), 10, "saved", folder, "own", error)) << error;
        EXPECT_EQ(read("own.touches"),
                  "1 message " + loader + " SetCurrentSlot 0\n2 message " + loader + " ContinueGame\n" + c.touches);
        EXPECT_EQ(read("own.moments"), c.moments);
    }
    EXPECT_FALSE(WriteContinue(steps, longer, SmallRoom(), 10, "never", folder, "own", error));
    EXPECT_EQ(error, "the table has no moment 'never'");
}
// A full-screen movie pauses the game from the frame that starts it to the one whose media-clock
// step reaches its end: the replay counts those frames, the game plays none of them.
TEST(PlaythroughTest, AMoviesPauseIsCountedByTheReplayAndNotPlayedByTheGame)
{
    using namespace Playthrough;
    struct Case
    {
        uint32_t milliseconds;
        int ticksPerFrame;
        int paused;
    };
    // 250 ms in steps of 33333 us: the 8th reaches the end. 500 ms: 15 steps fall 5 us short, the 16th
    // reaches it.
    for (const Case& c : {Case{250, 2, 7}, Case{500, 2, 15}, Case{250, 1, 14}, Case{0, 2, 0}})
        EXPECT_EQ(MoviePausedFrames(c.milliseconds, c.ticksPerFrame), c.paused)
            << c.milliseconds << " ms at " << c.ticksPerFrame;
    Scene scene = SmallRoom();
    scene.ticksPerFrame = 2;
    const std::vector<Step> steps = {Moment("before"), Message("Lid Solve"), MovieWait(20, 0, 250), Moment("after"),
                                     Wait(4),          Moment("later")};
    Replay replay;
    std::string error;
    ASSERT_TRUE(Write(steps, scene, 10, replay, error)) << error;
    const std::vector<std::pair<std::string, int>> moments = {{"before", 10}, {"after", 30}, {"later", 34}};
    EXPECT_EQ(replay.moments, moments);
    for (const auto& [frame, played] : std::vector<std::pair<int, int>>{{10, 10}, {29, 29}, {30, 23}, {34, 27}})
        EXPECT_EQ(replay.Played(frame), played) << frame;
    // Waits that would end with the game still paused, the movie starting as late as the table says
    // (7 paused frames: the game plays again in the movie's eighth frame), and one that does not say.
    const struct
    {
        Step wait;
        const char* error; // none: written
    } waits[] = {
        {MovieWait(7, 0, 250), "step 2: a wait of 7 frames ends inside its movie's 7 paused frames from its frame 0"},
        {MovieWait(8, 0, 250), nullptr},
        {MovieWait(20, 13, 250),
         "step 2: a wait of 20 frames ends inside its movie's 7 paused frames from its frame 13"},
        {MovieWait(20, 12, 250), nullptr},
        {Step{StepKind::Wait, {}, {}, {}, 20, 0.0f, 0.0f, 250},
         "step 2: a wait with a movie does not say by which of its frames the movie starts"},
        {Wait(3), nullptr},
    };
    for (const auto& w : waits)
    {
        error.clear();
        EXPECT_EQ(Write({Message("Lid Solve"), w.wait}, scene, 1, replay, error), w.error == nullptr) << error;
        EXPECT_EQ(error, w.error != nullptr ? w.error : "");
    }
}

// A continue after a movie meets the fixed steps as the whole run does in the frames the game plays:
// the whole run's movie paused it 14 frames (2 more than two cycles), so the continue waits a frame
// more than it would to meet the replay's frames.
TEST(PlaythroughTest, AContinueAfterAMovieMeetsTheCycleInTheFramesTheGamePlays)
{
    using namespace Playthrough;
    const std::string folder = ::testing::TempDir();
    auto read = [&](const std::string& name)
    {
        std::ifstream file(folder + "/" + name);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::vector<Step> steps = {
        Message("Lid Solve"), MovieWait(20, 0, 250), Moment("saved"), Message("Knob Solve"), Wait(3), Moment("end")};
    std::string error;
    ASSERT_TRUE(WriteCampaign(steps, SmallRoom(), 10, "saved", folder, "movie", error)) << error;
    EXPECT_EQ(read("movie.moments"), "saved 37\nend 40\n");
    // The whole run's end in the game's frame 26; the continue's at 20 (not 22, as the replay's 40).
    EXPECT_EQ(read("movie-continue.moments"), "end 20\n");
}
} // namespace PlaythroughTests
