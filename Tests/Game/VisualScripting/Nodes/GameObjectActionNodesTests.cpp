// The object action nodes on real scene objects: the animation setters' clamp and Out event, the
// Euler wrap, Set Layer's lowest bit and the engine's refusal of an empty mask, Teleport without a
// destination, Toggle's events when nothing changes, Toggle Component's words and type names, the
// orbit's placement and its ignored range, and the camera nodes that log instead of raising.
#include "Game/VisualScripting/Nodes/GameObjectActionNodes.h"
#include "Game/VisualScripting/Nodes/GameObjectNodes.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Lighting/Light.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cmath>
#include <limits>

namespace GameTest
{
namespace
{
using Game::GameObjectArray;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// The initialiser runs before any test body does, so the light class is already on the suite's
// list when the fixture needs it.
const bool s_LightClass = AddSuiteClassList(&RegisterLightClass);

using StringArray = qv::Array<qv::Ref<System::String>>;

qv::Ref<StringArray> Names(std::initializer_list<const char*> list)
{
    // The array must be created at its final size, since the loop fills it by index. A fresh slot
    // is null until then, which the Toggle Component test uses on purpose.
    qv::Ref<StringArray> a = StringArray::New(static_cast<int32_t>(list.size()));
    int32_t i = 0;
    for (const char* s : list)
        a->Data()[i++] = System::String::FromUtf8(s);
    return a;
}

// Works for any node with a Handler type and the three toggle events. The handler type comes from
// the node, because each node class may declare its own. The caller keeps the probe in a local
// handle while the node can still raise events.
template <class Node> void Subscribe(qv::Ref<Node> node, qv::Ref<NodeEventProbe> probe)
{
    using H = typename Node::Handler;
    node->add_TurnedOn(qv::MakeDelegate<H, &NodeEventProbe::TurnedOn>(probe.get()));
    node->add_TurnedOff(qv::MakeDelegate<H, &NodeEventProbe::TurnedOff>(probe.get()));
    node->add_Toggled(qv::MakeDelegate<H, &NodeEventProbe::Toggled>(probe.get()));
}

bool NearVector(Vector3 a, Vector3 b)
{
    // Each axis is compared separately, and a NaN on any axis makes the result false. Angles are
    // not treated as circular: 0 and 360 degrees count as different.
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// Adds a two-level hierarchy helper to the animation fixture for the nodes that do or do not reach
// children.
class ObjectActionNodesTest : public AnimationFixture
{
  protected:
    // parent -> child, returned as the parent.
    qv::Ref<TarvoEngine::GameObject> WithChild(const char* name, const char* childName)
    {
        qv::Ref<TarvoEngine::GameObject> parent = Make(name);
        // Only the parent is handed back; a test that needs the child gets it with GetChild(0).
        Make(childName)->get_transform()->set_parent(parent->get_transform());
        return parent;
    }
};

TEST_F(ObjectActionNodesTest, AnimationSettersClampTheWeightSetTheWrapModeAndRaiseOut)
{
    qv::Ref<TarvoEngine::GameObject> go = Animated("walker", {Clip("walk", 1.0f)});
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::SetAnimationBlendWeightNode> weight = qv::New<Game::SetAnimationBlendWeightNode>();
    weight->add_Out(qv::MakeDelegate<Game::SetAnimationBlendWeightNode::Handler, &NodeEventProbe::Out>(probe.get()));
    // Pairs of the weight given and the weight expected: 1.7 is cut to 1, -3 is raised to 0, and
    // 0.25 lies inside the range and stays.
    const std::pair<float, float> cases[] = {{1.7f, 1.0f}, {-3.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& [given, set] : cases)
    {
        weight->In(go, Text("walk"), given);
        EXPECT_FLOAT_EQ(State(go, "walk")->get_weight(), set) << given;
    }
    // One Out for each of the three calls, including the two whose weight was clamped. The list
    // keeps growing, so the wrap mode node below brings it to four.
    EXPECT_EQ(Calls().size(), 3u);

    qv::Ref<Game::SetAnimationWrapModeNode> wrap = qv::New<Game::SetAnimationWrapModeNode>();
    wrap->add_Out(qv::MakeDelegate<Game::SetAnimationWrapModeNode::Handler, &NodeEventProbe::Out>(probe.get()));
    wrap->In(go, Text("walk"), static_cast<int32_t>(TarvoEngine::WrapMode::Loop));
    EXPECT_EQ(State(go, "walk")->get_wrapMode(), TarvoEngine::WrapMode::Loop);
    EXPECT_EQ(Calls().size(), 4u);

    // No state of that name, no Animation, no target: the null-reference failure and no Out.
    EXPECT_EQ(FailureOf([&] { weight->In(go, Text("run"), 1.0f); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { weight->In(Make("still"), Text("walk"), 1.0f); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { wrap->In(nullptr, Text("walk"), 1); }), "NullReferenceException");
    // Still four: the exception leaves each of the three failed calls before Out is raised.
    EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(ObjectActionNodesTest, EulerAxesWrapByWholeTurnsAndTheWriteKeepsPreservedAxes)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Both ends of the range are kept as they are. -90 + 360 = 270 and 400.5 - 360 = 40.5, but 720
    // stops at 360 after one turn because 360 is not above the limit, while -720 climbs to 0.
    // Infinity comes back unchanged, as no number of turns would bring it into range.
    const std::pair<float, float> cases[] = {{-90.0f, 270.0f}, {720.0f, 360.0f}, {360.0f, 360.0f}, {0.0f, 0.0f},
                                             {-360.0f, 0.0f},  {400.5f, 40.5f},  {-720.0f, 0.0f},  {inf, inf}};
    for (const auto& [given, wrapped] : cases)
        EXPECT_EQ(Game::WrapEulerAxis(given), wrapped) << given;
    // Far outside a turn the answer comes by remainder, at once and in range.
    for (float huge : {3e9f, -3e9f, 1e30f, -1e30f})
    {
        // Adding or subtracting turns one by one cannot work here. Near 3e9 neighbouring floats
        // are 256 apart, so a step of 360 is rounded, and at 1e30 subtracting 360 changes nothing
        // and a loop would never end.
        const float w = Game::WrapEulerAxis(huge);
        EXPECT_TRUE(w >= 0.0f && w <= 360.0f) << huge << " gave " << w;
    }
    EXPECT_TRUE(std::isnan(Game::WrapEulerAxis(std::nanf(""))));

    qv::Ref<TarvoEngine::GameObject> go = Make("turned");
    go->get_transform()->set_eulerAngles(Vector3{0.0f, 30.0f, 0.0f});
    qv::Ref<Game::SetEulerAnglesNode> node = qv::New<Game::SetEulerAnglesNode>();
    // Each angle is followed by its preserve flag. X and y are preserved, so the zero given for y
    // does not replace the 30 degrees already there; z is written, and -90 is wrapped to 270.
    node->In(Targets({go}), 0.0f, true, 0.0f, true, -90.0f, false, false);
    EXPECT_TRUE(NearVector(go->get_transform()->get_eulerAngles(), Vector3{0.0f, 30.0f, 270.0f}))
        << go->get_transform()->get_eulerAngles().z;
    EXPECT_EQ(FailureOf(
                  [&] {
                      // A null entry in the target list is an error for this node, even after a
                      // valid one.
                      node->In(Targets({go, nullptr}), 0.0f, false, 0.0f, false, 0.0f, false, true);
                  }),
              "NullReferenceException");
}

TEST_F(ObjectActionNodesTest, SetLayerTakesTheLowestSetBitAndAnEmptyMaskIsRefusedByTheEngine)
{
    qv::Ref<TarvoEngine::GameObject> parent = WithChild("parent", "child");
    qv::Ref<TarvoEngine::GameObject> child = parent->get_transform()->GetChild(0)->get_gameObject();
    qv::Ref<Game::SetLayerNode> node = qv::New<Game::SetLayerNode>();
    // Pairs of mask and expected layer: 8 is binary 1000, so layer 3; 10 is binary 1010, so its
    // lowest bit gives layer 1. The last mask has only the sign bit set and is negative as an
    // int32_t, so the bit search must not assume a positive number.
    const std::pair<int32_t, int32_t> cases[] = {{8, 3}, {10, 1}, {1, 0}, {int32_t(0x80000000u), 31}};
    for (const auto& [mask, layer] : cases)
    {
        node->In(Targets({parent}), TarvoEngine::LayerMask::FromInt(mask), true);
        EXPECT_EQ(parent->get_layer(), layer) << mask;
        EXPECT_EQ(child->get_layer(), layer) << mask;
    }
    // Mask 4 means layer 2 for the parent. The child still has 31 from the last row of the loop,
    // which makes it visible that it was not touched.
    node->In(Targets({parent}), TarvoEngine::LayerMask::FromInt(4), false);
    EXPECT_EQ(parent->get_layer(), 2);
    EXPECT_EQ(child->get_layer(), 31) << "without Apply To Children the child keeps its layer";

    // Created only now, so that the text searched below comes from the empty mask alone.
    ConsoleCapture console;
    node->In(Targets({parent}), TarvoEngine::LayerMask::FromInt(0), true);
    EXPECT_NE(console.Text().find("The layer needs to be in the range [0...31]"), std::string::npos) << console.Text();
    // The refused value changes nothing: parent and child keep the layers they had before the
    // call, even though Apply To Children was on.
    EXPECT_EQ(parent->get_layer(), 2);
    EXPECT_EQ(child->get_layer(), 31);
    EXPECT_EQ(FailureOf([&] { node->In(Targets({nullptr}), TarvoEngine::LayerMask::FromInt(1), false); }),
              "NullReferenceException");
}

TEST_F(ObjectActionNodesTest, TransformWritersTeleportParentAndScale)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    a->get_transform()->set_position(Vector3{1.0f, 2.0f, 3.0f});
    qv::Ref<TarvoEngine::GameObject> destination = Make("destination");
    destination->get_transform()->set_position(Vector3{5.0f, 0.0f, -5.0f});
    destination->get_transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));

    qv::Ref<Game::TeleportNode> teleport = qv::New<Game::TeleportNode>();
    // Without a destination the call does nothing and raises nothing, and the null entry between
    // the two objects is harmless too.
    teleport->In(Targets({a, nullptr, b}), nullptr, true);
    EXPECT_TRUE(NearVector(a->get_transform()->get_position(), Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(NearVector(b->get_transform()->get_position(), Vector3{0.0f, 0.0f, 0.0f}));
    // With the last argument false only the position is taken over; the destination's 90 degree
    // turn is not.
    teleport->In(Targets({a, nullptr}), destination, false);
    EXPECT_TRUE(NearVector(a->get_transform()->get_position(), Vector3{5.0f, 0.0f, -5.0f}));
    EXPECT_TRUE(NearVector(a->get_transform()->get_eulerAngles(), Vector3{0.0f, 0.0f, 0.0f}));
    // With true the rotation comes along. This leaves b at a yaw of 90 degrees, which the rotation
    // checks further down build on.
    teleport->In(Targets({b}), destination, true);
    EXPECT_TRUE(NearVector(b->get_transform()->get_eulerAngles(), Vector3{0.0f, 90.0f, 0.0f}));
    // A null list is an error, unlike a null entry inside a list.
    EXPECT_EQ(FailureOf([&] { teleport->In(nullptr, destination, true); }), "NullReferenceException");

    qv::Ref<Game::SetPositionNode> position = qv::New<Game::SetPositionNode>();
    // The vector is added to the current position here: (5, 0, -5) + (1, 1, 1) = (6, 1, -4).
    position->In(Targets({a}), Vector3{1.0f, 1.0f, 1.0f}, true, false);
    EXPECT_TRUE(NearVector(a->get_transform()->get_position(), Vector3{6.0f, 1.0f, -4.0f}));

    qv::Ref<Game::SetParentNode> parent = qv::New<Game::SetParentNode>();
    // The new parent is itself moved and turned, so keeping the world position means the local
    // position has to be worked out anew. Simply keeping the local values would move the object.
    parent->In(Targets({a}), destination);
    EXPECT_TRUE(a->get_transform()->get_parent() == destination->get_transform());
    EXPECT_TRUE(NearVector(a->get_transform()->get_position(), Vector3{6.0f, 1.0f, -4.0f})) << "the world pose stays";
    // A null parent is a valid request and puts the object back at the top level.
    parent->In(Targets({a}), nullptr);
    EXPECT_TRUE(a->get_transform()->get_parent() == nullptr);

    qv::Ref<Game::SetScaleNode> scale = qv::New<Game::SetScaleNode>();
    // The null entry comes first, so b is only scaled if the node skips it and goes on.
    scale->In(Targets({nullptr, b}), Vector3{2.0f, 2.0f, 2.0f});
    EXPECT_TRUE(NearVector(b->get_transform()->get_localScale(), Vector3{2.0f, 2.0f, 2.0f}));

    // Rotation: Self turns on top of the current rotation; As Offset from zero base angles.
    qv::Ref<Game::SetRotationNode> rotation = qv::New<Game::SetRotationNode>();
    // The teleport left b at 90 degrees, and 90 + 45 = 135.
    rotation->In(Targets({b}), 0.0f, 45.0f, 0.0f, false, false, false, 1, false);
    EXPECT_TRUE(NearVector(b->get_transform()->get_eulerAngles(), Vector3{0.0f, 135.0f, 0.0f}));
    // Follows on from the call above: 135 + 15 = 150. Without the offset flag in last place the
    // yaw would be expected to become 15.
    rotation->In(Targets({b}), 0.0f, 15.0f, 0.0f, false, false, false, 0, true);
    EXPECT_TRUE(NearVector(b->get_transform()->get_eulerAngles(), Vector3{0.0f, 150.0f, 0.0f}));
    // This node does not skip null entries as Set Scale does; it raises.
    EXPECT_EQ(FailureOf([&] { rotation->In(Targets({nullptr}), 0, 0, 0, false, false, false, 0, false); }),
              "NullReferenceException");
}

TEST_F(ObjectActionNodesTest, ToggleRaisesItsEventEvenWhenNothingChangesAndSwitchesChildren)
{
    qv::Ref<TarvoEngine::GameObject> parent = WithChild("parent", "child");
    qv::Ref<TarvoEngine::GameObject> child = parent->get_transform()->GetChild(0)->get_gameObject();
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::ToggleNode> node = qv::New<Game::ToggleNode>();
    Subscribe(node, probe);

    // The parent is already active and the other entry is null, so no object changes, yet the
    // event is raised once for the call.
    node->TurnOn(Targets({parent, nullptr}), false);
    EXPECT_TRUE(parent->get_activeSelf());
    EXPECT_TRUE(child->get_activeSelf());
    EXPECT_EQ(Calls(), std::vector<std::string>{"TurnedOn"});

    node->TurnOff(Targets({parent}), false);
    EXPECT_FALSE(parent->get_activeSelf());
    EXPECT_FALSE(child->get_activeSelf()) << "the children too";
    // The parent was switched off just above, so the toggle turns it on. The child was switched
    // off with it and keeps its own flag, which is why activeSelf is read and not the state in the
    // hierarchy.
    node->Toggle(Targets({parent}), true);
    EXPECT_TRUE(parent->get_activeSelf());
    EXPECT_FALSE(child->get_activeSelf()) << "Ignore Children: its own flag only";
    // One event for each call, and Toggle raises only its own here. Toggle Component differs: it
    // adds TurnedOn or TurnedOff after Toggled.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TurnedOn", "TurnedOff", "Toggled"}));
    EXPECT_TRUE(node->get_Out());
}

TEST_F(ObjectActionNodesTest, ToggleComponentSwitchesByWordOrTypeNameAndReportsTheToggle)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("switchboard");
    qv::Ref<TarvoEngine::BoxCollider> collider = Add<TarvoEngine::BoxCollider>(go);
    // Starts disabled so that the toggle has to switch it on and TurnedOn is the event to expect.
    collider->set_enabled(false);
    qv::Ref<TarvoEngine::GameObject> skinned = Make("skinned");
    qv::Ref<TarvoEngine::SkinnedMeshRenderer> skin = Add<TarvoEngine::SkinnedMeshRenderer>(skinned);
    qv::Ref<TarvoEngine::GameObject> meshed = Make("meshed");
    qv::Ref<TarvoEngine::MeshRenderer> mesh = Add<TarvoEngine::MeshRenderer>(meshed);
    qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(meshed);
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<Game::ToggleComponentNode> node = qv::New<Game::ToggleComponentNode>();
    Subscribe(node, probe);

    // The word "Collider" finds the box collider through its base type.
    node->Toggle(Targets({go}), Names({"Collider"}));
    EXPECT_TRUE(collider->get_enabled());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Toggled", "TurnedOn"}));

    Calls().clear();
    // Every name is tried on both objects. Neither object has everything that is asked for, and
    // the missing parts raise nothing.
    node->TurnOff(Targets({skinned, meshed}), Names({"meshrenderer", "LIGHT"}));
    EXPECT_TRUE(skin->get_enabled()) << "\"meshrenderer\" leaves a skinned renderer alone";
    EXPECT_FALSE(mesh->get_enabled());
    EXPECT_FALSE(light->get_enabled());
    // The wider word "renderer" turns the mesh renderer back on. The skinned one was never off, so
    // only the mesh is checked.
    node->TurnOn(Targets({skinned, meshed}), Names({"renderer"}));
    EXPECT_TRUE(mesh->get_enabled());
    node->TurnOff(Targets({skinned}), Names({"skinnedmeshrenderer"}));
    EXPECT_FALSE(skin->get_enabled());
    // One event for a call, however many objects and names it covered.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"TurnedOff", "TurnedOn", "TurnedOff"}));

    // Names are lower-cased first, so a word in any case is the word: each sets its own flag.
    Calls().clear();
    // At this point the light is off and the mesh renderer is on, so the toggle moves them in
    // opposite directions. Both outcomes occurred, hence both TurnedOn and TurnedOff follow
    // Toggled.
    node->Toggle(Targets({meshed}), Names({"LIGHT", "MeshRenderer"}));
    EXPECT_TRUE(light->get_enabled());
    EXPECT_FALSE(mesh->get_enabled());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Toggled", "TurnedOn", "TurnedOff"}));

    // Type names: a behaviour is switched and decides both flags; a missing component or one that
    // is neither a behaviour nor exactly a mesh renderer is skipped and decides "off".
    qv::Ref<TarvoEngine::AudioSource> source = Add<TarvoEngine::AudioSource>(meshed);
    struct Case
    {
        const char* name;
        bool sourceEnabled;
        // The event expected right after "Toggled".
        const char* last;
    };
    // The order of the rows matters because they share one audio source. The first switches it
    // off, the second switches it on again, and the last two must leave it on while still
    // reporting "off".
    const Case cases[] = {
        {"AudioSource", false, "TurnedOff"},
        {"AudioSource", true, "TurnedOn"},
        {"Transform", true, "TurnedOff"},
        {"NoSuchThing", true, "TurnedOff"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so exactly two events are compared.
        Calls().clear();
        node->Toggle(Targets({meshed}), Names({c.name}));
        EXPECT_EQ(source->get_enabled(), c.sourceEnabled) << c.name;
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Toggled", c.last})) << c.name;
    }
    EXPECT_EQ(FailureOf([&] { node->TurnOn(Targets({go}), nullptr); }), "NullReferenceException");
    // The new array has one slot that was never filled, so the name itself is null. That fails
    // just as a null array does.
    qv::Ref<StringArray> withNull = StringArray::New(1);
    EXPECT_EQ(FailureOf([&] { node->TurnOn(Targets({go}), withNull); }), "NullReferenceException");
}

TEST_F(ObjectActionNodesTest, CameraOrbitPlacesTheCameraBehindTheTargetAndAnInvertedRangeIsIgnored)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("orbiter");
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    qv::Ref<Game::UpdateCameraOrbitNode> node = qv::New<Game::UpdateCameraOrbitNode>();
    const Vector3 target{1.0f, 2.0f, 3.0f};
    // Used where a range is needed but limiting is off, and also as a zero input in the null
    // camera check.
    const TarvoEngine::Vector2 free{0.0f, 0.0f};
    // Turns of 0.5 x 2 x 20 = 20 degrees of yaw and -0.25 x 2 x 20 = 10 of pitch a call.
    node->In(camera, target, 20.0f, {0.5f, -0.25f}, {2.0f, 2.0f}, false, free, free);
    // The yaw adds up with the sign of the input, the pitch against it: an input of -0.25 raises
    // the pitch to +10.
    EXPECT_FLOAT_EQ(node->get_Yaw(), 20.0f);
    EXPECT_FLOAT_EQ(node->get_Pitch(), 10.0f);
    // Zero input adds no turn, so the angles from the first call must still be held by the node,
    // and the camera is placed from them.
    node->In(camera, target, 20.0f, {0.0f, 0.0f}, {2.0f, 2.0f}, false, free, free);
    const Quaternion rotation = Quaternion::Euler(10.0f, 20.0f, 0.0f);
    // The offset points 20 units backwards in the orbit's own axes, is turned by the rotation and
    // is then moved to the target. The camera therefore looks along its forward axis at the
    // target.
    EXPECT_TRUE(NearVector(go->get_transform()->get_position(), rotation * Vector3{0.0f, 0.0f, -20.0f} + target));
    EXPECT_TRUE(NearVector(go->get_transform()->get_eulerAngles(), Vector3{10.0f, 20.0f, 0.0f}));

    // An inverted horizontal range leaves yaw free; a proper vertical one clamps pitch.
    for (int i = 0; i < 5; ++i)
        node->In(camera, target, 20.0f, {0.5f, -0.25f}, {2.0f, 2.0f}, true, {10.0f, -10.0f}, {-30.0f, 30.0f});
    // Five more turns from 20 give 20 + 5 * 20 = 120; a clamp to the inverted range would have
    // held the yaw within 10 degrees of zero. Pitch would reach 10 + 5 * 10 = 60 but is held at
    // 30.
    EXPECT_FLOAT_EQ(node->get_Yaw(), 120.0f);
    EXPECT_FLOAT_EQ(node->get_Pitch(), 30.0f);
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, target, 1.0f, free, free, false, free, free); }),
              "NullReferenceException");
}

TEST_F(ObjectActionNodesTest, CameraDepthAndSwitchLogFailuresInsteadOfRaising)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    qv::Ref<TarvoEngine::Camera> ca = Add<TarvoEngine::Camera>(a);
    qv::Ref<TarvoEngine::Camera> cb = Add<TarvoEngine::Camera>(b);
    qv::Ref<TarvoEngine::AudioListener> la = Add<TarvoEngine::AudioListener>(a);
    qv::Ref<TarvoEngine::AudioListener> lb = Add<TarvoEngine::AudioListener>(b);
    qv::Ref<Game::SetCameraDepthNode> depth = qv::New<Game::SetCameraDepthNode>();
    depth->In(a, 7.0f);
    EXPECT_FLOAT_EQ(ca->get_depth(), 7.0f);
    qv::Ref<TarvoEngine::GameObject> bare = Make("bare");
    // An object without a camera is reported in the log, and the call returns normally.
    EXPECT_EQ(FailureOf([&] { depth->In(bare, 1.0f); }), "");
    ASSERT_EQ(LogLines().size(), 1u);
    // The first character of a log line is its type: '0' is an error, and the light nodes'
    // warnings further down start with '2'.
    EXPECT_EQ(LogLines()[0][0], '0') << "logged as an error: " << LogLines()[0];
    depth->In(nullptr, 1.0f);
    // A null target is passed over in silence, so the count stays at one.
    EXPECT_EQ(LogLines().size(), 1u);

    qv::Ref<Game::SwitchCamerasNode> sw = qv::New<Game::SwitchCamerasNode>();
    // The audio listeners change over together with the cameras, so that only the new camera's
    // object listens.
    sw->In(a, b, true);
    EXPECT_FALSE(ca->get_enabled());
    EXPECT_TRUE(cb->get_enabled());
    EXPECT_FALSE(la->get_enabled());
    EXPECT_TRUE(lb->get_enabled());
    // The target object has no camera. The failure is logged as the second line of this test and
    // does not reach the caller.
    EXPECT_EQ(FailureOf([&] { sw->In(b, bare, true); }), "");
    // The steps are not undone: after a failed switch the From camera stays off, which leaves both
    // cameras of this scene disabled.
    EXPECT_FALSE(cb->get_enabled()) << "From went off before To failed";
    EXPECT_EQ(LogLines().size(), 2u);
    sw->In(nullptr, a, true);
    // The camera on a has been off since the first switch, so it would be on now if a missing From
    // were simply skipped.
    EXPECT_FALSE(ca->get_enabled()) << "nothing without both";
}

TEST_F(ObjectActionNodesTest, LightsWarnAboutMissingTargetsAndLightsAndTexturesNeedAMaterial)
{
    qv::Ref<TarvoEngine::GameObject> lamp = Make("lamp");
    qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(lamp);
    qv::Ref<Game::SetLightColorNode> color = qv::New<Game::SetLightColorNode>();
    qv::Ref<Game::SetLightIntensityNode> intensity = qv::New<Game::SetLightIntensityNode>();
    color->In(lamp, TarvoEngine::Color{0.5f, 0.25f, 1.0f, 1.0f});
    intensity->In(lamp, 3.0f);
    EXPECT_FLOAT_EQ(light->get_color().g, 0.25f);
    EXPECT_FLOAT_EQ(light->get_intensity(), 3.0f);
    qv::Ref<TarvoEngine::GameObject> dark = Make("dark");
    // The order of these four calls fixes the meaning of the log indexes below: 0 and 1 are the
    // color node with a null target and with no light, 2 and 3 are the same two cases for the
    // intensity node.
    color->In(nullptr, TarvoEngine::Color{});
    color->In(dark, TarvoEngine::Color{});
    intensity->In(nullptr, 1.0f);
    intensity->In(dark, 1.0f);
    ASSERT_EQ(LogLines().size(), 4u);
    for (const std::string& line : LogLines())
        EXPECT_EQ(line[0], '2') << line;
    EXPECT_NE(LogLines()[1], LogLines()[0]);
    // When an object exists but has no light, the warning names it, so the scene's author can find
    // it.
    EXPECT_NE(LogLines()[1].find("dark"), std::string::npos);
    EXPECT_NE(LogLines()[3], LogLines()[1]) << "each node its own texts";

    // Unlike the light nodes, these do not turn a null target into a warning; the exception
    // reaches the caller.
    EXPECT_EQ(FailureOf([&] { qv::New<Game::SetTextureNode>()->In(nullptr, nullptr); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { qv::New<Game::SetTextureScaleNode>()->In(nullptr, {1, 1}); }), "NullReferenceException");
    EXPECT_EQ(FailureOf([&] { qv::New<Game::SetGameObjectNameNode>()->In(nullptr, Text("x")); }),
              "NullReferenceException");
    qv::New<Game::SetGameObjectNameNode>()->In(dark, Text("renamed"));
    EXPECT_EQ(dark->get_name()->ToUtf8(), "renamed");
}
TEST_F(ObjectActionNodesTest, StopRotateDetachAndShadowWritersActOnLiveTargets)
{
    qv::Ref<TarvoEngine::GameObject> walker = Animated("walker", {Clip("walk", 1.0f), Clip("run", 1.0f)});
    qv::Ref<TarvoEngine::Animation> animation = walker->GetComponent<TarvoEngine::Animation>();
    animation->Play(Text("walk"));
    qv::Ref<Game::StopAnimationNode> stop = qv::New<Game::StopAnimationNode>();
    // Only the named clip is stopped, so "walk" goes on playing, and the null entry is skipped.
    stop->In(Targets({walker, nullptr}), Text("run"));
    EXPECT_TRUE(IsPlaying(walker, "walk"));
    stop->In(Targets({walker}), Text(""));
    EXPECT_FALSE(IsPlaying(walker, "walk"));
    // The object is alive but has no Animation component, and that is an error here, unlike a null
    // entry.
    EXPECT_EQ(FailureOf([&] { stop->In(Targets({Make("still")}), Text("")); }), "NullReferenceException");

    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    a->get_transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    qv::Ref<Game::SetRotationQuaternionNode> quaternion = qv::New<Game::SetRotationQuaternionNode>();
    // Turns on top of the current rotation: 90 + 10 = 100.
    quaternion->In(Targets({a}), Quaternion::Euler(0.0f, 10.0f, 0.0f), 1, false);
    EXPECT_TRUE(NearVector(a->get_transform()->get_eulerAngles(), Vector3{0.0f, 100.0f, 0.0f}));
    // The same quaternion now replaces the rotation, so the yaw is 10 and the earlier 100 is gone.
    quaternion->In(Targets({a}), Quaternion::Euler(0.0f, 10.0f, 0.0f), 0, false);
    EXPECT_TRUE(NearVector(a->get_transform()->get_eulerAngles(), Vector3{0.0f, 10.0f, 0.0f}));
    // With the last argument true it is added again: 10 + 10 = 20.
    quaternion->In(Targets({a}), Quaternion::Euler(0.0f, 10.0f, 0.0f), 0, true);
    EXPECT_TRUE(NearVector(a->get_transform()->get_eulerAngles(), Vector3{0.0f, 20.0f, 0.0f}));

    qv::Ref<TarvoEngine::GameObject> parent = WithChild("parent", "child");
    qv::Ref<Game::DetachChildrenNode> detach = qv::New<Game::DetachChildrenNode>();
    // The null entry comes first, so the parent only loses its child if the node carries on after
    // it.
    detach->In(Targets({nullptr, parent}));
    EXPECT_EQ(parent->get_transform()->get_childCount(), 0);

    qv::Ref<TarvoEngine::MeshRenderer> renderer = Add<TarvoEngine::MeshRenderer>(a);
    qv::Ref<Game::SetShadowCastingModeNode> shadows = qv::New<Game::SetShadowCastingModeNode>();
    // The mode arrives as a plain number, and 3 is ShadowsOnly. The parent has no renderer and is
    // passed over without an error.
    shadows->In(Targets({a, parent}), 3);
    EXPECT_EQ(renderer->get_shadowCastingMode(), TarvoEngine::Rendering::ShadowCastingMode::ShadowsOnly);
    // A missing renderer is tolerated, but a null target is not.
    EXPECT_EQ(FailureOf([&] { shadows->In(Targets({nullptr}), 0); }), "NullReferenceException");
}
} // namespace
} // namespace GameTest
