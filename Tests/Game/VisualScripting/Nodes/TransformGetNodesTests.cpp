// The transform and scene-object get nodes on real scene objects: parents and roots (a root has no
// parent and logs nothing), local against world values under a moved, turned and scaled parent, the
// world-to-local matrix, the sibling searches by search type (the target never listed, a missing
// target warned about, a parentless one failing), lights, shadow modes, textures, the nine
// rectangle values and the failures of null or unfit targets.
#include "Game/VisualScripting/Nodes/TransformGetNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/UI.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Lighting/Light.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Game::GameObjectArray;
using TarvoEngine::Matrix4x4;
using TarvoEngine::Quaternion;
using TarvoEngine::Transform;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The call runs while static objects are initialised, so the light class is on the suite's list
// before a test body starts. The bool only gives the initialiser somewhere to put its result.
const bool s_TransformGetLightClass = AddSuiteClassList(&RegisterLightClass);

// Compares each component on its own with an absolute tolerance, which absorbs the rounding that
// sines, cosines and matrix products leave behind. A NaN in either vector makes its comparison
// false, so it counts as different.
bool Near(Vector3 a, Vector3 b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// A warning line of the graph runtime's log.
std::string Warned(const std::string& text)
{
    // The prefix must match the log's own format character for character, because the tests
    // compare complete lines with the result of WarningLines().
    return "2 [Graphs] " + text;
}

// Compares the four numbers, not the rotations they stand for: q and -q turn an object the same
// way but are different here. An expected value therefore has to carry the same sign as the node's
// result.
bool Near(Quaternion a, Quaternion b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
           std::fabs(a.w - b.w) < 1e-5f;
}

// Adds a graphics device and a few hierarchy helpers to the common fixture. Member order matters:
// m_Device is declared before the two scopes that hold its address, so it is constructed first and
// destroyed last.
class TransformGetNodesTest : public GameFixture
{
  protected:
    // Textures are made on a device.
    GfxDeviceNull m_Device;
    // GetGfxDevicePtr() is evaluated before this member's constructor body runs, so the third
    // argument is the device that was current before the test's own one was installed.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};

    // Makes an object and hangs it below the given one. Passing false keeps the child's local
    // values instead of its world placement; the position test depends on that, since it expects
    // an identity local rotation under a parent turned by 90 degrees. Calls can be nested, because
    // the new child is returned.
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject> parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform(), false);
        return go;
    }
    // Turns a result array into one string, so a single comparison checks members, order and
    // length together. A null array gives "<null>" while an empty one gives "", which keeps the
    // two outcomes apart. Names are joined by one space, so objects used with it need names
    // without spaces.
    static std::string NamesOf(qv::Ref<GameObjectArray> a)
    {
        if (a.IsNull())
            return "<null>";
        std::string s;
        for (int32_t i = 0; i < a->Length(); ++i)
            s += (i ? " " : "") + a->Data()[i]->get_name()->ToUtf8();
        return s;
    }
    // Gives a null reference a printable form, so that "no object" can be an expected value like
    // any other name. Only the reference itself is tested.
    static std::string NameOf(qv::Ref<TarvoEngine::GameObject> go)
    {
        return go.IsNull() ? "<null>" : go->get_name()->ToUtf8();
    }
    // A destroyed object: its reference stays, the engine's comparison calls it missing.
    qv::Ref<TarvoEngine::GameObject> Destroyed(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        TarvoEngine::Object::DestroyImmediate(go);
        return go;
    }
};

// Builds the chain top, a, b, c and asks from both ends. The second half contrasts two ways of
// treating a missing target: the transform node warns and writes null, whereas the parent and root
// nodes throw.
TEST_F(TransformGetNodesTest, ParentsRootsAndTransformsWalkTheHierarchy)
{
    qv::Ref<TarvoEngine::GameObject> top = Make("top");
    // The innermost call runs first, so deep ends up as "c" with "b" as its direct parent and
    // "top" three levels above.
    qv::Ref<TarvoEngine::GameObject> deep = Child(Child(Child(top, "a"), "b"), "c");

    // Starts as a live object, so a null afterwards can only have been written by the node.
    qv::Ref<TarvoEngine::GameObject> parent = top;
    qv::New<Game::GetParentNode>()->In(top, parent);
    EXPECT_TRUE(parent.IsNull());
    EXPECT_TRUE(LogLines().empty()) << "a root has no parent, and that is no fault";
    qv::New<Game::GetParentNode>()->In(deep, parent);
    EXPECT_EQ(NameOf(parent), "b");

    qv::Ref<TarvoEngine::GameObject> root;
    // Asks from the bottom and from the top itself: the root of a root is the object itself, not
    // null.
    for (const auto& from : {deep, top})
    {
        qv::New<Game::GetRootNode>()->In(from, root);
        EXPECT_EQ(NameOf(root), "top") << NameOf(from);
    }
    qv::Ref<Transform> rootTransform;
    qv::Ref<TarvoEngine::GameObject> rootObject;
    qv::New<Game::GetRootTransformNode>()->In(deep->get_transform(), rootTransform, rootObject);
    EXPECT_TRUE(rootTransform == top->get_transform());
    EXPECT_EQ(NameOf(rootObject), "top");

    qv::Ref<Transform> transform;
    qv::New<Game::GetTransformNode>()->In(deep, transform);
    EXPECT_TRUE(transform == deep->get_transform());
    EXPECT_TRUE(LogLines().empty());
    for (const auto& missing : {qv::Ref<TarvoEngine::GameObject>(), Destroyed("gone")})
    {
        // Each pass must see its own warning only; without the clear the second pass would find
        // two lines.
        LogLines().clear();
        // Refilled in each pass, because the node has just set it to null and a stale null would
        // prove nothing.
        transform = top->get_transform();
        qv::New<Game::GetTransformNode>()->In(missing, transform);
        EXPECT_TRUE(transform.IsNull());
        EXPECT_EQ(WarningLines(), std::vector<std::string>{Warned(Game::kTransformTargetMissingWarning)});
    }

    // Null and destroyed targets alike.
    for (const auto& missing : {qv::Ref<TarvoEngine::GameObject>(), Destroyed("gone")})
    {
        EXPECT_EQ(FailureOf([&] { qv::New<Game::GetParentNode>()->In(missing, parent); }), "NullReferenceException");
        EXPECT_EQ(FailureOf([&] { qv::New<Game::GetRootNode>()->In(missing, root); }), "NullReferenceException");
    }
    // This node takes a transform instead of a scene object, so it gets its own check with a null
    // reference.
    EXPECT_EQ(FailureOf([&] { qv::New<Game::GetRootTransformNode>()->In(nullptr, rootTransform, rootObject); }),
              "NullReferenceException");
}

// Runs three nodes over the same parent and child, once with local and once with world values, and
// expects them to agree. The directions are the exception: they stay the same for both settings.
TEST_F(TransformGetNodesTest, PositionsAndRotationsAreLocalOrWorldUnderAMovedAndTurnedParent)
{
    qv::Ref<TarvoEngine::GameObject> parent = Make("parent");
    parent->get_transform()->set_position(Vector3{1, 2, 3});
    parent->get_transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    qv::Ref<TarvoEngine::GameObject> target = Child(parent, "target");
    // In world space this offset is first turned by the parent: a quarter turn about Y takes (1,
    // 0, 0) to (0, 0, -1). Adding the parent's position (1, 2, 3) gives (1, 2, 2), the position in
    // the second case below.
    target->get_transform()->set_localPosition(Vector3{1, 0, 0});
    const Quaternion turned = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    const Quaternion identity{0, 0, 0, 1};
    // Turned a quarter about Y, the child's forward is world +X and its right world -Z.
    const Vector3 forward{1, 0, 0}, up{0, 1, 0}, right{0, 0, -1};
    // One setting of the local flag with the position, rotation and Euler angles in degrees that
    // belong to it.
    struct Case
    {
        bool local;
        Vector3 position;
        Quaternion rotation;
        Vector3 euler;
    };
    // The child has no rotation of its own, so its local rotation is the identity and its world
    // rotation equals the parent's.
    const Case cases[] = {{true, {1, 0, 0}, identity, {0, 0, 0}}, {false, {1, 2, 2}, turned, {0, 90, 0}}};
    for (const Case& c : cases)
    {
        Vector3 position, euler, f, u, r;
        Quaternion rotation;
        qv::New<Game::GetPositionAndRotationNode>()->In(target, c.local, position, rotation, euler, f, u, r);
        EXPECT_TRUE(Near(position, c.position)) << c.local;
        EXPECT_TRUE(Near(rotation, c.rotation)) << c.local;
        EXPECT_TRUE(Near(euler, c.euler)) << c.local;
        EXPECT_TRUE(Near(f, forward) && Near(u, up) && Near(r, right)) << "always world directions " << c.local;

        // Needed as an output argument here; its contents are checked in the next test, where the
        // parent is scaled as well.
        Matrix4x4 worldMatrix{};
        Vector3 p, f2, r2, u2;
        qv::New<Game::GetPositionFromTransformNode>()->In(target->get_transform(), c.local, p, f2, r2, u2, worldMatrix);
        EXPECT_TRUE(Near(p, c.position)) << c.local;
        EXPECT_TRUE(Near(f2, forward) && Near(u2, up) && Near(r2, right)) << c.local;

        Quaternion rotation2;
        Vector3 euler2;
        qv::New<Game::GetRotationFromTransformNode>()->In(target->get_transform(), c.local, rotation2, euler2);
        EXPECT_TRUE(Near(rotation2, c.rotation)) << c.local;
        EXPECT_TRUE(Near(euler2, c.euler)) << c.local;
    }
    EXPECT_TRUE(LogLines().empty());

    // A missing target: one warning each, zeros and a rotation of four zeros (not the identity).
    for (const auto& missing : {qv::Ref<TarvoEngine::GameObject>(), Destroyed("gone")})
    {
        LogLines().clear();
        // Nonzero starting values, and an identity rotation, make sure that the zeros checked
        // below were written by the node and were not there before.
        Vector3 position{9, 9, 9}, euler{9, 9, 9}, f{9, 9, 9}, u{9, 9, 9}, r{9, 9, 9};
        Quaternion rotation{0, 0, 0, 1};
        qv::New<Game::GetPositionAndRotationNode>()->In(missing, false, position, rotation, euler, f, u, r);
        EXPECT_TRUE(rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 0);
        for (const Vector3& v : {position, euler, f, u, r})
            EXPECT_EQ(v, (Vector3{0, 0, 0}));
        EXPECT_EQ(WarningLines(), std::vector<std::string>{Warned(Game::kPositionAndRotationTargetMissingWarning)});
    }
}

// Moves, turns and scales the parent so that every part of the matrix matters, then checks the
// matrix by its effect instead of by sixteen literal numbers.
TEST_F(TransformGetNodesTest, TheWorldMatrixIsTheWorldToLocalMatrixAndScalesAreLocalOrLossy)
{
    qv::Ref<TarvoEngine::GameObject> parent = Make("parent");
    parent->get_transform()->set_position(Vector3{1, 2, 3});
    parent->get_transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // The scale is the same on all three axes, so the child's world scale is a plain product per
    // axis: (1, 1.5, 3) times 2 gives the (2, 3, 6) expected for the lossy case.
    parent->get_transform()->set_localScale(Vector3{2, 2, 2});
    qv::Ref<TarvoEngine::GameObject> target = Child(parent, "target");
    target->get_transform()->set_localPosition(Vector3{1, 0, 0});
    target->get_transform()->set_localScale(Vector3{1, 1.5f, 3});

    Matrix4x4 worldMatrix{};
    Vector3 p, f, r, u;
    qv::New<Game::GetPositionFromTransformNode>()->In(target->get_transform(), false, p, f, r, u, worldMatrix);
    const Matrix4x4 toWorld = target->get_transform()->get_localToWorldMatrix();
    // If the node's matrix maps world to local, multiplying it by the local-to-world matrix must
    // give the identity. A node that handed out the local-to-world matrix itself would fail here,
    // since this parent moves, turns and scales.
    const Matrix4x4 product = worldMatrix * toWorld;
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_NEAR(product.get_Item(row, column), row == column ? 1.0f : 0.0f, 1e-5f) << row << "," << column;
    // With the parent's scale the child's offset becomes (2, 0, 0), the turn makes it (0, 0, -2)
    // and the parent's position brings it to (1, 2, 1). That point is the child's own origin,
    // hence zero in local space.
    EXPECT_TRUE(Near(worldMatrix.MultiplyPoint(p), Vector3{0, 0, 0})) << "the world position maps to the origin";

    struct Case
    {
        bool lossy;
        Vector3 scale;
    };
    for (const Case& c : {Case{true, {2, 3, 6}}, Case{false, {1, 1.5f, 3}}})
    {
        Vector3 scale;
        float x = 0, y = 0, z = 0;
        qv::New<Game::GetScaleFromTransformNode>()->In(target->get_transform(), c.lossy, scale, x, y, z);
        EXPECT_TRUE(Near(scale, c.scale)) << c.lossy;
        // The node gives the scale twice, as a vector and as three separate numbers, and both
        // forms have to agree.
        EXPECT_TRUE(Near(Vector3{x, y, z}, c.scale)) << c.lossy;
    }

    float x = 0, y = 0, z = 0;
    Vector3 scale;
    Quaternion rotation;
    EXPECT_EQ(FailureOf([&] { qv::New<Game::GetScaleFromTransformNode>()->In(nullptr, true, scale, x, y, z); }),
              "NullReferenceException");
    // The scale variable merely fills the place of the Euler output, which has the same type; its
    // value is not looked at.
    EXPECT_EQ(FailureOf([&] { qv::New<Game::GetRotationFromTransformNode>()->In(nullptr, true, rotation, scale); }),
              "NullReferenceException");
    EXPECT_EQ(
        FailureOf([&] { qv::New<Game::GetPositionFromTransformNode>()->In(nullptr, true, p, f, r, u, worldMatrix); }),
        "NullReferenceException");
}

// Runs a table of searches against one family whose children are, in order, Target, DoorA, DoorB
// and Lamp. The order of creation matters, because the expected strings list the matches in that
// order.
TEST_F(TransformGetNodesTest, SiblingSearchesKeepTheParentsOrderAndNeverListTheTarget)
{
    qv::Ref<TarvoEngine::GameObject> parent = Make("parent");
    qv::Ref<TarvoEngine::GameObject> target = Child(parent, "Target");
    Child(parent, "DoorA");
    Child(parent, "DoorB");
    // Only Lamp gets a tag. The others, the target included, are found under "Untagged", so the
    // exact tag search below also shows that a matching target is left out.
    Child(parent, "Lamp")->set_tag(Text("Player"));
    // One search and its result. For searchType, 0 wants the exact text, 1 wants it contained and
    // 2 wants it not contained. The found field holds the expected names joined by spaces, and ""
    // means that nothing matches.
    struct Case
    {
        bool byTag;
        const char* text;
        int32_t searchType;
        const char* found;
    };
    const Case cases[] = {
        {false, "Door", 0, ""},
        {false, "DoorA", 0, "DoorA"},
        {false, "Door", 1, "DoorA DoorB"},
        {false, "Door", 2, "Lamp"},         // the Target contains no "Door" and is still not listed
        {false, "Target", 0, ""},           // nor when it is the only match
        {false, "Door", 7, ""},             // any other type matches exactly
        {false, "DoorB", -1, "DoorB"},      //
        {false, "", 1, "DoorA DoorB Lamp"}, // every name contains the empty text
        {true, "Untagged", 0, "DoorA DoorB"},
        {true, "Play", 1, "Lamp"},
        {true, "Play", 2, "DoorA DoorB"},
    };
    // Both nodes are made once and reused for the whole table, so a case without a match that
    // follows a successful one also shows that the found state does not linger.
    auto byName = qv::New<Game::GetSiblingsByNameNode>();
    auto byTag = qv::New<Game::GetSiblingsByTagNode>();
    for (const Case& c : cases)
    {
        qv::Ref<TarvoEngine::GameObject> first;
        qv::Ref<GameObjectArray> siblings;
        int32_t count = -1;
        // The two pointers have different class types, so one is cast to the common base to give
        // the conditional expression a single type. The base is enough for reading the outcome
        // flags.
        Game::SiblingSearchNode* node = c.byTag ? static_cast<Game::SiblingSearchNode*>(byTag.get()) : byName.get();
        if (c.byTag)
            byTag->In(target, Text(c.text), c.searchType, first, siblings, count);
        else
            byName->In(target, Text(c.text), c.searchType, first, siblings, count);
        const std::string expected = c.found;
        const std::string label = std::string(c.byTag ? "tag " : "name ") + c.text + " " + std::to_string(c.searchType);
        EXPECT_EQ(NamesOf(siblings), expected) << label;
        EXPECT_EQ(count, siblings->Length()) << label;
        // The first sibling must be the first name in the list: "DoorA DoorB" is cut at the space
        // to "DoorA". With a single name find returns npos, and substr then keeps the whole
        // string.
        EXPECT_EQ(NameOf(first), expected.empty() ? "<null>" : expected.substr(0, expected.find(' '))) << label;
        EXPECT_EQ(node->get_SiblingsFound(), !expected.empty()) << label;
        EXPECT_EQ(node->get_SiblingsNotFound(), expected.empty()) << label;
        EXPECT_TRUE(node->get_Out()) << label;
    }
    EXPECT_TRUE(LogLines().empty());

    // The target as its parent's only child: an empty list, no first sibling.
    qv::Ref<TarvoEngine::GameObject> lone = Child(Make("single"), "Lone");
    // Holds an unrelated live object beforehand, so the null expected below shows that the node
    // clears it.
    qv::Ref<TarvoEngine::GameObject> first = target;
    qv::Ref<GameObjectArray> siblings;
    int32_t count = -1;
    byName->In(lone, Text("Lone"), 2, first, siblings, count);
    // Stops the test here on a null array, because the next line dereferences it. An empty array
    // is the rule for a target without siblings; null is kept for a missing target, as the next
    // test shows.
    ASSERT_FALSE(siblings.IsNull());
    EXPECT_EQ(siblings->Length(), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(byName->get_SiblingsNotFound());
    EXPECT_TRUE(byName->get_Out());
}

// Follows one node through three states: untouched, called with a missing target, and called with
// an object that has no parent. The order matters, since the last step needs the flag that the
// second one set.
TEST_F(TransformGetNodesTest, SiblingSearchesWarnAboutAMissingTargetAndFailWithoutAParent)
{
    struct Case
    {
        bool byTag;
        const char* warning;
    };
    for (const Case& c :
         {Case{false, Game::kSiblingsByNameTargetMissingWarning}, Case{true, Game::kSiblingsByTagTargetMissingWarning}})
    {
        auto byName = qv::New<Game::GetSiblingsByNameNode>();
        auto byTag = qv::New<Game::GetSiblingsByTagNode>();
        Game::SiblingSearchNode* node = c.byTag ? static_cast<Game::SiblingSearchNode*>(byTag.get()) : byName.get();
        // Hides which of the two nodes is in use. The search texts and types differ but do not
        // affect the outcome, because neither target used below has siblings to compare.
        auto search = [&](qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::GameObject>& first,
                          qv::Ref<GameObjectArray>& siblings, int32_t& count)
        {
            if (c.byTag)
                byTag->In(target, Text("Untagged"), 0, first, siblings, count);
            else
                byName->In(target, Text("x"), 1, first, siblings, count);
        };
        EXPECT_FALSE(node->get_Out()) << "false until a call";
        EXPECT_TRUE(node->get_SiblingsNotFound()) << "nothing found yet";

        LogLines().clear();
        // All three outputs start with stale contents: a live object, an array of one and a count
        // of 5. The node has to reset each of them even though it finds no target.
        qv::Ref<TarvoEngine::GameObject> first = Make("stale");
        qv::Ref<GameObjectArray> siblings = GameObjectArray::New(1);
        int32_t count = 5;
        search(Destroyed("gone"), first, siblings, count);
        EXPECT_TRUE(first.IsNull()) << c.warning;
        EXPECT_TRUE(siblings.IsNull()) << c.warning;
        EXPECT_EQ(count, 0) << c.warning;
        // A missing target still lets the graph go on: the warning is logged, yet Out is set, and
        // the result shows up as "not found".
        EXPECT_TRUE(node->get_Out()) << c.warning;
        EXPECT_TRUE(node->get_SiblingsNotFound()) << c.warning;
        EXPECT_EQ(WarningLines(), std::vector<std::string>{Warned(c.warning)});

        qv::Ref<TarvoEngine::GameObject> orphan = Make("orphan");
        EXPECT_EQ(FailureOf([&] { search(orphan, first, siblings, count); }), "NullReferenceException") << c.warning;
        // Out was true after the previous call on this same node. Finding it false now means that
        // it is cleared at the start of a call and not only set at the end.
        EXPECT_FALSE(node->get_Out()) << "a failed call leaves Out cleared " << c.warning;
        EXPECT_TRUE(node->get_SiblingsNotFound()) << c.warning;
    }
}

// Covers three kinds of node that treat a missing target differently: the light node warns and
// gives 0, the shadow node throws after writing its default, and the texture node quietly gives
// neutral values.
TEST_F(TransformGetNodesTest, LightsShadowModesAndTexturesGiveTheirValuesOrNeutralOnes)
{
    qv::Ref<TarvoEngine::GameObject> lamp = Make("lamp");
    Add<TarvoEngine::Light>(lamp)->set_intensity(2.5f);
    qv::Ref<TarvoEngine::GameObject> plain = Make("plain");
    // One target with the intensity and the complete warning line expected for it.
    struct LightCase
    {
        qv::Ref<TarvoEngine::GameObject> target;
        float intensity;
        std::string warning; // "" for none
    };
    // An object without a light is reported by name, so its line ends in "plain". Null and
    // destroyed targets have no usable name and share one fixed text.
    const LightCase lights[] = {
        {lamp, 2.5f, ""},
        {plain, 0.0f, Warned(std::string(Game::kLightIntensityNoLightOn) + "plain")},
        {nullptr, 0.0f, Warned(Game::kLightIntensityTargetMissingWarning)},
        {Destroyed("gone"), 0.0f, Warned(Game::kLightIntensityTargetMissingWarning)},
    };
    for (const LightCase& c : lights)
    {
        LogLines().clear();
        // Starts at a value that no case expects, so an output left unwritten is noticed even
        // where 0 is correct.
        float intensity = -1;
        qv::New<Game::GetLightIntensityNode>()->In(c.target, intensity);
        EXPECT_EQ(intensity, c.intensity) << c.warning;
        EXPECT_EQ(WarningLines(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    }

    using Mode = TarvoEngine::Rendering::ShadowCastingMode;
    qv::Ref<TarvoEngine::GameObject> shaded = Make("shaded");
    Add<TarvoEngine::MeshRenderer>(shaded)->set_shadowCastingMode(Mode::TwoSided);
    auto shadow = qv::New<Game::GetShadowCastingModeNode>();
    // Starts as Off because the fallback is On; starting with On would hide a node that writes
    // nothing.
    Mode mode = Mode::Off;
    shadow->In(plain, mode);
    EXPECT_EQ(mode, Mode::On) << "without a renderer";
    shadow->In(shaded, mode);
    EXPECT_EQ(mode, Mode::TwoSided);
    // The last light case leaves a warning behind, which would break the check for an empty log
    // further down.
    LogLines().clear();
    mode = Mode::Off;
    for (const auto& missing : {qv::Ref<TarvoEngine::GameObject>(), Destroyed("gone")})
    {
        mode = Mode::Off;
        EXPECT_EQ(FailureOf([&] { shadow->In(missing, mode); }), "NullReferenceException");
        EXPECT_EQ(mode, Mode::On) << "set before the target is read";
    }
    EXPECT_TRUE(LogLines().empty());

    // Width and height differ so that a mix-up of the two would show.
    qv::Ref<TarvoEngine::Texture2D> texture = TarvoEngine::Texture2D::Create(64, 32);
    texture->set_filterMode(TarvoEngine::FilterMode::Bilinear);
    texture->set_wrapMode(TarvoEngine::TextureWrapMode::Clamp);
    texture->set_anisoLevel(3);
    texture->set_name(Text("checker"));
    // Destroyed straight away while the reference is kept, so the table can hold it beside a null
    // one and expect the same values for both.
    qv::Ref<TarvoEngine::Texture2D> gone = TarvoEngine::Texture2D::Create(8, 8);
    TarvoEngine::Object::DestroyImmediate(gone);
    // One texture and the values the node should give for it. The name is both an expected output
    // and the label printed with a failed check.
    struct TextureCase
    {
        qv::Ref<TarvoEngine::Texture2D> target;
        int32_t width, height;
        TarvoEngine::FilterMode filter;
        int32_t aniso;
        TarvoEngine::TextureWrapMode wrap;
        const char* name;
    };
    const TextureCase textures[] = {
        {texture, 64, 32, TarvoEngine::FilterMode::Bilinear, 3, TarvoEngine::TextureWrapMode::Clamp, "checker"},
        {nullptr, 0, 0, TarvoEngine::FilterMode::Point, 0, TarvoEngine::TextureWrapMode::Clamp,
         Game::kMissingTextureName},
        {gone, 0, 0, TarvoEngine::FilterMode::Point, 0, TarvoEngine::TextureWrapMode::Clamp, Game::kMissingTextureName},
    };
    for (const TextureCase& c : textures)
    {
        // None of these starting values appears in the table: the numbers begin at -1, the filter
        // at Trilinear and the wrap mode at Mirror. Each check therefore depends on the node
        // having written its output.
        int32_t width = -1, height = -1, aniso = -1;
        Vector2 size{-1, -1};
        auto filter = TarvoEngine::FilterMode::Trilinear;
        auto wrap = TarvoEngine::TextureWrapMode::Mirror;
        float bias = -1;
        qv::Ref<System::String> name;
        qv::New<Game::GetTexture2DInfoNode>()->In(c.target, width, height, size, filter, aniso, wrap, bias, name);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(size, (Vector2{float(c.width), float(c.height)})) << c.name;
        EXPECT_EQ(filter, c.filter) << c.name;
        EXPECT_EQ(aniso, c.aniso) << c.name;
        EXPECT_EQ(wrap, c.wrap) << c.name;
        EXPECT_EQ(bias, 0.0f) << c.name;
        EXPECT_EQ(name.IsNull() ? "<null>" : name->ToUtf8(), c.name);
    }
    EXPECT_TRUE(WarningLines().empty()) << "a missing texture is not reported";
    // This texture comes from Create and not from the fixture's Make, so the test destroys it
    // itself.
    TarvoEngine::Object::DestroyImmediate(texture);
}

// Sets up one panel whose nine values can be worked out by hand, reads each through its node, and
// then runs all nine against targets that have no rectangle.
TEST_F(TransformGetNodesTest, RectangleNodesReadTheirOneValueAndFailOnAPlainTransform)
{
    qv::Ref<TarvoEngine::GameObject> canvas = Make("canvas");
    canvas->AddComponent<TarvoEngine::RectTransform>()->set_sizeDelta(Vector2{100, 100});
    qv::Ref<TarvoEngine::GameObject> panel = Make("panel");
    qv::Ref<TarvoEngine::RectTransform> rect = panel->AddComponent<TarvoEngine::RectTransform>();
    rect->SetParent(canvas->get_transform(), false);
    // Anchors at a quarter and three quarters span half of the 100 by 100 canvas, which is 50 by
    // 50. The size delta is added to that span, not used as the size itself.
    rect->set_anchorMin(Vector2{0.25f, 0.25f});
    rect->set_anchorMax(Vector2{0.75f, 0.75f});
    rect->set_pivot(Vector2{0.5f, 0.5f});
    rect->set_sizeDelta(Vector2{20, 10});
    rect->set_anchoredPosition(Vector2{5, 5});
    // Reads the position, changes z and writes it back, so x and y keep what the anchored position
    // gave them. Writing a fresh vector would move the panel and change the 2D values checked
    // below.
    Vector3 local = rect->get_localPosition();
    local.z = 7;
    rect->set_localPosition(local);

    // A generic lambda, so one body serves the seven node classes that give a Vector2. The -99
    // start cannot be confused with an expected value.
    auto read2 = [&](auto node)
    {
        Vector2 v{-99, -99};
        node->In(panel, v);
        return v;
    };
    struct Case
    {
        const char* what;
        Vector2 value, expected;
    };
    // The nodes run while this table is being built. The offsets follow from position, size delta
    // and pivot: the minimum is 5 - 20 * 0.5 = -5 and 5 - 10 * 0.5 = 0, the maximum 5 + 20 * 0.5 =
    // 15 and 5 + 10 * 0.5 = 10.
    const Case cases[] = {
        {"anchor min", read2(qv::New<Game::GetRectTransformAnchorMinNode>()), {0.25f, 0.25f}},
        {"anchor max", read2(qv::New<Game::GetRectTransformAnchorMaxNode>()), {0.75f, 0.75f}},
        {"offset min", read2(qv::New<Game::GetRectTransformOffsetMinNode>()), {-5, 0}},
        {"offset max", read2(qv::New<Game::GetRectTransformOffsetMaxNode>()), {15, 10}},
        {"pivot", read2(qv::New<Game::GetRectTransformPivotNode>()), {0.5f, 0.5f}},
        {"position 2D", read2(qv::New<Game::GetRectTransformPosition2DNode>()), {5, 5}},
        {"size delta", read2(qv::New<Game::GetRectTransformSizeDeltaNode>()), {20, 10}},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.value.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(c.value.y, c.expected.y, 1e-5f) << c.what;
    }
    Vector3 position3{};
    qv::New<Game::GetRectTransformPosition3DNode>()->In(panel, position3);
    EXPECT_TRUE(Near(position3, Vector3{5, 5, 7}));
    // Half the canvas plus the size delta, centred on the pivot.
    TarvoEngine::Rect area{};
    // The size is 50 + 20 = 70 by 50 + 10 = 60. The rectangle is measured from the pivot, so its
    // corner lies at -0.5 * 70 = -35 and -0.5 * 60 = -30.
    qv::New<Game::GetRectTransformRectNode>()->In(panel, area);
    EXPECT_EQ(area, (TarvoEngine::Rect{-35, -30, 70, 60}));

    // A plain transform or no object: each of the nine fails, and nothing else is written.
    qv::Ref<TarvoEngine::GameObject> plain = Make("plain");
    // Holds one marked variable for each output type. The overloads of Of choose between them by
    // the pointer's type alone; the pointer is never read, so a null one will do.
    struct Outputs
    {
        Vector2 v2{-1, -1};
        Vector3 v3{-1, -1, -1};
        TarvoEngine::Rect r{-1, -1, -1, -1};
        Vector2& Of(Vector2*) { return v2; }
        Vector3& Of(Vector3*) { return v3; }
        TarvoEngine::Rect& Of(TarvoEngine::Rect*) { return r; }
    };
    for (const auto& target : {plain, qv::Ref<TarvoEngine::GameObject>()})
    {
        Outputs outputs;
// Expanded once per entry of the getter list, so a getter added there is tested here without
// further work. Type selects the output variable, #Name labels a failure, and the other two
// parameters are not needed.
#define GAME_CHECK_RECT_GETTER_FAILS_(Name, Friendly, Type, Getter)                                                    \
    EXPECT_EQ(FailureOf([&] { qv::New<Game::Name>()->In(target, outputs.Of(static_cast<Type*>(nullptr))); }),          \
              "NullReferenceException")                                                                                \
        << #Name;
        GAME_RECT_TRANSFORM_GETTERS(GAME_CHECK_RECT_GETTER_FAILS_)
#undef GAME_CHECK_RECT_GETTER_FAILS_
        EXPECT_EQ(outputs.v2, (Vector2{-1, -1}));
        // The -1 values must survive all the failed calls, which shows that a getter does not
        // touch its output before it throws.
        EXPECT_EQ(outputs.v3, (Vector3{-1, -1, -1}));
        EXPECT_EQ(outputs.r, (TarvoEngine::Rect{-1, -1, -1, -1}));
    }
    EXPECT_TRUE(LogLines().empty());
}

// Uses a list of three with an object, a text and an unfilled slot, to separate an empty slot,
// which is a valid answer, from an index outside the list.
TEST_F(TransformGetNodesTest, ObjectFromListChecksTheIndex)
{
    qv::Ref<Game::ObjectList> list = Game::ObjectList::New(3);
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    list->Data()[0] = a;
    list->Data()[1] = Text("text");
    auto node = qv::New<Game::GetObjectFromListNode>();
    qv::Ref<System::Object> object;
    node->In(list, 1, object);
    EXPECT_TRUE(object.get() == list->Data()[1].get());
    node->In(list, 0, object);
    EXPECT_TRUE(object.get() == a.get());
    // Slot 2 was never filled. The index is within range, so the node gives null and does not
    // fail.
    node->In(list, 2, object);
    EXPECT_TRUE(object.IsNull());
    // Tries the values just outside both ends, -1 and the length 3, and the smallest integer,
    // which would go wrong if the index were negated or offset on the way.
    for (int32_t index : {-1, 3, std::numeric_limits<int32_t>::min()})
    {
        // Reset to a known object so that the check after the failure shows the output was left
        // alone.
        object = a;
        EXPECT_EQ(FailureOf([&] { node->In(list, index, object); }), "IndexOutOfRangeException") << index;
        EXPECT_TRUE(object.get() == a.get()) << index;
    }
    EXPECT_EQ(FailureOf([&] { node->In(nullptr, 0, object); }), "NullReferenceException");
}

// Compares each node's metadata with literal text, so renaming a node or moving it to another path
// has to be repeated here.
TEST_F(TransformGetNodesTest, TheNodesCarryTheirNamesPathsAndSocketNames)
{
    struct Case
    {
        const qv::TypeInfo& type;
        const char* name;
        const char* path;
    };
    // The rectangle getters are appended by expanding their shared list, where each expansion ends
    // in a comma and so forms one more row. Their expected names come from that same list, so for
    // them the test shows that the name reaches the metadata, not that its wording is unchanged.
    const Case cases[] = {
        {Game::GetParentNode::s_Type, "Get Parent", "Actions/GameObjects"},
        {Game::GetPositionAndRotationNode::s_Type, "Get Position and Rotation", "Actions/GameObjects"},
        {Game::GetPositionFromTransformNode::s_Type, "Get Position From Transform", "Actions/Variables/Transform"},
        {Game::GetRootNode::s_Type, "Get Root", "Actions/GameObjects"},
        {Game::GetRootTransformNode::s_Type, "Get Root Transform", "Actions/Variables/Transform"},
        {Game::GetRotationFromTransformNode::s_Type, "Get Rotation From Transform", "Actions/Variables/Transform"},
        {Game::GetScaleFromTransformNode::s_Type, "Get Scale From Transform", "Actions/Variables/Transform"},
        {Game::GetTransformNode::s_Type, "Get Transform", "Actions/GameObjects"},
        {Game::GetSiblingsByNameNode::s_Type, "Get Siblings By Name", "Actions/GameObjects"},
        {Game::GetSiblingsByTagNode::s_Type, "Get Siblings By Tag", "Actions/GameObjects"},
        {Game::GetObjectFromListNode::s_Type, "Get Object From List", "Actions/Utilities"},
        {Game::GetLightIntensityNode::s_Type, "Get Light Intensity", "Actions/Lights"},
        {Game::GetShadowCastingModeNode::s_Type, "Get Shadow Casting Mode", "Actions/GameObjects"},
        {Game::GetTexture2DInfoNode::s_Type, "Get Texture2D Info", "Actions/Texture"},
#define GAME_RECT_GETTER_CASE_(Name, Friendly, Type, Getter)                                                           \
    {Game::Name::s_Type, Friendly, "Actions/Variables/RectTransform"},
        GAME_RECT_TRANSFORM_GETTERS(GAME_RECT_GETTER_CASE_)
#undef GAME_RECT_GETTER_CASE_
    };
    // Fourteen rows written out plus nine from the getter list. A getter added to the list changes
    // this total, so the number must be updated with it.
    EXPECT_EQ(std::size(cases), 23u);
    for (const Case& c : cases)
    {
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaFriendlyName::s_Type), c.name);
        EXPECT_EQ(DescribedClassAttribute(c.type, Game::MetaNodePath::s_Type), c.path) << c.name;
    }
    // Looks the two flags up through each concrete class, although they are also reachable through
    // the common base, to make sure that their names are found from both.
    for (const qv::TypeInfo* type : {&Game::GetSiblingsByNameNode::s_Type, &Game::GetSiblingsByTagNode::s_Type})
    {
        EXPECT_EQ(MetaText(*type, Game::MetaFriendlyName::s_Type, "get_SiblingsFound"), "Siblings Found");
        EXPECT_EQ(MetaText(*type, Game::MetaFriendlyName::s_Type, "get_SiblingsNotFound"), "Siblings Not Found");
    }
    EXPECT_EQ(MetaText(Game::GetRectTransformRectNode::s_Type, Game::MetaFriendlyName::s_Type, "In"), "In");
}
} // namespace
} // namespace GameTest
