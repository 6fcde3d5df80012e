// The typewriter's parts frame by frame: the type bar's swing, stop and return with its two
// callbacks, the carriage's steps in its own frame and its run back, the platen's turn to its
// target, the paper's two texts, rise and render window, the spinner scroller's offset; unusable
// speeds finish a move in one frame, missing parts are reported, and the saved offset and texts
// come back (bad ones mended, naming the save key).
#include "Game/Core/GameNames.h"
#include "Game/UI/Typewriter/CarriageFeed.h"
#include "Game/UI/Typewriter/PlatenRotator.h"
#include "Game/UI/Typewriter/PrintedTextDisplay.h"
#include "Game/UI/Typewriter/SpinnerTextureScroller.h"
#include "Game/UI/Typewriter/SwingArm.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Box.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateProbe.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace GameTest::TypewriterPartsSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// A NaN speed or repeat fails ordered comparisons, so a plain test for a value at or below zero
// would let it through. The cases below feed it in beside 0 for that reason.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The counter sits in a function so that the plain function put in place of the render call can
// reach it. It outlives a test, so SetUp zeroes it, and tests zero it again just before the frames
// they measure.
int& PaperRenders()
{
    static int n = 0;
    return n;
}
// Takes the place of the camera's render call, so its signature has to match that call. It ignores
// which camera renders, so renders of several papers add up in one count.
void CountPaperRender(qv::Ref<TarvoEngine::Camera>)
{
    ++PaperRenders();
}

class TypewriterPartsTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first; then the render count and the log are emptied, so that
        // a test counts its own renders and warnings.
        MaterialFixture::SetUp();
        PaperRenders() = 0;
        LogLines().clear();
    }
    // The warnings so far that carry the text.
    static int WarningsWith(const char* text)
    {
        int n = 0;
        // A warning line starts with "2 ". Asking rfind to search from position 0 makes it a
        // starts-with test, so the same text logged at another level isn't counted.
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Compares by distance, since rotated positions carry float rounding that an exact comparison
    // would fail on.
    static bool Near(Vector3 a, Vector3 b) { return (a - b).get_magnitude() < 1e-4f; }
    static std::string Str(const qv::Ref<System::String>& s) { return System::Utf8OrEmpty(s); }

    // Labels at y 1 and a platen (step 20, speed 10) for a paper that is started.
    qv::Ref<Game::PrintedTextDisplay> Paper(bool withPlaten = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Paper");
        qv::Ref<Game::PrintedTextDisplay> paper = Add<Game::PrintedTextDisplay>(go);
        // Walks over the addresses of the two fields, so that the assignment fills the paper's own
        // references and not copies of them.
        for (qv::Ref<Game::LabelWidget>* label : {&paper->firstLabel, &paper->secondLabel})
        {
            *label = Add<Game::LabelWidget>(Make(label == &paper->firstLabel ? "Black ribbon" : "Red ribbon"));
            (*label)->get_transform()->set_position(Vector3{0, 1, 0});
        }
        if (withPlaten)
        {
            // Step and speed stay at the class's defaults, which the rise test relies on for its 1
            // degree a frame.
            paper->platen = Add<Game::PlatenRotator>(Make("Platen"));
            paper->platen->Start();
        }
        paper->renderCamera = Add<TarvoEngine::Camera>(Make("Paper Camera"));
        // Start comes last: it reports a missing platen or label, and the labels must already
        // stand at y 1, the height that the rise is measured from.
        paper->Start();
        return paper;
    }
};

// The type bar, maxAngle 30, dt 0.05: commands before each frame (S swing, R return), the angle
// after it, and the callbacks in order ("E" reached the end, "R" return started, "|" a frame).
TEST_F(TypewriterPartsTest, TheTypeBarSwingsToItsStopAndBackRaisingBothCallbacksInTheirFrames)
{
    struct Case
    {
        const char* name;
        // Degrees a second: 300 at dt 0.05 is 15 a frame, so the stop at 30 is reached in frame 2.
        // At 400 the steps are 20, and the second would end at 40 but is held at 30.
        float speed;
        // Return called from inside onReachedEnd acts like one asked for during the swing: the bar
        // still reaches 30, then takes its first step back in that same frame, which is why frame
        // 2 ends at 15 and not at 30.
        bool returnOnEnd;
        std::vector<const char*> commands;
        // Needs one entry for each command, because the frame loop indexes both lists with the
        // same number.
        std::vector<float> angles;
        // "|ER||" reads: nothing in frame 1, the end and then the start of the return in frame 2,
        // nothing in frame 3. A return asked for in mid-swing is thus held back until the stop,
        // while one asked for at rest raises R at once and never E.
        const char* callbacks;
        // An unusable speed is warned about once, although such a case makes two moves, out and
        // back.
        int warnings;
    } const cases[] = {
        {"swing out and stay", 300, false, {"S", "", ""}, {15, 30, 30}, "|E||", 0},
        {"return during the swing", 300, false, {"S", "R", ""}, {15, 15, 0}, "|ER||", 0},
        {"return at rest", 300, false, {"R", ""}, {0, 0}, "R||", 0},
        {"return with the arm out", 300, false, {"S", "", "R", ""}, {15, 30, 15, 0}, "|E|R||", 0},
        {"a fast arm stops at the stop", 400, false, {"S", ""}, {20, 30}, "|E|", 0},
        {"return inside onReachedEnd", 300, true, {"S", "", ""}, {15, 15, 0}, "|ER||", 0},
        {"speed 0 moves in one frame", 0, false, {"S", "R"}, {30, 0}, "E|R|", 1},
        {"speed NaN moves in one frame", kNaN, false, {"S", "R"}, {30, 0}, "E|R|", 1},
    };
    s_DeltaTime = 0.05f;
    for (const Case& c : cases)
    {
        LogLines().clear();
        qv::Ref<TarvoEngine::GameObject> go = Make(c.name);
        // The rest rotation is deliberately not the identity: with an identity rest, turning about
        // the parent's axis and about the arm's own axis would give the same pose.
        const Quaternion base = Quaternion::AngleAxis(90, Vector3{0, 1, 0});
        go->get_transform()->set_localRotation(base);
        qv::Ref<Game::SwingArm> arm = Add<Game::SwingArm>(go);
        arm->axis = Vector3{0, 0, 1};
        arm->maxAngle = 30;
        arm->speed = c.speed;
        arm->Awake();
        arm->Start();
        std::string log;
        // Both callbacks hold references to locals of this pass of the loop, so the arm must not
        // be driven after the pass ends.
        arm->onReachedEnd = qv::MakeDelegateFromLambda<Game::SwingArm::ReachedEndHandler>(
            [&log, &arm, &c]
            {
                log += "E";
                if (c.returnOnEnd)
                    arm->Return();
            });
        arm->onReturnStarted = qv::MakeDelegateFromLambda<Game::SwingArm::ReturnStartedHandler>([&log] { log += "R"; });
        for (size_t frame = 0; frame < c.commands.size(); ++frame)
        {
            const std::string command = c.commands[frame];
            if (command == "S")
                arm->Swing();
            else if (command == "R")
                arm->Return();
            arm->Update();
            // The bar is added after Update, so a letter belongs to the frame whose bar follows
            // it, whether the command or the Update raised it.
            log += "|";
            EXPECT_NEAR(arm->get_Angle(), c.angles[frame], 1e-4f) << c.name << ", frame " << frame + 1;
        }
        EXPECT_EQ(log, c.callbacks) << c.name;
        EXPECT_EQ(WarningsWith(Game::Names::kSwingArmBadSpeed), c.warnings) << c.name;
        // The pose is the rest rotation turned about the own axis.
        const Vector3 expected = base * (Quaternion::AngleAxis(c.angles.back(), arm->axis) * Vector3{1, 0, 0});
        // Compares a turned vector and not quaternion components, since q and -q are the same
        // rotation. For a last angle of 30, x turns about z to (0.866, 0.5, 0), and the rest
        // rotation then carries that to (0, 0.5, -0.866).
        EXPECT_TRUE(Near(go->get_transform()->get_localRotation() * Vector3{1, 0, 0}, expected)) << c.name;
    }
}

TEST_F(TypewriterPartsTest, TheCarriageStepsInItsOwnFrameAndRunsBackOnceWithItsSound)
{
    qv::Ref<TarvoEngine::AudioClip> bell = Clip("Bell", 0.5f);
    struct Case
    {
        const char* name;
        float returnSpeed;
        // At least 2, because two steps are made and checked before the loop adds the others.
        int advances;
        // Offset divided by speed times dt: 5 steps at speed 1 and dt 0.25 take 5 / 0.25 = 20
        // frames, and 3 steps at speed 2 take 3 / 0.5 = 6. These values are exact in binary, so no
        // rounding adds a frame.
        int returnedInFrame;
        int warnings;
    } const cases[] = {
        {"five steps at speed 1", 1, 5, 20, 0},
        {"three steps at speed 2", 2, 3, 6, 0},
        {"speed 0 returns in one frame", 0, 5, 1, 1},
        {"speed NaN returns in one frame", kNaN, 5, 1, 1},
        {"infinite speed returns in one frame", std::numeric_limits<float>::infinity(), 2, 1, 1},
    };
    for (const Case& c : cases)
    {
        LogLines().clear();
        qv::Ref<TarvoEngine::GameObject> go = Make(c.name);
        const Vector3 start{1, 2, 3};
        go->get_transform()->set_position(start);
        // The turned carriage tells a step along its own axis from one along the world's x.
        go->get_transform()->set_rotation(Quaternion::AngleAxis(90, Vector3{0, 1, 0}));
        qv::Ref<Game::CarriageFeed> carriage = Add<Game::CarriageFeed>(go);
        carriage->returnSpeed = c.returnSpeed;
        carriage->returnClip = bell;
        carriage->Awake();
        carriage->Start();
        // The warning is already there before any return is asked for, and the return below must
        // not be needed to raise it.
        EXPECT_EQ(WarningsWith(Game::Names::kCarriageBadReturnSpeed), c.warnings) << c.name;
        int returned = 0;
        carriage->onReturned =
            qv::MakeDelegateFromLambda<Game::CarriageFeed::ReturnedHandler>([&returned] { ++returned; });
        carriage->Advance();
        carriage->Advance();
        // Direction +x turned 90 degrees about y is -z.
        EXPECT_TRUE(Near(go->get_transform()->get_position(), start + Vector3{0, 0, -2})) << c.name;
        for (int i = 2; i < c.advances; ++i)
            carriage->Advance();
        // The clip is shared by the cases and earlier sounds may still be pooled, so the check is
        // on the increase and not on the total.
        const int pooledBefore = PooledWith(bell);
        carriage->StartReturn();
        EXPECT_TRUE(carriage->returning);
        EXPECT_EQ(PooledWith(bell), pooledBefore + 1) << c.name << ": the return sound once";
        s_DeltaTime = 0.25f;
        int frame = 0;
        // The limit ends a return that never arrives; the frame check below then fails with 100
        // instead of the test hanging.
        while (carriage->returning && frame < 100)
        {
            ++frame;
            carriage->Update();
            if (carriage->returning)
            {
                // While the return runs the offset stays above 0, so the carriage neither passes
                // its start nor sits there for a frame still marked as returning.
                EXPECT_GT(carriage->get_Offset(), 0.0f) << c.name << ", frame " << frame;
            }
        }
        EXPECT_EQ(frame, c.returnedInFrame) << c.name;
        // Exactly 0 and not merely close: a remainder would shift the start of the next line.
        EXPECT_EQ(carriage->get_Offset(), 0.0f) << c.name;
        EXPECT_TRUE(Near(go->get_transform()->get_position(), start)) << c.name;
        // One more frame after the arrival, to show that onReturned isn't raised again once the
        // carriage is back.
        carriage->Update();
        EXPECT_EQ(returned, 1) << c.name;
    }
}

TEST_F(TypewriterPartsTest, ThePlatenTurnsContinuouslyToItsTargetAndStops)
{
    struct Case
    {
        const char* name;
        float step, speed;
        int advances;
        // Frames of 10 x 0.3 = 3 degrees: 40 / 3 is 13.3, so the target is met in frame 14 with a
        // last step of 1 degree, and 20 / 3 gives frame 7. A step of 0 still counts as a move and
        // takes one frame to finish.
        int arrivesInFrame;
        // Advances add up: two steps of 20 asked for before any frame make one turn of 40.
        float target;
        int warnings;
    } const cases[] = {
        {"two quick steps", 20, 10, 2, 14, 40, 0},
        {"a step backwards", -20, 10, 1, 7, -20, 0},
        {"a step of 0 (sign of 0 is +)", 0, 10, 1, 1, 0, 0},
        {"speed 0 turns in one frame", 20, 0, 2, 1, 40, 1},
        {"speed NaN turns in one frame", 20, kNaN, 1, 1, 20, 1},
    };
    s_DeltaTime = 0.3f;
    for (const Case& c : cases)
    {
        LogLines().clear();
        qv::Ref<TarvoEngine::GameObject> go = Make(c.name);
        qv::Ref<Game::PlatenRotator> platen = Add<Game::PlatenRotator>(go);
        platen->step = c.step;
        platen->speed = c.speed;
        platen->Awake();
        platen->Start();
        EXPECT_EQ(WarningsWith(Game::Names::kPlatenBadSpeed), c.warnings) << c.name;
        for (int i = 0; i < c.advances; ++i)
            platen->Advance();
        // Before the first Update the whole turn is still to go, with its sign: -20 for the
        // backward step.
        EXPECT_FLOAT_EQ(platen->get_RemainingAngle(), c.target) << c.name;
        int frame = 0;
        float previous = 0;
        while (platen->moving && frame < 100)
        {
            ++frame;
            platen->Update();
            if (platen->moving)
            {
                // Continuous: one speed-times-dt step a frame, never past the target.
                EXPECT_NEAR(std::fabs(platen->get_Angle() - previous), 3.0f, 1e-3f) << c.name << ", frame " << frame;
                EXPECT_LT(std::fabs(platen->get_Angle()), std::fabs(c.target)) << c.name << ", frame " << frame;
            }
            // Kept for the next frame's step check; the angle starts at 0, as previous does.
            previous = platen->get_Angle();
        }
        EXPECT_EQ(frame, c.arrivesInFrame) << c.name;
        // The platen lands on the target itself, not on a sum of steps, so rounding can't build up
        // from line to line.
        EXPECT_EQ(platen->get_Angle(), c.target) << c.name;
        EXPECT_EQ(platen->get_RemainingAngle(), 0.0f) << c.name;
        const Vector3 turned = go->get_transform()->get_localRotation() * Vector3{0, 1, 0};
        EXPECT_TRUE(Near(turned, Quaternion::AngleAxis(c.target, Vector3{1, 0, 0}) * Vector3{0, 1, 0})) << c.name;
    }
}

TEST_F(TypewriterPartsTest, ThePaperKeepsBothTextsInStepAndGivesItsLastLine)
{
    qv::Ref<Game::PrintedTextDisplay> paper = Paper();
    struct Step
    {
        // The steps build on one another, so their order matters. A character for one text puts a
        // space in the other, and a newline goes to both: the two ribbons' texts then have the
        // same length and their columns line up when laid over each other.
        const char* op;
        char16_t c;
        const char* first;
        const char* second;
    } const steps[] = {
        {"append", u'A', "A", " "},     {"append second", u'B', "A ", " B"},
        {"newline", 0, "A \n", " B\n"}, {"append second", u'C', "A \n ", " B\nC"},
        {"clear", 0, "", ""},
    };
    for (const Step& s : steps)
    {
        const std::string op = s.op;
        if (op == "append" || op == "append second")
            paper->AppendChar(s.c, op == "append second");
        else if (op == "newline")
            paper->NewLine();
        else
            paper->Clear();
        EXPECT_EQ(Str(paper->firstText), s.first) << op;
        EXPECT_EQ(Str(paper->secondText), s.second) << op;
        EXPECT_EQ(Str(paper->firstLabel->GetText()), s.first) << op << ": the labels show the texts";
        EXPECT_EQ(Str(paper->secondLabel->GetText()), s.second) << op;
    }
    struct Line
    {
        // The last line is what follows the last newline: the whole text when there is none, and
        // empty when the text ends with one.
        const char* text;
        const char* last;
    } const lines[] = {{"AB\nCD", "CD"}, {"ABCD", "ABCD"}, {"AB\n", ""}, {"", ""}, {"A\nB\nC", "C"}};
    for (const Line& l : lines)
    {
        // The field is written directly and the label isn't refreshed, so GetLastLine has to work
        // from the first text itself.
        paper->firstText = Text(l.text);
        EXPECT_EQ(Str(paper->GetLastLine()), l.last) << l.text;
    }
}

TEST_F(TypewriterPartsTest, PrintedTextRisesWithThePlatenAndRendersOnlyWhileSomethingChanges)
{
    // Sends the camera's render call to the counter, so that a frame rendered can be told from a
    // frame skipped without drawing anything.
    ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)> render(TarvoEngine::icall::Camera_Render,
                                                                           &CountPaperRender);
    qv::Ref<Game::PrintedTextDisplay> paper = Paper();
    qv::Ref<Game::PlatenRotator> platen = paper->platen;
    auto y = [&paper] { return paper->secondLabel->get_transform()->get_position().y; };
    // Rise 0.1 from y 1, platen step 20 at 10 degrees a second: 1 degree a frame.
    s_DeltaTime = 0.1f;
    // The factor is the angle still to go divided by the step, and the labels hang 0.1 times that
    // below y 1: 20 / 20 gives 0.9, and 10 / 20 gives 0.95.
    platen->Advance();
    paper->Update();
    EXPECT_NEAR(y(), 0.9f, 1e-5f) << "a new line starts one rise lower";
    for (int i = 0; i < 10; ++i)
        platen->Update();
    paper->Update();
    EXPECT_NEAR(y(), 0.95f, 1e-5f) << "halfway";
    for (int i = 0; i < 10; ++i)
        platen->Update();
    paper->Update();
    EXPECT_NEAR(y(), 1.0f, 1e-5f) << "arrived";
    platen->Advance();
    platen->Advance();
    paper->Update();
    // The factor itself isn't limited: 40 / 20 is 2. Only the labels' drop is held at one rise, so
    // they stay at 0.9 and not at 0.8.
    EXPECT_FLOAT_EQ(paper->GetRiseFactor(), 2.0f);
    EXPECT_NEAR(y(), 0.9f, 1e-5f) << "two steps to go hold it at the lowest place";
    for (int i = 0; i < 20; ++i)
        platen->Update();
    paper->Update();
    EXPECT_NEAR(y(), 0.9f, 1e-5f) << "exactly one step to go";
    // One more degree leaves 19 of 20, so the drop is 0.095 and the labels come to about 0.905.
    platen->Update();
    paper->Update();
    EXPECT_GT(y(), 0.9f) << "less than one step to go";
    EXPECT_NEAR(paper->firstLabel->get_transform()->get_position().y, y(), 1e-6f) << "both labels move together";
    // Brings the platen to rest, since its movement would otherwise keep the paper rendering and
    // spoil the count below.
    while (platen->moving)
        platen->Update();

    // renderTime 0.5, dt 0.125, the platen at rest: one change renders 5 frames.
    s_DeltaTime = 0.125f;
    // Ten frames are 1.25 seconds, longer than renderTime, so the window left open by the rise has
    // closed before the count starts.
    for (int i = 0; i < 10; ++i)
        paper->Update();
    PaperRenders() = 0;
    paper->AppendChar(u'X', false);
    // Runs past the expected 5 frames on purpose: the other 5 must not render.
    for (int i = 0; i < 10; ++i)
        paper->Update();
    EXPECT_EQ(PaperRenders(), 5);
    // The eyepiece turning on or off shows the texts again, which restarts the window.
    qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Goggles"));
    // Started once the goggles exist. From here on only this paper is updated, so the renders
    // counted come from its window.
    qv::Ref<Game::PrintedTextDisplay> heard = Paper();
    for (int i = 0; i < 10; ++i)
        heard->Update();
    // Sets the field without refreshing the label. The label can then show "restored" only if the
    // goggles' raise made the paper show its texts again.
    heard->firstText = Text("restored");
    for (bool on : {true, false})
    {
        // Zeroed for both directions, so that turning off has to open a full window of its own.
        PaperRenders() = 0;
        on ? goggles->TurnOn() : goggles->TurnOff();
        EXPECT_EQ(Str(heard->firstLabel->GetText()), "restored") << on;
        for (int i = 0; i < 10; ++i)
            heard->Update();
        EXPECT_EQ(PaperRenders(), 5) << on;
    }
    // Destroyed, it no longer listens: the eyepiece's raise reaches nobody gone (its labels live on
    // objects of their own and keep what they showed).
    qv::Ref<Game::LabelWidget> black = heard->firstLabel;
    // Changed before the paper is destroyed: if the raise still reached it, "gone" would appear in
    // the label that black keeps hold of.
    heard->firstText = Text("gone");
    TarvoEngine::Object::DestroyImmediate(heard->get_gameObject());
    goggles->TurnOn();
    EXPECT_TRUE(goggles->IsOn());
    EXPECT_EQ(Str(black->GetText()), "restored");
}

TEST_F(TypewriterPartsTest, APaperWithoutPlatenOrLabelsIsReportedAndCarriesOn)
{
    ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)> render(TarvoEngine::icall::Camera_Render,
                                                                           &CountPaperRender);
    struct Case
    {
        const char* name;
        bool platen, labels, key, camera;
        // In the order in which Start makes them, the first label before the second. A missing
        // camera and a platen step of 0 are accepted without a report.
        std::vector<const char*> reports;
    } const cases[] = {
        {"no platen", false, true, true, true, {Game::Names::kPrintedTextNoPlaten}},
        {"a platen step of 0", true, true, true, true, {}},
        {"no labels",
         true,
         false,
         true,
         true,
         {Game::Names::kPrintedTextNoFirstLabel, Game::Names::kPrintedTextNoSecondLabel}},
        {"an empty key", true, true, false, true, {Game::Names::kPrintedTextNoKey}},
        {"no camera", true, true, true, false, {}},
    };
    for (const Case& c : cases)
    {
        // Made anew in each pass, so it holds the assertions of this case alone.
        FailedAsserts asserted;
        LogLines().clear();
        qv::Ref<Game::PrintedTextDisplay> paper = Add<Game::PrintedTextDisplay>(Make(c.name));
        paper->get_transform()->set_position(Vector3{0, 2, 0});
        if (c.labels)
            for (qv::Ref<Game::LabelWidget>* label : {&paper->firstLabel, &paper->secondLabel})
                *label = Add<Game::LabelWidget>(Make("Label"));
        if (c.platen)
        {
            paper->platen = Add<Game::PlatenRotator>(Make("Platen"));
            paper->platen->step = std::string(c.name) == "a platen step of 0" ? 0.0f : 20.0f;
            // Leaves one step to go, so a factor of 1 is expected with a step of 20. With a step
            // of 0 the division would be 0 / 0, and the factor has to come out as 0.
            paper->platen->Advance();
        }
        if (!c.key)
            paper->displayKey = System::String::Empty();
        if (c.camera)
            paper->renderCamera = Add<TarvoEngine::Camera>(Make("Camera"));
        paper->Start();
        // Stops the test on a mismatch, because the loop below indexes asserted by the number of
        // reports.
        ASSERT_EQ(asserted.size(), c.reports.size()) << c.name;
        for (size_t i = 0; i < c.reports.size(); ++i)
        {
            // Only the start of the message is compared. The same report must also stand in the
            // log as a warning, once.
            EXPECT_EQ(asserted[i].rfind(c.reports[i], 0), 0u) << c.name << ": " << asserted[i];
            EXPECT_EQ(WarningsWith(c.reports[i]), 1) << c.name;
        }
        PaperRenders() = 0;
        paper->AppendChar(u'Q', true);
        // The text is kept even without labels to show it on or a key.
        EXPECT_EQ(Str(paper->secondText), "Q") << c.name;
        EXPECT_EQ(paper->GetRiseFactor(), c.platen && std::string(c.name) != "a platen step of 0" ? 1.0f : 0.0f)
            << c.name;
        s_DeltaTime = 0.125f;
        paper->Update();
        // The appended character opens the render window, so the very next frame renders once;
        // without a camera that frame passes with no render.
        EXPECT_EQ(PaperRenders(), c.camera ? 1 : 0) << c.name;
        if (c.labels)
        {
            // A factor that isn't finite would go straight into the labels' position, so this
            // guards the case with a step of 0.
            EXPECT_TRUE(std::isfinite(paper->firstLabel->get_transform()->get_position().y)) << c.name;
        }
    }
}

TEST_F(TypewriterPartsTest, TheSpinnerScrollsTheTextureByTheTurnEitherWayAndIdlesWhenBadlySetUp)
{
    // 140 degrees a repeat: the turn from Start (whole turns counted) to the offset's u.
    struct Turn
    {
        float degrees;
        int32_t turns;
        // The size of the turn divided by 140: 90 and -90 both give 0.642857. Whole turns are
        // added first, so 10 degrees and one turn are 370 degrees, and u isn't wrapped back into 0
        // to 1: 280 gives 2.
        float u;
    } const turns[] = {{90, 0, 0.642857f}, {-90, 0, 0.642857f}, {280, 0, 2.0f}, {10, 1, 370.0f / 140.0f}};
    qv::Ref<TarvoEngine::GameObject> go = Make("Paper roll");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 1);
    qv::Ref<GameTest::RotateProbe> crank = Add<GameTest::RotateProbe>(Make("Crank"));
    qv::Ref<Game::SpinnerTextureScroller> scroller = Add<Game::SpinnerTextureScroller>(go);
    EXPECT_EQ(Str(scroller->textureProperty), "_MainTex");
    EXPECT_EQ(scroller->degreesPerRepeat, 140.0f);
    scroller->spinner = crank;
    // Start takes the crank's present place as zero, so the crank must not have been moved before
    // it.
    scroller->Start();
    ASSERT_FALSE(scroller->get_Idle());
    auto* material = static_cast<::Material*>(GetCachedNativePointer(renderer->get_material().get()));
    const int32_t slot = TarvoEngine::Shader::PropertyToID(Text("_MainTex"));
    for (const Turn& t : turns)
    {
        // Place sets the whole turn and doesn't add to it, so each row stands by itself.
        crank->Place(t.degrees, t.turns);
        scroller->Update();
        const Vector4f st = material->GetTextureScaleAndOffset(slot);
        EXPECT_NEAR(st.z, t.u, 1e-5f) << t.degrees << " + " << t.turns << " turns";
        // Only u scrolls, which is the z of the scale and offset; the offset's v, in w, stays 0.
        EXPECT_EQ(st.w, 0.0f);
    }

    struct Bad
    {
        const char* name;
        // Each row spoils one thing and keeps the others usable, so the report can come from that
        // one cause.
        bool spinner, renderer;
        float repeat;
        const char* property;
        const char* report;
    } const bad[] = {
        {"no spinner", false, true, 140, "_MainTex", Game::Names::kSpinnerScrollerNoSpinner},
        {"no renderer", true, false, 140, "_MainTex", Game::Names::kSpinnerScrollerNoRenderer},
        {"a repeat of 0", true, true, 0, "_MainTex", Game::Names::kSpinnerScrollerBadRepeat},
        {"a negative repeat", true, true, -140, "_MainTex", Game::Names::kSpinnerScrollerBadRepeat},
        {"a repeat of NaN", true, true, kNaN, "_MainTex", Game::Names::kSpinnerScrollerBadRepeat},
        {"no texture property", true, true, 140, "", Game::Names::kSpinnerScrollerNoProperty},
    };
    for (const Bad& b : bad)
    {
        LogLines().clear();
        qv::Ref<TarvoEngine::GameObject> other = Make(b.name);
        if (b.renderer)
            RendererOn(other, 1);
        qv::Ref<Game::SpinnerTextureScroller> idle = Add<Game::SpinnerTextureScroller>(other);
        idle->spinner = b.spinner ? crank : nullptr;
        idle->degreesPerRepeat = b.repeat;
        idle->textureProperty = Text(b.property);
        idle->Start();
        EXPECT_TRUE(idle->get_Idle()) << b.name;
        EXPECT_EQ(WarningsWith(b.report), 1) << b.name;
        // Moves the crank after Start, so a scroller that wasn't idle would have a turn to show in
        // the frame below.
        crank->Place(45, 0);
        idle->Update();
        // Without a renderer there is no material to read; that case only has to get through
        // Update.
        if (b.renderer)
        {
            auto* m = static_cast<::Material*>(
                GetCachedNativePointer(other->GetComponent<TarvoEngine::Renderer>()->get_sharedMaterial().get()));
            EXPECT_EQ(m->GetTextureScaleAndOffset(slot).z, 0.0f) << b.name << ": nothing scrolls";
        }
    }
}

// The carriage's offset and the paper's texts through a captured record and back; a record whose
// offset is not finite or whose text is missing is mended with one assertion naming the save key.
TEST_F(TypewriterPartsTest, TheOffsetAndTextsComeBackFromTheirRecordAndBadOnesAreMended)
{
    qv::Ref<Game::PrintedTextDisplay> paper = Paper();
    paper->AppendChar(u'H', false);
    paper->AppendChar(u'i', true);
    // Leaves "H " and " i", each with a newline: the first text is what the cases expect back as
    // "H \n".
    paper->NewLine();
    qv::Ref<TarvoEngine::GameObject> go = Make("Carriage");
    go->get_transform()->set_position(Vector3{5, 0, 0});
    qv::Ref<Game::CarriageFeed> carriage = Add<Game::CarriageFeed>(go);
    // The carriage is placed before Awake, so x 5 is its start, and two steps bring it to 7 with
    // an offset of 2.
    carriage->Awake();
    carriage->Advance();
    carriage->Advance();
    for (qv::Ref<Game::SaveableBehaviour> s :
         {qv::Ref<Game::SaveableBehaviour>(paper), qv::Ref<Game::SaveableBehaviour>(carriage)})
        s->Register();
    // Captured once and shared by the cases, so the records must stay unchanged; each case edits a
    // copy.
    qv::Ref<Game::SavedState> paperRecord = paper->CaptureState();
    qv::Ref<Game::SavedState> carriageRecord = carriage->CaptureState();

    struct Case
    {
        const char* name;
        // Null edits nothing. A name occurs in only one of the two records, so a case spoils
        // either the paper or the carriage, and the other part must still come back whole.
        const char* field;
        qv::Ref<System::Object> value;
        const char* first;
        float offset;
        const char* report;
    } const cases[] = {
        {"as saved", nullptr, nullptr, "H \n", 2, nullptr},
        {"offset NaN", "offset", qv::BoxOf(kNaN), "H \n", 0, Game::Names::kCarriageBadOffset},
        {"offset infinite", "offset", qv::BoxOf(std::numeric_limits<float>::infinity()), "H \n", 0,
         Game::Names::kCarriageBadOffset},
        {"first text missing", "firstText", nullptr, "", 2, Game::Names::kPrintedTextNullText},
        {"second text missing", "secondText", nullptr, "H \n", 2, Game::Names::kPrintedTextNullText},
    };
    for (const Case& c : cases)
    {
        FailedAsserts asserted;
        LogLines().clear();
        // Fresh parts, restored as the save manager does: the fields, then the class's own load.
        qv::Ref<Game::PrintedTextDisplay> restoredPaper = Paper();
        qv::Ref<TarvoEngine::GameObject> other = Make("Carriage copy");
        other->get_transform()->set_position(Vector3{5, 0, 0});
        qv::Ref<Game::CarriageFeed> restoredCarriage = Add<Game::CarriageFeed>(other);
        restoredCarriage->Awake();
        // Stays empty unless a field is replaced; it then holds the key of the spoiled record,
        // which the report has to end with.
        std::string key;
        auto apply = [&](const qv::Ref<Game::SaveableBehaviour>& part, const qv::Ref<Game::SavedState>& record)
        {
            qv::Ref<Game::SavedState> edited = qv::New<Game::SavedState>();
            edited->objectName = record->objectName;
            edited->typeName = record->typeName;
            edited->fieldValues = qv::New<System::Collections::Generic::List<qv::Ref<Game::SavedFieldValue>>>();
            for (int32_t i = 0; i < record->fieldValues->get_Count(); ++i)
            {
                qv::Ref<Game::SavedFieldValue> pair = record->fieldValues->get_Item(i);
                const bool hit = c.field != nullptr && Str(pair->name) == c.field;
                // The field stays in the record under its name with a bad value, which may be
                // null; it isn't left out.
                edited->fieldValues->Add(qv::New<Game::SavedFieldValue>(pair->name, hit ? c.value : pair->value));
                if (hit)
                    key = Str(Game::SaveableBehaviour::KeyOf(edited));
            }
            part->ApplyFields(edited);
            part->LoadState(edited, 1);
        };
        apply(restoredPaper, paperRecord);
        apply(restoredCarriage, carriageRecord);
        EXPECT_EQ(Str(restoredPaper->firstText), c.first) << c.name;
        EXPECT_EQ(Str(restoredPaper->firstLabel->GetText()), c.first) << c.name << ": shown by the load";
        // A missing second text has to become a text again, since later appends and the label use
        // it.
        EXPECT_NE(restoredPaper->secondText.get(), nullptr) << c.name;
        EXPECT_EQ(Str(restoredPaper->secondLabel->GetText()), Str(restoredPaper->secondText)) << c.name;
        // A NaN would fail this even against itself, so a bad offset must really have become 0.
        // The position follows it: x is 5 for a mended offset and 7 for a saved one.
        EXPECT_EQ(restoredCarriage->get_Offset(), c.offset) << c.name;
        EXPECT_TRUE(Near(other->get_transform()->get_position(), Vector3{5 + c.offset, 0, 0})) << c.name;
        if (c.report == nullptr)
        {
            EXPECT_TRUE(asserted.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(asserted.size(), 1u) << c.name;
        // The whole message is compared here, so nothing may stand between the report and the save
        // key or after it.
        EXPECT_EQ(asserted[0], c.report + key) << c.name;
        EXPECT_EQ(WarningsWith(c.report), 1) << c.name;
    }
}
} // namespace GameTest::TypewriterPartsSuite
