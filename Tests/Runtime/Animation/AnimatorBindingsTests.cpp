/*
 * Builds small scenes and transform binding sets by hand, binds one to the other, and checks which
 * scene transforms, value indices and flags come out and what the write functions then do to the
 * scene. BindingSet supplies the clip side, the fixture's Bind turns it into the one
 * GenericBindings the fixture owns, and Values makes a value array with recognisable numbers for
 * the writes to copy into transforms. Tests with an avatar give its skeleton nodes path hashes as
 * IDs and free bindings, avatar, pose and skeleton in that order. The last two tests use no scene:
 * one runs the skinning matrix job on a hand-made pose, the other takes Euler angles through a
 * quaternion and back.
 */
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace
{
// Hashes the text without its terminator. Collected path hashes, binding keys and skeleton node
// IDs are all compared with this value, so they must agree on it for a path to bind.
uint32_t Crc(const char* text)
{
    return ComputeCRC32(text, std::strlen(text));
}

// One curve as a test writes it: {"A", kBindPosition, {1, 2, 3}} is a constant position, while
// {"A", kBindPosition, {}} is an animated one. The constant's length must suit its kind, because
// the values of successive bindings are joined without separators.
struct Binding
{
    // Names joined by '/' below the root; an empty path means the root itself.
    const char* path;
    int32_t kind;
    std::vector<float> constant; // empty: an animated binding
};

// A binding set of transform bindings only, as the clip binding builder lays it out: animated
// bindings first, then the constant ones with their values; the value table's transform entries
// index their kind (rotation and Euler share one count).
class BindingSet
{
  public:
    // List animated bindings before constant ones. The constructor keeps the given order and
    // merely counts the animated entries, so that count describes the leading run only if the
    // caller has ordered them.
    explicit BindingSet(std::initializer_list<Binding> bindings)
    {
        for (const Binding& b : bindings)
        {
            // The key keeps the hash and drops the text. The root's key is then set to 0 outright,
            // which is the hash CollectTransforms reports for the root.
            keys.push_back(TransformBindingKey{Crc(b.path), static_cast<uint32_t>(b.kind)});
            if (b.path[0] == '\0')
                keys.back().path = 0;
            if (b.constant.empty())
                ++animated;
            // Adds nothing for an animated binding, so the constants lie packed in binding order.
            constants.insert(constants.end(), b.constant.begin(), b.constant.end());
        }
        // Each entry starts out as a position here; its ID, type and index are overwritten in the
        // loop below, so just the entry count matters at this point.
        values = kinetra::CreateValueArrayConstant(kinetra::kPositionType, static_cast<uint32_t>(keys.size()),
                                                   kinetra_test::TestAllocator());
        // Next free index for each kind. Position, position, scale get the indices 0, 1, 0, while
        // scale, position, Euler get 0, 0, 0.
        uint32_t inKind[3] = {0, 0, 0};
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const int32_t kind = static_cast<int32_t>(keys[i].attribute);
            // Whatever is neither position nor scale lands in slot 1, so Euler and quaternion
            // bindings draw on the same counter and both become quaternion values.
            const int slot = kind == kBindPosition ? 0 : kind == kBindScale ? 2 : 1;
            kinetra::ValueConstant& v = values->m_ValueArray[i];
            v.m_ID = keys[i].path;
            v.m_Type = slot == 0 ? kinetra::kPositionType : slot == 1 ? kinetra::kQuaternionType : kinetra::kScaleType;
            v.m_Index = inKind[slot]++;
        }
        // From here on set holds raw pointers into this object's own vectors and clipSet. The
        // vectors must not grow afterwards, and the object has to stay in place and alive while
        // set is being read.
        clipSet.values = values;
        set.animatedTransformCount = animated;
        set.transformCount = keys.size();
        set.transformBindings = keys.data();
        set.constantValueCount = constants.size();
        set.constantValues = constants.data();
        set.clipSet = &clipSet;
    }
    // A test's local BindingSet dies before the fixture does, so bindings made from it are often
    // destroyed later than this runs. Destroying bindings must therefore not need the set they
    // came from.
    ~BindingSet() { kinetra::DestroyValueArrayConstant(values, kinetra_test::TestAllocator()); }

    ClipCurveBindings set;

  private:
    std::vector<TransformBindingKey> keys;
    std::vector<float> constants;
    int64_t animated = 0;
    kinetra::ValueArrayConstant* values = nullptr;
    ClipSet clipSet;
};

// Keeps the current bindings in a member so that they are freed even when an ASSERT leaves a test
// early. A test that frees them itself must also set m_Bindings to null, or the destructor would
// free them a second time.
class AnimatorBindingsTest : public AnimationComponentTest
{
  protected:
    // Runs before the destructor of AnimationComponentTest, so the bindings go before that class's
    // own cleanup. The pointer is still null for a test that did not call Bind.
    ~AnimatorBindingsTest() override
    {
        DestroyGenericBindings(m_Bindings, kinetra_test::TestAllocator());
        ReleasePropertyFieldTables();
    }
    Transform& Root() { return *m_Root->QueryTransform(); }
    Transform& T(GameObject* go) { return *go->QueryTransform(); }
    // Replaces the previous bindings, so a reference returned by an earlier call is dead after the
    // next one. That matters in loops that bind once per case.
    GenericBindings& Bind(const BindingSet& s, bool trim = true, const kinetra::AvatarConstant* avatar = nullptr)
    {
        DestroyGenericBindings(m_Bindings, kinetra_test::TestAllocator());
        m_Bindings = CreateGenericBindings(s.set, Root(), avatar, trim, kinetra_test::TestAllocator());
        EXPECT_NE(m_Bindings, nullptr);
        return *m_Bindings;
    }
    // A value array of the bindings' constant, every position (x, 0, 0) for entry x + 1.
    kinetra::ValueArray* Values(const GenericBindings& b)
    {
        // Shaped by the constant the bindings ended up with, so trimmed bindings have no entry
        // here. The caller destroys the array.
        kinetra::ValueArray* v = kinetra::CreateValueArray(b.values->constant, kinetra_test::TestAllocator());
        // Entry 0 gets x 1 and entry 1 gets x 2, so a position found in the scene later tells
        // which entry it was written from. Scales are all 2, and rotations are left as created.
        for (uint32_t i = 0; i < v->m_PositionCount; ++i)
            v->m_PositionValues[i] = ::float4(float(i + 1), 0.0f, 0.0f, 0.0f);
        for (uint32_t i = 0; i < v->m_ScaleCount; ++i)
            v->m_ScaleValues[i] = ::float4(2.0f, 2.0f, 2.0f, 0.0f);
        return v;
    }

    // Owned; null until the first Bind.
    GenericBindings* m_Bindings = nullptr;
};
} // namespace

// The scene is A with child B, then C. Pre-order puts B before C, and the root adds no name to the
// paths below it, so B hashes as "A/B" and the root itself as 0.
TEST_F(AnimatorBindingsTest, PathsHashBelowTheRootInPreOrder)
{
    GameObject* a = Child("A");
    GameObject* b = Child("B", a);
    GameObject* c = Child("C");
    dynamic_array<CollectedTransform> collected(kMemTempAlloc);
    CollectTransforms(Root(), nullptr, TransformIndexMode::kBySkeleton, collected);
    // Stops on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(collected.size(), 4u);
    const std::pair<Transform*, uint32_t> expected[] = {
        {&Root(), 0u}, {&T(a), Crc("A")}, {&T(b), Crc("A/B")}, {&T(c), Crc("C")}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(collected[i].transform, expected[i].first) << i;
        EXPECT_EQ(collected[i].pathHash, expected[i].second) << i;
        // With null as the second argument of CollectTransforms, each entry comes back with the
        // index -1.
        EXPECT_EQ(collected[i].index, -1) << i;
    }
}

// Both A objects share one path hash, and so do their B children. The binding for "A/B" must land
// on the B below the first A, not on the one below the second.
TEST_F(AnimatorBindingsTest, OfTwoEqualPathsTheFirstInPreOrderBinds)
{
    GameObject* first = Child("A");
    GameObject* nested = Child("B", first);
    GameObject* second = Child("A");
    Child("B", second);
    BindingSet s{{"A", kBindPosition, {}}, {"A/B", kBindScale, {}}};
    GenericBindings& b = Bind(s);
    ASSERT_EQ(b.transformCount, 2u);
    EXPECT_EQ(b.transforms[0].target, &T(first));
    EXPECT_EQ(b.transforms[1].target, &T(nested));
    EXPECT_EQ(b.transformFlags, kTransformBound | kTransformScaleBound);
    // Neither binding names the root, so its position index stays at -1.
    EXPECT_EQ(b.rootPosition, -1);
}

// The result is as if constants were dropped from the end of the list while they equal the scene,
// stopping at the first that differs. With A's scale (animated), A's position and B's Euler bound,
// keeping 1 means both constants went, 2 means just the Euler went, and 3 means nothing did.
TEST_F(AnimatorBindingsTest, ConstantCurvesMatchingTheSceneAreTrimmedOnlyWhenEveryLaterOneMatches)
{
    GameObject* a = Child("A");
    GameObject* b = Child("B");
    T(a).SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    T(b).SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f), kRotationOrderZXY));
    // The curve holds degrees while the scene call above takes radians: 0.5 radian is about 28.65
    // degrees.
    const float yDegrees = 0.5f * 57.295776f;
    struct Case
    {
        const char* name;
        std::vector<float> a, b; // A's position, B's Euler rotation in degrees
        bool trim;
        uint32_t kept;
    };
    // The scene has z 3. The value 3.000005 is 5e-6 away, inside the tolerance of 1e-5, and
    // 3.00002 is 2e-5 away, outside it.
    const std::vector<float> aMatch = {1.0f, 2.0f, 3.000005f}, aOff = {1.0f, 2.0f, 3.00002f};
    // The mismatch is 0.001 degree, about 1.7e-5 radian, which exceeds 1e-5 in either unit.
    const std::vector<float> bMatch = {0.0f, yDegrees, 0.0f}, bOff = {0.0f, yDegrees + 0.001f, 0.0f};
    for (const Case& c :
         {Case{"both match within 1e-5", aMatch, bMatch, true, 1},
          Case{"a later mismatch keeps the earlier match", aMatch, bOff, true, 3},
          Case{"a mismatch followed by a match", aOff, bMatch, true, 2}, Case{"no trimming", aMatch, bMatch, false, 3}})
    {
        BindingSet s{{"A", kBindScale, {}}, {"A", kBindPosition, c.a}, {"B", kBindEuler, c.b}};
        GenericBindings& g = Bind(s, c.trim);
        EXPECT_EQ(g.transformCount, c.kept) << c.name;
        // The flag says that no constant is left. In the third case one of the two is trimmed and
        // one stays, so it must be false although trimming took place.
        EXPECT_EQ(g.constantCurvesMatch, c.trim && c.kept == 1) << c.name;
        // The trimmed bindings' values leave the constant too.
        EXPECT_EQ(g.values->constant->m_ValueArray.size(), c.kept) << c.name;
    }
}

// Writing is split in two: WriteTransformBindings passes over the root even when it is bound, and
// WriteRootTransform applies the root's values separately, with flags to hold parts back.
TEST_F(AnimatorBindingsTest, TheRootIsWrittenOnlyByItsOwnWrite)
{
    GameObject* a = Child("A");
    // The root's position takes position entry 0, A's position takes entry 1 and the root's scale
    // takes scale entry 0. The indices expected below and A's x of 2 follow from this order.
    BindingSet s{{"", kBindPosition, {}}, {"A", kBindPosition, {}}, {"", kBindScale, {}}};
    GenericBindings& b = Bind(s);
    EXPECT_EQ(b.rootPosition, 0);
    EXPECT_EQ(b.rootScale, 0);
    EXPECT_EQ(b.rootRotation, -1);
    EXPECT_TRUE(HasRootTransformBinding(b, true));
    EXPECT_TRUE(HasRootTransformBinding(b, false));
    // The scene's values are the defaults.
    T(a).SetLocalPosition(Vector3f(0.0f, 7.0f, 0.0f));
    kinetra::ValueArray* values = Values(b);

    WriteTransformBindings(b, *values, Root());
    EXPECT_EQ(Root().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Root().GetLocalScale(), Vector3f(1.0f, 1.0f, 1.0f));
    // A stood at y 7 before the write, so y 0 shows that the whole vector is replaced and not just
    // x.
    EXPECT_EQ(T(a).GetLocalPosition(), Vector3f(2.0f, 0.0f, 0.0f)) << "A takes the second position entry";

    // With (true, false) the root's position is held back, and with (false, true) it is written.
    // No root rotation is bound here, so these calls show nothing about rotation.
    WriteRootTransform(b, *values, Root(), true, false);
    EXPECT_EQ(Root().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << "skipped";
    EXPECT_EQ(Root().GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f)) << "scale is never skipped";
    WriteRootTransform(b, *values, Root(), false, true);
    EXPECT_EQ(Root().GetLocalPosition(), Vector3f(1.0f, 0.0f, 0.0f));
    kinetra::DestroyValueArray(values, kinetra_test::TestAllocator());
}

// Binds against a three-node avatar skeleton and checks which value index feeds each node, then
// that the default values hold what the scene had when it was bound.
TEST_F(AnimatorBindingsTest, DefaultsAndNodeSlotsComeFromTheScene)
{
    GameObject* a = Child("A");
    GameObject* b = Child("B", a);
    // Set before Bind, because binding reads the defaults from the scene; the 3 and the 4 are
    // looked for in them below.
    T(a).SetLocalPosition(Vector3f(0.0f, 3.0f, 0.0f));
    T(b).SetLocalScale(Vector3f(4.0f, 4.0f, 4.0f));
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(3, 0, kinetra_test::TestAllocator());
    const uint32_t ids[] = {0, Crc("A"), Crc("A/B")};
    // Parent i - 1 makes a chain: node 0 has no parent, A hangs below node 0 and A/B below node 1,
    // just as in the scene.
    for (int i = 0; i < 3; ++i)
    {
        skeleton->m_ID[i] = ids[i];
        skeleton->m_Node[i].m_ParentId = i - 1;
    }
    kinetra::skeleton::SkeletonPose* pose =
        kinetra::skeleton::AllocateXformPose(*skeleton, kinetra_test::TestAllocator());
    kinetra::AvatarConstant* avatar = kinetra::CreateAvatarConstant(skeleton, pose, nullptr, nullptr, nullptr, -1,
                                                                    math::xform(), kinetra_test::TestAllocator());
    BindingSet s{{"A", kBindPosition, {}}, {"A/B", kBindEuler, {}}, {"A/B", kBindScale, {}}};
    GenericBindings& g = Bind(s, true, avatar);
    const kinetra::NodeValueBinding* nodes = g.values->nodeBindings;
    ASSERT_EQ(g.values->nodeCount, 3u);
    // A node without a binding of some kind has -1 there. The Euler binding of A/B shows up as
    // quaternion index 0.
    EXPECT_EQ(nodes[0].m_PositionIndex, -1);
    EXPECT_EQ(nodes[1].m_PositionIndex, 0);
    EXPECT_EQ(nodes[2].m_QuaternionIndex, 0);
    EXPECT_EQ(nodes[2].m_ScaleIndex, 0);
    float lanes[4];
    g.values->defaults->m_PositionValues[0].Store(lanes);
    EXPECT_EQ(lanes[1], 3.0f);
    g.values->defaults->m_ScaleValues[0].Store(lanes);
    EXPECT_EQ(lanes[0], 4.0f);

    // A generic avatar wants no node: its avatar bindings bind nothing.
    AvatarBindings* avatarBindings = CreateAvatarBindings(Root(), *avatar, kinetra_test::TestAllocator());
    ASSERT_NE(avatarBindings, nullptr);
    EXPECT_EQ(avatarBindings->nodeCount, 3u);
    EXPECT_EQ(avatarBindings->flags, 0);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(avatarBindings->nodeTransforms[i], nullptr);
    DestroyAvatarBindings(avatarBindings, kinetra_test::TestAllocator());

    // Frees the bindings before the avatar they were made with; clearing the member keeps the
    // fixture from freeing them again.
    DestroyGenericBindings(m_Bindings, kinetra_test::TestAllocator());
    m_Bindings = nullptr;
    kinetra::DestroyAvatarConstant(avatar, kinetra_test::TestAllocator());
    // Destroying the avatar leaves the pose and skeleton passed to it alone, so the test frees
    // both.
    kinetra::skeleton::FreeXformPose(pose, kinetra_test::TestAllocator());
    kinetra::skeleton::DestroySkeleton(skeleton, kinetra_test::TestAllocator());
}

// Of five avatar nodes, Hips (2) and Spine (3) are mapped to the human. The root and Armature are
// bound as ancestors of the hips, and Prop is neither, so its node keeps a null transform.
TEST_F(AnimatorBindingsTest, AHumanBindsItsNodesAndTheHipsAncestorsAndKeepsThemFromGenericBindings)
{
    kinetra::memory::Allocator& allocator = kinetra_test::TestAllocator();
    kinetra_test::Humanoid humanoid;
    // Avatar nodes by path; the human's hips map to Armature/Hips, its spine to Armature/Hips/Spine.
    const char* paths[] = {"", "Armature", "Armature/Hips", "Armature/Hips/Spine", "Armature/Prop"};
    const int32_t parents[] = {-1, 0, 1, 2, 1};
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(5, 0, allocator);
    kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::AllocateXformPose(*skeleton, allocator);
    for (int i = 0; i < 5; ++i)
    {
        skeleton->m_ID[i] = i == 0 ? 0u : Crc(paths[i]);
        skeleton->m_Node[i].m_ParentId = parents[i];
    }
    kinetra::AvatarConstant* avatar =
        kinetra::CreateAvatarConstant(skeleton, pose, nullptr, humanoid.human, nullptr, -1, math::xform(), allocator);
    ASSERT_TRUE(avatar->IsHuman());
    auto& humanToAvatar = avatar->m_HumanSkeletonIndexArray;
    auto& avatarToHuman = avatar->m_HumanSkeletonReverseIndexArray;
    ASSERT_GE(humanToAvatar.size(), 2u);
    ASSERT_EQ(avatarToHuman.size(), 5u);
    const int32_t spine =
        int32_t(std::find(humanoid.names.begin(), humanoid.names.end(), "Spine") - humanoid.names.begin());
    // Human bone 0 is the hips and maps to avatar node 2, the spine maps to node 3, and the other
    // bones map to no node.
    for (uint32_t i = 0; i < humanToAvatar.size(); ++i)
        humanToAvatar[i] = i == 0 ? 2 : int32_t(i) == spine ? 3 : -1;
    // The reverse map has to agree with the one above: node 2 leads back to bone 0 and node 3 to
    // the spine.
    for (uint32_t i = 0; i < 5; ++i)
        avatarToHuman[i] = i == 2 ? 0 : i == 3 ? spine : -1;

    GameObject* armature = Child("Armature");
    GameObject* hips = Child("Hips", armature);
    GameObject* spineObject = Child("Spine", hips);
    GameObject* prop = Child("Prop", armature);
    Child("Armature"); // the same path again, later in pre-order
    T(hips).SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));

    AvatarBindings* b = CreateAvatarBindings(Root(), *avatar, allocator);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags, 3);
    Transform* expected[] = {&Root(), &T(armature), &T(hips), &T(spineObject), nullptr};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(b->nodeTransforms[i], expected[i])
            << paths[i] << ": wanted are the mapped nodes and the hips' ancestors";
    // The bind pose is read from the scene: the hips, node 2, were placed at y 1 before the avatar
    // bindings were created.
    EXPECT_EQ((*b->bindPose)[2].t.y, 1.0f);

    BindingSet s{
        {"Armature", kBindPosition, {}}, {"Armature/Hips", kBindPosition, {}}, {"Armature/Prop", kBindPosition, {}}};
    // Armature is a mere ancestor and Prop is unmapped, so both bind as usual. The hips keep their
    // place in the list with a null target, so the entries after them do not shift.
    GenericBindings& g = Bind(s, true, avatar);
    EXPECT_EQ(g.transforms[0].target, &T(armature));
    EXPECT_EQ(g.transforms[1].target, nullptr) << "the humanoid pass writes the hips";
    EXPECT_EQ(g.transforms[2].target, &T(prop));

    DestroyGenericBindings(m_Bindings, allocator);
    m_Bindings = nullptr;
    DestroyAvatarBindings(b, allocator);
    kinetra::DestroyAvatarConstant(avatar, allocator);
    kinetra::skeleton::FreeXformPose(pose, allocator);
    kinetra::skeleton::DestroySkeleton(skeleton, allocator);
}

// The root's children are matched to skeleton nodes by ID, and curves then feed node slots instead
// of scene transforms. That is why transformCount is 0 further down although Hips' scale is bound.
TEST_F(AnimatorBindingsTest, TheOptimisedFormBindsExposedTransformsAndTrimsAgainstTheDefaultPose)
{
    // Nodes: the root, Hips, Hips/Leg, Prop; only the root's children exist in the scene.
    kinetra::memory::Allocator& allocator = kinetra_test::TestAllocator();
    const char* paths[] = {"", "Hips", "Hips/Leg", "Prop"};
    const int32_t parents[] = {-1, 0, 1, 0};
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(4, 0, allocator);
    kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::AllocateXformPose(*skeleton, allocator);
    for (int i = 0; i < 4; ++i)
    {
        skeleton->m_ID[i] = i == 0 ? 0u : Crc(paths[i]);
        skeleton->m_Node[i].m_ParentId = parents[i];
        (*pose)[i] = math::xform();
    }
    (*pose)[3].t = math::float3{0.0f, 1.0f, 0.0f};
    kinetra::AvatarConstant* avatar =
        kinetra::CreateAvatarConstant(skeleton, pose, nullptr, nullptr, nullptr, -1, math::xform(), allocator);
    // Sized and filled by the test, and given back by hand at the end. For the root's children
    // name and path are the same text, so the path hashes can serve as name IDs.
    ASSERT_TRUE(ResizeOffsetArray(avatar->m_SkeletonNameIDArray, 4, &allocator));
    for (int i = 0; i < 4; ++i)
        avatar->m_SkeletonNameIDArray[i] = skeleton->m_ID[i];
    GameObject* hips = Child("Hips");
    GameObject* prop = Child("Prop");
    Child("Loose");

    AvatarBindings* exposed = CreateExposedAvatarBindings(Root(), *avatar, allocator);
    ASSERT_NE(exposed, nullptr);
    ASSERT_EQ(exposed->exposedCount, 2u) << "a child naming no node is not exposed";
    EXPECT_EQ(exposed->exposed[0].transform, &T(hips));
    EXPECT_EQ(exposed->exposed[0].skeletonNode, 1);
    EXPECT_EQ(exposed->exposed[1].transform, &T(prop));
    EXPECT_EQ(exposed->exposed[1].skeletonNode, 3);

    // Hips' scale is animated; Prop's constant position equals the default pose and goes.
    BindingSet s{{"Hips", kBindScale, {}}, {"Prop", kBindPosition, {0.0f, 1.0f, 0.0f}}};
    GenericBindings* g = CreateExposedGenericBindings(s.set, Root(), *avatar, *exposed, true, allocator);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->transformCount, 0u);
    EXPECT_TRUE(g->constantCurvesMatch);
    EXPECT_EQ(g->values->nodeBindings[1].m_ScaleIndex, 0);
    EXPECT_EQ(g->values->nodeBindings[3].m_PositionIndex, -1) << "trimmed";
    // Indexed like the exposed list, not by node: entry 0 is Hips, whose scale is animated, and
    // entry 1 is Prop, whose scale is not.
    EXPECT_EQ(g->scaleAffected[0], 1);
    EXPECT_EQ(g->scaleAffected[1], 0);
    DestroyGenericBindings(g, allocator);

    DestroyGameObjectTree(prop);
    EXPECT_EQ(exposed->exposed[1].transform, nullptr) << "a destroyed exposed transform is cleared";
    DestroyAvatarBindings(exposed, allocator);
    allocator.Deallocate(avatar->m_SkeletonNameIDArray.data());
    kinetra::DestroyAvatarConstant(avatar, allocator);
    kinetra::skeleton::FreeXformPose(pose, allocator);
    kinetra::skeleton::DestroySkeleton(skeleton, allocator);
}

// A's entry stays in the list with a null target after A is destroyed. B therefore still reads
// position entry 1, x 2, instead of moving up to A's entry with x 1.
TEST_F(AnimatorBindingsTest, ADestroyedTargetIsSkipped)
{
    GameObject* a = Child("A");
    GameObject* b = Child("B");
    BindingSet s{{"A", kBindPosition, {}}, {"B", kBindPosition, {}}};
    GenericBindings& g = Bind(s);
    kinetra::ValueArray* values = Values(g);
    DestroyGameObjectTree(a);
    EXPECT_EQ(g.transforms[0].target, nullptr);
    WriteTransformBindings(g, *values, Root());
    EXPECT_EQ(T(b).GetLocalPosition(), Vector3f(2.0f, 0.0f, 0.0f)) << "B keeps its entry";
    kinetra::DestroyValueArray(values, kinetra_test::TestAllocator());
}

// The writes keep each target's place in its block; every change of where transforms live between
// two writes must send them to the right transforms, never into a freed or reused node.
TEST_F(AnimatorBindingsTest, WritesFollowTargetsThroughStructureChanges)
{
    GameObject* a = Child("A");
    GameObject* b = Child("B", a);
    GameObject* c = Child("C");
    GameObject* bystander = Child("Bystander");
    // A root of its own, so moving A below it takes A and B out of the bound tree altogether. The
    // test destroys it at the end.
    GameObject* elsewhere = MakeGameObject("Elsewhere", true);
    BindingSet s{{"A", kBindPosition, {}}, {"A", kBindScale, {}}, {"A/B", kBindPosition, {}}, {"C", kBindPosition, {}}};
    GenericBindings& g = Bind(s);
    kinetra::ValueArray* values = Values(g);
    std::vector<GameObject*> made;
    // A marker no write below produces, since those use x from 1 upwards. A transform still
    // holding it has not been written to by mistake.
    const Vector3f untouched(-5.0f, -5.0f, -5.0f);
    struct Step
    {
        const char* name;
        std::function<void()> change;
    };
    // The steps share one scene and each starts where the last one ended, so their order matters.
    // The fourth step puts C under the bystander, for example, and the sixth depends on finding it
    // there.
    const Step steps[] = {
        {"first write", [] {}},
        {"a target moved to another tree", [&] { T(a).SetParent(&T(elsewhere)); }},
        {"a target moved back within the tree", [&] { T(a).SetParent(&Root()); }},
        {"a target moved under a sibling", [&] { T(c).SetParent(&T(bystander)); }},
        {"the block grew",
         [&]
         {
             for (int i = 0; i < 40; ++i)
                 made.push_back(Child("Made"));
         }},
        {"a node freed and reused",
         [&]
         {
             // C has to leave first, because destroying the bystander destroys the tree below it,
             // C included.
             T(c).SetParent(&Root());
             DestroyGameObjectTree(bystander);
             bystander = Child("Bystander");
             T(c).SetParent(&T(bystander));
             T(bystander).SetLocalPosition(untouched);
         }},
        {"the tree's block destroyed", [&] { Root().DestroyHierarchy(); }},
        {"a target destroyed, its node reused",
         [&]
         {
             DestroyGameObjectTree(c);
             c = nullptr;
             made.push_back(Child("Made"));
         }},
    };
    for (size_t step = 0; step < std::size(steps); ++step)
    {
        steps[step].change();
        // Marks the extra objects again before each write, so a stray value is blamed on the step
        // that caused it.
        for (GameObject* m : made)
            T(m).SetLocalPosition(untouched);
        // x names the step and y the entry: on the third step B must read (3, 1, 0). A missed
        // write shows as an old x, and a write to the wrong target as a wrong y.
        const float x = float(step + 1);
        for (uint32_t i = 0; i < values->m_PositionCount; ++i)
            values->m_PositionValues[i] = ::float4(x, float(i), 0.0f, 0.0f);
        values->m_ScaleValues[0] = ::float4(x, x, x, 0.0f);
        WriteTransformBindings(g, *values, Root());
        const char* name = steps[step].name;
        EXPECT_EQ(T(a).GetLocalPosition(), Vector3f(x, 0.0f, 0.0f)) << name;
        EXPECT_EQ(T(a).GetLocalScale(), Vector3f(x, x, x)) << name;
        EXPECT_EQ(T(b).GetLocalPosition(), Vector3f(x, 1.0f, 0.0f)) << name;
        if (c != nullptr)
        {
            EXPECT_EQ(T(c).GetLocalPosition(), Vector3f(x, 2.0f, 0.0f)) << name;
        }
        EXPECT_EQ(Root().GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << name;
        for (GameObject* m : made)
            EXPECT_EQ(T(m).GetLocalPosition(), untouched) << name;
        // The bystander carries the marker from index 5 on, where it was made anew and positioned;
        // before that it has no marker to check.
        if (step >= 5)
        {
            EXPECT_EQ(T(bystander).GetLocalPosition(), untouched) << name;
        }
    }
    kinetra::DestroyValueArray(values, kinetra_test::TestAllocator());
    DestroyGameObjectTree(elsewhere);
}

// The job turns pose entries into matrices, one for each listed bone, either relative to the root
// bone or as they stand in the pose.
TEST(AnimatorSkinningMatricesJob, PoseToSkinMatrices)
{
    kinetra::skeleton::AffinePose* pose = kinetra::skeleton::AllocateAffinePose(3, kinetra_test::TestAllocator());
    for (int i = 0; i < 3; ++i)
        (*pose)[i] = math::affine();
    (*pose)[0].t = math::float4{10.0f, 0.0f, 0.0f, 1.0f}; // the root bone, scaled by 2
    (*pose)[0].m0.x = (*pose)[0].m1.y = (*pose)[0].m2.z = 2.0f;
    (*pose)[2].t = math::float4{10.0f, 5.0f, 0.0f, 1.0f};
    // Output i takes pose entry bones[i], so out[0] comes from entry 2 and out[1] from the root
    // bone.
    const int32_t bones[] = {2, 0};
    alignas(16) Matrix4x4f out[2];
    struct Case
    {
        const char* name;
        const kinetra::skeleton::AffinePose* pose;
        uint8_t relativeToRoot;
        float boneY, boneX; // bone 0's translation
    };
    // Bone 2 is at (10, 5, 0) and the root at (10, 0, 0) with scale 2. With the flag at 0 the
    // result is x 10 - 10 = 0 and y 5; had the root's scale counted, y would be 2.5. With the flag
    // at 1 the pose position comes out unchanged.
    for (const Case& c : {Case{"relative to the root bone, its scale ignored", pose, 0, 5.0f, 0.0f},
                          Case{"bone worlds", pose, 1, 5.0f, 10.0f}, Case{"no pose", nullptr, 0, 0.0f, 0.0f}})
    {
        AnimatorSkinJobData job;
        job.skeletonIndices = bones;
        job.skeletonRootIndex = 0;
        job.boneCount = 2;
        job.relativeToRoot = c.relativeToRoot;
        job.ownsRecord = 0;
        job.output = out;
        ConsoleCapture console;
        RunSkinningMatricesJob(&job, c.pose);
        // A missing pose logs the error, yet the output is still written: zero translation and a
        // last element of 1, as checked below.
        EXPECT_EQ(console.Contains("no animated pose. thread failure."), c.pose == nullptr) << c.name;
        // Elements 12 and 13 are the translation's x and y; 3 and 15 belong to the row that must
        // read 0, 0, 0, 1.
        EXPECT_EQ(out[0].m_Data[12], c.boneX) << c.name;
        EXPECT_EQ(out[0].m_Data[13], c.boneY) << c.name;
        EXPECT_EQ(out[0].m_Data[15], 1.0f) << c.name;
        EXPECT_EQ(out[0].m_Data[3], 0.0f) << c.name;
    }
    kinetra::skeleton::FreeAffinePose(pose, kinetra_test::TestAllocator());
}

TEST(AnimatorBindingsEuler, ThePolynomialConversionFollowsTheExactOne)
{
    for (const Vector3f radians :
         {Vector3f(0.3f, -0.7f, 1.1f), Vector3f(-2.0f, 0.2f, 0.0f), Vector3f(1.0f, 1.2f, -2.5f)})
    {
        const Quaternionf q = EulerToQuaternion(radians, kRotationOrderXYZ);
        const Vector3f e = ApproximateQuaternionToEulerXYZ(math::float4{q.x, q.y, q.z, q.w});
        const Quaternionf back = EulerToQuaternion(e, kRotationOrderXYZ);
        // Compares rotations and not angles, since different Euler triples can describe one
        // rotation. The absolute value is needed because q and -q are the same rotation, so a dot
        // product of -1 is a match too.
        EXPECT_NEAR(std::fabs(Dot(q, back)), 1.0f, 1e-5f) << radians.x << " " << radians.y << " " << radians.z;
    }
}
