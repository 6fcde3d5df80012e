// The GameObject nodes on real scene objects: Destroy's end-of-frame removal and its second-update
// flag, the child collections' order (every match below a child before it) and search types, a
// chain deeper than recursion survives (collected and re-layered), facing angles, Flip's refusal
// of an unknown axis, Get Material's channel check, and the lookups' warnings.
#include "Game/VisualScripting/Nodes/GameObjectActionNodes.h"
#include "Game/VisualScripting/Nodes/GameObjectNodes.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cmath>
#include <cstdlib>

namespace GameTest
{
namespace
{
using Game::GameObjectArray;
using TarvoEngine::Vector3;

// Fixture for tests that need real scene objects. It builds target arrays, parents children, reads
// back names and log lines, and owns the native materials that a test registers in its list.
class GameObjectNodesTest : public GameFixture
{
  protected:
    // The base teardown comes first and the registered materials are destroyed only after it. The
    // loop has no check for repeats, so a material must be registered exactly once.
    void TearDown() override
    {
        GameFixture::TearDown();
        for (::Material* m : materials)
            DestroySingleObject(m);
    }
    // Null entries keep their slot in the array, so a test can put a missing target between two
    // live ones. The array itself is never null here.
    static qv::Ref<GameObjectArray> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<GameObjectArray> a = GameObjectArray::New(static_cast<int32_t>(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    // The order of calls matters: children are parented to the end of the sibling list, and the
    // collection tests expect results in that order.
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject> parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_parent(parent->get_transform());
        return go;
    }
    // Joins the names with single spaces and no separator before the first. An empty array gives
    // "", while a null array or a null element would fail, so a passing check against "" also
    // shows that an array was returned.
    static std::string NamesOf(qv::Ref<GameObjectArray> a)
    {
        std::string s;
        for (int32_t i = 0; i < a->Length(); ++i)
            s += (i ? " " : "") + a->Data()[i]->get_name()->ToUtf8();
        return s;
    }
    // The first character of a log line is its type digit. The tests here use '0' for an error and
    // '2' for a warning; the comparison adds 1 for each line that matches.
    static size_t Count(char type)
    {
        size_t n = 0;
        for (const std::string& l : LogLines())
            n += l[0] == type;
        return n;
    }
    // Runs the delayed calls that are due. A destruction with no delay is carried out here, so a
    // test must call this before it expects the object to be gone.
    static void EndOfFrame() { GetDelayedCallManager().Update(0x7fffffff); }
    std::vector<::Material*> materials;
};

TEST_F(GameObjectNodesTest, DestroyRemovesAtTheEndOfTheFrameAndFlagsTheSecondUpdate)
{
    FrameClock clock;
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    qv::Ref<Game::DestroyNode> node = qv::New<Game::DestroyNode>();
    // The null sits between two live objects to show that it is skipped without ending the loop: b
    // after it must go as well.
    node->In(Targets({a, nullptr, b}), 0.0f);
    EXPECT_TRUE(node->get_Out());
    EXPECT_TRUE(static_cast<bool>(a)) << "not before the end of the frame";
    EndOfFrame();
    // The reference still points to its wrapper; what turns false is the conversion to bool,
    // because the native object behind it is gone.
    EXPECT_FALSE(static_cast<bool>(a));
    EXPECT_FALSE(static_cast<bool>(b));
    EXPECT_TRUE(node->Update()) << "same frame: the destroy time has not passed";
    EXPECT_FALSE(node->get_Out());
    // The clock has to move past the destroy time first. The first update after that leaves the
    // flag down, the second raises it, and the third returns false because the node has finished.
    clock.Step(0.1);
    EXPECT_TRUE(node->Update());
    EXPECT_FALSE(node->get_ObjectsDestroyed());
    clock.Step(0.1);
    EXPECT_TRUE(node->Update());
    EXPECT_TRUE(node->get_ObjectsDestroyed()) << "on the second update after the delay";
    clock.Step(0.1);
    EXPECT_FALSE(node->Update());

    // A delay waits for the engine's timer; destroyed and null targets are skipped.
    qv::Ref<TarvoEngine::GameObject> c = Make("c");
    // By now a is a wrapper of a destroyed object, a different case from a null entry. The
    // end-of-frame run must leave c alone, since its 0.5 seconds have not passed.
    node->In(Targets({c, a}), 0.5f);
    EndOfFrame();
    EXPECT_TRUE(static_cast<bool>(c));
    // Only 0.2 of the 0.5 seconds have gone by, so the node still asks to be updated and the flag
    // raised by the first run must be down again.
    clock.Step(0.2);
    EXPECT_TRUE(node->Update());
    EXPECT_FALSE(node->get_ObjectsDestroyed());
    // A null entry is tolerated, but a null array is not: the exception reaches the caller.
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, 0.0f); }), "NullReferenceException");
}

TEST_F(GameObjectNodesTest, DestroyComponentWarnsAboutAMissingComponentByNameAndTarget)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("holder");
    Add<TarvoEngine::AudioSource>(go);
    qv::Ref<Game::DestroyComponentNode> node = qv::New<Game::DestroyComponentNode>();
    // One name that the object has and one that it lacks, so a single call shows both the removal
    // and the warning.
    qv::Ref<qv::Array<qv::Ref<System::String>>> names = qv::Array<qv::Ref<System::String>>::New(2);
    names->Data()[0] = Text("AudioSource");
    names->Data()[1] = Text("Camera");
    node->In(Targets({go}), names, 0.0f);
    EndOfFrame();
    EXPECT_TRUE(go->GetComponent<TarvoEngine::AudioSource>() == nullptr);
    // Exactly one line: removing the AudioSource logs nothing, and the absent Camera is reported
    // once.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0][0], '2');
    EXPECT_NE(LogLines()[0].find("Camera"), std::string::npos) << LogLines()[0];
    EXPECT_NE(LogLines()[0].find("holder"), std::string::npos) << LogLines()[0];
    EXPECT_EQ(FailureOf([&] { node->In(Targets({go}), nullptr, 0.0f); }), "NullReferenceException");
}

TEST_F(GameObjectNodesTest, ChildCollectionsListEveryMatchBelowAChildBeforeTheChild)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("root");
    qv::Ref<TarvoEngine::GameObject> a = Child(root, "A Door");
    Child(a, "A1");
    Child(root, "B");
    Child(root, "Door C");
    qv::Ref<TarvoEngine::GameObject> first;
    qv::Ref<GameObjectArray> children;
    int32_t count = -1;

    qv::Ref<Game::GetAllChildrenNode> all = qv::New<Game::GetAllChildrenNode>();
    // A1 lies below A Door and so comes before it, while the siblings keep their own order. The
    // root is not part of the result, which leaves 4 of the 5 objects.
    all->In(root, true, first, children, count);
    EXPECT_EQ(NamesOf(children), "A1 A Door B Door C");
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(first == children->Data()[0]);
    EXPECT_TRUE(all->get_ChildrenFound());
    // Without the deep flag A1 drops out and the three direct children remain.
    all->In(root, false, first, children, count);
    EXPECT_EQ(NamesOf(children), "A Door B Door C");

    struct Case
    {
        int32_t searchType;
        bool deep;
        const char* names;
    };
    // All rows search for "Door". Type 0 wants the whole name, which no child has; type 1 wants it
    // contained, giving "A Door" and "Door C"; type 2 wants it absent, giving "A1" and "B", or
    // just "B" without the deep flag. The unknown type 7 matches nothing.
    const Case cases[] = {
        {0, true, ""}, {1, true, "A Door Door C"}, {2, true, "A1 B"}, {2, false, "B"}, {7, false, ""},
    };
    qv::Ref<Game::GetChildrenByNameNode> byName = qv::New<Game::GetChildrenByNameNode>();
    for (const Case& c : cases)
    {
        byName->In(root, Text("Door"), c.searchType, c.deep, first, children, count);
        EXPECT_EQ(NamesOf(children), c.names) << c.searchType << " " << c.deep;
        EXPECT_EQ(byName->get_ChildrenFound(), count > 0);
        EXPECT_EQ(byName->get_ChildrenNotFound(), count == 0);
        // The variable is shared by all rows, so an empty result has to reset it to null rather
        // than leave the match of the row before.
        EXPECT_EQ(first.IsNull(), count == 0);
    }
    // The counterpart of the first row: type 0 does match when the whole name is equal.
    byName->In(root, Text("B"), 0, true, first, children, count);
    EXPECT_EQ(NamesOf(children), "B");

    qv::Ref<Game::GetChildrenByTagNode> byTag = qv::New<Game::GetChildrenByTagNode>();
    // The four descendants were never given a tag, so all of them match the default one.
    byTag->In(root, Text("Untagged"), 0, true, first, children, count);
    EXPECT_EQ(count, 4);

    // A missing target: one warning, nothing found, Out set.
    byTag->In(nullptr, Text("Untagged"), 0, true, first, children, count);
    // With no target the array itself is null, unlike a search without matches, which gives an
    // empty array.
    EXPECT_TRUE(children.IsNull());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(byTag->get_Out());
    EXPECT_TRUE(byTag->get_ChildrenNotFound());
    // The log has not been cleared since the test began, so this also shows that the empty results
    // and the unknown search type above raised no warning.
    EXPECT_EQ(Count('2'), 1u);
}

TEST_F(GameObjectNodesTest, AChainDeeperThanRecursionSurvivesIsCollectedAndReLayered)
{
    // Every managed allocation collects under the torture mode: a shorter chain there.
    const size_t depth = std::getenv("QV_GC_TORTURE") != nullptr ? 400 : kDeepHierarchy;
    ::GameObject* chain = MakeGameObjectChain(depth, true);
    qv::Ref<TarvoEngine::GameObject> root = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(chain));
    qv::Ref<TarvoEngine::GameObject> first;
    qv::Ref<GameObjectArray> children;
    int32_t count = 0;
    qv::New<Game::GetAllChildrenNode>()->In(root, true, first, children, count);
    // The root is left out: a chain of 400 gives 399 objects. Names are positions in the chain, so
    // the first result is "399" and the last, the root's direct child, is "1".
    EXPECT_EQ(count, int32_t(depth - 1));
    EXPECT_EQ(first->get_name()->ToUtf8(), std::to_string(depth - 1)) << "the deepest first";
    EXPECT_EQ(children->Data()[count - 1]->get_name()->ToUtf8(), "1");

    // The layer is passed as a mask with one bit set, and the node has to turn 1 << 5 back into
    // layer 5 before applying it down the chain.
    qv::New<Game::SetLayerNode>()->In(Targets({root}), TarvoEngine::LayerMask::FromInt(1 << 5), true);
    EXPECT_EQ(first->get_layer(), 5);
    // The same object reached through the native hierarchy, so the check does not rest on the
    // collected array alone.
    EXPECT_EQ(DeepestFirstDescendant(chain)->GetLayer(), 5);

    qv::Ref<Game::ToggleNode> toggle = qv::New<Game::ToggleNode>();
    toggle->TurnOff(Targets({root}), false);
    // This reads the deepest object's own flag. Turning off the root alone would make it inactive
    // in the scene but leave this flag true.
    EXPECT_FALSE(first->get_activeSelf());
    DestroyGameObjectTree(chain);
}

TEST_F(GameObjectNodesTest, DistancesAndFacingAnglesAreZeroWithoutBothObjects)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    a->get_transform()->set_position(Vector3{1.0f, 0.0f, 1.0f});
    qv::Ref<Game::GetFacingAngleNode> facing = qv::New<Game::GetFacingAngleNode>();
    float angle = -1.0f;
    struct Case
    {
        Vector3 at;
        float angle;
    };
    // A stands at (1, 0, 1) facing +z. The offsets are (1, 0, 0) for 90 to the right, (-1, 0, 0)
    // for -90 to the left, and (0, 5, 3), where the height is ignored and B counts as straight
    // ahead.
    const Case cases[] = {{{2.0f, 0.0f, 1.0f}, 90.0f}, {{0.0f, 0.0f, 1.0f}, -90.0f}, {{1.0f, 5.0f, 4.0f}, 0.0f}};
    for (const Case& c : cases)
    {
        b->get_transform()->set_position(c.at);
        facing->In(a, b, angle);
        EXPECT_NEAR(angle, c.angle, 1e-4f);
    }
    b->get_transform()->set_position(Vector3{1.0f, 0.0f, -3.0f});
    facing->In(a, b, angle);
    // Straight behind, 180 and -180 are the same direction, so the sign is not tested.
    EXPECT_NEAR(std::fabs(angle), 180.0f, 1e-4f) << "behind";
    // Turned half right, B ahead of A's old forward lies to its left.
    a->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // The offset is (0, 0, 1) while A now faces +x, which gives -90. It also makes the distance
    // below exactly 1.
    b->get_transform()->set_position(Vector3{1.0f, 0.0f, 2.0f});
    facing->In(a, b, angle);
    EXPECT_NEAR(angle, -90.0f, 1e-3f);

    float distance = -1.0f;
    qv::New<Game::GetDistanceNode>()->In(a, b, distance);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    // The variables still hold -90 and 1 from the calls above, so the zeros show that the nodes
    // write their outputs even when an object is missing.
    facing->In(a, nullptr, angle);
    qv::New<Game::GetDistanceNode>()->In(nullptr, b, distance);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(distance, 0.0f);
}

TEST_F(GameObjectNodesTest, FlipRefusesAnUnknownAxisOnceAndWarnsAboutMissingTargets)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<Game::FlipNode> node = qv::New<Game::FlipNode>();
    // The same object is listed twice to show that the axis is checked once for the call and not
    // once for each target.
    node->In(Targets({a, a}), Text("W"), 0);
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(Count('0'), 1u) << "one error";
    EXPECT_NEAR(a->get_transform()->get_eulerAngles().y, 0.0f, 1e-4f);
    LogLines().clear();
    // The axis is accepted in lower case, and the null entry costs a warning without stopping the
    // flip of a.
    node->In(Targets({a, nullptr}), Text("y"), 1);
    EXPECT_NEAR(a->get_transform()->get_eulerAngles().y, 180.0f, 1e-3f);
    EXPECT_EQ(Count('2'), 1u) << "the missing target";
    // The upper-case letter works too, and a second half turn brings the object from 180 back to
    // 0.
    node->In(Targets({a}), Text("Y"), 0);
    EXPECT_NEAR(a->get_transform()->get_eulerAngles().y, 0.0f, 1e-3f);
}

TEST_F(GameObjectNodesTest, GetMaterialChecksTheChannelAndAnswersMagentaOutsideIt)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("painted");
    qv::Ref<TarvoEngine::MeshRenderer> renderer = Add<TarvoEngine::MeshRenderer>(go);
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> two = qv::Array<qv::Ref<TarvoEngine::Material>>::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        ::Material* m = ::Material::CreateMaterial(nullptr, 0);
        m->SetName(i == 0 ? "first" : "second");
        // Registered at once so that TearDown destroys the material even if a later assertion ends
        // the test.
        materials.push_back(m);
        two->Data()[i] = qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
    }
    renderer->set_sharedMaterials(two);
    qv::Ref<Game::GetMaterialNode> node = qv::New<Game::GetMaterialNode>();
    qv::Ref<TarvoEngine::Material> material;
    TarvoEngine::Color color{};
    qv::Ref<System::String> name;
    node->In(go, 1, material, color, name);
    ASSERT_FALSE(material.IsNull());
    // The name is searched and not compared, because the node hands out the renderer's own copy of
    // the material and not the one created above.
    EXPECT_NE(name->ToUtf8().find("second"), std::string::npos) << name->ToUtf8();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 1.0f) << "white without a main colour";
    EXPECT_TRUE(LogLines().empty());

    // With two materials, 2 is the first channel past the end. The answer is a null material,
    // magenta (1, 0, 1), an empty but non-null name, and one log line that names the object.
    node->In(go, 2, material, color, name);
    EXPECT_TRUE(material.IsNull());
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_EQ(color.b, 1.0f);
    EXPECT_EQ(name->ToUtf8(), "");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("painted"), std::string::npos);
    node->In(nullptr, 0, material, color, name);
    EXPECT_EQ(LogLines().size(), 2u);
    // A negative channel is not answered with magenta; the array access throws. An object without
    // a renderer also ends in an exception and not in a warning.
    EXPECT_EQ(FailureOf([&] { node->In(go, -1, material, color, name); }), "IndexOutOfRangeException");
    EXPECT_EQ(FailureOf([&] { node->In(Make("plain"), 0, material, color, name); }), "NullReferenceException");
    // The renderer's own copies the reads made go with the test.
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> copies = renderer->get_sharedMaterials();
    // Entries that are still the materials assigned above are already registered, and adding them
    // again would destroy them twice.
    for (int32_t i = 0; i < copies->Length(); ++i)
        if (copies->Data()[i] != two->Data()[i])
            materials.push_back(static_cast<::Material*>(GetCachedNativePointer(copies->Data()[i].get())));
}

TEST_F(GameObjectNodesTest, LookupsByNameAndCamerasFallBackAsTheyShould)
{
    qv::Ref<TarvoEngine::GameObject> one = Make("Lamp");
    qv::Ref<TarvoEngine::GameObject> two = Make("Lamp");
    Make("Lamp")->SetActive(false);
    qv::Ref<GameObjectArray> found;
    qv::Ref<Game::GetGameObjectsByNameNode> byName = qv::New<Game::GetGameObjectsByNameNode>();
    byName->In(Text("Lamp"), found);
    EXPECT_EQ(found->Length(), 2) << "active ones only";
    EXPECT_TRUE(byName->get_Found());
    byName->In(Text("Nothing"), found);
    EXPECT_TRUE(byName->get_NotFound());

    qv::Ref<TarvoEngine::GameObject> single;
    qv::Ref<Game::GetGameObjectByNameNode> find = qv::New<Game::GetGameObjectByNameNode>();
    find->In(Text("Lamp"), single);
    // Either lamp is accepted, since the lookup promises no order among objects of the same name.
    EXPECT_TRUE(single == one || single == two);
    EXPECT_TRUE(find->get_Found());

    qv::Ref<TarvoEngine::GameObject> child = Make("Bulb");
    child->get_transform()->set_parent(one->get_transform());
    qv::Ref<Game::FindChildTransformNode> findChild = qv::New<Game::FindChildTransformNode>();
    findChild->In(one, Text("Bulb"), single);
    EXPECT_TRUE(single == child);
    EXPECT_TRUE(findChild->get_ChildFound());
    // The variable still holds the bulb from the call before, so a failed search must reset it to
    // null.
    findChild->In(two, Text("Bulb"), single);
    EXPECT_TRUE(single.IsNull());
    EXPECT_TRUE(findChild->get_ChildNotFound());

    TarvoEngine::Vector3 scale{};
    float x = 1, y = 1, z = 1;
    qv::New<Game::GetScaleNode>()->In(nullptr, scale, x, y, z);
    EXPECT_EQ(x + y + z, 0.0f);

    qv::Ref<TarvoEngine::Camera> camera;
    qv::Ref<TarvoEngine::Camera> own = Add<TarvoEngine::Camera>(two);
    qv::Ref<Game::GetCameraFromGameObjectNode> cameraNode = qv::New<Game::GetCameraFromGameObjectNode>();
    cameraNode->In(two, camera);
    EXPECT_TRUE(camera == own);
    LogLines().clear();
    cameraNode->In(one, camera);
    cameraNode->In(nullptr, camera);
    // An object without a camera and a missing object each log one line, and the texts must differ
    // so that a reader can tell the two cases apart.
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_NE(LogLines()[0], LogLines()[1]);

    TarvoEngine::Color color{1, 1, 1, 1};
    // The colour starts as white with a sum of 3, so zero shows that the node overwrote it for an
    // object without a light. Alpha is not checked.
    qv::New<Game::GetLightColorNode>()->In(one, color);
    EXPECT_EQ(color.r + color.g + color.b, 0.0f);
}
} // namespace
} // namespace GameTest
