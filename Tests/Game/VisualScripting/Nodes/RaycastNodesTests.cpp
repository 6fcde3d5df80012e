// The raycast nodes over one scene: a camera at the origin facing +z on a 320 x 240 screen, box A
// at z 10 on layer 0 and box B at z 5 on layer 8. The mask and distance rules, the point sockets'
// types, the miss outputs, the camera nodes' screen points (clamped from the centre, the pointer,
// a point used as given), and the links of the last call.
#include "Game/VisualScripting/Nodes/RaycastNodes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/Graphs/MoveRayGraph.graph.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysics2DScope.h"
#include "Tests/Game/VisualScripting/Nodes/NodePhysicsScope.h"
#include "Tests/Game/VisualScripting/TestNodes.h"
#include "Tests/Runtime/Physics2D/TestCollider2D.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using TarvoEngine::LayerMask;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The initializer makes the call while statics are set up, before a test runs, so the class is on
// the suite's list by the time SetUp produces an InputManager.
const bool s_RaycastInputManagerClass = AddSuiteClassList(&RegisterClass_InputManager);

// A fixed size gives the tests known pixels: the centre is (160, 120) and the right edge is x 320.
class RaycastScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

// What a 3D cast gave.
struct Cast
{
    // Both links start out false, so a cast that sets neither of them fails on a hit as well as on
    // a miss.
    bool hit = false;
    bool noHit = false;
    qv::Ref<TarvoEngine::GameObject> object;
    // The -1 values here and below are ones that a miss does not produce. An output the node
    // forgot to write is therefore told apart from one it cleared.
    float distance = -1.0f;
    Vector3 location{-1, -1, -1};
    Vector3 normal{-1, -1, -1};
};

// Boxes A and B stand on the same line from the camera, so layers and distance decide which of
// them a cast reports. Between() reuses one node for the whole test, while the camera and pointer
// helpers make a new node for each cast.
class RaycastNodesTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        InitScreenManager(new RaycastScreen());
        // The physics scope has to exist before Box() adds the first collider.
        m_Physics.emplace();
        // The fixture creates the input manager and puts it in the manager slot, where it serves
        // as the source of the pointer. The raw pointer is kept so that SetPointer() can write to
        // it and TearDown can destroy it.
        m_Input = static_cast<InputManager*>(
            Object::Produce(::TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_InputSlot.emplace(kInputManager, m_Input);
        cameraObject = Make("Camera");
        camera = cameraObject->AddComponent<TarvoEngine::Camera>();
        // The unit boxes have their front faces at z 9.5 and z 4.5. B hides A unless the mask
        // takes B out.
        boxA = Box("A", Vector3{0, 0, 10}, 0);
        boxB = Box("B", Vector3{0, 0, 5}, 8);
    }
    void TearDown() override
    {
        // The base fixture goes first, while the physics, input and screen managers are still in
        // place.
        GameFixture::TearDown();
        // The slot is released before the manager is destroyed, so it never refers to a destroyed
        // object.
        m_InputSlot.reset();
        DestroySingleObject(m_Input);
        m_Physics.reset();
        CleanupScreenManager();
    }
    qv::Ref<TarvoEngine::GameObject> Box(const char* name, Vector3 at, int32_t layer)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        go->set_layer(layer);
        // Added last, so the collider starts out at its final position and on its final layer.
        go->AddComponent<TarvoEngine::BoxCollider>();
        return go;
    }
    // A template, because the links are read through getters of the same name on different node
    // classes. It must run after In(), which sets them.
    template <class Node> static void Links(const qv::Ref<Node>& node, Cast& c)
    {
        c.hit = node->get_Hit();
        c.noHit = node->get_NoHit();
    }
    // Casts between two boxed or object points with the shared node, so a second call also shows
    // whether the outputs and links of the first were replaced.
    Cast Between(qv::Ref<System::Object> start, qv::Ref<System::Object> end, int32_t mask, bool include)
    {
        Cast c;
        raycast->In(start, end, LayerMask::FromInt(mask), include, true, c.object, c.distance, c.location, c.normal);
        Links(raycast, c);
        return c;
    }
    // x and y are an offset from the screen's centre, not a pixel: (0, 0) casts through (160,
    // 120). A distance of 0 or -1 sets no limit.
    Cast FromCamera(int32_t x, int32_t y, float distance, int32_t mask, bool include)
    {
        Cast c;
        qv::Ref<Game::RaycastFromCameraNode> node = qv::New<Game::RaycastFromCameraNode>();
        node->In(camera, x, y, distance, LayerMask::FromInt(mask), include, true, c.object, c.distance, c.location,
                 c.normal);
        Links(node, c);
        return c;
    }
    // Mask 0 without the include flag leaves no layer out, so the nearest box on the ray is
    // reported, whatever its layer.
    Cast FromScreenPoint(Vector2 point, float distance)
    {
        Cast c;
        qv::Ref<Game::RaycastFromScreenPointNode> node = qv::New<Game::RaycastFromScreenPointNode>();
        node->In(camera, point, distance, LayerMask::FromInt(0), false, false, c.object, c.distance, c.location,
                 c.normal);
        Links(node, c);
        return c;
    }
    void SetPointer(Vector2 pointer) { m_Input->SetMousePosition(pointer.x, pointer.y); }
    Cast FromPointer(Vector2 pointer, float distance, int32_t mask, bool include)
    {
        // The node takes no point as an argument, so the pointer must be set before In() runs.
        SetPointer(pointer);
        Cast c;
        qv::Ref<Game::RaycastFromMouseCursorNode> node = qv::New<Game::RaycastFromMouseCursorNode>();
        node->In(camera, distance, LayerMask::FromInt(mask), include, false, c.object, c.distance, c.location,
                 c.normal);
        Links(node, c);
        return c;
    }
    // A box on layer 9 a distance along the camera's ray through a screen point.
    qv::Ref<TarvoEngine::GameObject> BoxOnRay(const char* name, Vector3 screenPoint, float distance)
    {
        // The distance counts from the ray's origin on the near plane, not from the camera. Layer
        // 9 keeps these boxes apart from those of A and B.
        const TarvoEngine::Ray ray = camera->ScreenPointToRay(screenPoint);
        return Box(name, ray.get_origin() + ray.get_direction() * distance, 9);
    }
    qv::Ref<TarvoEngine::GameObject> cameraObject, boxA, boxB;
    qv::Ref<TarvoEngine::Camera> camera;
    // Created with the fixture object, before SetUp runs, and kept for the whole test.
    qv::Ref<Game::RaycastNode> raycast = qv::New<Game::RaycastNode>();

  private:
    // Optional, so that SetUp and TearDown choose the moment of creation and release instead of
    // the order of the members.
    std::optional<NodePhysicsScope> m_Physics;
    InputManager* m_Input = nullptr;
    std::optional<ScopedManager> m_InputSlot;
};

// A 3D miss has fixed outputs: no object, distance 0, a zero location and a normal pointing up,
// not a zero one.
void ExpectMiss(const Cast& c, const char* name)
{
    EXPECT_FALSE(c.hit) << name;
    EXPECT_TRUE(c.noHit) << name;
    EXPECT_TRUE(c.object.IsNull()) << name;
    EXPECT_EQ(c.distance, 0.0f) << name;
    EXPECT_EQ(Vector3::Distance(c.location, Vector3{0, 0, 0}), 0.0f) << name;
    EXPECT_EQ(Vector3::Distance(c.normal, Vector3{0, 1, 0}), 0.0f) << name;
}

// Without the include flag the mask names the layers to leave out; with it, the only layers to
// hit. So 1 << 8 alone gives A in the first row and B in the second, and mask 0 without the flag
// gives the nearest box, B.
TEST_F(RaycastNodesTest, MaskAndDistanceRulesPickTheBoxTheTableNames)
{
    const qv::Ref<System::Object> origin = qv::BoxOf(Vector3{0, 0, 0});
    const qv::Ref<System::Object> far = qv::BoxOf(Vector3{0, 0, 20});
    const struct
    {
        const char* name;
        // Stored as a function so that a row casts when the loop reaches it. The pointer rows
        // change shared input state, which must not happen while the table is being built.
        std::function<Cast()> cast;
        const char* hitName; // null: a miss
        float z;             // of the hit point
        float start;         // of the ray: camera rays start at the near plane, 0.3 in front
    } cases[] = {
        {"layer 8 masked out", [&] { return Between(origin, far, 1 << 8, false); }, "A", 9.5f, 0.0f},
        {"layer 8 included", [&] { return Between(origin, far, 1 << 8, true); }, "B", 4.5f, 0.0f},
        {"camera object, mask 0", [&] { return Between(cameraObject, far, 0, false); }, "B", 4.5f, 0.0f},
        {"too short",
         [&] {
             // The end point limits the cast: it stops at z 4, half a unit before B's front face
             // at 4.5.
             return Between(origin, qv::BoxOf(Vector3{0, 0, 4}), 0, false);
         },
         nullptr, 0.0f, 0.0f},
        {"from camera, distance 0", [&] { return FromCamera(0, 0, 0.0f, 0, false); }, "B", 4.5f, 0.3f},
        {"from camera, distance 3", [&] { return FromCamera(0, 0, 3.0f, 0, false); }, nullptr, 0.0f, 0.3f},
        {"from camera, B masked", [&] { return FromCamera(0, 0, -1.0f, 1 << 8, false); }, "A", 9.5f, 0.3f},
        {"from camera, only A's layer", [&] { return FromCamera(0, 0, -1.0f, 1, true); }, "A", 9.5f, 0.3f},
        {"pointer at the centre",
         [&] {
             return FromPointer(Vector2{160, 120}, 0.0f, 0, false);
         },
         "B", 4.5f, 0.3f},
        {"pointer at the corner",
         [&] {
             // The corner ray leaves the centre line and passes beside both boxes.
             return FromPointer(Vector2{0, 0}, 0.0f, 0, false);
         },
         nullptr, 0.0f, 0.3f},
    };
    for (const auto& c : cases)
    {
        const Cast got = c.cast();
        if (c.hitName == nullptr)
        {
            // A missed row has no point or distance of its own to compare, so the fixed miss
            // outputs are checked instead.
            ExpectMiss(got, c.name);
            continue;
        }
        EXPECT_TRUE(got.hit) << c.name;
        EXPECT_FALSE(got.noHit) << c.name;
        // Stops the test here if nothing was hit, as the comparisons below have no meaning then.
        ASSERT_FALSE(got.object.IsNull()) << c.name;
        EXPECT_TRUE(got.object == (c.hitName[0] == 'A' ? boxA : boxB)) << c.name;
        // The distance runs from the ray's start: 4.5 - 0.3 = 4.2 for B from the camera, but 4.5
        // from a point at the origin.
        EXPECT_NEAR(got.distance, c.z - c.start, 1e-4f) << c.name;
        EXPECT_NEAR(got.location.z, c.z, 1e-4f) << c.name;
        // The normal points back against the ray, out of the box's front face.
        EXPECT_NEAR(got.normal.z, -1.0f, 1e-4f) << c.name;
    }
}

TEST_F(RaycastNodesTest, AWrongTypedStartLogsCastsNothingAndStillStoresAValidEnd)
{
    // A real hit comes first, so that the shared node holds results which the failed cast below
    // has to clear.
    ASSERT_TRUE(Between(qv::BoxOf(Vector3{0, 0, 0}), qv::BoxOf(Vector3{0, 0, 20}), 0, false).hit);
    LogLines().clear();
    const Cast c = Between(Text("the moon"), qv::BoxOf(Vector3{1, 2, 3}), 0, false);
    ExpectMiss(c, "string start");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0][0], '0');
    EXPECT_NE(LogLines()[0].find(Game::kRaycastStartWrongType), std::string::npos);
    // The end is read and stored even though the start was refused, so the getter returns the new
    // point and not the one from the earlier cast.
    EXPECT_EQ(Vector3::Distance(raycast->get_EndPoint(), Vector3{1, 2, 3}), 0.0f);

    LogLines().clear();
    // A Vector2 is refused as a point in space and not filled up with z 0. The 2D node does accept
    // one.
    ExpectMiss(Between(qv::BoxOf(Vector3{0, 0, 0}), qv::BoxOf(Vector2{0, 20}), 0, false), "Vector2 end");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find(Game::kRaycastEndWrongType), std::string::npos);
    // A null start raises an exception, whereas a value of the wrong type is logged and treated as
    // a miss.
    EXPECT_EQ(FailureOf([&] { Between(nullptr, cameraObject, 0, false); }), "NullReferenceException");
    // A hit followed by a miss leaves only NoHit set.
    ASSERT_TRUE(Between(qv::BoxOf(Vector3{0, 0, 0}), qv::BoxOf(Vector3{0, 0, 20}), 0, false).hit);
    // At y 5 the ray passes well above the boxes, which reach up to y 0.5.
    const Cast miss = Between(qv::BoxOf(Vector3{0, 5, 0}), qv::BoxOf(Vector3{0, 5, 20}), 0, false);
    EXPECT_FALSE(miss.hit);
    EXPECT_TRUE(miss.noHit);
}

TEST_F(RaycastNodesTest, TheCameraOffsetIsClampedToTheScreenAndAScreenPointIsUsedAsGiven)
{
    // The two boxes stand on the rays through the screen's edges, x 320 and x 0, so hitting one
    // shows which pixel the ray went through.
    qv::Ref<TarvoEngine::GameObject> right = BoxOnRay("right edge", Vector3{320, 120, 0}, 20.0f);
    qv::Ref<TarvoEngine::GameObject> left = BoxOnRay("left edge", Vector3{0, 120, 0}, 20.0f);
    // 160 + 1000 = 1160 is clamped to 320. The offset of -1000 further down gives -840 and is
    // clamped to 0.
    const Cast clamped = FromCamera(1000, 0, 0.0f, 0, false);
    ASSERT_TRUE(clamped.hit);
    EXPECT_TRUE(clamped.object == right);
    const Cast edge = FromScreenPoint(Vector2{320, 120}, 0.0f);
    EXPECT_TRUE(edge.object == right);
    // Equal distances from the clamped offset and from the point (320, 120) show that the limit is
    // the screen's full width, not the last pixel at 319.
    EXPECT_NEAR(edge.distance, clamped.distance, 1e-5f);
    EXPECT_TRUE(FromCamera(-1000, 0, 0.0f, 0, false).object == left);
    // Off the screen: not clamped, so the ray passes beside the left box.
    ExpectMiss(FromScreenPoint(Vector2{-50, 120}, 0.0f), "off-screen point");
    // The same call with x 0 hits, so the miss before it comes from the point and not from the
    // box.
    EXPECT_TRUE(FromScreenPoint(Vector2{0, 120}, 0.0f).object == left);
}

TEST_F(RaycastNodesTest, ANullCameraFailsAndTheTwoDimensionalCastsMissAnEmptyPlane)
{
    Cast c;
    EXPECT_EQ(FailureOf(
                  [&]
                  {
                      qv::New<Game::RaycastFromCameraNode>()->In(nullptr, 0, 0, 0.0f, LayerMask::FromInt(0), false,
                                                                 false, c.object, c.distance, c.location, c.normal);
                  }),
              "NullReferenceException");
    // Output variables start with an object and a non-zero point, so the miss below has something
    // to clear.
    qv::Ref<TarvoEngine::GameObject> hit = cameraObject;
    Vector2 location{5, 5};
    qv::Ref<Game::RaycastFromScreenPoint2DNode> screen2D = qv::New<Game::RaycastFromScreenPoint2DNode>();
    EXPECT_EQ(
        FailureOf(
            [&] {
                screen2D->In(nullptr, Vector2{160, 120}, 0.0f, LayerMask::FromInt(0), false, false, hit, location);
            }),
        "NullReferenceException");
    // Boxes A and B lie on this ray but have 3D colliders, which the 2D cast does not report.
    screen2D->In(camera, Vector2{160, 120}, 0.0f, LayerMask::FromInt(0), false, true, hit, location);
    EXPECT_TRUE(screen2D->get_NoHit());
    EXPECT_TRUE(hit.IsNull());
    EXPECT_EQ(location.x + location.y, 0.0f);

    // Raycast (2D): the point socket's types; a wrong type logs and misses with two zero vectors.
    qv::Ref<Game::Raycast2DNode> node = qv::New<Game::Raycast2DNode>();
    Vector3 at{1, 1, 1}, normal{1, 1, 1};
    hit = cameraObject;
    LogLines().clear();
    node->In(Text("here"), Vector2{1, 0}, 0.0f, LayerMask::FromInt(0), false, false, hit, at, normal);
    EXPECT_TRUE(node->get_NoHit());
    EXPECT_TRUE(hit.IsNull());
    // A miss of this node gives a zero normal, unlike the 3D nodes with their (0, 1, 0).
    EXPECT_EQ(Vector3::Distance(at, Vector3{}) + Vector3::Distance(normal, Vector3{}), 0.0f);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find(Game::kRaycast2DStartWrongType), std::string::npos);
    LogLines().clear();
    // The four types the start socket takes. The casts give them one common reference type, which
    // the braced list needs.
    for (const qv::Ref<System::Object>& start :
         {qv::Ref<System::Object>(cameraObject), qv::Ref<System::Object>(cameraObject->get_transform()),
          qv::Ref<System::Object>(qv::BoxOf(Vector2{1, 2})), qv::Ref<System::Object>(qv::BoxOf(Vector3{1, 2, 3}))})
        node->In(start, Vector2{1, 0}, 0.0f, LayerMask::FromInt(0), false, false, hit, at, normal);
    // A single wrong-type message from one of the four casts would fail here, since the log is not
    // cleared between them.
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(node->get_NoHit());
}

// PointOfSocket reports by its return value whether it takes the type. The plane rule takes two
// more types than the space rule, Vector2 and Transform. A component such as the camera is refused
// by both, although its game object would be taken.
TEST_F(RaycastNodesTest, ThePointSocketTakesExactTypesOnly)
{
    Vector3 p{};
    const struct
    {
        const char* name;
        qv::Ref<System::Object> value;
        bool space;
        bool plane;
    } cases[] = {
        {"game object", cameraObject, true, true},
        {"Vector3", qv::BoxOf(Vector3{1, 2, 3}), true, true},
        {"Vector2", qv::BoxOf(Vector2{1, 2}), false, true},
        {"Transform", cameraObject->get_transform(), false, true},
        {"component", camera, false, false},
        {"text", Text("1, 2, 3"), false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Game::PointOfSocket(c.value, Game::PointSocket::Space, p), c.space) << c.name;
        EXPECT_EQ(Game::PointOfSocket(c.value, Game::PointSocket::Plane, p), c.plane) << c.name;
    }
    // A Vector2 in a plane socket becomes a Vector3 with z 0.
    Game::PointOfSocket(qv::BoxOf(Vector2{4, 5}), Game::PointSocket::Plane, p);
    EXPECT_EQ(Vector3::Distance(p, Vector3{4, 5, 0}), 0.0f);
    // Null is not reported as a refused type through the return value; it raises.
    EXPECT_EQ(FailureOf([&] { Game::PointOfSocket(nullptr, Game::PointSocket::Plane, p); }), "NullReferenceException");
}
// The nodes in a generated graph: the driven move and turn end together after 1 s of frames with one
// Finished, and the cast through the screen centre hands its outputs to the graph's variables.
TEST_F(RaycastNodesTest, AGeneratedGraphMovesTurnsAndCastsThroughItsNodes)
{
    FrameClock clock;
    qv::Ref<TarvoEngine::GameObject> cube = Make("Cube");
    cube->get_transform()->set_position(Vector3{3, 0, 0});
    qv::Ref<Game::MoveRayGraphComponent> graph = Add<Game::MoveRayGraphComponent>(Make("Room"));
    qv::Ref<Game::MoveTargets> targets = Game::MoveTargets::New(1);
    targets->Data()[0] = cube;
    graph->set_targets(targets);
    graph->set_camera(camera);
    graph->set_screenPoint(Vector2{160, 120});
    graph->Start();
    // Cleared after Start, so the list checked at the end holds just the calls from Begin onwards.
    Calls().clear();
    graph->logic->Begin();
    // Two units in one second are 0.5 for each quarter-second frame. The repeated 2.0 is a frame
    // after the end, where the cube must stay put.
    const float heights[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f};
    for (size_t frame = 0; frame < std::size(heights); ++frame)
    {
        // Checked before the clock steps, so frame 0 sees the starting height and frame n the
        // result of n updates.
        EXPECT_NEAR(cube->get_transform()->get_position().y, heights[frame], 1e-5f) << "frame " << frame;
        clock.Step(0.25);
        graph->Update();
    }
    // The loop updates for 1.5 s, longer than the move takes, so a node that reported its end
    // again would be counted twice.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "moved"), 1);
    EXPECT_NEAR(cube->get_transform()->get_eulerAngles().y, 90.0f, 1e-2f);
    EXPECT_NEAR(cube->get_transform()->get_position().x, 3.0f, 1e-6f);

    graph->logic->Cast();
    EXPECT_TRUE(graph->get_hitObject() == boxB);
    // 4.2 is B's front face at 4.5 less the near plane at 0.3.
    EXPECT_NEAR(graph->get_hitDistance(), 4.2f, 1e-4f);
    EXPECT_NEAR(graph->get_hitLocation().z, 4.5f, 1e-4f);
    // The second cast goes through the corner and misses, so the graph's variables must change
    // from B's values to those of a miss.
    graph->set_screenPoint(Vector2{0, 0});
    graph->logic->Cast();
    EXPECT_TRUE(graph->get_hitObject().IsNull());
    EXPECT_EQ(graph->get_hitNormal().y, 1.0f);
    // The complete list also proves the order, and that each cast followed just one of its two
    // links.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"moved", "hit", "missed"}));
}
// The scene above with a 2D manager and one 2D unit box at (0, 0) in the plane z 8 on layer 0.
class Raycast2DNodesTest : public RaycastNodesTest
{
  protected:
    void SetUp() override
    {
        // The base scene comes first, then the 2D world, and the box last, because its collider
        // needs that world.
        RaycastNodesTest::SetUp();
        m_World.emplace();
        box2D = Make("Box 2D");
        // The plane at z 8 lies behind box B and in front of box A, as seen from the camera.
        box2D->get_transform()->set_position(Vector3{0, 0, 8});
        NodePhysics2DScope::AddBox(box2D, 0.5f);
    }
    void TearDown() override
    {
        // Destroyed at once and by hand, so that the 2D collider is gone before its world is
        // released and the base scene taken down.
        TarvoEngine::Object::DestroyImmediate(box2D);
        m_World.reset();
        RaycastNodesTest::TearDown();
    }
    qv::Ref<TarvoEngine::GameObject> box2D;

  private:
    std::optional<NodePhysics2DScope> m_World;
};

// With the include flag the mask is used as it stands: 1 finds the box on layer 0 and 1 << 8 does
// not. Without the flag, a mask of 1 << 8 still lets the box be hit.
TEST_F(Raycast2DNodesTest, TheTwoDimensionalCastKeepsItsOwnMaskRuleAndLiftsItsResults)
{
    qv::Ref<Game::Raycast2DNode> node = qv::New<Game::Raycast2DNode>();
    const struct
    {
        const char* name;
        qv::Ref<System::Object> start;
        // From x -5 the box's face at -0.5 is 4.5 away, so 5 reaches it, 4 ends at x -1, and 0
        // sets no limit.
        float distance;
        int32_t mask;
        bool include;
        bool hit;
    } cases[] = {
        {"mask ignored, unlimited", qv::BoxOf(Vector2{-5, 0}), 0.0f, 1 << 8, false, true},
        {"mask ignored, long enough", qv::BoxOf(Vector2{-5, 0}), 5.0f, 1 << 8, false, true},
        {"mask ignored, too short", qv::BoxOf(Vector2{-5, 0}), 4.0f, 1 << 8, false, false},
        {"mask used, not inverted", qv::BoxOf(Vector2{-5, 0}), 0.0f, 1, true, true},
        {"mask used, other layer", qv::BoxOf(Vector2{-5, 0}), 0.0f, 1 << 8, true, false},
        {"a Vector3 start", qv::BoxOf(Vector3{-5, 0, 3}), 0.0f, 0, false, true},
        {"a game object's position, z dropped", cameraObject, 0.0f, 0, false, true},
        {"a Transform's position", cameraObject->get_transform(), 0.0f, 0, false, true},
    };
    // Moved after the table is built. The last two rows hold references to the object and its
    // Transform, so the node reads the new position when it casts.
    cameraObject->get_transform()->set_position(Vector3{-5, 0, 0});
    for (const auto& c : cases)
    {
        // The outputs start with values that neither a hit nor a miss gives, so each row must
        // write them again.
        qv::Ref<TarvoEngine::GameObject> hit = cameraObject;
        Vector3 location{9, 9, 9}, normal{9, 9, 9};
        node->In(c.start, Vector2{1, 0}, c.distance, LayerMask::FromInt(c.mask), c.include, true, hit, location,
                 normal);
        EXPECT_EQ(node->get_Hit(), c.hit) << c.name;
        EXPECT_EQ(node->get_NoHit(), !c.hit) << c.name;
        if (!c.hit)
        {
            EXPECT_TRUE(hit.IsNull()) << c.name;
            EXPECT_EQ(Vector3::Distance(location, Vector3{}) + Vector3::Distance(normal, Vector3{}), 0.0f) << c.name;
            continue;
        }
        EXPECT_TRUE(hit == box2D) << c.name;
        EXPECT_NEAR(location.x, -0.5f, 1e-4f) << c.name;
        // The hit point has z 0, although the box stands at z 8: the 2D result is lifted to a
        // Vector3 without the object's depth.
        EXPECT_EQ(location.z, 0.0f) << c.name;
        EXPECT_NEAR(normal.x, -1.0f, 1e-4f) << c.name;
        EXPECT_EQ(normal.z, 0.0f) << c.name;
    }
}

// The camera's ray is followed to the plane the box lies in, z 8. Box B stands in front of it at z
// 5 but is a 3D collider and does not block the cast. Here a mask without the include flag does
// leave its layers out: mask 1 misses the box on layer 0.
TEST_F(Raycast2DNodesTest, TheCameraCastsMeetTheTwoDimensionalBoxThroughItsPlane)
{
    const struct
    {
        const char* name;
        bool pointer;
        Vector2 point;
        int32_t mask;
        bool include;
        // 0 and -1 set no limit. A distance of 5 ends at about z 5.3, before the plane at z 8.
        float distance;
        bool hit;
    } cases[] = {
        {"screen centre", false, Vector2{160, 120}, 0, false, 0.0f, true},
        {"pointer at the centre", true, Vector2{160, 120}, 0, false, -1.0f, true},
        {"box layer masked out", false, Vector2{160, 120}, 1, false, 0.0f, false},
        {"box layer included", true, Vector2{160, 120}, 1, true, 0.0f, true},
        {"short of the plane", false, Vector2{160, 120}, 0, false, 5.0f, false},
        {"screen corner", false, Vector2{0, 0}, 0, false, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> hit = cameraObject;
        Vector2 location{9, 9};
        bool found = false;
        if (c.pointer)
        {
            // The pointer node reads the position from the input manager, so it has to be set
            // before the call.
            SetPointer(c.point);
            qv::Ref<Game::RaycastFromMouseCursor2DNode> node = qv::New<Game::RaycastFromMouseCursor2DNode>();
            node->In(camera, c.distance, LayerMask::FromInt(c.mask), c.include, false, hit, location);
            found = node->get_Hit();
            EXPECT_EQ(node->get_NoHit(), !found) << c.name;
        }
        else
        {
            qv::Ref<Game::RaycastFromScreenPoint2DNode> node = qv::New<Game::RaycastFromScreenPoint2DNode>();
            node->In(camera, c.point, c.distance, LayerMask::FromInt(c.mask), c.include, false, hit, location);
            found = node->get_Hit();
            EXPECT_EQ(node->get_NoHit(), !found) << c.name;
        }
        EXPECT_EQ(found, c.hit) << c.name;
        // A miss must replace the camera object put in above with null.
        EXPECT_TRUE(hit == (c.hit ? box2D : nullptr)) << c.name;
        // The same check serves both outcomes: a hit through the centre lies at (0, 0), and a miss
        // writes a zero location. The starting value of 9 would reveal an output left untouched.
        EXPECT_NEAR(location.x, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(location.y, 0.0f, 1e-4f) << c.name;
    }
}
} // namespace
} // namespace GameTest
