// The puzzle-item base: one event per solved transition, the order of a locking solve, the
// interaction states against the collider and the hint manager's offered entries, hint sets,
// the touch test (facing and eyepiece), and the saved record with its checks.
#include "Game/Camera/Goggles.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Objects/HintManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <algorithm>

namespace
{
using Game::HintManager;
using Game::PuzzleItem;
using Game::PuzzleItemState;
using GameTest::ProbeItem;
using GameTest::SaveCalls;
using TarvoEngine::Vector3;

// Counts captured log lines that start with '0', which is how these tests tell errors from other
// output. The log is shared and only grows, so a test that expects an exact number clears it just
// before the call it checks. An empty line is not counted, since l[0] of an empty std::string is
// the null character.
size_t ItemErrors()
{
    return size_t(std::count_if(GameTest::LogLines().begin(), GameTest::LogLines().end(),
                                [](const std::string& l) { return l[0] == '0'; }));
}

// The collider and item members hold whatever MakeItem built last, and most helpers work on them
// without a null check, so MakeItem has to come before Observe, AddHintSets and On.
class PuzzleItemTest : public GameTest::AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        SaveCalls().clear();
        // The observer lets the probe item's recorded calls carry a snapshot of the collider, the
        // hints and the sounds at that moment, so a test can check the order of side effects and
        // not just the end result.
        GameTest::StateObserver() = [this] { return Observe(); };
    }
    void TearDown() override
    {
        // The observer captures this fixture by pointer, so it has to go before the fixture does;
        // a later call through it would read a destroyed object.
        GameTest::StateObserver() = nullptr;
        // The sound pool outlives a single item. Without this, clips still playing from one test
        // would be counted by PlayedClips in the next.
        if (qv::Ref<TarvoEngine::GameObject> root = Game::SoundPool::Root())
            TarvoEngine::Object::DestroyImmediate(root);
        AudioFixture::TearDown();
    }
    // An item with a collider, its authored state and (optionally) one default hint.
    qv::Ref<ProbeItem> MakeItem(int32_t state, bool withHints)
    {
        // Start is deliberately left to the caller: tests first set fields such as lockWhenSolved,
        // solveSounds or the hint sets and then start the item. The stored collider is the one the
        // item is expected to switch.
        qv::Ref<TarvoEngine::GameObject> go = Make("Item");
        collider = Add<TarvoEngine::BoxCollider>(go);
        item = Add<ProbeItem>(go);
        item->Author(state);
        if (withHints)
            item->hints->Add(Text("hint.default"));
        return item;
    }
    qv::Ref<HintManager> MakeManager() { return Add<HintManager>(Make("Hints")); }
    // Answers the number of entries the hint manager currently offers, or -1 when there is no
    // manager, so that "nobody to ask" can be told from "nothing offered".
    static int32_t Offered()
    {
        qv::Ref<HintManager> m = HintManager::get_Instance();
        return m.IsNull() ? -1 : m->Available->get_Count();
    }
    // Lists the clips that are playing right now, in the order of the sources on the pool's
    // object. Clips that were never played or have ended do not appear.
    static std::vector<std::string> PlayedClips()
    {
        std::vector<std::string> names;
        // The pool's object of an earlier test is gone; the next play builds a new one.
        if (!qv::IsLive(Game::SoundPool::Root().get()))
            return names;
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioSource>>> all =
            Game::SoundPool::Root()->GetComponents<TarvoEngine::AudioSource>();
        for (int32_t i = 0; i < all->Length(); ++i)
            if (all->Data()[i]->get_isPlaying())
                names.push_back(all->Data()[i]->get_clip()->get_name()->ToUtf8());
        return names;
    }
    // Packs the three visible side effects into one line, for example "collider=on hints=1
    // sounds=0". Tests compare this text literally, so a change to its format breaks their
    // expected strings.
    std::string Observe() const
    {
        return std::string("collider=") + (collider->get_enabled() ? "on" : "off") +
               " hints=" + std::to_string(Offered()) + " sounds=" + std::to_string(PlayedClips().size());
    }
    // Builds a record whose other values differ from a newly made item: solved, and with its hint
    // unavailable. If a load is applied, both show up on the item; if it is refused, the item
    // still reads unsolved with its hint available.
    qv::Ref<PuzzleItemState> Record(int32_t state, int32_t hintSet) const
    {
        qv::Ref<PuzzleItemState> r = qv::New<PuzzleItemState>();
        r->Solved = true;
        r->State = state;
        r->Enabled = true;
        r->HintSetIndex = hintSet;
        r->HintAvailable = false;
        return r;
    }
    // Each set gets a single hint named after its index, so the text that is offered tells which
    // set was chosen. With n = 0 the item keeps only its default hint.
    void AddHintSets(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            qv::Ref<Game::PuzzleItemHintSet> set = qv::New<Game::PuzzleItemHintSet>();
            set->hints->Add(System::String::FromUtf8("hint.set" + std::to_string(i)));
            item->hintSets->Add(set);
        }
    }
    // Subscribes through a pointer to one of the add_ methods, so one helper serves Solved,
    // Unsolved and LockedTouch. The lambdas capture test locals by reference, so the events may
    // only be raised while those locals exist.
    template <class F> void On(void (PuzzleItem::*add)(qv::Ref<PuzzleItem::Handler>), F f)
    {
        (item.get()->*add)(qv::MakeDelegateFromLambda<PuzzleItem::Handler>(f));
    }

    qv::Ref<TarvoEngine::BoxCollider> collider;
    qv::Ref<ProbeItem> item;
};

TEST_F(PuzzleItemTest, EachSolvedTransitionRaisesItsEventOnce)
{
    MakeItem(2, false);
    int solved = 0, unsolved = 0;
    System::Object* sender = nullptr;
    On(&PuzzleItem::add_Solved,
       [&](qv::Ref<System::Object> s, qv::Ref<System::EventArgs>)
       {
           ++solved;
           sender = s.get();
       });
    On(&PuzzleItem::add_Unsolved, [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++unsolved; });
    // The item starts unsolved, so this is no transition and must stay silent.
    item->Unsolve();
    EXPECT_EQ(unsolved, 0);
    item->Solve();
    // The second call finds the item solved already and raises nothing, which keeps the count at
    // 1.
    item->Solve();
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(sender, item.get());
    EXPECT_TRUE(item->get_IsSolved());
    // Drops the solved flag without raising Unsolved. The next Solve is then a real transition
    // again and brings the count to 2.
    item->ClearSolved();
    EXPECT_FALSE(item->get_IsSolved());
    EXPECT_EQ(unsolved, 0);
    item->Solve();
    EXPECT_EQ(solved, 2);
    // Two calls follow one solve, yet only one event is expected, because the item can leave the
    // solved state only once.
    item->MarkUnsolved();
    item->Unsolve();
    EXPECT_EQ(unsolved, 1);
    // Nothing was played: the item has no solve sounds.
    EXPECT_TRUE(PlayedClips().empty());
    EXPECT_FALSE(item->get_HasLockedTouchListeners());
    int locked = 0;
    On(&PuzzleItem::add_LockedTouch, [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++locked; });
    EXPECT_TRUE(item->get_HasLockedTouchListeners());
    item->RaiseLockedTouch();
    EXPECT_EQ(locked, 1);
}

TEST_F(PuzzleItemTest, ALockingSolveRunsHandlersThenLockThenSounds)
{
    MakeManager();
    MakeItem(2, true);
    item->lockWhenSolved = true;
    qv::Ref<TarvoEngine::AudioClip> first = Clip("first.wav", 1.0f);
    qv::Ref<TarvoEngine::AudioClip> second = Clip("second.wav", 1.0f);
    // The sounds and the lock flag are in place before Start, and the solve is expected to play
    // both clips, not pick one of them.
    item->solveSounds = qv::Array<qv::Ref<TarvoEngine::AudioClip>>::New(2);
    item->solveSounds->Data()[0] = first;
    item->solveSounds->Data()[1] = second;
    item->Start();
    ASSERT_EQ(Offered(), 1);
    // The handler records what the item looks like while Solved is being raised. It shares the
    // list with the state hook's "changed" lines, so the list shows which of the two ran first.
    On(&PuzzleItem::add_Solved, [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
       { SaveCalls().push_back("solved " + std::to_string(item->get_State()) + " " + Observe()); });
    item->Solve();
    // In the first line the item is still in state 2, touchable and offering its hint. In the
    // second it has gone to state 0 with the collider off and the hint withdrawn. Both count no
    // sounds, so playback has to start after the lock; moving it earlier would change these
    // strings.
    EXPECT_EQ(SaveCalls(), (std::vector<std::string>{"solved 2 collider=on hints=1 sounds=0",
                                                     "changed 0 collider=off hints=0 sounds=0"}));
    EXPECT_EQ(PlayedClips(), (std::vector<std::string>{first->get_name()->ToUtf8(), second->get_name()->ToUtf8()}));
    EXPECT_TRUE(item->get_IsLocked());
    // Solved already: nothing more is played.
    item->Solve();
    EXPECT_EQ(PlayedClips().size(), 2u);
}

// Walks the states: 0 turns the collider off and offers nothing, 1 turns it on without hints, and
// 2 is the active state, with the collider on and the hint offered.
TEST_F(PuzzleItemTest, StatesDriveTheColliderAndTheOfferedHints)
{
    MakeManager();
    MakeItem(0, true);
    item->Start();
    EXPECT_FALSE(collider->get_enabled());
    EXPECT_EQ(Offered(), 0);
    item->SetState(1);
    EXPECT_TRUE(collider->get_enabled());
    EXPECT_EQ(Offered(), 0);
    item->SetState(2);
    EXPECT_TRUE(item->get_IsActive());
    EXPECT_EQ(Offered(), 1);
    // To the current state: nothing at all.
    collider->set_enabled(false);
    SaveCalls().clear();
    // The collider was switched off by hand as a marker. Had setting the same state run the
    // update, the collider would be on again and a "changed" line recorded.
    item->SetState(2);
    EXPECT_FALSE(collider->get_enabled());
    EXPECT_TRUE(SaveCalls().empty());
    item->SetState(1);
    EXPECT_EQ(Offered(), 0);
    // The hook's snapshot already shows the collider on and the hint gone, so it runs after both
    // have been updated. Code in the hook can rely on that.
    EXPECT_EQ(SaveCalls(), (std::vector<std::string>{"changed 1 collider=on hints=0 sounds=0"}));
    // Another value leaves the collider as it is.
    collider->set_enabled(false);
    // State 5 is neither off, touchable nor active. The marker set above stays off, and the item
    // does not count as active.
    item->SetState(5);
    EXPECT_FALSE(collider->get_enabled());
    EXPECT_FALSE(item->get_IsActive());
    // Hint availability: withdrawn while not locked, offered again only while active.
    item->SetState(2);
    EXPECT_EQ(Offered(), 1);
    item->SetHintAvailable(false);
    EXPECT_EQ(Offered(), 0);
    item->SetHintAvailable(true);
    EXPECT_EQ(Offered(), 1);
    EXPECT_EQ(ItemErrors(), 0u);
}

TEST_F(PuzzleItemTest, AnItemWithoutHintsNeverAsksTheHintManager)
{
    MakeManager();
    MakeItem(2, false);
    // Start and both state changes pass through the active state, where an item with hints would
    // be offered; with none, the manager's list stays empty.
    item->Start();
    item->SetState(1);
    item->SetState(2);
    EXPECT_EQ(Offered(), 0);
    item->SetHintAvailable(false);
    // Withdrawing is ignored altogether for an item without hints: even its own flag stays true.
    // An item that has hints does record the flag, as the next test shows when no manager exists.
    EXPECT_TRUE(item->get_HintAvailable());
    // An unfilled answer would have been asserted by the manager.
    EXPECT_EQ(ItemErrors(), 0u);
}

TEST_F(PuzzleItemTest, WithoutAHintManagerTheHintOperationsDoNothing)
{
    MakeItem(0, true);
    item->Start();
    item->SetState(2);
    item->SetHintAvailable(false);
    EXPECT_FALSE(item->get_HintAvailable());
    // Selecting the default hints is also accepted when there is no manager to be told about it.
    item->SetHintSet(-1);
    EXPECT_EQ(ItemErrors(), 0u);
}

TEST_F(PuzzleItemTest, HintSetsClampPastTheEndAndMinusOneSelectsTheDefaults)
{
    struct Case
    {
        // How many sets the item has, the index asked for and the index expected afterwards. With
        // two sets, index 5 falls back to the last one, 1, and logs one error. With no sets, index
        // 0 falls back to -1, the defaults, also with one error. Asking for -1 is a valid choice
        // and logs nothing.
        int32_t sets, index, selected;
        size_t errors;
        const char* offered;
    } cases[] = {
        {2, 1, 1, 0, "hint.set1"}, {2, 5, 1, 1, "hint.set1"},     {2, -1, -1, 0, "hint.default"},
        {2, 0, 0, 0, "hint.set0"}, {0, 0, -1, 1, "hint.default"}, {0, -1, -1, 0, "hint.default"},
        {2, 2, 1, 1, "hint.set1"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.sets) + " sets, index " + std::to_string(k.index));
        // Every case gets its own manager and item, and both are destroyed at the end of the loop
        // body, so neither an earlier instance nor an earlier entry can answer for the current
        // case.
        qv::Ref<HintManager> manager = MakeManager();
        MakeItem(2, true);
        AddHintSets(k.sets);
        item->Start();
        ASSERT_EQ(Offered(), 1);
        // Only errors from SetHintSet itself may count, so lines logged during the setup are
        // dropped first.
        GameTest::LogLines().clear();
        item->SetHintSet(k.index);
        EXPECT_EQ(item->get_HintSetIndex(), k.selected);
        EXPECT_EQ(ItemErrors(), k.errors);
        // The offered entry was asked again.
        EXPECT_EQ(manager->Available->get_Item(0)->Hints->get_Item(0)->ToUtf8(), k.offered);
        TarvoEngine::Object::DestroyImmediate(manager->get_gameObject());
        TarvoEngine::Object::DestroyImmediate(item->get_gameObject());
    }
}

// Scene data keeps an item's hint sets: written and read back through the scene's managed transfer.
TEST_F(PuzzleItemTest, HintSetsAreSceneDataReadBackInOrder)
{
    BuildManagedTransferCommandTables();
    MakeItem(2, true);
    AddHintSets(2);
    LabelVector<uint8_t> bytes;
    {
        // The writer lives in its own scope and is finished before the bytes it filled are read
        // back.
        BinaryStreamWriter writer(0, bytes);
        TransferManagedObject(writer, item.get(), &ProbeItem::s_Type, nullptr);
    }
    qv::Ref<ProbeItem> read = Add<ProbeItem>(Make("Read"));
    // Emptied first, so the two sets found later can only have come from the stream.
    read->hintSets->Clear();
    {
        BinaryStreamReader reader(0);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "item");
        reader.GetCursor().Begin(source, 0, bytes.size());
        TransferManagedObject(reader, read.get(), &ProbeItem::s_Type, nullptr);
        // The reader has to end exactly at the last byte. A field read with another size or left
        // out would stop it short or carry it past the end, even if the hint sets happened to look
        // right.
        EXPECT_EQ(reader.GetCursor().End(), bytes.size());
    }
    // The count is asserted before indexing, so a short list fails here and is not read past its
    // end.
    ASSERT_EQ(read->hintSets->Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(read->hintSets->get_Item(i)->hints->get_Item(0)->ToUtf8(), "hint.set" + std::to_string(i));
}

TEST_F(PuzzleItemTest, LoadingAStateMovesTheColliderButNeitherHintsNorHooks)
{
    MakeManager();
    MakeItem(0, true);
    AddHintSets(2);
    item->Start();
    ASSERT_FALSE(collider->get_enabled());
    SaveCalls().clear();
    // Moves the item from state 0 to 2. SetState would also offer the hint and call the hook; a
    // load only brings the collider in line and copies the record's values.
    item->LoadState(Record(2, 1), 1);
    EXPECT_EQ(item->get_State(), 2);
    EXPECT_TRUE(collider->get_enabled());
    EXPECT_EQ(Offered(), 0);
    EXPECT_TRUE(SaveCalls().empty());
    EXPECT_TRUE(item->get_IsSolved());
    EXPECT_EQ(item->get_HintSetIndex(), 1);
    EXPECT_FALSE(item->get_HintAvailable());
    EXPECT_TRUE(item->get_enabled());
    // The same state runs the update all the same.
    collider->set_enabled(false);
    // Unlike SetState, a load does not return early for an unchanged state: the collider, switched
    // off by hand, comes back on.
    item->LoadState(Record(2, 1), 1);
    EXPECT_TRUE(collider->get_enabled());
    // A record of another type is ignored by both.
    item->LoadState(qv::New<Game::SavedState>(), 1);
    EXPECT_EQ(item->get_State(), 2);
    qv::Ref<Game::SavedState> other = qv::New<Game::SavedState>();
    // A null objectName afterwards shows that saving left the foreign record untouched and did not
    // fill in its common part.
    item->SaveState(other);
    EXPECT_TRUE(other->objectName.IsNull());
    EXPECT_EQ(ItemErrors(), 0u);
}

// Outside data: a record out of range keeps the item as authored, with one error naming its key.
TEST_F(PuzzleItemTest, AnOutOfRangeRecordKeepsTheAuthoredItem)
{
    MakeItem(1, true);
    AddHintSets(2);
    item->Start();
    struct Case
    {
        // States 7 and -1 are refused. With two sets the valid indices are 0 and 1, plus -1 for
        // the defaults, so 5, 2 and -2 are refused too.
        int32_t state, hintSet;
    } cases[] = {{7, 0}, {-1, 0}, {2, 5}, {2, 2}, {2, -2}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.state) + " / " + std::to_string(k.hintSet));
        GameTest::LogLines().clear();
        // A record is taken whole or not at all: {2, 5} has a good state, but its bad index keeps
        // the state at 1 as well. As nothing changes, the same item can serve all the cases.
        item->LoadState(Record(k.state, k.hintSet), 1);
        EXPECT_EQ(item->get_State(), 1);
        EXPECT_FALSE(item->get_IsSolved());
        EXPECT_EQ(item->get_HintSetIndex(), -1);
        EXPECT_TRUE(item->get_HintAvailable());
        // Asserted, not just expected, because the next line reads the first log line.
        ASSERT_EQ(ItemErrors(), 1u);
        EXPECT_NE(GameTest::LogLines()[0].find("ItemGameTest.ProbeItem"), std::string::npos);
    }
}

TEST_F(PuzzleItemTest, TheRecordStartsWithNoHintSetAndSubclassesAddTheirFieldsAfter)
{
    qv::Ref<PuzzleItemState> fresh = qv::New<PuzzleItemState>();
    EXPECT_EQ(fresh->HintSetIndex, -1);
    EXPECT_FALSE(fresh->Solved);
    EXPECT_EQ(fresh->State, 0);
    std::vector<std::string> names;
    // The type's field list is filled on demand, so this must run before the list is read.
    qv::EnsureDescribed(&PuzzleItemState::s_Type);
    for (const qv::FieldInfo& f : PuzzleItemState::s_Type.fields)
        names.push_back(f.name);
    // Both the names and their order are fixed here, so renaming, moving or inserting a field in
    // the record fails this test.
    EXPECT_EQ(names, (std::vector<std::string>{"Solved", "State", "Enabled", "HintSetIndex", "HintAvailable"}));
    EXPECT_EQ(GameTest::ProbeItemState::s_Type.parent, &PuzzleItemState::s_Type);

    MakeItem(1, true);
    AddHintSets(2);
    // The item does not lock when solved, so its state stays 1 and the record has to show that
    // value, not the fresh record's 0.
    item->Solve();
    item->SetHintSet(1);
    item->SetHintAvailable(false);
    item->set_enabled(false);
    item->turns = 3;
    item->Register();
    // The cast gives null unless the item built its own record type, which is how the test knows
    // that the subclass's version of CreateState was used.
    qv::Ref<GameTest::ProbeItemState> r = qv::Cast<GameTest::ProbeItemState>(item->CaptureState());
    ASSERT_FALSE(r.IsNull());
    EXPECT_EQ(r->HintSetIndex, 1);
    EXPECT_TRUE(r->Solved);
    EXPECT_EQ(r->State, 1);
    EXPECT_FALSE(r->Enabled);
    EXPECT_FALSE(r->HintAvailable);
    EXPECT_EQ(r->Turns, 3);
    // The base's own record for the base class.
    qv::Ref<Game::SavedState> base = item->PuzzleItem::CreateState();
    EXPECT_EQ(base->GetClass(), &PuzzleItemState::s_Type);
}

TEST_F(PuzzleItemTest, TheTouchTestWeighsFacingAndTheEyepiece)
{
    MakeItem(2, false);
    qv::Ref<TarvoEngine::GameObject> reference = Make("Reference");
    item->facingReference = reference->get_transform();
    TarvoEngine::Ray sideways = TarvoEngine::Ray::Make(Vector3{0, 0, -5}, Vector3{1, 0, 0});
    TarvoEngine::Ray forward = TarvoEngine::Ray::Make(Vector3{0, 0, -5}, Vector3{0, 0, 1});
    // The direction runs from the reference to the item, and its dot product with the ray must be
    // at least the threshold. A reference at (0, 0, -1) gives 1 for the forward ray, which passes
    // 0.9, and 0 for the sideways ray, which fails 0.5 but passes 0.0.
    struct Facing
    {
        Vector3 referenceAt;
        TarvoEngine::Ray ray;
        float threshold;
        bool accepts;
    } facing[] = {
        // At the item itself: no direction, a dot product of 0.
        {Vector3{0, 0, 0}, forward, 0.0f, true},    {Vector3{0, 0, 0}, forward, -0.5f, true},
        {Vector3{0, 0, 0}, forward, 0.01f, false},  {Vector3{0, 0, -1}, forward, 0.9f, true},
        {Vector3{0, 0, -1}, sideways, 0.5f, false}, {Vector3{0, 0, -1}, sideways, 0.0f, true},
    };
    for (const Facing& k : facing)
    {
        reference->get_transform()->set_position(k.referenceAt);
        item->facingThreshold = k.threshold;
        EXPECT_EQ(item->CanTouch(k.ray, 4), k.accepts) << k.threshold;
    }
    item->facingReference = nullptr;
    // No dot product of two unit vectors reaches 2, so each touch accepted below also proves that
    // the facing test was skipped.
    item->facingThreshold = 2.0f; // no reference: no facing test

    // Eyepiece modes against an absent, an off and an on eyepiece.
    struct Mode
    {
        int32_t mode;
        bool absent, off, on;
    } modes[] = {{0, true, true, true}, {1, false, false, true}, {2, true, true, false}, {3, true, true, true}};
    for (const Mode& m : modes)
    {
        SCOPED_TRACE(m.mode);
        item->gogglesMode = m.mode;
        EXPECT_EQ(item->CanTouch(forward, 0), m.absent);
        qv::Ref<Game::Goggles> goggles = Add<Game::Goggles>(Make("Eyepiece"));
        ASSERT_EQ(Game::Goggles::get_Instance(), goggles);
        EXPECT_EQ(item->CanTouch(forward, 0), m.off);
        goggles->SetOn(true);
        EXPECT_EQ(item->CanTouch(forward, 0), m.on);
        // Destroyed so that the next mode starts without an eyepiece and its first check really
        // covers the absent case.
        TarvoEngine::Object::DestroyImmediate(goggles->get_gameObject());
    }
    EXPECT_FALSE(item->IsTouchSuppressed());
}
} // namespace
