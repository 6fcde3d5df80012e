// The engine-service nodes: Set Game Time's floors, the stopwatch over real frame times, the
// resource names the spawn nodes load and real spawns from the resource manager (a missing prefab
// logged once and never finished, a found one finished one update later), the sphere cast against
// a real collider with a Vector3 start and a string end, the rigid-body setters and the joint drive.
#include "Game/VisualScripting/Nodes/EngineServiceNodes.h"
#include "Game/VisualScripting/Nodes/GameObjectActionNodes.h"
#include "Game/VisualScripting/Nodes/GameObjectNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/UI.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedResourceManager.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>
#include <optional>

namespace GameTest
{
namespace
{
using Game::GameObjectArray;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

class EngineServiceNodesTest : public GameFixture
{
  protected:
    // Builds the managed array the multi-target nodes take. Null entries are kept as elements,
    // which lets a test check that a node steps over them.
    static qv::Ref<GameObjectArray> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<GameObjectArray> a = GameObjectArray::New(static_cast<int32_t>(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    // Counts exact matches in the shared call record. The tests here don't clear that record, so
    // counts add up over the whole of a test.
    static size_t Count(const char* call) { return size_t(std::count(Calls().begin(), Calls().end(), call)); }
};

TEST_F(EngineServiceNodesTest, SetGameTimeRaisesEachValueToItsFloor)
{
    FrameClock clock;
    qv::Ref<Game::SetGameTimeNode> node = qv::New<Game::SetGameTimeNode>();
    // The values lie below their floors: -1 becomes 0 for the scale, 0 becomes 0.0001 for the
    // fixed step and 0 becomes 0.001 for the maximum.
    node->In(-1.0f, 0.0f, 0.0f);
    EXPECT_EQ(TarvoEngine::Time::get_timeScale(), 0.0f);
    EXPECT_EQ(TarvoEngine::Time::get_fixedDeltaTime(), 0.0001f);
    EXPECT_EQ(TarvoEngine::Time::get_maximumDeltaTime(), 0.001f);
    // Values above the floors must pass through unchanged.
    node->In(0.5f, 0.02f, 0.25f);
    EXPECT_EQ(TarvoEngine::Time::get_timeScale(), 0.5f);
    EXPECT_EQ(TarvoEngine::Time::get_fixedDeltaTime(), 0.02f);
    EXPECT_EQ(TarvoEngine::Time::get_maximumDeltaTime(), 0.25f);
    // Leaves the time scale at 1 with ordinary steps, so the values tried above don't slow down
    // what runs later.
    node->In(1.0f, 0.02f, 0.25f);
}

TEST_F(EngineServiceNodesTest, StopwatchCountsFrameTimeWhileRunningAndItsFlagsLastOneFrame)
{
    FrameClock clock;
    qv::Ref<Game::StopwatchNode> node = qv::New<Game::StopwatchNode>();
    float seconds = -1.0f;
    node->Start(seconds);
    EXPECT_EQ(seconds, 0.0f);
    EXPECT_TRUE(node->get_StartFired());
    for (int i = 0; i < 3; ++i)
    {
        // The clock moves before Update, because the node adds the current frame's time. Three
        // rounds of 0.1 s give 0.3, compared with a tolerance since the sum is in floats.
        clock.Step(0.1);
        node->Update();
    }
    node->Check(seconds);
    EXPECT_NEAR(seconds, 0.3f, 1e-5f);
    EXPECT_TRUE(node->get_CheckFired());
    // The start flag was cleared by the updates in between, while the check flag was raised just
    // now.
    EXPECT_FALSE(node->get_StartFired());
    clock.Step(0.1);
    // One update after Check no flag is left, yet the watch still runs and this frame is counted
    // too.
    node->Update();
    EXPECT_FALSE(node->get_StartFired() || node->get_StopFired() || node->get_ResetFired() || node->get_CheckFired());

    // Reset while running answers 0 and keeps counting; Stop holds the count.
    node->Reset(seconds);
    // The count stood at about 0.4 here, so the 0 shows that Reset answers with the new value and
    // not the old one.
    EXPECT_EQ(seconds, 0.0f);
    EXPECT_TRUE(node->get_ResetFired());
    clock.Step(0.1);
    node->Update();
    node->Stop(seconds);
    EXPECT_NEAR(seconds, 0.1f, 1e-5f);
    EXPECT_TRUE(node->get_StopFired());
    clock.Step(0.1);
    // This frame comes after Stop. If it were counted, the check below would read 0.2 instead of
    // 0.1.
    node->Update();
    node->Check(seconds);
    EXPECT_NEAR(seconds, 0.1f, 1e-5f);
}

TEST_F(EngineServiceNodesTest, ResourceNamesAreNormalisedAndJoinedWithTheSeparator)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* name;
        const char* loaded;
    };
    // Backslashes turn into slashes, a leading Assets/Resources/ or Resources/ is dropped and one
    // slash is cut from each end. "//Props//" therefore becomes "/Props/", and joining it to
    // "Lamp" gives "/Props//Lamp". An empty or null path adds no separator.
    const Case cases[] = {
        {u"/Props/", u"Lamp", "Props/Lamp"},
        {u"Assets\\Resources\\Props", u"Lamp", "Props/Lamp"},
        {u"Assets/Resources/Props/", u"/Lamp/", "Props/Lamp"},
        {u"Resources\\Props\\Small", u"Lamp", "Props/Small/Lamp"},
        {u"", u"Lamp", "Lamp"},
        {nullptr, u"\\Lamp", "Lamp"},
        {u"/", u"Lamp", "Lamp"},
        {u"//Props//", u"Lamp", "/Props//Lamp"}, // one separator each side
        {u"Props", u"Sub\\Lamp", "Props/Sub/Lamp"},
    };
    for (const Case& c : cases)
    {
        // A null path stays a null reference rather than an empty string, so both forms are tried.
        // Note that SpawnResourceName takes the name first and the path second.
        qv::Ref<System::String> path = c.path == nullptr ? nullptr : System::String::FromUtf16(c.path);
        EXPECT_EQ(Game::SpawnResourceName(System::String::FromUtf16(c.name), path)->ToUtf8(), c.loaded)
            << (path ? path->ToUtf8() : "<null>");
    }
}

TEST_F(EngineServiceNodesTest, RectTransformSettersWriteTheirOneProperty)
{
    ::GameObject& native = CreateGameObject("Panel", {"RectTransform"});
    // The panel is made on the native side, so its managed wrapper is fetched before the nodes can
    // take it as a target.
    qv::Ref<TarvoEngine::GameObject> go = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&native));
    qv::Ref<TarvoEngine::RectTransform> rect = go->GetComponent<TarvoEngine::RectTransform>();
    ASSERT_FALSE(rect.IsNull());
    const TarvoEngine::Vector2 v{0.25f, 0.75f};
    qv::New<Game::SetRectTransformAnchorMinNode>()->In(go, TarvoEngine::Vector2{0.1f, 0.2f});
    qv::New<Game::SetRectTransformAnchorMaxNode>()->In(go, v);
    EXPECT_EQ(rect->get_anchorMin().y, 0.2f);
    EXPECT_EQ(rect->get_anchorMax().y, 0.75f);
    qv::New<Game::SetRectTransformPivotNode>()->In(go, v);
    EXPECT_EQ(rect->get_pivot().x, 0.25f);
    qv::New<Game::SetRectTransformSizeDeltaNode>()->In(go, TarvoEngine::Vector2{30.0f, 40.0f});
    EXPECT_EQ(rect->get_sizeDelta().x, 30.0f);
    qv::New<Game::SetRectTransformPosition2DNode>()->In(go, TarvoEngine::Vector2{5.0f, 6.0f});
    EXPECT_EQ(rect->get_anchoredPosition().y, 6.0f);
    // The 3D position is split when read back: x replaces the 5 set by the 2D node in the anchored
    // position, and z shows up in the local position.
    qv::New<Game::SetRectTransformPosition3DNode>()->In(go, Vector3{7.0f, 8.0f, 9.0f});
    EXPECT_EQ(rect->get_anchoredPosition().x, 7.0f);
    EXPECT_EQ(rect->get_localPosition().z, 9.0f);
    qv::New<Game::SetRectTransformOffsetMinNode>()->In(go, TarvoEngine::Vector2{-1.0f, -2.0f});
    qv::New<Game::SetRectTransformOffsetMaxNode>()->In(go, TarvoEngine::Vector2{3.0f, 4.0f});
    // Read after both offsets were written, so it also shows that setting the maximum left the
    // minimum alone.
    EXPECT_EQ(rect->get_offsetMin().y, -2.0f);
    EXPECT_EQ(rect->get_offsetMax().x, 3.0f);
    EXPECT_EQ(FailureOf([&] { qv::New<Game::SetRectTransformPivotNode>()->In(nullptr, v); }), "NullReferenceException");
    // The panel was created directly and not through Make, so the test destroys it itself.
    DestroyGameObjectTree(&native);
}

// The class attribute of that kind's text, "" without one.
std::string ClassAttribute(const qv::TypeInfo& type, const qv::TypeInfo& attribute)
{
    // Must come before the attributes are read, so that the type's description is in place when
    // the loop looks at the count.
    qv::EnsureDescribed(&type);
    // Attribute kinds are compared by the address of their type info, and the first match wins.
    for (uint32_t i = 0; i < type.attributes.count; ++i)
        if (type.attributes.items[i].type == &attribute)
            return type.attributes.items[i].text;
    return "";
}

TEST_F(EngineServiceNodesTest, TheNodesCarryTheirFriendlyNamesAndMenuPaths)
{
    struct Case
    {
        const qv::TypeInfo* type;
        const char* friendly;
        const char* path;
    };
    // The texts must match to the letter: "UnloadAssets" has no space although the other names of
    // several words do.
    const Case cases[] = {
        {&Game::DestroyNode::s_Type, "Destroy", "Actions/GameObjects"},
        {&Game::DontDestroyOnLoadNode::s_Type, "Don't Destroy On Load", "Actions/Level"},
        {&Game::ToggleComponentNode::s_Type, "Toggle Component", "Actions/Toggle"},
        {&Game::TeleportNode::s_Type, "Teleport", "Actions/GameObjects/Movement"},
        {&Game::UnloadAssetsNode::s_Type, "UnloadAssets", "Actions/Resources"},
        {&Game::SetGravity2DNode::s_Type, "Set Gravity (2D)", "Actions/Physics (2D)"},
        {&Game::SpawnPrefabNode::s_Type, "Spawn Prefab", "Actions/GameObjects"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassAttribute(*c.type, Game::MetaFriendlyName::s_Type), c.friendly) << c.type->name;
        EXPECT_EQ(ClassAttribute(*c.type, Game::MetaNodePath::s_Type), c.path) << c.type->name;
    }
}

// The resource manager in its slot, holding prefabs by their lower-case names.
class SpawnNodesTest : public EngineServiceNodesTest
{
  protected:
    // The resource manager goes in after the base fixture is up, and TearDown removes it before
    // the base goes down, so it lives wholly inside the test world.
    void SetUp() override
    {
        EngineServiceNodesTest::SetUp();
        m_ResourceScope.emplace();
        m_Manager = m_ResourceScope->Manager();
    }
    void TearDown() override
    {
        m_ResourceScope.reset();
        EngineServiceNodesTest::TearDown();
    }
    // The key has to be given in lower case, as the lookup finds "Props/Lamp" under "props/lamp".
    // The entry stores an instance ID and not a managed reference, so the object must stay alive
    // by other means.
    void AddResource(const char* path, qv::Ref<TarvoEngine::Object> object)
    {
        m_Manager->GetContainer().insert(std::make_pair(core::string(path), PPtr<Object>(object->GetInstanceID())));
    }
    // Borrowed from the scope below, and so valid from SetUp until the scope is reset in TearDown.
    ResourceManager* m_Manager = nullptr;
    std::optional<GameTest::ScopedResourceManager> m_ResourceScope;
};

TEST_F(SpawnNodesTest, AMissingPrefabLogsOnceAndNeverFinishesAFoundOneFinishesOneUpdateLater)
{
    qv::Ref<TarvoEngine::GameObject> prefab = Make("LampPrefab");
    AddResource("props/lamp", prefab);
    // Registers a component rather than a game object: the name is found, but what it yields can't
    // be spawned.
    AddResource("props/settings", Add<TarvoEngine::BoxCollider>(Make("NotAPrefab")));
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::SpawnPrefabAtLocationNode> node = qv::New<Game::SpawnPrefabAtLocationNode>();
    node->add_FinishedSpawning(
        qv::MakeDelegate<Game::SpawnNode::Handler, &NodeEventProbe::FinishedSpawning>(probe.get()));
    // Starts as the prefab, with the ID at -1, so the null and the 0 expected from the failed
    // spawn must be written by the node.
    qv::Ref<TarvoEngine::GameObject> spawned = prefab;
    int32_t id = -1;

    node->In(Text("Missing"), Text("/Props/"), Vector3{}, Quaternion::get_identity(), nullptr, spawned, id);
    EXPECT_TRUE(spawned.IsNull());
    EXPECT_EQ(id, 0);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0][0], '0') << LogLines()[0];
    // The message carries the normalised name: "/Props/" and "Missing" are reported as
    // "Props/Missing", in their original case.
    EXPECT_NE(LogLines()[0].find("Props/Missing"), std::string::npos) << LogLines()[0];
    // Two updates, because a successful spawn reports on the next one; a failed spawn must not
    // report late either.
    node->Update();
    node->Update();
    EXPECT_EQ(Count("FinishedSpawning"), 0u);

    // The path is reduced to "Props" and joined into "Props/Lamp", which finds the entry
    // registered in lower case.
    node->In(Text("Lamp"), Text("Assets\\Resources\\Props"), Vector3{1.0f, 2.0f, 3.0f}, Quaternion::get_identity(),
             Text("Spawned Lamp"), spawned, id);
    ASSERT_FALSE(spawned.IsNull());
    EXPECT_TRUE(spawned != prefab);
    EXPECT_EQ(spawned->get_name()->ToUtf8(), "Spawned Lamp");
    EXPECT_EQ(id, spawned->GetInstanceID());
    EXPECT_EQ(spawned->get_transform()->get_position().z, 3.0f);
    EXPECT_EQ(Count("FinishedSpawning"), 0u) << "not before the next update";
    node->Update();
    EXPECT_EQ(Count("FinishedSpawning"), 1u);
    // A further update must not raise the event again: one spawn gives one call.
    node->Update();
    EXPECT_EQ(Count("FinishedSpawning"), 1u);
    TarvoEngine::Object::DestroyImmediate(spawned);

    // A resource that is no game object counts as none: logged, and no copy is left.
    LogLines().clear();
    // Taken as a baseline because the collider registered as a resource is itself in the scene; an
    // equal count afterwards means that no copy of it remains.
    const size_t colliders = TarvoEngine::Object::FindObjectsOfType<TarvoEngine::BoxCollider>()->Length();
    node->In(Text("Settings"), Text("Props"), Vector3{}, Quaternion::get_identity(), nullptr, spawned, id);
    EXPECT_TRUE(spawned.IsNull());
    EXPECT_EQ(LogLines().size(), 1u);
    // Runs the delayed calls first, so that a copy whose destruction was merely scheduled isn't
    // mistaken for one left behind.
    GetDelayedCallManager().Update(0x7fffffff);
    EXPECT_EQ(TarvoEngine::Object::FindObjectsOfType<TarvoEngine::BoxCollider>()->Length(), colliders);
    EXPECT_EQ(TarvoEngine::GameObject::Find(Text("NotAPrefab(Clone)")), nullptr);
    node->Update();
    // Still 1 from the lamp spawned earlier, so the rejected resource raised nothing.
    EXPECT_EQ(Count("FinishedSpawning"), 1u);
}

TEST_F(SpawnNodesTest, SpawnPointAndParentPlaceTheCopy)
{
    AddResource("lamp", Make("LampPrefab"));
    qv::Ref<TarvoEngine::GameObject> point = Make("Point");
    point->get_transform()->set_position(Vector3{10.0f, 0.0f, 0.0f});
    qv::Ref<TarvoEngine::GameObject> spawned;
    int32_t id = 0;
    qv::Ref<Game::SpawnPrefabNode> atPoint = qv::New<Game::SpawnPrefabNode>();
    // The offset is added to the point's position: (10, 0, 0) and (0, 1, 0) give (10, 1, 0). The
    // null path makes the name alone the key.
    atPoint->In(Text("Lamp"), nullptr, point, nullptr, Vector3{0.0f, 1.0f, 0.0f}, spawned, id);
    ASSERT_FALSE(spawned.IsNull());
    EXPECT_EQ(spawned->get_transform()->get_position().x, 10.0f);
    EXPECT_EQ(spawned->get_transform()->get_position().y, 1.0f);
    TarvoEngine::Object::DestroyImmediate(spawned);
    // The path may be null, as above, but the spawn point may not: without it the node throws
    // instead of logging.
    EXPECT_EQ(FailureOf([&] { atPoint->In(Text("Lamp"), nullptr, nullptr, nullptr, Vector3{}, spawned, id); }),
              "NullReferenceException");

    qv::Ref<Game::SpawnChildPrefabAtLocationNode> child = qv::New<Game::SpawnChildPrefabAtLocationNode>();
    // An empty path finds the same entry as the null one did, and the point now serves as the
    // parent instead of the position.
    child->In(Text("Lamp"), Text(""), Vector3{}, Quaternion::get_identity(), nullptr, point, spawned, id);
    ASSERT_FALSE(spawned.IsNull());
    EXPECT_TRUE(spawned->get_transform()->get_parent() == point->get_transform());
}

// A physics manager and a unit box at the origin.
class SphereCastTest : public EngineServiceNodesTest
{
  protected:
    // The order matters: the physics library is started first, then the manager is made and put in
    // its slot, and the box gets its collider last, when there is a physics world to hold it.
    void SetUp() override
    {
        EngineServiceNodesTest::SetUp();
        {
            // Lives for this inner block alone, so it captures the start-up output and not what
            // the tests print later.
            ConsoleCapture quiet;
            InitializePhysics();
        }
        m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_Physics->ResetDefaults();
        m_Slot.emplace(kPhysicsManager, m_Physics);
        box = Make("Box");
        box->AddComponent<TarvoEngine::BoxCollider>();
    }
    // The base fixture goes first, so the scene is taken down while the manager is still in its
    // slot. Then the slot is freed, the manager destroyed and the library shut down.
    void TearDown() override
    {
        EngineServiceNodesTest::TearDown();
        m_Slot.reset();
        DestroySingleObject(m_Physics);
        CleanupPhysics();
    }
    qv::Ref<TarvoEngine::GameObject> box;

  private:
    // Owned by the fixture: made in SetUp and destroyed by hand in TearDown. The slot merely
    // points to it.
    Object* m_Physics = nullptr;
    std::optional<ScopedManager> m_Slot;
};

TEST_F(SphereCastTest, AVectorStartHitsTheObjectsColliderAndAStringEndIsAMiss)
{
    qv::Ref<Game::SphereCastNode> node = qv::New<Game::SphereCastNode>();
    qv::Ref<TarvoEngine::GameObject> hit;
    float distance = -1.0f;
    Vector3 location{}, normal{};
    // The mask is 0 but the flag before it is false, so the mask isn't applied and the box can
    // still be hit.
    node->In(qv::BoxOf(Vector3{0.0f, 0.0f, -10.0f}), box, 0.25f, false, TarvoEngine::LayerMask::FromInt(0), true, hit,
             distance, location, normal);
    EXPECT_TRUE(node->get_Hit());
    EXPECT_FALSE(node->get_NoHit());
    EXPECT_TRUE(hit == box);
    // The near face of the unit box is at z = -0.5, which is 9.5 from the start at -10. The sphere
    // touches it one radius earlier, so the distance is 9.5 - 0.25 = 9.25.
    EXPECT_NEAR(distance, 9.25f, 1e-3f);
    EXPECT_NEAR(normal.z, -1.0f, 1e-3f);

    // A mask without the box's layer misses.
    node->In(qv::BoxOf(Vector3{0.0f, 0.0f, -10.0f}), box, 0.25f, true, TarvoEngine::LayerMask::FromInt(1 << 4), false,
             hit, distance, location, normal);
    EXPECT_FALSE(node->get_Hit());

    // Here the start is a game object, which is accepted just like a vector. The string end isn't,
    // so the node logs it and reports a miss.
    node->In(box, Text("the moon"), 0.25f, false, TarvoEngine::LayerMask::FromInt(0), false, hit, distance, location,
             normal);
    EXPECT_TRUE(node->get_NoHit());
    EXPECT_TRUE(hit.IsNull());
    EXPECT_EQ(distance, 0.0f);
    // On a miss the normal falls back to straight up while the distance and location are zero, so
    // nothing is left over from the earlier hit.
    EXPECT_EQ(normal.y, 1.0f);
    EXPECT_EQ(normal.x + normal.z + location.x + location.y + location.z, 0.0f);
    // Also shows that the two casts before logged nothing: a plain miss is silent, an unusable
    // argument is not.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0][0], '0');

    // A start of another type keeps the previous start point and casts nothing.
    node->In(Text("nowhere"), box, 0.25f, false, TarvoEngine::LayerMask::FromInt(0), false, hit, distance, location,
             normal);
    EXPECT_TRUE(node->get_NoHit());
    EXPECT_EQ(LogLines().size(), 2u);
    // A null start is treated differently from one of the wrong type: it throws instead of logging
    // and reporting a miss.
    EXPECT_EQ(FailureOf(
                  [&] {
                      node->In(nullptr, box, 0.25f, false, TarvoEngine::LayerMask::FromInt(0), false, hit, distance,
                               location, normal);
                  }),
              "NullReferenceException");
}

TEST_F(SphereCastTest, RigidBodySettersSkipTargetsWithoutABodyAndGravityIsSet)
{
    qv::Ref<TarvoEngine::Rigidbody> body = Add<TarvoEngine::Rigidbody>(box);
    qv::Ref<TarvoEngine::GameObject> plain = Make("plain");
    // The object without a body and the null come before the box, so the velocity arrives only if
    // the node goes on past both.
    qv::New<Game::SetRigidbodyVelocityNode>()->In(Targets({plain, nullptr, box}), Vector3{1.0f, 2.0f, 3.0f});
    qv::New<Game::SetRigidbodyAngularVelocityNode>()->In(Targets({box}), Vector3{0.0f, 1.0f, 0.0f});
    EXPECT_EQ(body->get_velocity().y, 2.0f);
    EXPECT_EQ(body->get_angularVelocity().y, 1.0f);
    // Neither target has a 2D body, the box having a 3D one, so these calls merely have to return
    // without throwing.
    qv::New<Game::SetRigidbody2DVelocity2DNode>()->In(Targets({box, plain}), {1.0f, 1.0f});
    qv::New<Game::SetRigidbody2DAngularVelocity2DNode>()->In(Targets({box}), 5.0f);

    // Gravity belongs to the shared physics world, so it is saved here and restored after the
    // check.
    const Vector3 before = TarvoEngine::Physics::get_gravity();
    qv::New<Game::SetGravityNode>()->In(Vector3{0.0f, -3.0f, 0.0f});
    EXPECT_EQ(TarvoEngine::Physics::get_gravity().y, -3.0f);
    TarvoEngine::Physics::set_gravity(before);

    // Starts with 9 in the three fields, so the node has to overwrite them through the reference
    // it is given.
    TarvoEngine::JointDrive drive{9.0f, 9.0f, 9.0f};
    qv::New<Game::SetJointDriveNode>()->In(1.0f, 2.0f, 3.0f, drive);
    EXPECT_EQ(drive.get_positionSpring(), 1.0f);
    EXPECT_EQ(drive.get_positionDamper(), 2.0f);
    EXPECT_EQ(drive.get_maximumForce(), 3.0f);

    // The box has no RectTransform. Unlike the rigid-body setters, which skip such targets, this
    // node throws.
    EXPECT_EQ(FailureOf(
                  [&] {
                      qv::New<Game::SetRectTransformPivotNode>()->In(box, {0.5f, 0.5f});
                  }),
              "NullReferenceException");
}
} // namespace
} // namespace GameTest
