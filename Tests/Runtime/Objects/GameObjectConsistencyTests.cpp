/*
 * Damages the component lists of game objects on purpose, runs the consistency checks and compares
 * both the repaired list and the console messages. Covered are duplicate, null and foreign
 * entries, stale type indices, lost back links, and missing, misplaced or surplus transforms. Most
 * tests go through CheckConsistency on a game object; some call the transform merge directly or
 * let a component's own check restore it to the list. The fixture tracks each game object by
 * pointer and ID, because a repair or a hierarchy destruction may already have removed it before
 * TearDown.
 */
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The expected messages are kept as fragments and searched for inside the captured text, because
// the full lines also carry object and class names.
const char* const kDuplicate = "has multiple entries of the same";
const char* const kUnavailable = "Component could not be loaded when loading game object. Cleaning up!";
const char* const kBroken = "has a broken GameObject reference. Fixing!";
const char* const kForeign = "Failed to load component";
const char* const kNoTransform = "Transform component could not be found on game object. Adding one!";
const char* const kPrefabMultiple =
    "Prefab has multiple Transform components! Removing them automatically would not be safe.";
const char* const kSceneMultiple = "GameObject has multiple Transform components! Merged into single one.";

// Offers two starting points, a sound game object from Make and an empty one from MakeBare, and
// AppendRaw for entries that break the list's rules.
class GameObjectRepair : public ::testing::Test
{
  protected:
    GameObject* Make(const char* name = "Repaired")
    {
        // The result already has its Transform at index 0, so the first component a test adds sits
        // at index 1.
        GameObject* go = MakeGameObject(name, false);
        Track(go);
        return go;
    }
    // A game object whose list is filled by hand, as a load leaves it.
    GameObject* MakeBare(const char* name = "Loaded")
    {
        GameObject* go =
            static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->ResetDefaults();
        go->SetName(name);
        Track(go);
        return go;
    }
    template <typename T> T* Produce()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Appends an entry pointing at `c` without touching its back link.
    static void AppendRaw(GameObject* go, Component* c)
    {
        // A null component becomes a default pair, which stands for an entry whose component could
        // not be loaded.
        go->GetComponentContainerInternal().push_back(c ? ComponentPair::FromComponent(c) : ComponentPair());
    }
    void TearDown() override
    {
        // A game object may have gone with the hierarchy of an earlier one.
        for (size_t i = 0; i < made.size(); ++i)
        {
            // Compares the stored ID's object with the stored pointer and never dereferences the
            // pointer, which may already be freed. This is why the IDs are saved when tracking
            // starts.
            if (InstanceIDToObjectNoLoad(madeIDs[i]) != made[i])
                continue;
            // Some tests turn a game object into a prefab by setting this flag, so it is cleared
            // before the tree is destroyed.
            made[i]->SetIsPersistent(false);
            DestroyGameObjectTree(made[i]);
        }
        for (Object* o : loose)
            if (InstanceIDToObjectNoLoad(o->GetInstanceID()) == o)
                DestroySingleObject(o);
    }
    void Track(GameObject* go)
    {
        made.push_back(go);
        madeIDs.push_back(go->GetInstanceID());
    }
    std::vector<GameObject*> made;
    std::vector<int32_t> madeIDs;
    std::vector<Object*> loose;
};
} // namespace

TEST_F(GameObjectRepair, DuplicateEntryIsRemovedOnceAndTheFirstKept)
{
    GameObject* go = Make("Twice");
    RecordingComponent* c = AddComponent<RecordingComponent>(go, "c");
    // The list is now transform, c, c, and the second c is the surplus one.
    AppendRaw(go, c);
    ConsoleCapture log;
    go->CheckConsistency();
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("Object GameObject (named 'Twice') has multiple entries of the same "
                                           "RecordingComponent component. Removing it!"));
    EXPECT_EQ(2u, go->GetComponentCount());
    EXPECT_EQ(c, &go->GetComponentAtIndex(1));
    EXPECT_EQ(go, c->GetGameObjectPtr());
    size_t count = 0;
    // Counts the occurrences by searching on from just past each hit: one surplus entry must give
    // one message, not one for each copy.
    for (size_t at = text.find(kDuplicate); at != std::string::npos; at = text.find(kDuplicate, at + 1))
        ++count;
    EXPECT_EQ(1u, count);
}

TEST_F(GameObjectRepair, SeveralDuplicatesAreReportedInListOrderOfTheirFirstEntry)
{
    GameObject* go = Make("Many");
    RecordingComponent* a = AddComponent<RecordingComponent>(go, "a");
    InheritingComponent* b = AddComponent<InheritingComponent>(go, "b");
    // The list becomes transform, a, b, b, a, b, a, so a and b have two surplus entries each.
    // Reports are grouped by component in the order of first entries, hence both for a come before
    // those for b, though a surplus b is met first.
    AppendRaw(go, b);
    AppendRaw(go, a);
    AppendRaw(go, b);
    AppendRaw(go, a);
    ConsoleCapture log;
    go->CheckConsistency();
    const std::string text = log.Text();
    const std::string aMessage = "same RecordingComponent component";
    const std::string bMessage = "same InheritingComponent component";
    const size_t firstA = text.find(aMessage);
    const size_t secondA = text.find(aMessage, firstA + 1);
    const size_t firstB = text.find(bMessage);
    const size_t secondB = text.find(bMessage, firstB + 1);
    ASSERT_NE(std::string::npos, secondA);
    ASSERT_NE(std::string::npos, secondB);
    EXPECT_EQ(std::string::npos, text.find(aMessage, secondA + 1));
    // It is enough to compare the last message for a with the first for b, since the others lie
    // outside these two.
    EXPECT_LT(secondA, firstB);
    // Four of the seven entries are gone, and the first entries keep their order behind the
    // transform.
    ASSERT_EQ(3u, go->GetComponentCount());
    EXPECT_EQ(a, &go->GetComponentAtIndex(1));
    EXPECT_EQ(b, &go->GetComponentAtIndex(2));
}

TEST_F(GameObjectRepair, NullEntriesAreCleanedUp)
{
    GameObject* go = Make();
    // The finished list is transform, null, c, null, which puts a null entry on either side of the
    // component that has to survive.
    AppendRaw(go, nullptr);
    RecordingComponent* c = AddComponent<RecordingComponent>(go, "c");
    AppendRaw(go, nullptr);
    ConsoleCapture log;
    go->CheckConsistency();
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find(kUnavailable));
    // The two null entries count as one duplicate first; the remaining one is unavailable.
    EXPECT_NE(std::string::npos, text.find(kDuplicate));
    // Only the transform and c are left, and c has moved from index 2 to 1 with its type index
    // still right.
    ASSERT_EQ(2u, go->GetComponentCount());
    EXPECT_EQ(c, &go->GetComponentAtIndex(1));
    EXPECT_EQ(static_cast<int32_t>(TypeOf<RecordingComponent>()->runtimeTypeIndex),
              go->GetComponentContainer()[1].typeIndex);
}

TEST_F(GameObjectRepair, TypeIndicesAreRecomputed)
{
    GameObject* go = Make();
    RecordingComponent* c = AddComponent<RecordingComponent>(go, "c");
    // Each pair stores its component's type index next to the pointer. Overwriting the stored
    // values leaves the components intact but makes the list disagree with them.
    go->GetComponentContainerInternal()[1].typeIndex = 0;
    go->GetComponentContainerInternal()[0].typeIndex = 5;
    ConsoleCapture log;
    go->CheckConsistency();
    // Type indices are refreshed without a message, unlike the other repairs.
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(static_cast<int32_t>(TypeOf<Transform>()->runtimeTypeIndex), go->GetComponentContainer()[0].typeIndex);
    EXPECT_EQ(static_cast<int32_t>(TypeOf<RecordingComponent>()->runtimeTypeIndex),
              go->GetComponentContainer()[1].typeIndex);
    // Finding the component by type again shows that the refreshed list is usable for queries.
    EXPECT_EQ(c, go->QueryComponent<RecordingComponent>());
}

TEST_F(GameObjectRepair, BrokenBackLinkIsFixedForeignComponentIsDropped)
{
    GameObject* go = Make();
    GameObject* other = Make("Other");
    // Produced on its own, the component belongs to no game object. It may therefore be adopted,
    // while one that names another owner may not.
    RecordingComponent* orphan = Produce<RecordingComponent>();
    AppendRaw(go, orphan);
    RecordingComponent* foreign = AddComponent<RecordingComponent>(other, "foreign");
    // foreign is now listed by both game objects, but its back link names other, which decides
    // whose list it stays in.
    AppendRaw(go, foreign);
    ConsoleCapture log;
    go->CheckConsistency();
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos,
              text.find("Component (RecordingComponent) has a broken GameObject reference. Fixing!"));
    EXPECT_NE(std::string::npos, text.find("Failed to load component (RecordingComponent)! Removing it!"));
    EXPECT_EQ(go, orphan->GetGameObjectPtr());
    ASSERT_EQ(2u, go->GetComponentCount());
    EXPECT_EQ(orphan, &go->GetComponentAtIndex(1));
    // Dropping the entry must not disturb the true owner: the back link and the list of other are
    // as before.
    EXPECT_EQ(other, foreign->GetGameObjectPtr());
    EXPECT_EQ(61u, foreign->GetHideFlags());
    EXPECT_EQ(2u, other->GetComponentCount());
}

TEST_F(GameObjectRepair, MissingTransformIsAddedAtTheFrontWithOneMessage)
{
    GameObject* go = MakeBare();
    RecordingComponent* c = Produce<RecordingComponent>();
    // The list holds c alone, so c must move from index 0 to 1 when the transform is put in front.
    go->AppendComponentPair(c);
    ConsoleCapture log;
    go->CheckConsistency();
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find(kNoTransform));
    // The added transform must not be mistaken for a second one by the steps that follow in the
    // same check.
    EXPECT_EQ(std::string::npos, text.find(kSceneMultiple));
    EXPECT_EQ(std::string::npos, text.find(kPrefabMultiple));
    ASSERT_EQ(2u, go->GetComponentCount());
    EXPECT_TRUE(go->GetComponentAtIndex(0).IsDerivedFrom<Transform>());
    EXPECT_EQ(go, go->GetComponentAtIndex(0).GetGameObjectPtr());
    EXPECT_EQ(c, &go->GetComponentAtIndex(1));
}

// The list's first entries live in the game object: a repair that adds the transform to a list
// that fills that room, or drops a duplicate from it, moves the list out with every entry kept.
TEST_F(GameObjectRepair, RepairsAcrossTheInlineRoomOfTheListKeepEveryEntry)
{
    // The cases are built around this constant, so they stay on the boundary if the inline room
    // changes.
    constexpr size_t kRoom = GameObject::kInlineComponentCount;
    struct Case
    {
        size_t components;
        // The cases with one component short of the room, and with exactly as many, differ by the
        // added transform: the first ends up full at kRoom entries, the second needs kRoom + 1.
        // With kRoom + 2 the list starts beyond the room. A duplicate on top of kRoom - 1 fills
        // the room before the check, and on top of kRoom it already exceeds it.
        bool duplicateFirst; // the first component listed twice at the end
    } cases[] = {{kRoom - 1, false}, {kRoom, false}, {kRoom + 2, false}, {kRoom - 1, true}, {kRoom, true}};
    for (const Case& c : cases)
    {
        GameObject* go = MakeBare();
        std::vector<Component*> listed;
        for (size_t i = 0; i < c.components; ++i)
        {
            RecordingComponent* component = Produce<RecordingComponent>();
            go->AppendComponentPair(component);
            listed.push_back(component);
        }
        // The first component is the one repeated, so original and copy lie at opposite ends of
        // the list.
        if (c.duplicateFirst)
            AppendRaw(go, listed.front());
        ConsoleCapture log;
        go->CheckConsistency();
        const std::string text = log.Text();
        EXPECT_NE(std::string::npos, text.find(kNoTransform)) << c.components << " " << c.duplicateFirst;
        EXPECT_EQ(c.duplicateFirst, text.find(kDuplicate) != std::string::npos) << c.components;
        // The surplus entry is gone and the transform has been added, so the count is components +
        // 1 with or without a duplicate.
        ASSERT_EQ(c.components + 1, go->GetComponentCount()) << c.components << " " << c.duplicateFirst;
        EXPECT_TRUE(go->GetComponentAtIndex(0).IsDerivedFrom<Transform>());
        for (size_t i = 0; i < c.components; ++i)
        {
            // Everything has moved up by one behind the new transform, in the order in which it
            // was appended.
            EXPECT_EQ(listed[i], &go->GetComponentAtIndex(i + 1)) << c.components << " entry " << i;
            EXPECT_EQ(go, listed[i]->GetGameObjectPtr());
            EXPECT_EQ(static_cast<int32_t>(listed[i]->GetTypeRecord()->runtimeTypeIndex),
                      go->GetComponentContainer()[i + 1].typeIndex);
        }
        // All listed components share one class, so the query must return the one that comes first
        // in the list.
        EXPECT_EQ(listed.front(), go->QueryComponentByType(TypeOf<RecordingComponent>()));
        // Sound now: a second check has nothing to say.
        ConsoleCapture again;
        go->CheckConsistency();
        EXPECT_EQ("", again.Text()) << c.components << " " << c.duplicateFirst;
    }
}

TEST_F(GameObjectRepair, TransformIsMovedToTheFront)
{
    GameObject* go = MakeBare();
    RecordingComponent* c = Produce<RecordingComponent>();
    Transform* t = Produce<Transform>();
    go->AppendComponentPair(c);
    go->AppendComponentPair(t);
    ConsoleCapture log;
    // Returns false because nothing had to be merged: with a single transform, only the order
    // changes, and that without a message.
    EXPECT_FALSE(GameObject::EnsureSingleTransform(*go, false, false));
    EXPECT_EQ("", log.Text());
    ASSERT_EQ(2u, go->GetComponentCount());
    EXPECT_EQ(t, &go->GetComponentAtIndex(0));
    EXPECT_EQ(c, &go->GetComponentAtIndex(1));
}

TEST_F(GameObjectRepair, RectTransformInFrontTakesOverALaterTransform)
{
    GameObject* parentGo = Make("Parent");
    GameObject* go = MakeBare();
    GameObject* childGo = Make("Child");
    TestRectTransform* rect = MakeTestRectTransform();
    // c lies between the two transforms, so the repair also has to close the gap and keep c at
    // index 1.
    RecordingComponent* c = Produce<RecordingComponent>();
    Transform* plain = Produce<Transform>();
    const int32_t plainID = plain->GetInstanceID();
    go->AppendComponentPair(rect);
    go->AppendComponentPair(c);
    go->AppendComponentPair(plain);
    Transform* parent = parentGo->QueryTransform();
    Transform* child = childGo->QueryTransform();
    // The later transform owns the place in the hierarchy and the local values, while rect has
    // neither. After the merge, losing any of them would show.
    plain->SetParent(parent);
    child->SetParent(plain);
    plain->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    plain->SetLocalScale(Vector3f(4.0f, 4.0f, 4.0f));

    ConsoleCapture log;
    go->CheckConsistency();
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find(kSceneMultiple));
    EXPECT_EQ(std::string::npos, text.find(kNoTransform));
    ASSERT_EQ(2u, go->GetComponentCount());
    EXPECT_EQ(rect, &go->GetComponentAtIndex(0));
    EXPECT_EQ(c, &go->GetComponentAtIndex(1));
    EXPECT_EQ(rect, go->QueryTransform());
    // The links are checked from both sides: rect must name the parent, and the parent's only
    // child must be rect. The same is done for the child below.
    EXPECT_EQ(parent, rect->GetParent());
    ASSERT_EQ(1u, parent->GetChildrenCount());
    EXPECT_EQ(rect, &parent->GetChild(0));
    ASSERT_EQ(1u, rect->GetChildrenCount());
    EXPECT_EQ(child, &rect->GetChild(0));
    EXPECT_EQ(rect, child->GetParent());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), rect->GetLocalPosition());
    EXPECT_EQ(Vector3f(4.0f, 4.0f, 4.0f), rect->GetLocalScale());
    // The anchored position follows the x and y of the copied local position (1, 2, 3).
    EXPECT_EQ(1.0f, rect->anchoredX);
    EXPECT_EQ(2.0f, rect->anchoredY);
    // The absorbed transform is destroyed as well as taken off the list.
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(plainID));
    child->SetParent(nullptr);
}

TEST_F(GameObjectRepair, LaterRectTransformAbsorbsAPlainTransformKeptFirst)
{
    // A plain Transform found first never absorbs a RectTransform: the flag only matters when
    // the RectTransform is the one kept.
    for (bool keepRectTransformOff : {false, true})
    {
        // Both flag values must lead to the same result, so the trace names the one that failed.
        SCOPED_TRACE(keepRectTransformOff);
        GameObject* go = MakeBare();
        Transform* plain = Produce<Transform>();
        TestRectTransform* rect = MakeTestRectTransform();
        go->AppendComponentPair(plain);
        go->AppendComponentPair(rect);
        plain->SetLocalPosition(Vector3f(5.0f, 6.0f, 7.0f));
        const int32_t plainID = plain->GetInstanceID();
        // Returns true because two transforms were merged. The survivor is rect although plain was
        // listed first.
        EXPECT_TRUE(GameObject::EnsureSingleTransform(*go, keepRectTransformOff, false));
        ASSERT_EQ(1u, go->GetComponentCount());
        EXPECT_EQ(rect, &go->GetComponentAtIndex(0));
        EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(plainID));
        EXPECT_EQ(Vector3f(5.0f, 6.0f, 7.0f), rect->GetLocalPosition());
        EXPECT_EQ(6.0f, rect->anchoredY);
    }
}

// Here the RectTransform comes first and the flag is on, so the plain transform behind it survives
// and receives its local position.
TEST_F(GameObjectRepair, KeepRectTransformOffMergesTheRectTransformAway)
{
    GameObject* go = MakeBare();
    TestRectTransform* rect = MakeTestRectTransform();
    Transform* plain = Produce<Transform>();
    go->AppendComponentPair(rect);
    go->AppendComponentPair(plain);
    rect->SetLocalPosition(Vector3f(8.0f, 9.0f, 1.0f));
    const int32_t rectID = rect->GetInstanceID();
    // With the flag off, a RectTransform in front would be the one kept, as in the test where it
    // takes over a later transform.
    EXPECT_TRUE(GameObject::EnsureSingleTransform(*go, true, false));
    ASSERT_EQ(1u, go->GetComponentCount());
    EXPECT_EQ(plain, &go->GetComponentAtIndex(0));
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(rectID));
    EXPECT_EQ(Vector3f(8.0f, 9.0f, 1.0f), plain->GetLocalPosition());
}

TEST_F(GameObjectRepair, SameClassTransformsMergeWithoutCopyingValues)
{
    GameObject* go = Make("Double");
    GameObject* childGo = Make("Child");
    Transform* first = go->QueryTransform();
    Transform* second = Produce<Transform>();
    // Both are plain transforms now, so neither class is preferred and the first one listed is
    // kept.
    go->AppendComponentPair(second);
    childGo->QueryTransform()->SetParent(second);
    first->SetLocalPosition(Vector3f(1.0f, 1.0f, 1.0f));
    second->SetLocalPosition(Vector3f(9.0f, 9.0f, 9.0f));
    const int32_t secondID = second->GetInstanceID();

    ConsoleCapture log;
    go->CheckConsistency();
    EXPECT_EQ(1, log.Count(kSceneMultiple));
    ASSERT_EQ(1u, go->GetComponentCount());
    EXPECT_EQ(first, &go->GetComponentAtIndex(0));
    EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(secondID));
    // The kept transform holds on to its own (1, 1, 1) and the (9, 9, 9) is dropped. Only the
    // children move over.
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), first->GetLocalPosition());
    ASSERT_EQ(1u, first->GetChildrenCount());
    EXPECT_EQ(childGo->QueryTransform(), &first->GetChild(0));
    EXPECT_EQ(first, childGo->QueryTransform()->GetParent());
    childGo->QueryTransform()->SetParent(nullptr);
}

TEST_F(GameObjectRepair, PrefabKeepsItsTransformsUnlessRepairIsAsked)
{
    GameObject* go = Make("Prefab");
    Transform* second = Produce<Transform>();
    go->AppendComponentPair(second);
    // The flag is what makes the check treat this game object as a prefab.
    go->SetIsPersistent(true);

    ConsoleCapture log;
    go->CheckConsistency();
    EXPECT_EQ(1, log.Count(kPrefabMultiple));
    // The check only reports the problem for a prefab and leaves both transforms listed.
    EXPECT_EQ(2u, go->GetComponentCount());

    // The third argument asks for the repair in spite of the prefab flag; then the merge goes
    // ahead and one transform is left.
    EXPECT_TRUE(GameObject::EnsureSingleTransform(*go, false, true));
    EXPECT_EQ(1u, go->GetComponentCount());
}

TEST_F(GameObjectRepair, ActiveRootIsSuspendedDuringTheMergeAndResumedAfter)
{
    GameObject* go = Make("Active");
    // Activated before c is added, so the component is live and records what the repair does to
    // its game object.
    go->Activate();
    RecordingComponent* c = AddComponent<RecordingComponent>(go, "c");
    Transform* second = Produce<Transform>();
    go->AppendComponentPair(second);
    // Drops the events from the setup, so every position searched for below belongs to the check.
    TestEventLog().clear();
    ConsoleCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(go->IsActive());
    EXPECT_TRUE(go->IsSelfActive());
    // The component saw the suspension, the removal of the merged transform and the resumption.
    const std::vector<std::string>& events = TestEventLog();
    // Gives the position of an event, or events.size() if it never happened. A missing later event
    // would thus pass a plain order comparison, which is why each one is also tested against the
    // size.
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    ASSERT_LT(at("c:deactivate:0"), static_cast<long>(events.size()));
    EXPECT_LT(at("c:deactivate:0"), at("c:removed:Transform"));
    ASSERT_LT(at("c:removed:Transform"), static_cast<long>(events.size()));
    EXPECT_LT(at("c:removed:Transform"), at("c:awake:8"));
    EXPECT_LT(at("c:awake:8"), static_cast<long>(events.size()));
    EXPECT_EQ(go, c->GetGameObjectPtr());
    // The two entries are the kept transform and c.
    EXPECT_EQ(2u, go->GetComponentCount());
}

TEST_F(GameObjectRepair, MergeIntoATransformThatAlreadyHasAParentDropsTheOldPlace)
{
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    GameObject* p1 = Make("P1");
    GameObject* p2 = Make("P2");
    Transform* from = a->QueryTransform();
    Transform* to = b->QueryTransform();
    from->SetParent(p1->QueryTransform());
    to->SetParent(p2->QueryTransform());
    GameObject::MergeTransformInto(*from, *to, false);
    EXPECT_EQ(0u, p1->QueryTransform()->GetChildrenCount());
    // The target already has a parent, so it stays under p2. The source's place under p1 is given
    // up and not handed over.
    EXPECT_EQ(p2->QueryTransform(), to->GetParent());
    EXPECT_EQ(nullptr, from->GetParent());

    // One hanging under the other never becomes its own child.
    to->SetParent(from);
    GameObject::MergeTransformInto(*from, *to, false);
    // The direct link between the two is dissolved, leaving both without children and the target
    // as a root.
    EXPECT_EQ(nullptr, to->GetParent());
    EXPECT_EQ(0u, to->GetChildrenCount());
    EXPECT_EQ(0u, from->GetChildrenCount());
}

// A sound game object's check spares its components their own search of its list: a component
// taken out of the list afterwards, by any route, must still be found missing and listed again.
TEST_F(GameObjectRepair, ComponentTakenOutAfterASoundCheckIsListedAgainByItsOwnCheck)
{
    const char* const kNotReferenced = "GameObject does not reference component RecordingComponent. Fixing.";
    struct Case
    {
        // The name goes into the failure trace and takeOut makes the damage, so every route shares
        // the same checks before and after.
        const char* name;
        void (*takeOut)(GameObject* go, Component* c);
    };
    const Case cases[] = {
        {"raw list edit", [](GameObject* go, Component*) { go->GetComponentContainerInternal().pop_back(); }},
        {"removed, back link restored",
         [](GameObject* go, Component* c)
         {
             go->RemoveComponentAtIndex(1);
             // The back link is set again by hand so that only the list entry is missing. The
             // component still names go, which is what its own check starts from.
             c->SetGameObjectInternal(go);
         }},
        {"replaced by another component",
         [](GameObject* go, Component*)
         {
             auto* other = static_cast<Component*>(
                 Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
             other->SetGameObjectInternal(go);
             // The list keeps its length and even its component class at index 1, so neither a
             // count nor a type comparison would notice the change.
             go->GetComponentContainerInternal()[1] = ComponentPair::FromComponent(other);
         }},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        GameObject* go = Make("Sound");
        RecordingComponent* c = AddComponent<RecordingComponent>(go, "c");
        {
            ConsoleCapture quiet;
            // Brings the game object into the state of having passed a check, on which the
            // shortcut for its components depends. Without this step the full search would run
            // anyway.
            go->CheckConsistency();
            c->CheckConsistency();
            EXPECT_EQ("", quiet.Text());
            EXPECT_EQ(2u, go->GetComponentCount());
        }
        k.takeOut(go, c);
        ConsoleCapture log;
        c->CheckConsistency();
        EXPECT_NE(std::string::npos, log.Text().find(kNotReferenced));
        // Being listed again is all that counts here. In the replacement case, index 1 is already
        // taken by the other component.
        EXPECT_NE(-1, go->GetComponentIndex(c));
        EXPECT_EQ(go, c->GetGameObjectPtr());
    }
}

TEST_F(GameObjectRepair, TransformTakenOutAfterASoundCheckIsAdoptedAgainByItsOwnCheck)
{
    GameObject* go = Make("Sound");
    Transform* t = go->QueryTransform();
    ASSERT_NE(nullptr, t);
    go->CheckConsistency();
    // Removes the transform's entry at index 0 and leaves its back link in place, so the transform
    // still names a game object that does not list it.
    go->GetComponentContainerInternal().erase(go->GetComponentContainerInternal().begin());
    ConsoleCapture log;
    t->CheckConsistency();
    EXPECT_NE(std::string::npos, log.Text().find("GameObject does not reference component"));
    ASSERT_GE(go->GetComponentCount(), 1u);
    // A transform must come back at the front, not at the end like an ordinary component, or
    // QueryTransform could miss it.
    EXPECT_EQ(t, &go->GetComponentAtIndex(0));
    EXPECT_EQ(t, go->QueryTransform());
}

// Registration lets a sound-list check skip looking its components up; a component that left the
// instance-ID map since must still be found unavailable and dropped.
TEST_F(GameObjectRepair, ComponentThatLeftTheMapAfterRegistrationIsDropped)
{
    GameObject* go = Make("Registered");
    RecordingComponent* kept = AddComponent<RecordingComponent>(go, "kept");
    RecordingComponent* gone = AddComponent<RecordingComponent>(go, "gone");
    // The registration call takes no lock of its own, so the registry lock is held around the
    // whole loop.
    LockObjectRegistry();
    for (Object* o : {static_cast<Object*>(kept), static_cast<Object*>(gone)})
        EXPECT_TRUE(Object::RegisterInstanceIDIfFreeNoLock(o));
    UnlockObjectRegistry();
    {
        ConsoleCapture quiet;
        // This check sees three sound, registered entries. It sets up the shortcut that the next
        // check must not trust for gone.
        go->CheckConsistency();
        EXPECT_EQ("", quiet.Text());
        EXPECT_EQ(3u, go->GetComponentCount());
    }
    // Tearing down and freeing are separate steps. The memory stays valid, so the check can still
    // meet the entry; it is freed only at the end of the test.
    Object::TearDown(gone); // out of the map, still in the list
    ConsoleCapture log;
    go->CheckConsistency();
    EXPECT_NE(std::string::npos, log.Text().find(kUnavailable));
    ASSERT_EQ(2u, go->GetComponentCount());
    // Only gone is dropped; kept, registered in the same way, stays at index 1.
    EXPECT_EQ(kept, &go->GetComponentAtIndex(1));
    Object::DeleteAfterTearDown(gone);
}

// One changed path ID in a prefab: a child's transform names its parent's game object. The load
// repair lists it there, as a second transform below the first; every walk from the game object
// down its tree then comes back to it. Repair of the kept prefab object takes the transform to
// the root, and the destroy walk stops at such a transform by itself, so destruction returns.
TEST_F(GameObjectRepair, TransformNamingItsParentsGameObjectBreaksNoWalk)
{
    // All four combinations run, because both the prefab flag and the repair of the transform
    // change which code has to break the loop.
    for (bool persistent : {true, false})
        for (bool repaired : {true, false})
        {
            GameObject* parent = Make("Parent");
            GameObject* child = Make("Child");
            const int32_t parentID = parent->GetInstanceID();
            Transform* top = parent->QueryTransform();
            Transform* below = child->QueryTransform();
            below->SetParent(top);
            parent->SetIsPersistent(persistent);
            child->SetIsPersistent(persistent);
            // The transform stays a child of top but now names the game object that top belongs
            // to. From parent, a walk would go through top to below and back to parent.
            below->SetGameObjectInternal(parent);
            ConsoleCapture log;
            // Run first, while child still lists the transform as its own.
            child->CheckConsistency(); // drops the transform that names another game object
            if (repaired)
                below->CheckConsistency();
            else
                AppendRaw(parent, below);
            // Only for a repaired prefab is the broken link asserted here: the transform becomes a
            // root, top has no child left, and the cycle is reported once.
            if (repaired && persistent)
            {
                EXPECT_EQ(nullptr, below->GetParent());
                EXPECT_EQ(0u, top->GetChildrenCount());
                EXPECT_EQ(1, log.Count("Transform hierarchy has a parent/child cycle")) << log.Text();
            }
            parent->SetIsPersistent(false);
            child->SetIsPersistent(false);
            // Returning at all is the main point, since a walk that followed the loop would never
            // end. Afterwards the parent's ID must no longer resolve.
            DestroyGameObjectHierarchy(*parent);
            EXPECT_EQ(nullptr, InstanceIDToObjectNoLoad(parentID)) << persistent << repaired;
            // Nothing had removed the loop in this case, so the destroy walk itself must notice
            // and report it, exactly once. The capture therefore stays open across the
            // destruction.
            if (!repaired)
            {
                EXPECT_EQ(1, log.Count("Transform hierarchy has a game object cycle")) << log.Text();
            }
        }
}
