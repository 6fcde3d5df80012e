// The gear train on the user's path (fixed steps of 0.02 s, a finger held on the wheel through its
// receiver): the wheel drives a stepped slide by teeth and stops against its ends, coasts, clicks;
// the slide's limit and end events; the cog's moves, wrap, events and snapping into mesh; and bad
// scene data (no teeth or steps, a gear loop, a speed that is not a number) reported once.
#include "Game/Core/Mechanisms/DrivenCog.h"
#include "Game/Core/Mechanisms/GearWheel.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace GameTest
{
namespace GearTrainTests
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Turns a wheel by setting its velocity and running fixed steps, then reads what the driven slides
// and cogs did. A 12-tooth wheel moves them one tooth per 30 degrees, and a negative turn drives
// them forward. A move is first offered to an element through Limit and then carried out by Move;
// tests without a wheel make these calls themselves. The handlers write names into one shared list
// of events, which a test clears where it counts per case or per move.
class GearTrainTest : public RotateFixture
{
  protected:
    // A slide of `steps` along +z, started.
    qv::Ref<Game::DrivenSlide> Slide(const char* name, float start = 0.0f, int32_t steps = 10)
    {
        qv::Ref<Game::DrivenSlide> slide = Add<Game::DrivenSlide>(Make(name));
        slide->startPosition = start;
        slide->steps = steps;
        slide->Start();
        // The handlers are added after Start, so the list holds nothing from the placing itself.
        slide->add_ReachedEnd(Note("end"));
        slide->add_ReachedStart(Note("start"));
        return slide;
    }
    // A 12-tooth wheel at the origin driving the elements, started and active.
    template <class... E> qv::Ref<Game::GearWheel> Wheel(const E&... elements)
    {
        // The elements are added in argument order and before the wheel begins. With no arguments
        // the list stays as it was and the wheel turns without driving anything.
        qv::Ref<Game::GearWheel> wheel = Item<Game::GearWheel>("Wheel");
        (wheel->drivenElements->Add(elements), ...);
        return Begin(wheel);
    }
    // Returned without being started, unlike a slide, so that a test can first set the start tooth
    // or add driven elements.
    qv::Ref<Game::DrivenCog> Cog(const char* name, int32_t teeth = 12)
    {
        qv::Ref<Game::DrivenCog> cog = Add<Game::DrivenCog>(Make(name));
        cog->teeth = teeth;
        return cog;
    }
    // Both handlers write to the same list, so the order of two events raised by one move can be
    // checked, as in "home turn".
    void Count(const qv::Ref<Game::DrivenCog>& cog)
    {
        cog->add_PassedHome(qv::MakeDelegateFromLambda<Game::DrivenCog::PassedHomeHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { events.push_back("home"); }));
        cog->add_FullTurn(qv::MakeDelegateFromLambda<Game::DrivenCog::FullTurnHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { events.push_back("turn"); }));
    }
    // The handler keeps the pointer and not a copy of the text, so the name must outlive the
    // slide. String literals do.
    qv::Ref<Game::DrivenSlide::Handler> Note(const char* name)
    {
        return qv::MakeDelegateFromLambda<Game::DrivenSlide::Handler>(
            [this, name](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { events.push_back(name); });
    }
    int Seen(const std::string& name) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == name;
        return n;
    }
    // The rotating item's angle, as a restored record puts it.
    static void PlaceAt(const qv::Ref<Game::GearWheel>& wheel, float degrees)
    {
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(wheel->CreateState());
        wheel->SaveState(record);
        record->angle = degrees;
        record->turns = 0;
        wheel->LoadState(record, 1);
    }
    // The angle between two poses has no sign and ends at 180 degrees: a cog turned back by a
    // quarter tooth gives 7.5, not -7.5.
    static float Turned(const qv::Ref<Game::DrivenCog>& cog, Quaternion from)
    {
        return Quaternion::Angle(from, cog->get_transform()->get_localRotation());
    }

    std::vector<std::string> events;
    FailedAsserts asserts;
};

TEST_F(GearTrainTest, AWheelTurnedOnceMovesTheSlideToItsEndStopsThereAndTurnsFreelyBack)
{
    qv::Ref<Game::DrivenSlide> drawer = Slide("Drawer");
    qv::Ref<Game::GearWheel> wheel = Wheel(drawer);
    Grab(wheel, Vector3{0.3f, 0, 0});
    // One turn is 12 teeth; the slide has room for 10 of them.
    wheel->set_Velocity(-360.0f);
    Step(wheel, 50);
    EXPECT_FLOAT_EQ(drawer->get_Position(), 1.0f);
    EXPECT_NEAR(drawer->get_transform()->get_localPosition().z, 1.0f, 1e-5f);
    EXPECT_EQ(Seen("end"), 1) << "the cut move reaches the end once";
    // Ten teeth at 30 degrees each are 300. The wheel must not run through the remaining 60
    // degrees of the turn while the slide stands still.
    EXPECT_NEAR(wheel->GetTotalAngle(), -300.0f, 1e-2f) << "the wheel turns only as far as the slide goes";
    EXPECT_EQ(wheel->get_Velocity(), 0.0f);

    // Pushed on against the end, the wheel is stopped; the other way it turns freely.
    wheel->set_Velocity(-100.0f);
    Step(wheel);
    EXPECT_EQ(wheel->get_Velocity(), 0.0f);
    EXPECT_FLOAT_EQ(drawer->get_Position(), 1.0f);
    wheel->set_Velocity(100.0f);
    Step(wheel);
    EXPECT_NEAR(wheel->get_Velocity(), 100.0f, 1e-3f);
    // 100 degrees per second for 0.02 s are 2 degrees, or 0.0667 tooth. With 10 teeth to the full
    // travel the slide goes back by 0.00667, to about 0.9933.
    EXPECT_NEAR(drawer->get_Position(), 1.0f - 2.0f / 30.0f / 10.0f, 1e-5f) << "2 degrees are 1/15 of a tooth";
    EXPECT_EQ(Seen("end"), 1);
    EXPECT_EQ(Seen("start"), 0);
    EXPECT_TRUE(asserts.empty());
}

TEST_F(GearTrainTest, AnElementThatIsNotDrivingIsNeitherMovedNorAsked)
{
    qv::Ref<Game::DrivenSlide> drawer = Slide("Drawer", 1.0f);
    drawer->driving = false;
    const Vector3 at = drawer->get_transform()->get_localPosition();
    qv::Ref<Game::GearWheel> wheel = Wheel(drawer);
    Grab(wheel, Vector3{0.3f, 0, 0});
    // From the end of the slide, the first speed would be stopped by it and the second would pull
    // it back. Neither may happen while its driving flag is off.
    for (float speed : {-100.0f, 100.0f})
    {
        wheel->set_Velocity(speed);
        Step(wheel);
        EXPECT_NEAR(wheel->get_Velocity(), speed, 1e-3f) << "not limited by the slide at its end";
        // Limit sets this flag when it cuts a move, so a false value after a push against the end
        // shows that Limit was not called.
        EXPECT_FALSE(drawer->get_AtLimit()) << "never asked";
        EXPECT_FLOAT_EQ(drawer->get_Position(), 1.0f);
        EXPECT_EQ(drawer->get_transform()->get_localPosition(), at);
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(GearTrainTest, AnUntouchedWheelKeepsAHundredthOfItsSpeedAfterASecond)
{
    qv::Ref<Game::GearWheel> wheel = Wheel();
    // No finger holds the wheel, so it coasts. Keeping a hundredth after 50 steps means a factor
    // of about 0.912 per step.
    wheel->set_Velocity(100.0f);
    Step(wheel, 50);
    EXPECT_NEAR(wheel->get_Velocity(), 1.0f, 1e-2f);
}

TEST_F(GearTrainTest, TheWheelClicksOncePerFifteenDegreesAndNeverWithTheLastOfTwoClips)
{
    qv::Ref<Game::GearWheel> wheel = Item<Game::GearWheel>("Wheel");
    qv::Ref<TarvoEngine::AudioClip> first = Clip("click-a.wav", 5.0f), second = Clip("click-b.wav", 5.0f);
    wheel->clickSounds->Add(first);
    wheel->clickSounds->Add(second);
    Begin(wheel);
    // Starting at 14 puts the first boundary, 15, inside the first step of 2 degrees.
    PlaceAt(wheel, 14.0f);
    Grab(wheel, Vector3{0.3f, 0, 0});
    wheel->set_Velocity(100.0f);
    Step(wheel);
    EXPECT_NEAR(wheel->GetTotalAngle(), 16.0f, 1e-4f);
    EXPECT_EQ(PooledWith(first), 1) << "14 to 16 degrees crosses one boundary";
    Step(wheel, 6);
    EXPECT_NEAR(wheel->GetTotalAngle(), 28.0f, 1e-3f);
    EXPECT_EQ(PooledWith(first), 1) << "no boundary between 16 and 28";
    // Ten more steps lead from 28 to 48 degrees and cross 30 and 45, which makes three clicks
    // together with the one at 15.
    Step(wheel, 10);
    EXPECT_EQ(PooledWith(first), 3) << "30 and 45";
    EXPECT_EQ(PooledWith(second), 0);
}

TEST_F(GearTrainTest, TheSlideCutsMovesAtItsEndsAndTellsOnlyWhenAMoveWasCut)
{
    // With 10 steps a slide at 0.5 has room for 5 teeth either way. A move of 7 is cut to 5 and
    // raises the end event, while a move of exactly 5 reaches the same place without one. A push
    // at the start is cut to 0: the limit flag is set, but nothing moves and no event comes.
    const struct
    {
        const char* name;
        float start, move, limit, position;
        bool atLimit;
        int ends, starts;
    } cases[] = {
        {"an exact fit to the end", 0.5f, 5.0f, 5.0f, 1.0f, false, 0, 0},
        {"past the end", 0.5f, 7.0f, 5.0f, 1.0f, true, 1, 0},
        {"past the start", 0.5f, -7.0f, -5.0f, 0.0f, true, 0, 1},
        {"inside", 0.2f, 3.0f, 3.0f, 0.5f, false, 0, 0},
        {"pushed at the start", 0.0f, -1.0f, 0.0f, 0.0f, true, 0, 0},
    };
    for (const auto& c : cases)
    {
        events.clear();
        qv::Ref<Game::DrivenSlide> slide = Slide(c.name, c.start);
        EXPECT_NEAR(slide->get_transform()->get_localPosition().z, c.start, 1e-6f) << c.name << ": placed at Start";
        const float taken = slide->Limit(c.move);
        EXPECT_FLOAT_EQ(taken, c.limit) << c.name;
        EXPECT_EQ(slide->get_AtLimit(), c.atLimit) << c.name;
        // The slide is moved by what Limit allowed, the same order of calls a driving wheel has to
        // keep.
        slide->Move(taken);
        EXPECT_NEAR(slide->get_Position(), c.position, 1e-6f) << c.name;
        EXPECT_NEAR(slide->get_transform()->get_localPosition().z, c.position, 1e-5f) << c.name;
        EXPECT_EQ(Seen("end"), c.ends) << c.name;
        EXPECT_EQ(Seen("start"), c.starts) << c.name;
    }
}

TEST_F(GearTrainTest, ATwelveToothCogTurnsWrapsAndRaisesItsEvents)
{
    // A turn is told once per move, however far it goes: 12000001 teeth are a million turns and
    // one tooth, and end at 1 with one event. Home is told for moves that end at most 0.3 tooth
    // from it, but not for +13, which passes it and ends a full tooth beyond. The moves of 0.3 to
    // and fro cancel out, so they give no turn although the position reads 12 at the end.
    const struct
    {
        const char* name;
        // One entry in the events list below belongs to each entry here, so the two must have the
        // same length.
        std::vector<float> moves;
        float position;
        std::vector<std::string> events; // after each move, "" for none
    } cases[] = {
        {"+3", {3.0f}, 3.0f, {""}},
        {"+13", {13.0f}, 1.0f, {"turn"}},
        {"-1", {-1.0f}, 11.0f, {""}},
        {"+12 stays at 12", {12.0f}, 12.0f, {"home turn"}},
        {"+-0.3 about 0", {0.3f, -0.3f, -0.3f, 0.3f}, 12.0f, {"home", "home", "home", "home"}},
        {"+5 +5 +2", {5.0f, 5.0f, 2.0f}, 12.0f, {"", "", "home turn"}},
        {"+5 -1 +12", {5.0f, -1.0f, 12.0f}, 4.0f, {"", "", "turn"}},
        {"a huge move in one step", {12000001.0f}, 1.0f, {"turn"}},
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::DrivenCog> cog = Cog(c.name);
        qv::Ref<Game::DrivenCog> meshed = Cog("Meshed");
        cog->drivenElements->Add(meshed);
        cog->Start();
        meshed->Start();
        // Handlers go on the driving cog alone, so events of the meshed one cannot mix into the
        // list.
        Count(cog);
        for (size_t i = 0; i < c.moves.size(); ++i)
        {
            // Emptied before each move, so an event that comes one move late shows as an error in
            // both places.
            events.clear();
            cog->Move(c.moves[i]);
            std::string seen;
            for (const std::string& e : events)
                seen += (seen.empty() ? "" : " ") + e;
            EXPECT_EQ(seen, c.events[i]) << c.name << ", move " << i;
        }
        EXPECT_NEAR(cog->get_Position(), c.position, 1e-4f) << c.name;
        // Meshed gears turn against each other: after -1 the first cog stands at 11 and the second
        // at 1.
        EXPECT_NEAR(meshed->get_Position(), Game::DrivenCog::WrapTooth(-c.position, 12), 1e-4f)
            << c.name << ": its own elements go the other way";
    }

    // 3 teeth of 12 are a quarter turn.
    qv::Ref<Game::DrivenCog> cog = Cog("Quarter");
    cog->Start();
    const Quaternion rest = cog->get_transform()->get_localRotation();
    cog->Move(3.0f);
    EXPECT_NEAR(Turned(cog, rest), 90.0f, 1e-3f);
}

TEST_F(GearTrainTest, ACogSnapsIntoMeshWithItsPartnerAtItsSnapSpeed)
{
    qv::Ref<Game::DrivenCog> partner = Cog("Partner");
    // The partner stands a quarter tooth past a whole one. The cog meshes at -0.25, where the two
    // positions add up to a whole number of teeth.
    partner->startTooth = 3.25f;
    partner->Start();
    qv::Ref<Game::DrivenCog> cog = Cog("Cog");
    cog->Start();
    cog->set_Partner(partner);
    const Quaternion rest = cog->get_transform()->get_localRotation();
    // Snapping runs in Update and so goes by the frame time, not by the fixed step used for the
    // wheel.
    s_DeltaTime = 1.0f / 60.0f;
    float previous = cog->get_Position();
    int frames = 0;
    // The cog drops its partner when it has meshed, which ends the loop. The bound of 60 frames
    // keeps a cog that never meshes from hanging the test.
    for (; frames < 60 && !cog->get_Partner().IsNull(); ++frames)
    {
        cog->Update();
        const float degrees = std::fabs(cog->get_Position() - previous) * 30.0f;
        EXPECT_LE(degrees, 80.0f / 60.0f + 1e-4f) << "frame " << frames;
        previous = cog->get_Position();
    }
    EXPECT_TRUE(cog->get_Partner().IsNull()) << "cleared once meshed";
    // A frame may turn 80 / 60 = 1.33 degrees. Five frames make 6.67, and the sixth takes the
    // remaining 0.83 without overshooting.
    EXPECT_EQ(frames, 6) << "7.5 degrees at 80 per second";
    // Snapping leaves the position at -0.25 and does not wrap it to 11.75.
    EXPECT_NEAR(cog->get_Position(), -0.25f, 1e-5f);
    EXPECT_NEAR(Turned(cog, rest), 7.5f, 1e-2f);
    cog->Update();
    EXPECT_NEAR(cog->get_Position(), -0.25f, 1e-5f) << "no partner, no turn";
    EXPECT_FLOAT_EQ(partner->get_Position(), 3.25f);
}

TEST_F(GearTrainTest, AGearLoopIsCutWhereItComesBackWithOneReport)
{
    // A loop that only the first move meets (its cog not started yet) is told then, once.
    qv::Ref<Game::DrivenCog> late = Cog("Late Cog");
    late->drivenElements->Add(late);
    late->Move(1.0f);
    late->Move(1.0f);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("Late Cog"), std::string::npos);
    // Two moves of one tooth give 2: the cog is moved once per call, and the way back through the
    // loop adds nothing.
    EXPECT_FLOAT_EQ(late->get_Position(), 2.0f);
    TarvoEngine::Object::DestroyImmediate(late->get_gameObject());
    // Both lists are emptied so that the counts below start at zero.
    LogLines().clear();
    asserts.clear();

    // The wheel drives A; A drives B; B drives A again, and C drives itself.
    qv::Ref<Game::DrivenCog> a = Cog("Cog A"), b = Cog("Cog B"), c = Cog("Cog C");
    a->drivenElements->Add(b);
    b->drivenElements->Add(a);
    c->drivenElements->Add(c);
    for (const qv::Ref<Game::DrivenCog>& cog : {a, b, c})
        cog->Start();
    // A and B form one loop and C another. B starts as well, but its loop has been told by A
    // already.
    EXPECT_EQ(Warnings().size(), 2u) << "told at Start, once a loop";
    qv::Ref<Game::GearWheel> wheel = Wheel(a, c);
    Grab(wheel, Vector3{0.3f, 0, 0});
    wheel->set_Velocity(-90.0f);
    Step(wheel, 300);
    // 1.8 degrees per step over 300 steps are 540 degrees or 18 teeth, one and a half turns. After
    // wrapping that is 6, whichever way the cog turned.
    const float teeth = 90.0f * 0.02f * 300.0f / 30.0f;
    EXPECT_NEAR(a->get_Position(), Game::DrivenCog::WrapTooth(teeth, 12), 1e-2f);
    EXPECT_NEAR(b->get_Position(), Game::DrivenCog::WrapTooth(-teeth, 12), 1e-2f);
    EXPECT_NEAR(wheel->get_Velocity(), -90.0f, 1e-2f) << "cogs never limit";
    const std::vector<std::string> warnings = Warnings();
    // Still two after 300 driven steps, so moving round a loop that was told at Start does not
    // report it again.
    ASSERT_EQ(warnings.size(), 2u) << "one for A, one for C";
    EXPECT_NE(warnings[0].find("Cog A"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("Cog C"), std::string::npos) << warnings[1];
    EXPECT_EQ(asserts.size(), 2u);
}

TEST_F(GearTrainTest, TeethOrStepsOfZeroOrLessAreReportedOnceAndNothingMoves)
{
    const struct
    {
        const char* kind;
        int32_t count;
    } cases[] = {{"wheel", 0}, {"wheel", -3}, {"slide", 0}, {"cog", 0}, {"cog", -12}};
    for (const auto& c : cases)
    {
        // The log runs on through the cases, so each one is measured against the count before it.
        const size_t before = Warnings().size();
        const std::string name = std::string(c.kind) + " " + std::to_string(c.count);
        // Stays null for a wheel, which is not a driven element. The check further down uses that
        // to pick the wheel's part of the test.
        qv::Ref<Game::DrivenElement> element;
        if (std::string(c.kind) == "slide")
            element = Slide(name.c_str(), 0.5f, c.count);
        else if (std::string(c.kind) == "cog")
        {
            qv::Ref<Game::DrivenCog> cog = Cog(name.c_str(), c.count);
            cog->Start();
            element = cog;
        }
        if (element.IsNull())
        {
            qv::Ref<Game::GearWheel> wheel = Item<Game::GearWheel>(name.c_str());
            wheel->teeth = c.count;
            Begin(wheel);
            EXPECT_FALSE(wheel->get_enabled()) << name << ": switched off";
            Grab(wheel, Vector3{0.3f, 0, 0});
            EXPECT_EQ(Receiver(wheel)->get_TouchCount(), 0) << name << ": no drag is taken";
        }
        else
        {
            const Vector3 at = element->get_transform()->get_localPosition();
            const Quaternion pose = element->get_transform()->get_localRotation();
            EXPECT_EQ(element->Limit(2.0f), 0.0f) << name;
            // Move gets the full 2 teeth although Limit allowed none, so it has to refuse by
            // itself and must not divide by the count of zero.
            element->Move(2.0f);
            EXPECT_EQ(element->get_transform()->get_localPosition(), at) << name;
            EXPECT_TRUE(Quaternion::Angle(pose, element->get_transform()->get_localRotation()) < 1e-3f) << name;
        }
        const std::vector<std::string> warnings = Warnings();
        // One report covers the start and the later calls together, so Limit and Move add none of
        // their own.
        ASSERT_EQ(warnings.size(), before + 1) << name;
        EXPECT_NE(warnings.back().find(name), std::string::npos) << warnings.back();
    }
}

TEST_F(GearTrainTest, ASpeedThatIsNotANumberIsAssertedAndStopsTheWheel)
{
    qv::Ref<Game::DrivenSlide> drawer = Slide("Drawer", 0.5f);
    qv::Ref<Game::GearWheel> wheel = Wheel(drawer);
    Grab(wheel, Vector3{0.3f, 0, 0});
    // Comparisons with NaN are false, so such a speed can slip past an ordinary range check and
    // needs a test of its own.
    wheel->set_Velocity(std::numeric_limits<float>::quiet_NaN());
    Step(wheel);
    EXPECT_EQ(wheel->get_Velocity(), 0.0f);
    EXPECT_FLOAT_EQ(drawer->get_Position(), 0.5f);
    // A NaN added to the angle once would stay in it through all later sums, so the step has to be
    // dropped before the angle is touched.
    EXPECT_TRUE(std::isfinite(wheel->GetTotalAngle()));
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("not finite"), std::string::npos) << asserts[0];
}
} // namespace GearTrainTests
} // namespace GameTest
