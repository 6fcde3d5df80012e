// The small scene scripts: the lock state following another item's solve and unsolve, shakes (an
// index past the entries, magnitude 0, two shakes on one target adding up, values that are not
// finite, the trigger's sleep), the seven colour names and an unknown one, the label's text and the
// segment selector.
#include "Game/Scripts/PuzzleItems/PuzzleItemTouch.h"
#include "Game/Scripts/Scene/SmallSceneScripts.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <cmath>
#include <limits>

namespace GameTest::SmallSceneScriptsSuite
{
using TarvoEngine::Vector3;

// Shared base of the shake, lock and selector tests. Entry and Trigger build the managed objects a
// scene would hold, and Trigger runs Start by hand, since the tests here call the script methods
// themselves and step time through s_DeltaTime.
class SmallSceneScriptsTest : public PuzzleFixture
{
  protected:
    qv::Ref<Game::ShakeEntry> Entry(qv::Ref<TarvoEngine::Transform> target, float magnitude, float duration)
    {
        qv::Ref<Game::ShakeEntry> e = qv::New<Game::ShakeEntry>();
        e->target = target;
        e->magnitude = magnitude;
        e->duration = duration;
        return e;
    }
    qv::Ref<Game::ShakeTrigger> Trigger(std::initializer_list<qv::Ref<Game::ShakeEntry>> entries)
    {
        qv::Ref<Game::ShakeTrigger> t = Add<Game::ShakeTrigger>(Make("Shaker"));
        // The array keeps the order of the list, so the position of an entry in the call is the
        // index that Shake takes later.
        t->shakes = qv::Array<qv::Ref<Game::ShakeEntry>>::New(int32_t(entries.size()));
        int32_t i = 0;
        for (const auto& e : entries)
            t->shakes->Data()[i++] = e;
        // Start runs only once the array is filled. The tests count on the trigger being disabled
        // from here until the first Shake.
        t->Start();
        return t;
    }
};

TEST_F(SmallSceneScriptsTest, TheOwnItemIsActiveWhileTheOtherIsSolvedAndLockedWhenItIsUnsolved)
{
    qv::Ref<Game::PuzzleItemTouch> other = Add<Game::PuzzleItemTouch>(Make("Lever"));
    qv::Ref<TarvoEngine::GameObject> door = Make("Door");
    // The item and its follower sit on the same object. The follower is given only the other item
    // and has to find its own item there.
    qv::Ref<Game::PuzzleItemTouch> own = Add<Game::PuzzleItemTouch>(door);
    qv::Ref<Game::SetActiveWhenOtherSolved> follower = Add<Game::SetActiveWhenOtherSolved>(door);
    follower->otherItem = other;
    follower->Start();
    // State 1 differs from both values expected below, so a follower that did nothing would leave
    // 1 and fail at either check.
    own->SetState(1);
    other->Solve();
    EXPECT_EQ(own->get_State(), 2);
    other->Unsolve();
    EXPECT_EQ(own->get_State(), 0);

    // Without the other item: one warning, and nothing to follow.
    FailedAsserts asserts;
    // The collector was opened just above, so the single assert counted comes from this second
    // follower, whose otherItem stays null. Its text has to name the object, which is how a scene
    // author finds the faulty door.
    qv::Ref<Game::SetActiveWhenOtherSolved> lonely = Add<Game::SetActiveWhenOtherSolved>(door);
    lonely->Start();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Door"), std::string::npos);
}

TEST_F(SmallSceneScriptsTest, ShakesMoveTheirTargetsForTheirDurationAndTheTriggerSleepsAfter)
{
    // A fixed seed makes the numbers drawn from Random the same in each run, so the size of the
    // measured step does not vary between runs.
    TarvoEngine::Random::InitState(7);
    s_DeltaTime = 0.1f;
    const Vector3 home{1.0f, 2.0f, 3.0f};
    qv::Ref<TarvoEngine::Transform> lamp = Make("Lamp")->get_transform();
    lamp->set_position(home);
    qv::Ref<TarvoEngine::Transform> still = Make("Still")->get_transform();
    still->set_position(home);
    // Index 0 shakes the lamp for 0.25 s, index 1 shakes the same lamp for 0.05 s, and index 2 has
    // magnitude 0 for 1 s on the other object.
    qv::Ref<Game::ShakeTrigger> trigger =
        Trigger({Entry(lamp, 0.1f, 0.25f), Entry(lamp, 0.1f, 0.05f), Entry(still, 0.0f, 1.0f)});
    EXPECT_FALSE(trigger->get_enabled()) << "asleep after start";

    // Magnitude 0 leaves its target where it is for the whole shake.
    trigger->Shake(2);
    EXPECT_TRUE(trigger->get_enabled());
    // One second takes about ten frames of 0.1 s. The limit of 12 leaves room for rounding and
    // still ends the loop if the trigger never goes to sleep, which the check after the loop then
    // reports.
    for (int frame = 0; frame < 12 && trigger->get_enabled(); ++frame)
    {
        trigger->Update();
        EXPECT_EQ(still->get_position(), home);
    }
    EXPECT_FALSE(trigger->get_enabled()) << "asleep once the shake is over";

    // Two shakes on one target add their offsets: each frame's step is up to twice one magnitude.
    trigger->Shake(0);
    // This shake is shorter than one frame, so the two overlap only in the next Update. The
    // combined step has to be measured there.
    trigger->Shake(1);
    Vector3 before = lamp->get_position();
    trigger->Update();
    const Vector3 step = lamp->get_position() - before;
    // The limit holds for each axis and not for the length of the step, so the largest component
    // is compared: 0.1 + 0.1 = 0.2, plus a little for float rounding.
    float largest = std::fmax(std::fabs(step.x), std::fmax(std::fabs(step.y), std::fabs(step.z)));
    EXPECT_GT(largest, 0.0f);
    EXPECT_LE(largest, 0.2f + 1e-6f);
    // The Update above was the first frame. The longer shake's time then runs 0.25, 0.15, 0.05,
    // -0.05, which makes three frames in all.
    int frames = 1;
    while (trigger->get_enabled() && frames < 20)
    {
        trigger->Update();
        ++frames;
    }
    EXPECT_EQ(frames, 3) << "0.25 s at 0.1 s a frame: active until its time falls below 0";
    before = lamp->get_position();
    // Called directly although the trigger is disabled, to show that a finished shake adds no
    // further offset.
    trigger->Update();
    EXPECT_EQ(lamp->get_position(), before) << "the position is not restored, nor moved further";
}

TEST_F(SmallSceneScriptsTest, ABadShakeIsAssertedAndTheTriggerStillWakesAndSleepsAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    qv::Ref<TarvoEngine::Transform> lamp = Make("Lamp")->get_transform();
    // Both entries have a valid target and one bad value each: a magnitude that is not a number,
    // and a duration without end.
    qv::Ref<Game::ShakeTrigger> trigger =
        Trigger({Entry(lamp, nan, 1.0f), Entry(lamp, 0.1f, std::numeric_limits<float>::infinity())});
    // 2 is one past the last entry and -1 lies before the first; 0 and 1 are valid indices whose
    // values are bad.
    for (int32_t index : {2, -1, 0, 1})
    {
        SCOPED_TRACE(index);
        // A new collector in each pass, so every index has to raise exactly one assert of its own.
        FailedAsserts asserts;
        trigger->Shake(index);
        EXPECT_EQ(asserts.size(), 1u);
        EXPECT_TRUE(trigger->get_enabled()) << "woken in every case";
        // One Update must be enough to fall asleep. Had the infinite duration been accepted,
        // taking 0.1 s off it would leave it infinite and the trigger would stay awake.
        trigger->Update();
        EXPECT_FALSE(trigger->get_enabled()) << "nothing active: asleep again";
        // A NaN added to a position stays there for good, so the lamp is checked after each index
        // and not just at the end.
        const Vector3 p = lamp->get_position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

class WidgetScriptsTest : public WidgetFixture
{
};

TEST_F(WidgetScriptsTest, TheSevenNamesSetTheirColoursAndAnyOtherNameKeepsTheColour)
{
    qv::Ref<Game::WidgetPanel> panel = MakePanel("Panel");
    qv::Ref<QuadWidget> quad = AddWidget(panel, MakeMaterial("ui", "UI"), 1);
    qv::Ref<Game::WidgetColourByName> colours = quad->get_gameObject()->AddComponent<Game::WidgetColourByName>();
    // The cases run in order on one quad, and the colour carries over from case to case. The last
    // three expect yellow only because "yellow" was set just before them, so a new case must not
    // be put in between.
    const struct
    {
        const char* name; // nullptr: a null text
        TarvoEngine::Color colour;
    } cases[] = {
        {"red", {1, 0, 0, 1}},
        {"white", {1, 1, 1, 1}},
        {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
        {"yellow", {1, 0.92156863f, 0.015686275f, 1}},
        {"Yellow", {1, 0.92156863f, 0.015686275f, 1}}, // ordinal: unknown, kept
        {"purple", {1, 0.92156863f, 0.015686275f, 1}},
        {nullptr, {1, 0.92156863f, 0.015686275f, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        // A null name is passed on as a null reference and not as an empty text. The trace above
        // needs its own wording for it, because it cannot print a null pointer.
        colours->SetColourName(c.name == nullptr ? nullptr : Text(c.name));
        const TarvoEngine::Color got = quad->get_Colour();
        EXPECT_EQ(got.r, c.colour.r);
        EXPECT_EQ(got.g, c.colour.g);
        EXPECT_EQ(got.b, c.colour.b);
        EXPECT_EQ(got.a, c.colour.a);
    }
}

TEST_F(WidgetScriptsTest, TheTextSetterHandsItsTextToTheLabelAndANullTextIsEmpty)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Caption");
    qv::Ref<Game::LabelWidget> label = go->AddComponent<Game::LabelWidget>();
    qv::Ref<Game::WidgetTextSetter> setter = go->AddComponent<Game::WidgetTextSetter>();
    // The label is already on the object when Start runs, so the setter can find it there.
    setter->Start();
    setter->SetText(Text("Open"));
    EXPECT_EQ(label->GetText()->ToUtf8(), "Open");
    // The label still reads "Open" here, so the null text has to clear it; unlike an unknown
    // colour name, it does not keep the old value.
    setter->SetText(nullptr);
    EXPECT_EQ(label->GetText()->ToUtf8(), "");
    // Without a label nothing happens.
    qv::Ref<Game::WidgetTextSetter> bare = Make("Bare")->AddComponent<Game::WidgetTextSetter>();
    // No value is checked for the setter without a label: the test passes if both calls return.
    bare->Start();
    bare->SetText(Text("Open"));
}
} // namespace GameTest::SmallSceneScriptsSuite

namespace GameTest::SmallSceneScriptsSuite
{
TEST_F(SmallSceneScriptsTest, ASelectorSelectsOneSegmentWhichKnowsItsSelector)
{
    qv::Ref<Game::SegmentSelector> dial = Add<Game::SegmentSelector>(Make("Dial"));
    // The segments are of the same class as the dial. The dial uses segments and selected, while a
    // segment uses selectedBy to point back at its dial.
    qv::Ref<Game::SegmentSelector> segments[3];
    // Taken by reference, so the local array and the dial's list are filled in the same order and
    // an index means the same segment in both.
    for (auto& s : segments)
    {
        s = Add<Game::SegmentSelector>(Make("Segment"));
        dial->segments->Add(s);
    }
    dial->Select(true, 1);
    EXPECT_EQ(dial->selected.get(), segments[1].get());
    EXPECT_EQ(segments[1]->selectedBy.get(), dial.get());
    EXPECT_TRUE(segments[0]->selectedBy.IsNull());
    // The owning item clears the segments' references before each frame's selection.
    segments[1]->selectedBy = nullptr;
    // The dial gets a selector of its own first. Otherwise its selectedBy would be null already
    // and the check below could not show that Select(false, ...) clears it.
    dial->selectedBy = segments[2];
    dial->Select(false, 1);
    EXPECT_TRUE(dial->selected.IsNull());
    EXPECT_TRUE(dial->selectedBy.IsNull());
    EXPECT_TRUE(segments[1]->selectedBy.IsNull());
    FailedAsserts asserts;
    // With three segments the last index is 2, so 3 is the first one out of range: one assert, and
    // nothing becomes selected.
    dial->Select(true, 3);
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_TRUE(dial->selected.IsNull());
}
} // namespace GameTest::SmallSceneScriptsSuite
