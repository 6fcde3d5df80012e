// Timed stages: the ticks of a 10 s countdown (eleven, the last as the time passes below 0) and its
// one warning, the time-out closing both stages and raised once by the chain's last stage, the chain
// reset, inactive entries, the record across a save and a load, and the scene data it survives (no
// door, three entries, a link naming no stage, a duration that is not a positive number).
#include "Game/Camera/SmallComponents.h"
#include "Game/Scripts/PuzzleItems/TimerPuzzle.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace GameTest::TimerPuzzleSuite
{
using Game::DoorState;
using Game::TimerPuzzle;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

class TimerPuzzleTest : public PuzzleFixture
{
  protected:
    // The clips are made by hand and belong to the fixture. They are destroyed after the scene,
    // because the Animation components in it still point to them.
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        for (::AnimationClip* clip : legacy)
            DestroySingleObject(clip);
    }
    // A stage on its own object with a door, a needle sweeping 90 degrees and `entries` items (the
    // first with a legacy clip), 10 s long.
    qv::Ref<TimerPuzzle> Stage(const char* name, int entries = 1, bool withDoor = true)
    {
        const std::string n = name;
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TimerPuzzle> stage = Add<TimerPuzzle>(go);
        stage->duration = 10.0f;
        if (withDoor)
            stage->door = Add<Game::AnimatedDoor>(Make((n + " Door").c_str()));
        stage->needle = Add<Game::TimerPuzzleNeedle>(Make((n + " Needle").c_str()));
        stage->needle->axis = Vector3{0, 0, 1};
        stage->needle->sweepAngle = 90.0f;
        // The needle is set up and started before its stage, which drives it during the countdown.
        stage->needle->Start();
        for (int i = 0; i < entries; ++i)
        {
            qv::Ref<Game::TimerPuzzleEntry> entry = qv::New<Game::TimerPuzzleEntry>();
            qv::Ref<TarvoEngine::GameObject> itemObject = Make((n + " Item " + std::to_string(i)).c_str());
            entry->item = Add<Game::PuzzleItem>(itemObject);
            entry->item->Start();
            // Only entry 0 can be animated, so the tests also cover an entry whose animation is
            // null.
            if (i == 0)
                entry->animation = Animated(itemObject);
            stage->entries->Add(entry);
        }
        // The stage starts once its door, needle and entries are in place. Anything a test sets
        // later that Start reads needs another Start.
        stage->Start();
        return stage;
    }
    qv::Ref<TarvoEngine::Animation> Animated(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        // The clip lasts 2 s, which is the time a state playing backwards starts from.
        legacy.push_back(MakeLegacyClip("Raise", 2.0f));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(legacy.back()));
        // The clip list is set on the native component behind the managed one, as it expects
        // pointers to native clips.
        static_cast<::Animation*>(GetCachedNativePointer(animation.get()))->SetClips(used);
        return animation;
    }
    static qv::Ref<Game::PuzzleItem> Item(const qv::Ref<TimerPuzzle>& s, int i)
    {
        return s->entries->get_Item(i)->item;
    }
    static qv::Ref<TarvoEngine::AnimationState> EntryState(const qv::Ref<TimerPuzzle>& s)
    {
        return Game::GameUtil::FirstAnimationState(s->entries->get_Item(0)->animation);
    }
    static bool Closing(const qv::Ref<TimerPuzzle>& s)
    {
        // Either state will do, since a door may already have finished closing when the test
        // looks.
        return s->door->get_State() == DoorState::Closing || s->door->get_State() == DoorState::Closed;
    }
    static float NeedleAngle(const qv::Ref<TimerPuzzle>& s)
    {
        // Quaternion::Angle has no sign and ends at 180, which is enough for a sweep of 90
        // degrees.
        return Quaternion::Angle(Quaternion::get_identity(), s->needle->get_transform()->get_localRotation());
    }
    static void TimedOutBy(const qv::Ref<TimerPuzzle>& s, std::vector<std::string>& senders)
    {
        // The handler keeps a reference to the caller's list, so the list must live for as long as
        // the stage can still raise the event.
        s->add_TimedOut(qv::MakeDelegateFromLambda<TimerPuzzle::Handler>(
            [&senders](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
            { senders.push_back(qv::As<TimerPuzzle>(sender)->get_gameObject()->get_name()->ToUtf8()); }));
    }
    std::vector<::AnimationClip*> legacy;
};

TEST_F(TimerPuzzleTest, TenSecondsTickElevenTimesAndWarnOnceWhenFourWholeSecondsAreLeft)
{
    // Frames that never land on a whole second.
    for (float dt : {0.3f, 1.0f / 60.0f})
    {
        qv::Ref<TimerPuzzle> first = Stage("First");
        qv::Ref<TimerPuzzle> timed = Stage("Timed");
        // The clip outlasts the 10 s countdown, so no tick has finished playing before the ticks
        // are counted.
        qv::Ref<TarvoEngine::AudioClip> tick = Clip("tick.wav", 30.0f);
        timed->tickClips = qv::New<Game::AudioClipList>();
        timed->tickClips->Add(tick);
        timed->warningClip = Clip("warning.wav", 30.0f);
        // Stage has already started it once, before it had any clips; the second Start is what
        // gives it the warning source checked below.
        timed->Start();
        ASSERT_TRUE(qv::IsLive(timed->warningSource.get()));
        s_DeltaTime = dt;
        timed->StartCountdown(first);
        int ticks = 0;
        int lastTickFrame = -1;
        int warnings = 0;
        float warnedAt = -1.0f;
        int frame = 0;
        // At 60 frames a second the countdown takes about 600 frames, so 2000 ends the loop if the
        // stage never stops.
        while (timed->get_Running() && frame < 2000)
        {
            timed->Update();
            if (PooledWith(tick) > ticks)
            {
                ticks = PooledWith(tick);
                lastTickFrame = frame;
            }
            if (timed->warningSource->get_isPlaying())
            {
                ++warnings;
                warnedAt = timed->get_Remaining();
                // Stopping the source as soon as it is heard means that a second warning would be
                // counted as well, and not be taken for the first one still playing.
                timed->warningSource->Stop();
            }
            EXPECT_NEAR(NeedleAngle(timed), 90.0f * timed->get_Remaining() / 10.0f, 0.05f);
            EXPECT_NEAR(NeedleAngle(first), NeedleAngle(timed), 0.05f) << "both dials show this stage's time";
            ++frame;
        }
        // With frames of 0.3 s the time left goes 9.7, 9.4 and so on. Its whole part takes the ten
        // values from 9 down to 0, and the frame that passes below 0 adds the eleventh tick.
        EXPECT_EQ(ticks, 11) << dt;
        EXPECT_EQ(lastTickFrame, frame - 1) << "the last tick in the frame passing below 0";
        // The last frame overshoots, from 0.1 to -0.2 with frames of 0.3 s, so the time left must
        // be set to exactly 0.
        EXPECT_EQ(timed->get_Remaining(), 0.0f);
        EXPECT_EQ(warnings, 1) << dt;
        EXPECT_EQ(std::floor(warnedAt), 4.0f) << warnedAt;
        // One frame earlier the time left was still 5 or more: with frames of 0.3 s the warning
        // comes at 4.9, and 4.9 + 0.3 = 5.2. The small slack covers the rounding of many added
        // frames.
        EXPECT_GE(warnedAt + dt, 5.0f - 1e-4f) << "in the frame the floor became 4";
    }
}

TEST_F(TimerPuzzleTest, AtZeroBothStagesCloseAndLockAndTheLastStageRaisesTimedOutOnce)
{
    qv::Ref<TimerPuzzle> first = Stage("First", 2);
    qv::Ref<TimerPuzzle> timed = Stage("Timed", 2);
    std::vector<std::string> senders;
    TimedOutBy(first, senders);
    TimedOutBy(timed, senders);
    // The countdown belongs to the stage it is called on, while the stage passed in is the one
    // that opens for play. The call also links the two, which is how the time-out finds both.
    timed->StartCountdown(first);
    EXPECT_EQ(first->door->get_State(), DoorState::Opening);
    EXPECT_EQ(first->next, timed);
    EXPECT_EQ(timed->previous, first);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Item(first, i)->get_State(), 2) << "the stage it was started from is playable";
        EXPECT_EQ(Item(timed, i)->get_State(), 0) << "its own items lock";
    }
    // The stage's own entry plays backwards from the end of its 2 s clip at double speed, so it is
    // back at the start after one second; the entry of the stage before it plays forwards.
    EXPECT_FLOAT_EQ(EntryState(timed)->get_speed(), -2.0f);
    EXPECT_FLOAT_EQ(EntryState(timed)->get_time(), 2.0f);
    EXPECT_FLOAT_EQ(EntryState(first)->get_speed(), 1.0f);
    // Opened by hand, so that the time-out has a door to close on this stage too.
    timed->door->Open();
    s_DeltaTime = 0.5f;
    // 25 frames of 0.5 s make 12.5 s. The frames after the time has run out must not raise the
    // event again.
    for (int i = 0; i < 25; ++i)
        timed->Update();
    EXPECT_TRUE(Closing(first));
    EXPECT_TRUE(Closing(timed));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Item(first, i)->get_State() + Item(timed, i)->get_State(), 0);
    // Both stages are listened to, so a single name shows that the first one stayed silent.
    EXPECT_EQ(senders, (std::vector<std::string>{"Timed"}));
}

TEST_F(TimerPuzzleTest, ResettingTheFirstOfThreeStopsAllAndArmsOnlyTheThird)
{
    qv::Ref<TimerPuzzle> a = Stage("A");
    qv::Ref<TimerPuzzle> b = Stage("B");
    qv::Ref<TimerPuzzle> c = Stage("C");
    b->StartCountdown(a);
    // The second call makes a chain of three, A to B to C, with the countdown running on C.
    c->StartCountdown(b);
    ASSERT_TRUE(c->get_Running());
    a->ResetChain();
    for (const auto& s : {a, b, c})
        EXPECT_FALSE(s->get_Running());
    EXPECT_TRUE(Closing(a));
    EXPECT_TRUE(Closing(b));
    EXPECT_EQ(c->door->get_State(), DoorState::Opening);
    EXPECT_EQ(Item(a, 0)->get_State(), 0);
    EXPECT_EQ(Item(b, 0)->get_State(), 0);
    // Only the end of the chain becomes playable again; the stages before it close and lock.
    EXPECT_EQ(Item(c, 0)->get_State(), 2);
    EXPECT_EQ(a->next, b) << "the links stay";
    // A chain that loops is walked once.
    c->next = a;
    // C now leads back to A, so a walk that only looked for an empty link would never end. C is
    // still taken as the last stage.
    a->ResetChain();
    EXPECT_EQ(c->door->get_State(), DoorState::Opening);
}

TEST_F(TimerPuzzleTest, AnInactiveEntryIsLockedByArmAndTakesNoAnimation)
{
    qv::Ref<TimerPuzzle> stage = Stage("Stage", 2);
    // The animated entry inactive, the other active and solved.
    stage->SetEntryActive(0, false);
    // Solved beforehand, so that the checks can see Arm clear the solved mark of an active entry.
    Item(stage, 1)->Solve();
    // Made playable by hand, so the 0 read below can only come from Arm.
    Item(stage, 0)->SetState(2);
    stage->Arm();
    EXPECT_EQ(Item(stage, 0)->get_State(), 0);
    EXPECT_FALSE(stage->entries->get_Item(0)->animation->get_isPlaying());
    EXPECT_EQ(Item(stage, 1)->get_State(), 2);
    EXPECT_FALSE(Item(stage, 1)->get_IsSolved());
    stage->SetEntryActive(0, true);
    stage->Arm();
    EXPECT_TRUE(stage->entries->get_Item(0)->animation->get_isPlaying());
    EXPECT_FLOAT_EQ(EntryState(stage)->get_speed(), 1.0f);

    FailedAsserts failed;
    LogLines().clear();
    // The entries are 0 and 1, so 2 is the first index past them: it is reported once and changes
    // nothing else here.
    stage->SetEntryActive(2, false);
    EXPECT_EQ(failed.size(), 1u) << "an index past the entries";
    EXPECT_EQ(WarningLines().size(), 1u);
}

TEST_F(TimerPuzzleTest, ASaveMidCountdownResumesWithTheSameTimeAndLinks)
{
    qv::Ref<TimerPuzzle> first = Stage("First", 2);
    qv::Ref<TimerPuzzle> timed = Stage("Timed", 2);
    timed->StartCountdown(first);
    first->SetEntryActive(1, false);
    s_DeltaTime = 1.0f / 60.0f;
    // 200 frames of 1/60 s are about 3.33 s, which leaves about 6.67 s at an uneven fraction.
    for (int i = 0; i < 200; ++i)
        timed->Update();
    const float left = timed->get_Remaining();
    qv::Ref<Game::SavedState> timedRecord = timed->CreateState();
    qv::Ref<Game::SavedState> firstRecord = first->CreateState();
    timed->SaveState(timedRecord);
    first->SaveState(firstRecord);
    const auto saved = qv::As<Game::TimerPuzzleSavedState>(firstRecord);
    EXPECT_TRUE((*saved->entryActive)[0]);
    EXPECT_FALSE((*saved->entryActive)[1]);
    EXPECT_TRUE((*saved->itemPlayable)[0]);
    // The link is saved as the name of the other stage's object, so stages need distinct names to
    // be found again.
    EXPECT_EQ(saved->nextName->ToUtf8(), "Timed");
    // Loaded below as the save file's writer writes and its reader reads them.
    System::Xml::Serialization::XmlSerializer xml(qv::TypeOf<Game::SavedState>(),
                                                  Game::SaveManager::DeclaredRecordTypes());
    // The loop goes over pointers because each record is replaced by the copy read back from its
    // text; the loads below then use what went through the file format.
    for (qv::Ref<Game::SavedState>* record : {&timedRecord, &firstRecord})
    {
        std::string text, error;
        ASSERT_TRUE(xml.Serialize(*record, text, error)) << error;
        *record = qv::As<Game::SavedState>(
            xml.Deserialize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error));
        ASSERT_FALSE(record->IsNull()) << error << "\n" << text;
    }

    // Everything forgotten, then loaded back.
    for (const auto& s : {first, timed})
    {
        // Time, links and the entry switch are cleared by hand, so the values checked after
        // loading can only have come from the records.
        s->StopQuiet();
        s->next = s->previous = nullptr;
        s->remaining = 0.0f;
        s->SetEntryActive(1, true);
    }
    // The first stage is loaded while the second is still cleared, so its link has to be found by
    // name and not through the other stage's own state.
    first->LoadState(firstRecord, 0);
    timed->LoadState(timedRecord, 0);
    EXPECT_TRUE(timed->get_Running());
    // Compared exactly: the time has to survive being written as text without losing a digit.
    EXPECT_EQ(timed->get_Remaining(), left);
    EXPECT_EQ(timed->previous, first);
    EXPECT_EQ(first->next, timed);
    EXPECT_FALSE(first->entries->get_Item(1)->active);
    // One more frame shows that the loaded countdown really goes on, and is not merely marked as
    // running.
    timed->Update();
    EXPECT_NEAR(timed->get_Remaining(), left - 1.0f / 60.0f, 1e-5f);
}

TEST_F(TimerPuzzleTest, BadSceneDataIsWarnedAboutAndTheStageStillCounts)
{
    // No door: warned once, counts and times out.
    {
        FailedAsserts failed;
        LogLines().clear();
        qv::Ref<TimerPuzzle> first = Stage("Doorless First", 1, false);
        qv::Ref<TimerPuzzle> timed = Stage("Doorless", 1, false);
        timed->StartCountdown(first);
        s_DeltaTime = 1.0f;
        for (int i = 0; i < 12; ++i)
            timed->Update();
        EXPECT_FALSE(timed->get_Running());
        // The missing door is met more than once, when the stage before opens and when both close,
        // but each stage reports it only once.
        EXPECT_EQ(WarningLines().size(), 2u) << "one for each doorless stage";
    }
    // Three entries: warned at start, the first two saved and loaded.
    {
        FailedAsserts failed;
        LogLines().clear();
        qv::Ref<TimerPuzzle> three = Stage("Three", 3);
        EXPECT_EQ(WarningLines().size(), 1u);
        qv::Ref<Game::SavedState> record = three->CreateState();
        three->SaveState(record);
        three->LoadState(record, 0);
        // The record has room for two entries, so the third is left out of both saving and loading
        // without an error.
        EXPECT_EQ(qv::As<Game::TimerPuzzleSavedState>(record)->entryActive->get_Count(), 2);
    }
    // A saved link naming no stage: empty, with a warning.
    {
        FailedAsserts failed;
        LogLines().clear();
        qv::Ref<TimerPuzzle> lone = Stage("Lone");
        qv::Ref<Game::SavedState> record = lone->CreateState();
        lone->SaveState(record);
        qv::As<Game::TimerPuzzleSavedState>(record)->nextName = Text("Nowhere");
        // An object with this name does exist, the stage's own door, but it has no TimerPuzzle on
        // it, so the link must stay empty just as for a name nobody has.
        qv::As<Game::TimerPuzzleSavedState>(record)->previousName = Text("Lone Door");
        lone->LoadState(record, 0);
        EXPECT_TRUE(lone->next.IsNull());
        EXPECT_TRUE(lone->previous.IsNull());
        EXPECT_EQ(WarningLines().size(), 2u);
    }
    // A duration that is not a positive number times out on the next frame, with no NaN needle.
    for (float duration : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        qv::Ref<TimerPuzzle> first = Stage("Short First");
        qv::Ref<TimerPuzzle> timed = Stage("Short");
        timed->duration = duration;
        std::vector<std::string> senders;
        TimedOutBy(timed, senders);
        timed->StartCountdown(first);
        s_DeltaTime = 1.0f / 60.0f;
        timed->Update();
        EXPECT_FALSE(timed->get_Running()) << duration;
        EXPECT_EQ(senders.size(), 1u);
        const Quaternion r = timed->needle->get_transform()->get_localRotation();
        // A NaN angle would spread to the parts of the rotation, so finite x and w show that none
        // reached the needle.
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.w));
    }
}
} // namespace GameTest::TimerPuzzleSuite
