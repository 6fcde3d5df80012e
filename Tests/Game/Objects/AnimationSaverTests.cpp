// The animation saver (recording, forgetting, the record through the save system's XML and the
// poses a load restores, hostile saved entries), the animation-event triggers (the direction
// filter, the saver on the target, backward plays, unknown names) and the clip-time keeper, on
// legacy clips whose one curve moves the object from x 0 to x 1.
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/AnimationTriggers.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Tests/Game/AnimationTestSupport.h"

namespace GameTest::AnimationSaverSuite
{
using Game::AnimationSaver;
using Game::SavedAnimationEntry;

// Besides the log counter and the position reader, the fixture offers RoundTrip, which sends a
// record through real XML, so a load test also covers what the serializer keeps. The event trigger
// suite builds on this class.
class AnimationSaverTest : public AnimationFixture
{
  protected:
    // Counts log lines by their leading type character. The tests below expect '2' for a warning
    // and '0' for an error.
    static size_t LinesOfType(char type)
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [type](const std::string& l) { return !l.empty() && l[0] == type; }));
    }
    // The saver's record written as the save files write it and read back.
    static qv::Ref<Game::SavedAnimations> RoundTrip(const qv::Ref<AnimationSaver>& saver)
    {
        // CreateState makes the record and SaveState fills it, in that order. The checks in this
        // helper are EXPECT, because gtest's ASSERT cannot be used in a function that returns a
        // value; callers therefore test the result for null.
        qv::Ref<Game::SavedState> state = saver->CreateState();
        saver->SaveState(state);
        // The serializer is typed on the base SavedState and given the declared record types, so
        // the derived record can be written and come back as itself. The As below gives null if
        // anything else comes back.
        System::Xml::Serialization::XmlSerializer xml(qv::TypeOf<Game::SavedState>(),
                                                      Game::SaveManager::DeclaredRecordTypes());
        std::string text, error;
        EXPECT_TRUE(xml.Serialize(state, text, error)) << error;
        qv::Ref<System::Object> back =
            xml.Deserialize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
        EXPECT_FALSE(back.IsNull()) << error << "\n" << text;
        return qv::As<Game::SavedAnimations>(back);
    }
    static float X(const qv::Ref<TarvoEngine::GameObject>& go) { return go->get_transform()->get_localPosition().x; }
};

TEST_F(AnimationSaverTest, RecordingAClipTwiceKeepsOneEntryWithTheLatestDirectionAndForgetRemovesIt)
{
    qv::Ref<AnimationSaver> saver = Add<AnimationSaver>(Make("Lid"));
    ASSERT_FALSE(saver->entries.IsNull()) << "made in Awake";
    saver->Record(Text("open"), true, 2);
    // Same name, so the entry is overwritten: backwards gives EndTime 0, and wrap mode 0 clears
    // Loops, which 2 had set.
    saver->Record(Text("open"), false, 0);
    ASSERT_EQ(saver->entries->get_Count(), 1);
    qv::Ref<SavedAnimationEntry> entry = saver->Find(Text("open"));
    ASSERT_FALSE(entry.IsNull());
    EXPECT_FALSE(entry->Forward);
    EXPECT_FALSE(entry->Loops);
    EXPECT_FLOAT_EQ(entry->EndTime, 0.0f);
    // `entry` was fetched before this call and still shows the new values, so Record changes the
    // existing object in place instead of replacing it.
    saver->Record(Text("open"), true, 2);
    EXPECT_TRUE(entry->Forward);
    EXPECT_TRUE(entry->Loops);
    EXPECT_FLOAT_EQ(entry->EndTime, 1.0f);

    LogLines().clear();
    // Forgetting a name that was never recorded leaves the list alone and logs one warning, which
    // must name both the clip and the object.
    saver->Forget(Text("shut"));
    ASSERT_EQ(LinesOfType('2'), 1u);
    EXPECT_NE(LogLines().back().find("shut"), std::string::npos);
    EXPECT_NE(LogLines().back().find("Lid"), std::string::npos);
    EXPECT_EQ(saver->entries->get_Count(), 1);
    saver->Forget(Text("open"));
    EXPECT_EQ(saver->entries->get_Count(), 0);
    EXPECT_TRUE(saver->Find(Text("open")).IsNull());
}

TEST_F(AnimationSaverTest, ALoadThroughTheSaveFilesXmlPutsEachClipAtTheEndItWasHeadingFor)
{
    // A clip that does not loop is posed at the end it was heading for, x 1 forwards and x 0
    // backwards, and does not play. A looping clip (wrap mode 2) plays again with the sign of its
    // direction. The -1 in x for looping rows is a filler that is never compared, as is the speed
    // of the rows that do not play.
    const struct
    {
        bool forward;
        int32_t wrapMode;
        float x;      // the restored pose
        bool playing; // a looping clip plays on
        float speed;
    } cases[] = {{true, 0, 1.0f, false, 1.0f},
                 {false, 0, 0.0f, false, 1.0f},
                 {false, 2, -1.0f, true, -1.0f},
                 {true, 2, -1.0f, true, 1.0f}};
    for (const auto& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> go = Animated("Lid", {Clip("open", 1.0f)});
        qv::Ref<AnimationSaver> saver = Add<AnimationSaver>(go);
        saver->Record(Text("open"), c.forward, c.wrapMode);
        // The object has no clip of this name. The entry must survive the round trip and the load
        // without disturbing "open".
        saver->Record(Text("gone"), true, 0);
        qv::Ref<Game::SavedAnimations> back = RoundTrip(saver);
        ASSERT_FALSE(back.IsNull());
        // x 0.5 is neither end, so a final 0 or 1 proves that the load posed the object.
        go->get_transform()->set_localPosition(TarvoEngine::Vector3{0.5f, 0, 0});
        // Recorded after the save and in the opposite direction, so the checks pass only if the
        // load replaces the saver's current entries.
        saver->Record(Text("open"), !c.forward, 0);
        saver->LoadState(back, 2);
        const std::string label =
            std::string(c.forward ? "forward" : "backward") + " wrap " + std::to_string(c.wrapMode);
        // The saver takes over the record's own list object, so later calls to Record change the
        // loaded record too.
        EXPECT_EQ(saver->entries.get(), back->entries.get()) << label << ": the saved list is adopted";
        EXPECT_EQ(saver->entries->get_Count(), 2) << label << ": the clip the object lacks is kept";
        qv::Ref<SavedAnimationEntry> entry = saver->Find(Text("open"));
        ASSERT_FALSE(entry.IsNull());
        EXPECT_EQ(entry->Forward, c.forward) << label;
        EXPECT_EQ(IsPlaying(go, "open"), c.playing) << label;
        if (c.playing)
        {
            EXPECT_FLOAT_EQ(State(go, "open")->get_speed(), c.speed) << label;
            EXPECT_EQ(State(go, "open")->get_wrapMode(), TarvoEngine::WrapMode::Loop) << label;
        }
        else
            EXPECT_FLOAT_EQ(X(go), c.x) << label << ": the clip's end pose";
    }
}

TEST_F(AnimationSaverTest, SavedEntriesWithoutClipNamesAreSkippedWithOneWarningAndANullListLoadsEmpty)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("Lid", {Clip("open", 1.0f)});
    qv::Ref<AnimationSaver> saver = Add<AnimationSaver>(go);
    qv::Ref<Game::SavedAnimations> record = qv::New<Game::SavedAnimations>();
    record->entries = qv::New<Game::SavedAnimationEntryList>();
    qv::Ref<SavedAnimationEntry> empty = qv::New<SavedAnimationEntry>();
    empty->ClipName = Text("");
    qv::Ref<SavedAnimationEntry> open = qv::New<SavedAnimationEntry>();
    open->ClipName = Text("open");
    open->Forward = true;
    open->EndTime = 1.0f;
    // Three bad entries come before the good one. A loop that gave up at the first would never
    // pose "open", and a warning for each would count 3 instead of 1.
    record->entries->Add(qv::New<SavedAnimationEntry>());
    record->entries->Add(nullptr);
    record->entries->Add(empty);
    record->entries->Add(open);
    LogLines().clear();
    // Catch turns a managed exception into a value, so a throw on the null entry shows up as a
    // failed check.
    qv::Ref<System::Exception> e = qv::Catch([&] { saver->LoadState(record, 2); });
    EXPECT_TRUE(e.IsNull());
    EXPECT_EQ(LinesOfType('2'), 1u);
    EXPECT_FLOAT_EQ(X(go), 1.0f) << "the good entry still restores";

    // A null list must become an empty one, not stay null, because the Record call that follows
    // adds to it.
    record->entries = nullptr;
    saver->LoadState(record, 2);
    ASSERT_FALSE(saver->entries.IsNull());
    EXPECT_EQ(saver->entries->get_Count(), 0);
    saver->Record(Text("open"), true, 0);
    EXPECT_EQ(saver->entries->get_Count(), 1);
}

// Two objects take part. The lever carries the trigger, and its own clip's direction decides which
// entries may fire; the door is the target that gets played, and its saver records the play.
class AnimEventTriggerTest : public AnimationSaverTest
{
  protected:
    void SetUp() override
    {
        AnimationSaverTest::SetUp();
        own = Animated("Lever", {Clip("pull", 1.0f)});
        trigger = Add<Game::AnimEventTriggerAnim>(own);
        door = Animated("Door", {Clip("open", 1.0f), Clip("idle", 1.0f)});
        saver = Add<AnimationSaver>(door);
    }
    // `name` is the event to trigger, not a clip: every entry plays the door's "open". The entry
    // is already in the list when it is returned, and the tests change it there afterwards.
    qv::Ref<Game::AnimationTriggerEntry> AddEntry(const char* name, bool onlyWhenBackward, float speed = 1.0f)
    {
        qv::Ref<Game::AnimationTriggerEntry> e = qv::New<Game::AnimationTriggerEntry>();
        e->EventName = Text(name);
        e->Target = door->GetComponent<TarvoEngine::Animation>();
        e->ClipName = Text("open");
        e->Speed = speed;
        e->OnlyWhenBackward = onlyWhenBackward;
        trigger->Triggers->Add(e);
        return e;
    }
    // The own clip playing at this speed (0: no enabled state).
    void OwnRunning(float speed)
    {
        qv::Ref<TarvoEngine::Animation> anim = own->GetComponent<TarvoEngine::Animation>();
        anim->Stop();
        // Leaves the clip stopped, so the trigger finds no direction to filter by.
        if (speed == 0.0f)
            return;
        State(own, "pull")->set_speed(speed);
        anim->Play(Text("pull"));
    }
    // Both the playing clip and the saved entries have to go, or a case that fires would make the
    // next one appear to fire as well.
    void Reset()
    {
        door->GetComponent<TarvoEngine::Animation>()->Stop();
        saver->entries->Clear();
    }
    qv::Ref<TarvoEngine::GameObject> own, door;
    qv::Ref<Game::AnimEventTriggerAnim> trigger;
    qv::Ref<AnimationSaver> saver;
};

TEST_F(AnimEventTriggerTest, OnlyEntriesMatchingTheOwnAnimationsDirectionFire)
{
    AddEntry("forwards", false);
    AddEntry("backwards", true);
    // With the own clip stopped both entries fire. Once it runs, the direction must match: at
    // speed -1 "backwards" fires and "forwards" does not, so OnlyWhenBackward = false means
    // forwards only, not either way.
    const struct
    {
        float ownSpeed;
        const char* event;
        bool fires;
    } cases[] = {{0.0f, "forwards", true},   {0.0f, "backwards", true},  {1.0f, "forwards", true},
                 {1.0f, "backwards", false}, {-1.0f, "forwards", false}, {-1.0f, "backwards", true}};
    for (const auto& c : cases)
    {
        Reset();
        OwnRunning(c.ownSpeed);
        trigger->Trigger(Text(c.event));
        EXPECT_EQ(IsPlaying(door, "open"), c.fires) << c.event << " with the own speed " << c.ownSpeed;
        EXPECT_EQ(!saver->Find(Text("open")).IsNull(), c.fires) << c.event << ": recorded by the target's saver";
    }
}

TEST_F(AnimEventTriggerTest, ABackwardEntryStartsAtTheEndAndIsRecordedBackwards)
{
    // The lever is not playing, so the direction filter lets the entry through. Its own speed of
    // -1 is what makes the door's clip run backwards.
    qv::Ref<Game::AnimationTriggerEntry> e = AddEntry("close", false, -1.0f);
    e->StopOthers = true;
    door->GetComponent<TarvoEngine::Animation>()->Play(Text("idle"));
    trigger->Trigger(Text("close"));
    EXPECT_TRUE(IsPlaying(door, "open"));
    EXPECT_FALSE(IsPlaying(door, "idle")) << "stopped by the play of all";
    EXPECT_FLOAT_EQ(State(door, "open")->get_speed(), -1.0f);
    // A backward play has to start at the clip's length, 1 s; from 0 it would already be at its
    // end.
    EXPECT_FLOAT_EQ(State(door, "open")->get_time(), 1.0f);
    qv::Ref<SavedAnimationEntry> entry = saver->Find(Text("open"));
    ASSERT_FALSE(entry.IsNull());
    EXPECT_FALSE(entry->Forward);
    EXPECT_FALSE(entry->Loops);
}

TEST_F(AnimEventTriggerTest, AnUnknownNameLogsAnErrorAndAMissingTargetOrClipPlaysNothing)
{
    AddEntry("open", false);
    qv::Ref<Game::AnimationTriggerEntry> noClip = AddEntry("wrong", false);
    noClip->ClipName = Text("missing");
    qv::Ref<Game::AnimationTriggerEntry> noTarget = AddEntry("nowhere", false);
    noTarget->Target = nullptr;
    LogLines().clear();
    // No entry has this event name, and that alone is an error. The two triggers after it find
    // their entries but have no clip or no target, so the count must stay at 1.
    trigger->Trigger(Text("nothing"));
    EXPECT_EQ(LinesOfType('0'), 1u);
    trigger->Trigger(Text("wrong"));
    trigger->Trigger(Text("nowhere"));
    EXPECT_EQ(LinesOfType('0'), 1u);
    EXPECT_FALSE(IsPlaying(door, "open"));
    // A play that could not start must not be recorded either, or a later load would restore
    // something that never happened.
    EXPECT_EQ(saver->entries->get_Count(), 0);
}

TEST_F(AnimationSaverTest, TheTimeKeeperRestoresTheClipsTimeWhenEnabledAgain)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("Clock", {Clip("tick", 1.0f)});
    qv::Ref<Game::AnimationTimeKeeper> keeper = Add<Game::AnimationTimeKeeper>(go);
    keeper->ClipName = Text("tick");
    go->GetComponent<TarvoEngine::Animation>()->Play(Text("tick"));
    State(go, "tick")->set_time(0.4f);
    // Disabling stores the clip's time and enabling writes it back. The 0.9 set while the keeper
    // is off is therefore overwritten by 0.4.
    keeper->set_enabled(false);
    EXPECT_FLOAT_EQ(keeper->savedTime, 0.4f);
    State(go, "tick")->set_time(0.9f);
    keeper->set_enabled(true);
    EXPECT_FLOAT_EQ(State(go, "tick")->get_time(), 0.4f);

    // A name the animation lacks does nothing either way.
    keeper->ClipName = Text("tock");
    // With no state to read, disabling keeps the old savedTime of 0.4 instead of resetting it.
    keeper->set_enabled(false);
    keeper->set_enabled(true);
    EXPECT_FLOAT_EQ(keeper->savedTime, 0.4f);
}
} // namespace GameTest::AnimationSaverSuite
