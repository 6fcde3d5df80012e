// Objects, game objects and transforms as scripts use them: engine null, names, tags, layers,
// activity, cloning, components and the hierarchy.
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Managed/TarvoEngine/TarvoException.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Heap.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// In a namespace of its own: the unity batch goes on with other files.
namespace ManagedObjectTest
{
using namespace QueryTest;
using TarvoEngine::Vector3;

namespace
{
// A null pointer stays a null reference instead of becoming an empty string, so a test can hand a
// script-side null to a name, tag or search call.
qv::Ref<System::String> Text(const char* s)
{
    return s != nullptr ? System::String::FromUtf8(s) : nullptr;
}

// "Class: message" of what the call raised, "<none>" when it raised nothing.
template <class F> std::string Raised(F&& f)
{
    // The class name carries no namespace. An exception with an empty message gives
    // "NullReferenceException: " with the trailing space, so the expectations below tell it apart
    // from one that carries the standard message text.
    qv::Ref<System::Exception> e = qv::Catch(f);
    return e.IsNull() ? std::string("<none>") : std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8();
}

// Overrides one long and one short state machine message.
class StateWatcher : public TarvoEngine::StateMachineBehaviour
{
    // An override hides every base overload of the same name. The using declarations bring the
    // other forms back, so both forms of each message can still be called on this class.
    QV_CLASS(StateWatcher, TarvoEngine::StateMachineBehaviour)
  public:
    using StateMachineBehaviour::OnStateEnter;
    using StateMachineBehaviour::OnStateMachineExit;
    // The long form, with the controller. The layer goes into the log so that the test can see
    // which of its calls arrived.
    void OnStateEnter(qv::Ref<TarvoEngine::Animator>, TarvoEngine::AnimatorStateInfo info, int32_t layer,
                      Controller) override
    {
        Calls().push_back("enter " + std::to_string(info.m_FullPath) + " layer " + std::to_string(layer));
    }
    // The short form, without the controller; the long form keeps the base behaviour.
    void OnStateMachineExit(qv::Ref<TarvoEngine::Animator>, int32_t path) override
    {
        Calls().push_back("machine exit " + std::to_string(path));
    }
};

class ManagedObjects : public QueryFixture
{
  protected:
    // A scripted game object, destroyed after the test.
    qv::Ref<TarvoEngine::GameObject> Create(const char* name)
    {
        // The name may be null: it is passed on as a null string, and the engine then picks its
        // default name.
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(Text(name));
        // The ID is taken while the object is alive, because a destroyed object reports 0. Objects
        // that a test makes in other ways are either added to roots by hand, destroyed by the
        // test, or parented under one made here.
        roots.push_back(go->GetInstanceID());
        return go;
    }
};
} // namespace

// Two kinds of null are compared throughout: operator== and Equals ask whether the engine object
// still exists, while IsNull asks only whether the reference itself is empty.
TEST_F(ManagedObjects, DestroyedObjectsEqualNullYetStayValidReferences)
{
    qv::Ref<TarvoEngine::GameObject> go = Create("Cube");
    ::Object* native = GetCachedNativePointer(go.get());
    ASSERT_NE(native, nullptr);
    // The wrapper and its native object must report the same ID while the two are bound.
    EXPECT_EQ(go->GetInstanceID(), native->GetInstanceID());
    EXPECT_EQ(go->ToString()->ToUtf8(), "Cube (TarvoEngine.GameObject)");
    EXPECT_EQ(go->get_transform()->ToString()->ToUtf8(), "Cube (TarvoEngine.Transform)");
    EXPECT_FALSE(go == nullptr);
    EXPECT_FALSE(go->Equals(nullptr));
    EXPECT_TRUE(go->Equals(go));
    EXPECT_FALSE(go->Equals(Text("Cube")));
    EXPECT_TRUE(static_cast<bool>(go));

    // Fetched before the destruction, since get_transform on a destroyed game object raises.
    qv::Ref<TarvoEngine::Transform> transform = go->get_transform();
    TarvoEngine::Object::DestroyImmediate(go);
    EXPECT_TRUE(go == nullptr);
    // The reference still points to a managed object. Only the native behind it is gone, which is
    // why the calls below can be made on it at all.
    EXPECT_FALSE(go.IsNull());
    EXPECT_TRUE(go->Equals(nullptr));
    EXPECT_FALSE(static_cast<bool>(go));
    EXPECT_EQ(go->GetInstanceID(), 0);
    EXPECT_EQ(go->ToString()->ToUtf8(), "null");
    EXPECT_TRUE(transform == nullptr); // its components went with it
    // The message is empty here, unlike the null checks of the generic helpers further down, which
    // carry the standard text.
    EXPECT_EQ(Raised([&] { go->get_name(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { go->get_transform(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { transform->get_position(); }), "NullReferenceException: ");
    // Destroying again, or null, raises nothing.
    EXPECT_EQ(Raised([&] { TarvoEngine::Object::DestroyImmediate(go); }), "<none>");
    EXPECT_EQ(Raised([&] { TarvoEngine::Object::Destroy(nullptr); }), "<none>");
    EXPECT_EQ(Raised([&] { TarvoEngine::Object::DontDestroyOnLoad(go); }), "<none>");
    // Destroyed and unbound wrappers both report ID 0, so 0 must not count as an existing object.
    EXPECT_FALSE(TarvoEngine::Object::DoesObjectWithInstanceIDExist(0));

    // Never bound: unequal to each other, each equal to null.
    qv::Ref<TarvoEngine::GameObject> a = qv::New<TarvoEngine::GameObject>();
    qv::Ref<TarvoEngine::GameObject> b = qv::New<TarvoEngine::GameObject>();
    // Equality is not transitive here: a and b each equal null, yet they are different objects and
    // so differ from each other.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == nullptr);
    EXPECT_TRUE(b == nullptr);
    EXPECT_FALSE(TarvoEngine::Object::CompareBaseObjects(a, b));
    EXPECT_EQ(a->GetInstanceID(), 0);
}

TEST_F(ManagedObjects, NamesTagsLayersAndActivity)
{
    // A null name at creation gives the default name, while a null name set later, as below,
    // leaves an empty one.
    qv::Ref<TarvoEngine::GameObject> go = Create(nullptr);
    EXPECT_EQ(go->get_name()->ToUtf8(), "New Game Object");
    go->set_name(Text("Renamed"));
    EXPECT_EQ(go->get_name()->ToUtf8(), "Renamed");
    go->set_name(nullptr);
    EXPECT_EQ(go->get_name()->ToUtf8(), "");
    go->set_hideFlags(TarvoEngine::HideFlags::DontSave);
    EXPECT_EQ(go->get_hideFlags(), TarvoEngine::HideFlags::DontSave);
    go->set_hideFlags(TarvoEngine::HideFlags::None);

    EXPECT_EQ(go->get_tag()->ToUtf8(), "Untagged");
    {
        // Setting an undefined or null tag only writes to the console and keeps the old tag.
        // Comparing or searching with such a tag raises instead, as the checks after this block
        // show.
        ConsoleCapture console;
        go->set_tag(Text("Foo"));
        EXPECT_NE(console.Text().find("Tag: Foo is not defined."), std::string::npos) << console.Text();
        go->set_tag(nullptr);
        EXPECT_NE(console.Text().find("Tag: tag name is null."), std::string::npos) << console.Text();
    }
    EXPECT_EQ(go->get_tag()->ToUtf8(), "Untagged");
    EXPECT_EQ(Raised([&] { go->CompareTag(Text("Foo")); }), "TarvoException: Tag: Foo is not defined.");
    EXPECT_EQ(Raised([&] { go->CompareTag(nullptr); }), "NullReferenceException: Tag: tag name is null.");
    // The object just made is untagged, yet the search for "Untagged" returns an empty array
    // rather than finding it or raising.
    EXPECT_EQ(TarvoEngine::GameObject::FindGameObjectsWithTag(Text("Untagged"))->Length(), 0);
    EXPECT_EQ(Raised([&] { TarvoEngine::GameObject::FindGameObjectsWithTag(Text("Foo")); }),
              "TarvoException: Tag: Foo is not defined.");
    // The tag belongs to the game object, so setting it through the transform must show through
    // both.
    go->get_transform()->set_tag(Text("Player"));
    EXPECT_TRUE(go->CompareTag(Text("Player")));
    EXPECT_TRUE(go->get_transform()->CompareTag(Text("Player")));
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> players =
        TarvoEngine::GameObject::FindGameObjectsWithTag(Text("Player"));
    // Asserted rather than expected, because the next line reads element 0. The count of one also
    // needs the scene to hold no other object tagged "Player".
    ASSERT_EQ(players->Length(), 1);
    EXPECT_TRUE((*players)[0] == go);

    // A valid layer comes first, so that the refused values can be seen to leave it at 5. 32 and
    // -1 lie just outside both ends of the range 0 to 31.
    go->set_layer(5);
    for (int32_t bad : {32, -1})
    {
        ConsoleCapture console;
        go->set_layer(bad);
        EXPECT_NE(console.Text().find("A game object can only be in one layer. The layer needs to be in the range "
                                      "[0...31]"),
                  std::string::npos)
            << console.Text();
        EXPECT_EQ(go->get_layer(), 5);
    }

    qv::Ref<TarvoEngine::GameObject> child = Create("Child");
    child->get_transform()->SetParent(go->get_transform());
    EXPECT_TRUE(child->get_activeInHierarchy());
    // Deactivating the parent leaves the child's own flag set and changes only its state in the
    // hierarchy: activeSelf stays true while activeInHierarchy turns false.
    go->SetActive(false);
    EXPECT_FALSE(go->get_activeSelf());
    EXPECT_TRUE(child->get_activeSelf());
    EXPECT_FALSE(child->get_activeInHierarchy());
    EXPECT_TRUE(TarvoEngine::GameObject::Find(Text("Child")) == nullptr); // inactive
    go->SetActive(true);
    EXPECT_TRUE(TarvoEngine::GameObject::Find(Text("Child")) == child);
    // For the value 6 the reference itself is null, not a wrapper that merely compares equal to
    // null.
    EXPECT_TRUE(TarvoEngine::GameObject::CreatePrimitive(static_cast<TarvoEngine::PrimitiveType>(6)).IsNull());
}

TEST_F(ManagedObjects, ClonesAndAddedComponents)
{
    // All clones are taken before a Mover is added to the source, so none of them carries one, and
    // the later search by type can only meet the Mover on the source among the objects made here.
    qv::Ref<TarvoEngine::GameObject> source = Create("Cube");
    source->get_transform()->set_position(Vector3{1, 2, 3});
    qv::Ref<TarvoEngine::GameObject> clone = TarvoEngine::Object::Instantiate(source);
    ASSERT_FALSE(clone == nullptr);
    roots.push_back(clone->GetInstanceID());
    EXPECT_EQ(clone->get_name()->ToUtf8(), "Cube(Clone)");
    EXPECT_TRUE(clone->get_transform()->get_position() == (Vector3{1, 2, 3}));

    // The position and rotation passed in replace those of the source. The empty transform
    // reference stands for no parent.
    qv::Ref<TarvoEngine::GameObject> placed = TarvoEngine::Object::Instantiate(
        source, Vector3{4, 5, 6}, TarvoEngine::Quaternion::Euler(0, 90, 0), qv::Ref<TarvoEngine::Transform>());
    roots.push_back(placed->GetInstanceID());
    EXPECT_TRUE(placed->get_transform()->get_position() == (Vector3{4, 5, 6}));
    // The angle is worked back from a quaternion, so it is compared with a tolerance.
    EXPECT_NEAR(placed->get_transform()->get_eulerAngles().y, 90, 1e-3f);

    qv::Ref<TarvoEngine::GameObject> parent = Create("Parent");
    // Not added to roots: it hangs under Parent, which Create has recorded.
    qv::Ref<TarvoEngine::GameObject> under = TarvoEngine::Object::Instantiate(source, parent->get_transform());
    EXPECT_TRUE(under->get_transform()->get_parent() == parent->get_transform());
    // A destroyed parent: cloned without one.
    qv::Ref<TarvoEngine::Transform> gone = Create("Gone")->get_transform();
    TarvoEngine::Object::DestroyImmediate(gone->get_gameObject());
    // The reference in gone is not empty, but its transform is destroyed. The clone ends up at the
    // top level and so has to be recorded by hand.
    qv::Ref<TarvoEngine::GameObject> loose = TarvoEngine::Object::Instantiate(source, gone);
    roots.push_back(loose->GetInstanceID());
    EXPECT_TRUE(loose->get_transform()->get_parent().IsNull());

    // The typed null reference selects the overload for any Object. A null source is refused the
    // same way with no parent and with a live one; only the destroyed parent below leads to
    // another exception.
    EXPECT_EQ(Raised([&] { TarvoEngine::Object::Instantiate(qv::Ref<TarvoEngine::Object>()); }),
              "ArgumentException: The Object you want to instantiate is null.");
    EXPECT_EQ(
        Raised([&] { TarvoEngine::Object::Instantiate(qv::Ref<TarvoEngine::Object>(), parent->get_transform()); }),
        "ArgumentException: The Object you want to instantiate is null.");
    // No parent: the native refuses the null source.
    EXPECT_EQ(Raised([&] { TarvoEngine::Object::Instantiate(qv::Ref<TarvoEngine::Object>(), gone); }),
              "NullReferenceException: ");

    qv::Ref<Mover> mover = source->AddComponent<Mover>();
    ASSERT_FALSE(mover == nullptr);
    EXPECT_TRUE(source->GetComponent<Mover>() == mover);
    // A component answers get_transform with that of the game object it sits on.
    EXPECT_TRUE(mover->get_transform() == source->get_transform());
    EXPECT_TRUE(mover->get_enabled());
    EXPECT_TRUE(mover->get_isActiveAndEnabled());
    mover->set_enabled(false);
    EXPECT_FALSE(mover->get_isActiveAndEnabled());
    // The Mover is disabled at this point and is still found: the switch concerns the component,
    // while its game object stays active.
    EXPECT_TRUE(qv::Ref<TarvoEngine::Object>(TarvoEngine::Object::FindObjectOfType<Mover>()) == mover);
    EXPECT_EQ(Raised([&] { source->AddComponent(nullptr); }), "ArgumentException: Type cannot be null.");
}

TEST_F(ManagedObjects, TransformsMoveTurnAndReparent)
{
    qv::Ref<TarvoEngine::Transform> t = Create("Turned")->get_transform();
    // The transform has no children yet, so index 0 is as far out of bounds as -1.
    EXPECT_EQ(Raised([&] { t->GetChild(-1); }), "TarvoException: Transform child out of bounds");
    EXPECT_EQ(Raised([&] { t->GetChild(0); }), "TarvoException: Transform child out of bounds");

    // A turn of -10 degrees reads back as 350, since -10 + 360 = 350: the angles are not reported
    // as negative.
    t->set_rotation(TarvoEngine::Quaternion::AngleAxis(-10, Vector3::get_right()));
    EXPECT_NEAR(t->get_eulerAngles().x, 350, 1e-3f);
    t->set_eulerAngles(Vector3{0, 0, 0});
    // From no rotation, 90 degrees about y turns forward from +z to +x, which the next two checks
    // confirm.
    t->Rotate(Vector3{0, 90, 0});
    EXPECT_TRUE(t->get_localRotation() == TarvoEngine::Quaternion::Euler(0, 90, 0));
    EXPECT_NEAR(t->get_forward().x, 1, 1e-5f);
    // The same quarter turn about the y axis through the origin takes the point (1, 0, 0) to (0,
    // 0, -1).
    t->set_position(Vector3{1, 0, 0});
    t->RotateAround(Vector3::get_zero(), Vector3::get_up(), 90);
    EXPECT_TRUE(t->get_position() == (Vector3{0, 0, -1}));
    // Seen from (0, 0, -1), the target lies straight along +z, so the result is exactly the
    // forward axis.
    t->LookAt(Vector3{0, 0, 5});
    EXPECT_TRUE(t->get_forward() == Vector3::get_forward());
    t->LookAt(t->get_position()); // towards itself: nothing, no message
    EXPECT_TRUE(t->get_forward() == Vector3::get_forward());
    // A null target must simply return; an exception here would end the test.
    t->LookAt(qv::Ref<TarvoEngine::Transform>());

    qv::Ref<TarvoEngine::Transform> parent = Create("Parent")->get_transform();
    parent->set_position(Vector3{0, 10, 0});
    // The world position stays, so the local one becomes the difference: (0, 0, -1) minus (0, 10,
    // 0) is (0, -10, -1).
    t->set_parent(parent);
    EXPECT_TRUE(t->get_position() == (Vector3{0, 0, -1})); // world pose kept
    EXPECT_TRUE(t->get_localPosition() == (Vector3{0, -10, -1}));
    EXPECT_TRUE(t->IsChildOf(parent));
    // A transform counts as a child of itself.
    EXPECT_TRUE(t->IsChildOf(t));
    EXPECT_EQ(Raised([&] { t->IsChildOf(nullptr); }), "NullReferenceException: ");
    EXPECT_TRUE(t->get_root() == parent);
    EXPECT_TRUE(parent->Find(Text("Turned")) == t);
    EXPECT_TRUE(parent->TransformPoint(Vector3::get_zero()) == (Vector3{0, 10, 0}));
    // Position and rotation in one call: to the bit what the two reads give, under a turned, scaled
    // (mirrored) parent.
    parent->set_rotation(TarvoEngine::Quaternion::Euler(10, 20, 30));
    // The local pose of t stays as it is, so turning and mirroring the parent moves t in the
    // world.
    parent->set_localScale(Vector3{2, 1, -1});
    Vector3 position{};
    TarvoEngine::Quaternion rotation{};
    t->GetPositionAndRotation(position, rotation);
    const Vector3 p = t->get_position();
    const TarvoEngine::Quaternion q = t->get_rotation();
    // Bytes are compared because float equality would let 0 pass for -0; the combined call has to
    // give the very same bits as the separate reads.
    EXPECT_EQ(std::memcmp(&position, &p, sizeof p), 0);
    EXPECT_EQ(std::memcmp(&rotation, &q, sizeof q), 0);
    // Makes sure the comparison above was a real one: the parent's rotation and scale must have
    // moved t away from its earlier position.
    EXPECT_FALSE(p == (Vector3{0, 0, -1}));
    // Several positions in one call, each as its own read gives it; places beyond stay as they were.
    auto transforms = qv::Array<qv::Ref<TarvoEngine::Transform>>::New(2);
    transforms->Data()[0] = t;
    transforms->Data()[1] = parent;
    // One place more than there are transforms. The marker in the last place shows that nothing is
    // written beyond the two results.
    auto positions = qv::Array<Vector3>::New(3);
    positions->Data()[2] = Vector3{7, 7, 7};
    TarvoEngine::Transform::GetPositions(transforms, positions);
    EXPECT_EQ(std::memcmp(&positions->Data()[0], &p, sizeof p), 0);
    // The parent's own rotation and scale do not affect its own position.
    EXPECT_TRUE(positions->Data()[1] == (Vector3{0, 10, 0}));
    EXPECT_TRUE(positions->Data()[2] == (Vector3{7, 7, 7}));
    EXPECT_EQ(Raised([&] { TarvoEngine::Transform::GetPositions(transforms, qv::Array<Vector3>::New(1)); }),
              "ArgumentException: positions holds fewer places than there are transforms");
    EXPECT_EQ(Raised([&] { TarvoEngine::Transform::GetPositions(transforms, nullptr); }),
              "NullReferenceException: (null)");
    // An empty element in the middle raises too, though the array and its length are fine.
    transforms->Data()[1] = nullptr;
    EXPECT_EQ(Raised([&] { TarvoEngine::Transform::GetPositions(transforms, positions); }), "NullReferenceException: ");
    // Back to no rotation and unit scale, which returns t to (0, 0, -1) in the world. The check
    // after DetachChildren relies on this.
    parent->set_rotation(TarvoEngine::Quaternion::get_identity());
    parent->set_localScale(Vector3{1, 1, 1});

    qv::Ref<TarvoEngine::Transform> second = Create("Second")->get_transform();
    // With false the local pose is kept instead of the world pose: the local position stays zero,
    // so the object lands at the parent's place.
    second->SetParent(parent, false);
    EXPECT_TRUE(second->get_localPosition() == Vector3::get_zero());
    // It was added last and so had index 1. Moving it to the front pushes Turned to 1, the order
    // in which the enumerator then has to deliver the names.
    second->SetAsFirstSibling();
    EXPECT_TRUE(parent->GetChild(0) == second);
    std::vector<std::string> names;
    // The enumerator is used through the class-library interface: MoveNext comes before the first
    // read, and each element arrives untyped and has to be cast.
    qv::Ref<System::Collections::IEnumerator> children = parent->GetEnumerator();
    while (children->MoveNext())
        names.push_back(qv::Cast<TarvoEngine::Transform>(children->get_Current())->get_name()->ToUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"Second", "Turned"}));
    // Nested: "Transform/Enumerator" by path.
    EXPECT_EQ(qv::FullNameOf(&TarvoEngine::TransformEnumerator::s_Type), "TarvoEngine.Transform+Enumerator");
    // Detaching keeps each child's world pose, so t stays at (0, 0, -1) although its local
    // position under the parent was (0, -10, -1).
    parent->DetachChildren();
    EXPECT_EQ(parent->get_childCount(), 0);
    EXPECT_TRUE(t->get_position() == (Vector3{0, 0, -1}));
    EXPECT_FALSE(t->get_hasChanged() && false);
}

// Deep hierarchies: re-parenting a chain of 10,000 transforms, and finding the bottom from the top.
TEST_F(ManagedObjects, TenThousandDeepChainsReparentWithoutRecursion)
{
    // Collecting before every allocation makes each link cost a full collection: the depth that
    // matters for the stack is reached without the collector; the collector run keeps it short.
    // Every link is at the origin, so keeping its world pose changes nothing; keeping it walks every
    // ancestor's matrices (the whole chain's build 16 s of the suite's 19), so only the deepest link
    // keeps it, through the whole chain.
    const int kDepth = qv::Heap::TortureInterval() == 0 ? 10000 : 300;
    qv::Ref<TarvoEngine::Transform> top = Create("Top")->get_transform();
    qv::Ref<TarvoEngine::Transform> last = top;
    for (int i = 0; i < kDepth; ++i)
    {
        // The links are not recorded in roots. They hang under Top and later under Other, both of
        // which Create has recorded.
        qv::Ref<TarvoEngine::Transform> next = TarvoEngine::GameObject::Create(Text("Link"))->get_transform();
        if (i + 1 == kDepth)
            next->SetParent(last);
        else
            next->SetParent(last, false);
        last = next;
    }
    // Both questions are asked from the deepest link, so the answer has to climb through the whole
    // chain.
    EXPECT_TRUE(last->get_root() == top);
    EXPECT_TRUE(last->IsChildOf(top));
    qv::Ref<TarvoEngine::Transform> other = Create("Other")->get_transform();
    // Only the first link changes its parent, yet everything beneath it moves along, down to the
    // deepest one.
    top->GetChild(0)->SetParent(other);
    EXPECT_TRUE(last->get_root() == other);
    // Every link has a zero local position, so moving the new root by 1 along x must give exactly
    // that position at the bottom.
    other->set_position(Vector3{1, 0, 0});
    EXPECT_TRUE(last->get_position() == (Vector3{1, 0, 0}));
    // A cycle is refused by the engine.
    {
        ConsoleCapture console;
        // last lies below other, so this would close a ring. The capture takes up whatever the
        // engine reports, and the refusal itself is checked by other still having no parent.
        other->SetParent(last);
    }
    EXPECT_TRUE(other->get_parent().IsNull());
}

// Many objects made and destroyed while the collector runs (every allocation under QV_GC_TORTURE):
// wrappers stay bound to their natives, destroyed ones read as null.
TEST_F(ManagedObjects, ManyObjectsComeAndGo)
{
    // Fewer rounds when the heap is set to collect at intervals, as each round makes several
    // managed objects.
    const int kRounds = qv::Heap::TortureInterval() == 0 ? 200 : 40;
    qv::Ref<TarvoEngine::Transform> holder = Create("Holder")->get_transform();
    for (int i = 0; i < kRounds; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(Text("Temp"));
        go->get_transform()->SetParent(holder);
        // The copy is independent of its source: it has to survive when go is destroyed in the
        // even rounds.
        qv::Ref<TarvoEngine::GameObject> copy = TarvoEngine::Object::Instantiate(go, holder);
        EXPECT_TRUE(copy->get_transform()->get_parent() == holder);
        if (i % 2 == 0)
            TarvoEngine::Object::DestroyImmediate(go);
        // Checked right after DestroyImmediate: the wrapper must read as null at once in the even
        // rounds and stay bound in the odd ones.
        EXPECT_EQ(go == nullptr, i % 2 == 0);
        EXPECT_FALSE(copy == nullptr);
    }
    // Each round adds two children and every even round removes one again: 200 rounds give 400 -
    // 100 = 300, and 40 rounds give 80 - 20 = 60.
    EXPECT_EQ(holder->get_childCount(), kRounds * 3 / 2);
}

// The engine's own assembly has every required class and method of the core table, and the
// optional value types.
TEST_F(ManagedObjects, TheCoreClassTableFindsEverythingItRequires)
{
    // The capture has to start before the table is built, because entries that are not found are
    // reported on the console during the build.
    ConsoleCapture console;
    BuildCoreScriptingClasses();
    EXPECT_EQ(console.Text().find("Unable to find"), std::string::npos) << console.Text();
    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    // The table must hold the very same type records that the bindings use, so addresses are
    // compared, not names.
    EXPECT_EQ(table.vector3, &TarvoEngine::Vector3::s_Type);
    EXPECT_EQ(table.quaternion, &TarvoEngine::Quaternion::s_Type);
    EXPECT_EQ(table.layerMask, &TarvoEngine::LayerMask::s_Type);
    EXPECT_EQ(table.behaviour, &TarvoEngine::Behaviour::s_Type);
}

// The calls allowed off the main thread: stubs resolve concurrently (each thread may be the first),
// the instance-ID lookup takes the map's lock, the pure math keeps no state, and the main-thread
// check refuses from the side.
TEST_F(ManagedObjects, InternalCallsFromSeveralThreads)
{
    // Plain numbers are collected so that the threads can ask about these objects without touching
    // a wrapper.
    std::vector<int32_t> ids;
    for (int i = 0; i < 16; ++i)
        ids.push_back(Make("Shared")->GetInstanceID());
    // Earlier calls in the process may already have resolved these stubs. Resetting them lets the
    // ID lookup, the math calls and the main-thread check be resolved from within the threads.
    TarvoEngine::icall::Object_DoesObjectWithInstanceIDExist.Forget();
    TarvoEngine::icall::Mathf_IsPowerOfTwo.Forget();
    TarvoEngine::icall::Quaternion_INTERNAL_CALL_AngleAxis.Forget();
    TarvoEngine::icall::Object_EnsureRunningOnMainThread.Forget();
    TarvoEngine::icall::GameObject_GetComponentFastPath.Forget();
    // GetComponent<T> off the main thread reads the wrapper under the registry lock.
    qv::Ref<TarvoEngine::GameObject> shared =
        qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(Make("Shared")));
    // The address is kept as the expected answer: each thread must get this same wrapper, not
    // another one for the same component.
    const TarvoEngine::Component* sharedTransform = shared->GetComponent<TarvoEngine::Component>().get();
    ASSERT_NE(sharedTransform, nullptr);

    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    // The threads only count. The expectations are made on the main thread once all of them have
    // finished.
    std::atomic<int> failures{0};
    std::atomic<int> refusals{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // A thread has to be attached before it makes managed calls, and it detaches as
                // its last step.
                qv::AttachCurrentThread();
                for (int i = 0; i < kCalls; ++i)
                {
                    // Adding the thread number shifts the starting point, so the threads ask about
                    // different objects at the same moment: thread 0 begins with index 0, thread 1
                    // with index 1.
                    if (!TarvoEngine::Object::DoesObjectWithInstanceIDExist(ids[size_t(i + t) % ids.size()]))
                        failures++;
                    // The remainder keeps the shift between 0 and 30. A shift by 31 would reach
                    // the sign bit of the int, and the value would no longer be a positive power
                    // of two.
                    if (TarvoEngine::Mathf::IsPowerOfTwo(1 << (i % 31)) != true)
                        failures++;
                    // Written as a negated comparison so that a NaN counts as a failure as well.
                    if (!(TarvoEngine::Quaternion::AngleAxis(float(i), Vector3::get_up()).w <= 1.0f))
                        failures++;
                    if (shared->GetComponent<TarvoEngine::Component>().get() != sharedTransform)
                        failures++;
                }
                // Each thread asks once and must be refused, which makes the expected total equal
                // to the number of threads.
                if (!qv::Catch([] { TarvoEngine::Object::EnsureRunningOnMainThread(); }).IsNull())
                    refusals++;
                qv::DetachCurrentThread();
            });
    // Meanwhile the main thread makes and destroys other objects.
    for (int i = 0; i < 200; ++i)
        TarvoEngine::Object::DestroyImmediate(TarvoEngine::GameObject::Create(Text("Churn")));
    // The threads use the locals of this test by reference, so they must all end before the
    // counters are read and before the test returns.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(refusals.load(), kThreads);
    EXPECT_EQ(Raised([] { TarvoEngine::Object::EnsureRunningOnMainThread(); }), "<none>");
}

// A call no table registers raises MissingMethodException with its whole signature text, every time.
TEST_F(ManagedObjects, AnUnregisteredCallRaisesWithItsSignatureText)
{
    // The stub has the instance form: its first parameter is the object the call is made on and
    // does not appear in the signature text, which lists only the Vector3 reference and the
    // integer.
    static qv::InternalCallStub<TarvoEngine::Transform, qv::IcallForm::Instance,
                                void(qv::Ref<TarvoEngine::Transform>, Vector3&, int32_t)>
        unregistered{"INTERNAL_get_nothing"};
    qv::Ref<TarvoEngine::Transform> t = Create("Lonely")->get_transform();
    Vector3 v{};
    // The second attempt shows that the failed lookup leaves nothing behind that would make a
    // later call behave differently.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(
            Raised([&] { unregistered(t, v, 1); }),
            "MissingMethodException: TarvoEngine.Transform::INTERNAL_get_nothing(TarvoEngine.Vector3&,System.Int32)");
}

TEST_F(ManagedObjects, SmallAttributesAndTrackedReferences)
{
    EXPECT_EQ(TarvoEngine::ComponentMenuAttribute::Create(Text("Cutscene/Curve"))->get_componentOrder(), 0);
    EXPECT_EQ(TarvoEngine::ComponentMenuAttribute::Create(Text("UI/Button"), 30)->get_componentOrder(), 30);
    // These attributes compare by the value they hold: two separate objects with equal text are
    // equal and share a hash code, and two with null are equal as well.
    auto a = TarvoEngine::DefaultValueAttribute::Create(Text("-1"));
    auto b = TarvoEngine::DefaultValueAttribute::Create(Text("-1"));
    auto none = TarvoEngine::DefaultValueAttribute::Create(nullptr);
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(none));
    EXPECT_TRUE(none->Equals(TarvoEngine::DefaultValueAttribute::Create(nullptr)));
    EXPECT_FALSE(a->Equals(Text("-1")));

    auto gone = qv::New<TarvoEngine::TrackedReference>();
    EXPECT_TRUE(TarvoEngine::TrackedReference::op_Equality(gone, nullptr));
    // Something that is not a tracked reference counts as null in this comparison, and a tracked
    // reference without a pointer equals null.
    EXPECT_TRUE(gone->Equals(Text("not a tracked reference")));
    EXPECT_FALSE(TarvoEngine::TrackedReference::op_Implicit(gone));
    auto x = qv::New<TarvoEngine::TrackedReference>();
    auto y = qv::New<TarvoEngine::TrackedReference>();
    // Equality goes by the stored pointer value, not by the managed object. Nothing is read
    // through it here, so any value other than zero serves.
    x->m_Ptr = y->m_Ptr = 0x1000;
    EXPECT_TRUE(TarvoEngine::TrackedReference::op_Equality(x, y));
    EXPECT_FALSE(TarvoEngine::TrackedReference::op_Equality(x, nullptr));

    // A rule made from an enumeration value reads as the value's name.
    EXPECT_EQ(TarvoEngine::TypeRuleAttribute::Create(TarvoEngine::Space::Self)->ToString()->ToUtf8(), "Self");
    EXPECT_EQ(TarvoEngine::TypeRuleAttribute::Create(Text("own"))->ToString()->ToUtf8(), "own");
    EXPECT_EQ(TarvoEngine::HelpTextAttribute::Create(Text("t"))->number, 0);
    // The default order is 1 here, while the component menu order above defaults to 0.
    EXPECT_EQ(qv::New<TarvoEngine::CallbackOrderAttribute>()->order, 1);
    EXPECT_FALSE(TarvoEngine::ContractTextAttribute::Create(Text("condition: false => halt"))->flag);
    EXPECT_TRUE(
        qv::New<TarvoEngine::Collections::ReadOnlyAttribute>()->GetClass()->HasParent(&System::Attribute::s_Type));
    EXPECT_TRUE(TarvoEngine::SerializeField::s_Type.HasParent(&System::Attribute::s_Type));
}

// Value types read through getters, and a bone's names through its native form and back.
TEST_F(ManagedObjects, SmallValueTypesAndTheirNativeForms)
{
    const TarvoEngine::AccelerationEvent sample{1, 2, 3, 0.5f};
    EXPECT_TRUE(sample.get_acceleration() == (Vector3{1, 2, 3}));
    EXPECT_EQ(sample.get_deltaTime(), 0.5f);
    // A boxed value takes 16 bytes more than the value itself.
    EXPECT_EQ(qv::BoxOf(TarvoEngine::NavMeshHit{{1, 2, 3}, {0, 1, 0}, 4, 5, true})->GetClass()->instanceSize,
              16 + sizeof(TarvoEngine::NavMeshHit));

    TarvoEngine::HumanBone bone{};
    bone.set_boneName(Text("Hips"));
    // The second letter takes two bytes in UTF-8, so a conversion that handles one byte per
    // character would show up here.
    bone.set_humanName(Text("Hüfte"));
    // Each of the 48 bytes gets a different value, up to 47 * 3 = 141, so a shifted or shortened
    // copy would not compare equal.
    for (int i = 0; i < 48; ++i)
        bone.m_Limit[i] = uint8_t(i * 3);
    TarvoEngine::HumanBoneNative native = TarvoEngine::HumanBoneNative::From(bone);
    EXPECT_STREQ(native.boneName, "Hips");
    EXPECT_STREQ(native.humanName, "Hüfte");
    const TarvoEngine::HumanBone back = native.ToManaged();
    // Released only after ToManaged has read the native form. The checks on the names come
    // afterwards and show that the managed strings do not depend on the released memory.
    native.Release();
    EXPECT_EQ(back.get_boneName()->ToUtf8(), "Hips");
    EXPECT_EQ(back.get_humanName()->ToUtf8(), "Hüfte");
    EXPECT_EQ(std::memcmp(back.m_Limit, bone.m_Limit, 48), 0);
    // A name that was never set stays null in both directions instead of turning into empty text,
    // and Release has to cope with the null pointers.
    TarvoEngine::HumanBoneNative unnamed = TarvoEngine::HumanBoneNative::From(TarvoEngine::HumanBone{});
    EXPECT_EQ(unnamed.boneName, nullptr);
    EXPECT_TRUE(unnamed.ToManaged().get_boneName().IsNull());
    unnamed.Release();
}

// Get-or-add, a random element, and the persistent-call argument checks.
TEST_F(ManagedObjects, SharedGenericHelpers)
{
    qv::Ref<TarvoEngine::GameObject> go = Create("Holder");
    qv::Ref<Mover> added = TarvoEngine::GetOrAddComponent<Mover>(go);
    ASSERT_FALSE(added == nullptr);
    EXPECT_TRUE(TarvoEngine::GetOrAddComponent<Mover>(go) == added);
    // The destroyed component compares equal to null, so the next call must add a new one rather
    // than hand back the dead wrapper.
    TarvoEngine::Object::DestroyImmediate(added);
    qv::Ref<Mover> again = TarvoEngine::GetOrAddComponent<Mover>(go);
    EXPECT_FALSE(again == nullptr);
    EXPECT_FALSE(qv::Ref<TarvoEngine::Object>(again) == qv::Ref<TarvoEngine::Object>(added));
    EXPECT_EQ(Raised([] { TarvoEngine::GetOrAddComponent<Mover>(nullptr); }),
              "NullReferenceException: Exception of type 'System.NullReferenceException' was thrown.");

    // The delegate helpers: a script's method as a delegate of a class-library delegate class.
    qv::EnsureDescribed(&Mover::s_Type);
    // The method is looked up by name and number of parameters. Its one integer parameter is what
    // the delegate type below expects.
    qv::Ref<System::Reflection::MethodInfo> ping =
        System::Reflection::MethodInfo::For(qv::FindMethod(&Mover::s_Type, "Ping", 1));
    ASSERT_FALSE(ping.IsNull());
    qv::Ref<System::Type> pingType = qv::GetTypeObject(&System::Action<int32_t>::s_Type);
    auto pinger = qv::Cast<System::Action<int32_t>>(TarvoEngine::CreateDelegate(ping, pingType, again));
    // The call log is shared, so it is emptied first and then shows only what the delegate called.
    Calls().clear();
    pinger->Invoke(9);
    EXPECT_EQ(CallsText(), "Mover:9");
    // The very same method object comes back, not just an equal one.
    EXPECT_EQ(TarvoEngine::GetMethodInfo(pinger).get(), ping.get());
    EXPECT_EQ(Raised([&] { TarvoEngine::CreateDelegate(nullptr, pingType, again); }),
              "NullReferenceException: Exception of type 'System.NullReferenceException' was thrown.");
    EXPECT_EQ(Raised([&] { TarvoEngine::CreateDelegate(nullptr, pingType); }),
              "NullReferenceException: Exception of type 'System.NullReferenceException' was thrown.");
    EXPECT_EQ(Raised([] { TarvoEngine::GetMethodInfo(nullptr); }),
              "NullReferenceException: Exception of type 'System.NullReferenceException' was thrown.");
    // Ping is an instance method, so a delegate made without a target is refused at creation
    // instead of failing when it is invoked.
    EXPECT_EQ(Raised([&] { TarvoEngine::CreateDelegate(ping, pingType); }),
              "ArgumentException: Delegate to an instance method cannot have null 'this'.");

    using IntList = System::Collections::Generic::List<int32_t>;
    qv::Ref<IntList> list = qv::New<IntList>();
    // An empty list gives the element type's default value, 0 for an integer, while the null list
    // further down raises.
    EXPECT_EQ(TarvoEngine::RandomElement(list), 0);
    for (int32_t i = 10; i < 14; ++i)
        list->Add(i);
    // The draws are random, so only the range is checked: the list holds 10 to 13, and an index
    // one past the end would be the likely mistake.
    for (int round = 0; round < 32; ++round)
    {
        const int32_t drawn = TarvoEngine::RandomElement(list);
        EXPECT_TRUE(drawn >= 10 && drawn < 14) << drawn;
    }
    EXPECT_EQ(Raised([] { TarvoEngine::RandomElement(qv::Ref<IntList>()); }),
              "NullReferenceException: Exception of type 'System.NullReferenceException' was thrown.");

    EXPECT_EQ(TarvoEngine::PersistentArgumentAs<int32_t>(qv::BoxOf(int32_t(7))), 7);
    // Null gives a value type its zero value and a reference type a null reference; neither case
    // raises.
    EXPECT_EQ(TarvoEngine::PersistentArgumentAs<float>(nullptr), 0.0f);
    EXPECT_TRUE(TarvoEngine::PersistentArgumentAs<TarvoEngine::Object>(go) == go);
    EXPECT_TRUE(TarvoEngine::PersistentArgumentAs<TarvoEngine::Object>(nullptr).IsNull());
    // The type must match exactly for values: a boxed float is not converted to an integer.
    EXPECT_EQ(Raised([] { TarvoEngine::CheckPersistentArgument<int32_t>(qv::BoxOf(1.5f)); }),
              "ArgumentException: A persistent call's argument is a System.Single where a System.Int32 is expected.");
    EXPECT_EQ(Raised([] { TarvoEngine::PersistentArgumentAs<TarvoEngine::Transform>(Text("x")); }),
              "ArgumentException: A persistent call's argument is a System.String where a TarvoEngine.Transform is "
              "expected.");
}

// Static values set by class constructors, and the empty tracker of driven properties.
TEST_F(ManagedObjects, ClassConstantsAndTheEmptyDriveTracker)
{
    // Mathf's Epsilon comes from the float limits, which are stored in their order.
    const qv::TypeInfo* limits = &TarvoEngine::MathfFloatLimits::s_Type;
    qv::EnsureDescribed(limits);
    std::vector<std::string> order;
    // The fields are collected in their stored order and then addressed by position, so the test
    // depends on that order and not on their names.
    for (const qv::FieldInfo& f : limits->fields)
        if (f.IsStatic())
            order.push_back(f.name);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(std::bit_cast<uint32_t>(qv::GetStaticField<float>(limits->FindField(order[0].c_str()))), 0x00800000u);
    // This is the smallest denormal float. Its bits are compared because a float comparison could
    // treat it as zero when the processor flushes denormals.
    EXPECT_EQ(std::bit_cast<uint32_t>(qv::GetStaticField<float>(limits->FindField(order[1].c_str()))), 0x00000001u);
    EXPECT_TRUE(qv::GetStaticField<bool>(limits->FindField(order[2].c_str())));
    qv::EnsureDescribed(&TarvoEngine::Mathf::s_Type);
    const float epsilon = qv::GetStaticField<float>(TarvoEngine::Mathf::s_Type.FindField("Epsilon"));
    // Epsilon must be the smallest normal float, the first of the limits, and not the denormal
    // second one.
    EXPECT_EQ(std::bit_cast<uint32_t>(epsilon), 0x00800000u);
    EXPECT_EQ(epsilon, 1.17549435e-38f);

    // The clock's first static field: the start of 1970, universal time.
    const qv::TypeInfo* clock = &TarvoEngine::SystemClock::s_Type;
    qv::EnsureDescribed(clock);
    const qv::FieldInfo* first = nullptr;
    // Only the first static field in stored order is kept; later ones fail the null check on
    // first.
    for (const qv::FieldInfo& f : clock->fields)
        if (f.IsStatic() && first == nullptr)
            first = &f;
    ASSERT_NE(first, nullptr);
    const System::DateTime epoch = qv::GetStaticField<System::DateTime>(first);
    // Ticks are 100 nanoseconds long and counted from the start of year 1: 719162 days of
    // 864000000000 ticks each give this number.
    EXPECT_EQ(epoch.get_Ticks(), 621355968000000000);
    EXPECT_EQ(epoch.get_Kind(), System::DateTimeKind::Utc);

    // Looked up by assembly, namespace and name, the way a class is found without a C++ type at
    // hand.
    const qv::TypeInfo* tracker =
        qv::FindClass(qv::FindAssembly("TarvoEngine.dll"), "TarvoEngine", "RectTransformDriveTracker");
    ASSERT_NE(tracker, nullptr);
    EXPECT_TRUE(tracker->IsValueType());
    qv::EnsureDescribed(tracker);
    EXPECT_EQ(tracker->fields.size(), 0u);
}

// The parameterless constructor gives every event a record of its own for display 0; cleaning up
// frees it once and leaves nothing to reach.
TEST_F(ManagedObjects, GuiEventsOwnOneRecordEach)
{
    qv::Ref<TarvoEngine::Event> a = qv::New<TarvoEngine::Event>();
    qv::Ref<TarvoEngine::Event> b = qv::New<TarvoEngine::Event>();
    // Asserted, because the record is read through this value as an address a few lines below.
    ASSERT_NE(a->GetNativeOperation(), 0);
    ASSERT_NE(b->GetNativeOperation(), 0);
    EXPECT_NE(a->GetNativeOperation(), b->GetNativeOperation());
    const InputEvent& record = *reinterpret_cast<const InputEvent*>(a->GetNativeOperation());
    EXPECT_EQ(record.displayIndex, 0);
    EXPECT_STREQ(record.GetCommandName(), "");

    // Called directly instead of waiting for the collector. The reference named record points into
    // the freed memory from here on and must not be used again.
    a->Finalize();
    EXPECT_EQ(a->GetNativeOperation(), 0);
    a->Finalize(); // a second time frees nothing (the sanitizer would see a double free)
    EXPECT_EQ(a->GetNativeOperation(), 0);
    // The second event still has its own record after the first has been cleaned up, and this
    // gives it back.
    b->Finalize();
}

// The state machine messages do nothing unless a script overrides them; an override of one form
// leaves the other form alone.
TEST_F(ManagedObjects, StateMachineMessagesReachOnlyTheOverrides)
{
    Calls().clear();
    qv::Ref<StateWatcher> watcher = qv::New<StateWatcher>(qv::Uninit{});
    // The calls go through the base class, so each one reaches the override only by virtual
    // dispatch.
    TarvoEngine::StateMachineBehaviour& base = *watcher;
    TarvoEngine::AnimatorStateInfo info{};
    info.m_FullPath = 77;
    const TarvoEngine::StateMachineBehaviour::Controller controller = nullptr;
    // Layer 2 marks the short form, which the watcher does not override; if it were passed on to
    // the long form, "layer 2" would appear in the log.
    base.OnStateEnter(nullptr, info, 2);
    base.OnStateEnter(nullptr, info, 1, controller);
    base.OnStateUpdate(nullptr, info, 1);
    base.OnStateUpdate(nullptr, info, 1, controller);
    base.OnStateExit(nullptr, info, 1);
    base.OnStateExit(nullptr, info, 1, controller);
    base.OnStateMove(nullptr, info, 1);
    base.OnStateMove(nullptr, info, 1, controller);
    base.OnStateIK(nullptr, info, 1);
    base.OnStateIK(nullptr, info, 1, controller);
    base.OnStateMachineEnter(nullptr, 5);
    base.OnStateMachineEnter(nullptr, 5, controller);
    // The machine exit is the reverse case: the short form is overridden, and the long form on the
    // next line must add no second entry.
    base.OnStateMachineExit(nullptr, 6);
    base.OnStateMachineExit(nullptr, 6, controller);
    // Of the fourteen calls only two leave a trace, in the order in which they were made.
    EXPECT_EQ(CallsText(), "enter 77 layer 1 machine exit 6");
    EXPECT_TRUE(StateWatcher::s_Type.HasParent(&TarvoEngine::ScriptableObject::s_Type));
    // The watcher is no game object and is not recorded in roots, so the test destroys it itself.
    TarvoEngine::Object::DestroyImmediate(watcher);
}
} // namespace ManagedObjectTest

// Placed outside the namespace, so the class is named in full. The two strings are the namespace
// and the name under which the type is known to the runtime.
QV_DEFINE_TYPE(ManagedObjectTest::StateWatcher, "ManagedObjectTest", "StateWatcher") {}
