// The generic binding set of a list of clips: slots shared between clips, animated bindings before
// constant ones, quaternion and Euler rotations in one slot, muscle curves without a float slot;
// and 200 curves bound through the set and routed by its maps give the values the direct sampling
// writes.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Animation/ClipSampling.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"
#include "Tests/Runtime/Animation/ClipCurveDataTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// CRC32 over the path's bytes. TransformBinding stores it as the binding's path and SlotOfPath
// compares it with a value entry's id, so fixtures and lookups have to hash the same spelling of a
// path to meet.
uint32_t PathHash(const std::string& path)
{
    return CRC32End(UpdateCRC32(CRC32Begin(), path.data(), path.size()));
}

// Channel picks what is bound on the transform and so how many consecutive curves the binding
// takes: 1 is a position (three), 2 a quaternion (four), 3 a scale (three), 4 Euler angles
// (three). For Euler angles customType also carries the rotation order; the sharing test passes 12
// and expects order 2.
GenericBinding TransformBinding(const std::string& path, uint32_t channel, uint8_t customType = 0)
{
    GenericBinding b;
    b.path = PathHash(path);
    b.attribute = channel;
    b.typeID = 4;
    b.customType = customType;
    return b;
}

// A binding that takes a single curve and has no path. With pptr set to 1 it counts as a reference
// curve and gets a slot among the references instead of the floats.
GenericBinding ValueBinding(uint32_t attribute, int32_t typeID, uint8_t customType = 0, uint8_t pptr = 0)
{
    GenericBinding b;
    b.path = 0;
    b.attribute = attribute;
    b.typeID = typeID;
    b.customType = customType;
    b.isPPtrCurve = pptr;
    return b;
}

// Replaces the clip's list. The order matters: each binding takes the next curves of the clip, so
// moving one entry shifts the curve offsets expected for all entries after it.
void SetBindings(AnimationClip& clip, std::initializer_list<GenericBinding> bindings)
{
    clip.m_ClipBindingConstant.genericBindings.clear();
    for (const GenericBinding& b : bindings)
        clip.m_ClipBindingConstant.genericBindings.push_back(b);
}

// Gives out `budget` allocations, then none; counts what is still out.
class BudgetAllocator final : public kinetra::memory::Allocator
{
  public:
    explicit BudgetAllocator(int budget) : m_Budget(budget) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        // The post-decrement lets exactly `budget` calls through: with 2, the calls see 2 and 1
        // and pass, the third sees 0 and gets null. The counter then goes on below zero, so later
        // calls are refused too.
        if (m_Budget-- <= 0)
            return nullptr;
        ++m_Live;
        return m_Inner.Allocate(size, alignment);
    }
    void Deallocate(void* p) override
    {
        // A null was never counted in Allocate, so it must not lower the count of live blocks
        // here.
        if (p == nullptr)
            return;
        --m_Live;
        m_Inner.Deallocate(p);
    }
    // Zero after a failed build, or after a built set was destroyed, means that each block handed
    // out came back.
    int Live() const { return m_Live; }

  private:
    kinetra::memory::KinetraAllocator m_Inner{kMemAnimation};
    int m_Budget;
    int m_Live = 0;
};

class ClipCurveBindingsTest : public AnimationComponentTest
{
  protected:
    // Runs while m_Allocator still exists and before the base fixture is torn down, so the sets go
    // first. A test may return early from an ASSERT and its recorded sets are still released.
    ~ClipCurveBindingsTest() override
    {
        for (ClipCurveBindings* b : m_Built)
            DestroyClipCurveBindings(b, m_Allocator);
    }
    // The position of a clip in the list is the index of its map in the set. A null result is
    // returned without being recorded, so the caller has to assert on it before use.
    ClipCurveBindings* Build(std::initializer_list<AnimationClip*> clips)
    {
        std::vector<AnimationClip*> list(clips);
        ClipCurveBindings* built = BuildClipCurveBindings(list.data(), list.size(), m_Allocator);
        if (built != nullptr)
            m_Built.push_back(built);
        return built;
    }
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
    // Holds only sets made with m_Allocator, because the destructor gives them back to that one.
    // Sets built with another allocator must stay out of this list.
    std::vector<ClipCurveBindings*> m_Built;
};

// The dense row of `frame` then the constants: the clip's curve values at that frame.
std::vector<float> CurveRow(const AnimationClip& clip, int frame)
{
    // The index in the returned row is the clip's curve index, which is what the slot maps store,
    // so a map offset can index the row directly. Samples lie row by row: with 200 curves, frame 1
    // starts at sample 200. Only dense and constant curves are read, so the row is complete only
    // for clips made of these two.
    const Clip& data = *clip.GetMuscleClip()->m_Clip;
    std::vector<float> row;
    const uint32_t n = data.m_DenseClip.m_CurveCount;
    for (uint32_t i = 0; i < n; ++i)
        row.push_back(data.m_DenseClip.m_SampleArray[frame * n + i]);
    for (uint32_t i = 0; i < data.m_ConstantClip.data.size(); ++i)
        row.push_back(data.m_ConstantClip.data[i]);
    return row;
}

// The transform bindings' value entries with their kind and slot.
uint32_t SlotOfPath(const ClipSet& set, uint32_t path, uint32_t kind)
{
    // Both path and kind must match, since one path can have a position, a rotation and a scale
    // entry. The index returned counts within that kind alone. A missing entry gives 0xFFFFFFFF,
    // which fails the ASSERT_LT checks of the callers before it can index a map.
    for (uint32_t i = 0; i < set.values->m_ValueArray.size(); ++i)
    {
        const kinetra::ValueConstant& v = set.values->m_ValueArray[i];
        if (v.m_ID == path && v.m_Type == kind)
            return v.m_Index;
    }
    return 0xFFFFFFFFu;
}
} // namespace

TEST_F(ClipCurveBindingsTest, TwoHundredCurvesRoutedThroughTheSetGiveWhatDirectSamplingWrites)
{
    // 40 children with animated positions (120 curves), the first 20 with animated rotations (80),
    // and the last 10 with a constant scale: the typed curves the direct path samples and the same
    // values as a muscle clip behind generic bindings.
    AnimationClip* clip = NewClip("many");
    dynamic_array<GenericBinding>& bindings = clip->m_ClipBindingConstant.genericBindings;
    std::vector<float> frames[2];
    std::vector<float> constants;
    std::vector<GameObject*> children;
    // Grows by 3 per frame, in step with the key slopes of 3 set below. Child 2, component 1,
    // frame 1 gives 0.5 - 0.5 + 3 = 3.
    auto value = [](int child, int component, int frame) { return 0.25f * child - 0.5f * component + 3.0f * frame; };
    for (int c = 0; c < 40; ++c)
    {
        const std::string path = "c" + std::to_string(c);
        children.push_back(Child(path.c_str()));
        Vector3Curve position;
        position.path = path;
        for (int f = 0; f < 2; ++f)
        {
            const Vector3f v(value(c, 0, f), value(c, 1, f), value(c, 2, f));
            KeyframeTpl<Vector3f> key(static_cast<float>(f), v);
            key.inSlope = key.outSlope = Vector3f(3.0f, 3.0f, 3.0f);
            position.curve.GetKeys().push_back(key);
            // Components go into the row in the order the bindings are added, so the position of
            // child c starts at curve 3c: child 39 takes curves 117 to 119.
            for (int k = 0; k < 3; ++k)
                frames[f].push_back(v[k]);
        }
        clip->m_PositionCurves.push_back(position);
        bindings.push_back(TransformBinding(path, 1));
    }
    // A second loop, so that all rotations come after all positions in curves and bindings alike:
    // child c has its quaternion at curve 120 + 4c, and child 19 ends at 199.
    for (int c = 0; c < 20; ++c)
    {
        const std::string path = "c" + std::to_string(c);
        QuaternionCurve rotation;
        rotation.path = path;
        for (int f = 0; f < 2; ++f)
        {
            // Sine and cosine of one half angle make a unit quaternion about x. Its y and z stay
            // zero, which is why the checks further down compare x and w only.
            const float half = 0.02f * c + 0.3f * f;
            const Quaternionf q(std::sin(half), 0.0f, 0.0f, std::cos(half));
            KeyframeTpl<Quaternionf> key(static_cast<float>(f), q);
            key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
            rotation.curve.GetKeys().push_back(key);
            for (float component : {q.x, q.y, q.z, q.w})
                frames[f].push_back(component);
        }
        clip->m_RotationCurves.push_back(rotation);
        bindings.push_back(TransformBinding(path, 2));
    }
    // A single key makes the scale constant over time. Its three values go to the constant list
    // instead of the dense rows, and its binding comes last, so these curves start at 200, behind
    // the dense ones.
    for (int c = 30; c < 40; ++c)
    {
        const std::string path = "c" + std::to_string(c);
        Vector3Curve scale;
        scale.path = path;
        const Vector3f s(1.0f + c, 2.0f, 0.5f);
        scale.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, s));
        clip->m_ScaleCurves.push_back(scale);
        bindings.push_back(TransformBinding(path, 3));
        constants.insert(constants.end(), {s.x, s.y, s.z});
    }
    // Frame 0's 200 values followed by frame 1's, the row layout that CurveRow reads back.
    std::vector<float> dense = frames[0];
    dense.insert(dense.end(), frames[1].begin(), frames[1].end());
    AnimationClipTestAccess::GiveCurveData(*clip, 200, dense, constants);

    ClipCurveBindings* set = Build({clip});
    ASSERT_NE(nullptr, set);
    // 40 positions, 20 rotations and 10 scales make 70 bindings; the scales are the 10 that do not
    // vary, leaving 60 animated and 10 * 3 = 30 constant values.
    EXPECT_EQ(70u, set->transformCount);
    EXPECT_EQ(60, set->animatedTransformCount);
    EXPECT_EQ(30u, set->constantValueCount);
    const ClipSlotMap& map = set->clipSet->maps[0];
    EXPECT_EQ(200, map.curveCount) << "the constant scales are not evaluated";

    for (int frame = 0; frame < 2; ++frame)
    {
        // Writes the clip's pose into the children, so it has to run for each frame before their
        // transforms are read and compared with that frame's row.
        SampleAnimation(*clip, *m_Root, static_cast<float>(frame));
        const std::vector<float> row = CurveRow(*clip, frame);
        for (int c = 0; c < 40; ++c)
        {
            const uint32_t path = PathHash("c" + std::to_string(c));
            Transform& t = *children[c]->QueryTransform();
            const uint32_t p = SlotOfPath(*set->clipSet, path, kGenericPosition);
            ASSERT_LT(p, 40u);
            // The map turns the shared slot into the first of three consecutive curves in this
            // clip's row; kNoCurveOffset would mean that the clip does not drive the slot.
            const uint16_t at = map.positions[p];
            ASSERT_NE(kNoCurveOffset, at);
            const Vector3f direct = t.GetLocalPosition();
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(direct[k], row[at + k]) << "child " << c << " frame " << frame;
            const uint32_t r = SlotOfPath(*set->clipSet, path, kGenericRotation);
            if (c < 20)
            {
                ASSERT_LT(r, 20u);
                const uint16_t q = map.rotations[r];
                ASSERT_NE(kNoCurveOffset, q);
                // A rotation slot is fed by a quaternion or by Euler angles. This clip binds a
                // quaternion, so the Euler offset of the same slot must stay unset.
                EXPECT_EQ(kNoCurveOffset, map.eulers[r]);
                const Quaternionf d = t.GetLocalRotation();
                EXPECT_NEAR(d.x, row[q], 1e-6f);
                EXPECT_NEAR(d.w, row[q + 3], 1e-6f);
            }
            else
                EXPECT_EQ(0xFFFFFFFFu, r);
            if (c >= 30)
            {
                // A constant scale: no slot offset to evaluate, its value in the constant list.
                const uint32_t s = SlotOfPath(*set->clipSet, path, kGenericScale);
                ASSERT_LT(s, 10u);
                const Vector3f scale = t.GetLocalScale();
                const size_t k = 3 * s; // the constants are the scales alone, in slot order
                EXPECT_FLOAT_EQ(scale.x, set->constantValues[k]);
                EXPECT_FLOAT_EQ(scale.y, set->constantValues[k + 1]);
            }
        }
    }
}

TEST_F(ClipCurveBindingsTest, ClipsShareSlotsAndConstantsThatAgreeResolveOnce)
{
    // Clip a: position of "arm" animated, rotation of "leg" constant, rotation of "hip" as a
    // quaternion, a float and a muscle curve. Clip b: position of "arm" constant, the same constant
    // rotation of "leg", "hip" as Euler angles (order 2), a reference curve.
    AnimationClip* a = NewClip("a");
    AnimationClip* b = NewClip("b");
    // In this order arm takes three curves, hip four, the float and the muscle curve one each, and
    // leg the next four. The constant leg has to be last because constant curves are numbered
    // after the dense ones.
    SetBindings(*a, {TransformBinding("arm", 1), TransformBinding("hip", 2), ValueBinding(77, 23),
                     ValueBinding(5, 95, 8), TransformBinding("leg", 2)});
    // Curves: arm 0-2, hip 3-6, float 7, muscle 8 (dense), leg 9-12 (constant).
    std::vector<float> denseA(2 * 9, 0.5f);
    AnimationClipTestAccess::GiveCurveData(*a, 9, denseA, {0.0f, 0.0f, 0.0f, 1.0f});
    // The shared bindings stand in another order than in clip a, so one slot must map to different
    // offsets: arm starts at curve 0 in a and at 4 in b.
    SetBindings(*b, {TransformBinding("hip", 4, 12), ValueBinding(9, 212, 0, 1), TransformBinding("arm", 1),
                     TransformBinding("leg", 2)});
    // Curves: hip Euler 0-2, reference 3 (dense), arm 4-6, leg 7-10 (constant).
    std::vector<float> denseB(2 * 4, 0.25f);
    AnimationClipTestAccess::GiveCurveData(*b, 4, denseB, {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    // Placed between the two clips to check that a null entry keeps its place: b's map is then at
    // index 2, not 1.
    AnimationClip* none = nullptr;

    std::vector<AnimationClip*> list = {a, none, b};
    ClipCurveBindings* set = BuildClipCurveBindings(list.data(), list.size(), m_Allocator);
    ASSERT_NE(nullptr, set);
    m_Built.push_back(set);
    const ClipSet& clips = *set->clipSet;
    ASSERT_EQ(3u, clips.clipCount);
    EXPECT_EQ(4, clips.runtimeMode);
    EXPECT_FALSE(clips.rootMotion);
    // Animated: arm (position), hip (rotation); constant in both with equal values: leg.
    ASSERT_EQ(3u, set->transformCount);
    // Arm counts as animated although b holds it constant, because one clip that varies it is
    // enough. Only leg, constant and equal in both clips, is left out.
    EXPECT_EQ(2, set->animatedTransformCount);
    EXPECT_EQ(PathHash("arm"), set->transformBindings[0].path);
    EXPECT_EQ(PathHash("hip"), set->transformBindings[1].path);
    EXPECT_EQ(PathHash("leg"), set->transformBindings[2].path);
    // Leg's quaternion (0, 0, 0, 1) is stored once for both clips, so four values and not eight;
    // index 3 is its w.
    ASSERT_EQ(4u, set->constantValueCount);
    EXPECT_EQ(1.0f, set->constantValues[3]);
    // The muscle curve has no float slot; the reference has its own kind.
    ASSERT_EQ(1u, set->floatCount);
    EXPECT_EQ(77u, set->floatBindings[0].attribute);
    ASSERT_EQ(1u, set->referenceCount);
    EXPECT_EQ(9u, set->referenceBindings[0].attribute);

    const ClipSlotMap& ma = clips.maps[0];
    const ClipSlotMap& mb = clips.maps[2];
    EXPECT_EQ(nullptr, clips.maps[1].positions) << "a missing clip keeps an empty map";
    EXPECT_EQ(0, clips.maps[1].curveCount);
    // Offsets are curve indices within the clip's own row, while slots are numbered per kind
    // across the set: leg is the third transform binding but the second rotation, hence
    // rotations[1]. In a, arm and hip use 3 + 4 curves, which puts the float at 7; in b, the three
    // Euler curves of hip put the reference at 3.
    const struct
    {
        const char* what;
        uint16_t got, want;
    } cases[] = {
        {"a arm position", ma.positions[0], 0},
        {"b arm position", mb.positions[0], 4},
        {"a hip quaternion", ma.rotations[0], 3},
        {"a hip Euler", ma.eulers[0], kNoCurveOffset},
        {"b hip quaternion", mb.rotations[0], kNoCurveOffset},
        {"b hip Euler", mb.eulers[0], 0},
        {"b hip order", mb.eulerOrders[0], 2},
        {"a leg (constant)", ma.rotations[1], 9},
        {"a float", ma.floats[0], 7},
        {"b float", mb.floats[0], kNoCurveOffset},
        {"b reference", mb.references[0], 3},
        {"a reference", ma.references[0], kNoCurveOffset},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.want, k.got) << k.what;
    // Curves to evaluate end after the last binding that varies: a's muscle curve at 8 (it has no
    // slot but is evaluated); b's constant arm position (4-6), which varies across the clips.
    EXPECT_EQ(9, ma.curveCount);
    EXPECT_EQ(7, mb.curveCount);

    // A different constant in a third clip makes leg animated and moves it before the constants.
    AnimationClip* c = NewClip("c");
    SetBindings(*c, {TransformBinding("leg", 2)});
    // No dense curves, only leg as (0, 1, 0, 0), against (0, 0, 0, 1) in clip a. The two constants
    // disagree, so no single value could stand for both clips.
    AnimationClipTestAccess::GiveCurveData(*c, 0, {}, {0.0f, 1.0f, 0.0f, 0.0f});
    ClipCurveBindings* moved = Build({a, c});
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(3, moved->animatedTransformCount);
    EXPECT_EQ(0u, moved->constantValueCount);
}

TEST_F(ClipCurveBindingsTest, ReferencesResolveAndAFailedAllocationGivesBackWhatItTook)
{
    AnimationClip* a = NewClip("a");
    SetBindings(*a, {TransformBinding("arm", 1)});
    AnimationClipTestAccess::GiveCurveData(*a, 3, {1.0f, 2.0f, 3.0f}, {});
    a->GetMuscleClip()->m_IndexArray[7] = 4; // a root-motion muscle curve reaching curve 4
    // The second reference is empty. It must resolve to a null clip and still take up a map, so
    // that map indices follow the reference list.
    const PPtr<AnimationClip> refs[2] = {PPtr<AnimationClip>(a), PPtr<AnimationClip>()};
    ClipCurveBindings* set = BuildClipCurveBindingsFromReferences(refs, 2, m_Allocator);
    ASSERT_NE(nullptr, set);
    m_Built.push_back(set);
    EXPECT_EQ(a, set->clipSet->maps[0].clip);
    EXPECT_EQ(nullptr, set->clipSet->maps[1].clip);
    // The entry written into the muscle index table is what turns this on; the clips of the
    // sharing test set no such entry and expect false.
    EXPECT_TRUE(set->clipSet->rootMotion);
    // The only binding covers curves 0 to 2, which alone would give 3. The table names curve 4, so
    // curves 0 to 4 have to be evaluated.
    EXPECT_EQ(5, set->clipSet->maps[0].curveCount) << "raised to the muscle table's reach";

    // 64 bytes cannot hold the set, so the build has to report this with null instead of returning
    // a partly filled one.
    alignas(16) unsigned char small[64];
    kinetra::memory::InPlaceAllocator tight(small, sizeof(small));
    AnimationClip* list[1] = {a};
    EXPECT_EQ(nullptr, BuildClipCurveBindings(list, 1, tight));
    // Every allocation failing in turn: null, and nothing left out.
    bool built = false;
    // Each round lets one more allocation succeed, so the failure moves through the build step by
    // step until a budget is large enough. 40 is just a ceiling; the check after the loop makes
    // sure that a full build was reached below it.
    for (int budget = 0; budget < 40 && !built; ++budget)
    {
        BudgetAllocator limited(budget);
        ClipCurveBindings* partial = BuildClipCurveBindings(list, 1, limited);
        built = partial != nullptr;
        // A complete set still holds its blocks, so it goes back to the same allocator before the
        // live count is read. After a failure there is no set to destroy, and the build itself
        // must have returned what it took.
        if (built)
            DestroyClipCurveBindings(partial, limited);
        EXPECT_EQ(0, limited.Live()) << "budget " << budget;
    }
    EXPECT_TRUE(built);
    alignas(16) static unsigned char roomy[8192];
    kinetra::memory::InPlaceAllocator ample(roomy, sizeof(roomy));
    // Lives inside the buffer and is not added to m_Built, since the fixture would hand it to
    // m_Allocator, which did not allocate it.
    ClipCurveBindings* inPlace = BuildClipCurveBindings(list, 1, ample);
    ASSERT_NE(nullptr, inPlace);
    EXPECT_EQ(0u, inPlace->clipSet->maps[0].positions[0]);
}

TEST_F(ClipCurveBindingsTest, TheBindingTableDrivesTheRuntimesGenericValues)
{
    // Three children with animated positions and the first with a rotation: sampled by the runtime
    // through the table's slot maps, the values equal what direct sampling writes.
    AnimationClip* clip = NewClip("runtime");
    dynamic_array<GenericBinding>& bindings = clip->m_ClipBindingConstant.genericBindings;
    std::vector<float> frames[2];
    std::vector<GameObject*> children;
    for (int c = 0; c < 3; ++c)
    {
        const std::string path = "r" + std::to_string(c);
        children.push_back(Child(path.c_str()));
        Vector3Curve position;
        position.path = path;
        for (int f = 0; f < 2; ++f)
        {
            // Between the frames x rises by 1, y falls by 2 and z stays, which matches the key
            // slopes below. Child 2 goes from (2, 0, 1) to (3, -2, 1).
            const Vector3f v(1.0f * c + f, -2.0f * f, 0.5f * c);
            KeyframeTpl<Vector3f> key(static_cast<float>(f), v);
            key.inSlope = key.outSlope = Vector3f(1.0f, -2.0f, 0.0f);
            position.curve.GetKeys().push_back(key);
            for (int k = 0; k < 3; ++k)
                frames[f].push_back(v[k]);
        }
        clip->m_PositionCurves.push_back(position);
        bindings.push_back(TransformBinding(path, 1));
    }
    QuaternionCurve rotation;
    rotation.path = "r0";
    for (int f = 0; f < 2; ++f)
    {
        const Quaternionf q(std::sin(0.4f * f), 0.0f, 0.0f, std::cos(0.4f * f));
        KeyframeTpl<Quaternionf> key(static_cast<float>(f), q);
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        rotation.curve.GetKeys().push_back(key);
        for (float component : {q.x, q.y, q.z, q.w})
            frames[f].push_back(component);
    }
    clip->m_RotationCurves.push_back(rotation);
    // Added after the three positions, so the quaternion takes curves 9 to 12 and the clip has 3 *
    // 3 + 4 = 13 in all.
    bindings.push_back(TransformBinding("r0", 2));
    std::vector<float> dense = frames[0];
    dense.insert(dense.end(), frames[1].begin(), frames[1].end());
    AnimationClipTestAccess::GiveCurveData(*clip, 13, dense, {});

    ClipCurveBindings* set = Build({clip});
    ASSERT_NE(nullptr, set);
    const ClipSet& table = *set->clipSet;
    EXPECT_EQ(table.runtimeMode, 4);
    const ClipMuscleConstant& constant = *clip->GetMuscleClip();
    // Defaults, values and mask are all created from the table's value constant, so the slots that
    // SlotOfPath finds in the table index these arrays as well. The cache and the sample are
    // created from the clip instead, as they follow its curves and not the slots.
    kinetra::ValueArray* defaults = kinetra::CreateValueArray(table.values, m_Allocator);
    kinetra::ValueArray* values = kinetra::CreateValueArray(table.values, m_Allocator);
    kinetra::ValueArrayMask* mask = kinetra::CreateValueArrayMask(table.values, m_Allocator);
    kinetra::StreamedClipCache* cache = kinetra::CreateStreamedClipCache(*constant.m_Clip, m_Allocator);
    kinetra::ClipSample* sample = kinetra::CreateClipSampleForClip(*constant.m_Clip, m_Allocator);
    // Carries the clip's slot map into the runtime's form, so the conversion below finds each
    // slot's curves through the table under test.
    const kinetra::ClipValueBinding binding = GetClipValueBinding(table.maps[0]);
    for (float time : {0.0f, 1.0f})
    {
        SampleAnimation(*clip, *m_Root, time);
        // Two steps in fixed order: the clip is evaluated into the sample, then the sample's
        // curves are spread over the value slots. Swapping them would convert the sample before
        // this time's curves are in it.
        kinetra::SampleClip(*constant.m_Clip, time, *cache, *sample);
        kinetra::ClipValuesToValueArray(*defaults, constant, *sample, binding, uint32_t(table.runtimeMode), *values,
                                        mask, false);
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t path = PathHash("r" + std::to_string(c));
            const uint32_t p = SlotOfPath(table, path, kGenericPosition);
            ASSERT_LT(p, values->m_PositionCount);
            // The mask shows that the clip drove this slot, so a value left over from the defaults
            // cannot pass for a sampled one.
            EXPECT_TRUE(mask->m_PositionValues[p]);
            const Vector3f direct = children[c]->QueryTransform()->GetLocalPosition();
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(values->m_PositionValues[p].Lane(k), direct[k], 1e-5f) << c << " at " << time;
        }
        const uint32_t r = SlotOfPath(table, PathHash("r0"), kGenericRotation);
        ASSERT_LT(r, values->m_QuaternionCount);
        const Quaternionf d = children[0]->QueryTransform()->GetLocalRotation();
        EXPECT_NEAR(values->m_QuaternionValues[r].Lane(0), d.x, 1e-5f) << time;
        EXPECT_NEAR(values->m_QuaternionValues[r].Lane(3), d.w, 1e-5f) << time;
    }
    // These objects are not known to the fixture and are released here with the allocator that
    // created them; the binding set itself is in m_Built and goes later.
    kinetra::DestroyClipSample(sample, m_Allocator);
    kinetra::DestroyStreamedClipCache(cache, m_Allocator);
    kinetra::DestroyValueArrayMask(mask, m_Allocator);
    kinetra::DestroyValueArray(values, m_Allocator);
    kinetra::DestroyValueArray(defaults, m_Allocator);

    // A table made empty: entries zeroed, no value constant, no gravity value, no root motion.
    ClipSet* empty = CreateClipBindingTable(2, m_Allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->clipCount, 2u);
    EXPECT_EQ(empty->maps[1].positions, nullptr);
    EXPECT_EQ(empty->values, nullptr);
    EXPECT_EQ(empty->gravityWeightIndex, -1);
    EXPECT_FALSE(empty->rootMotion);
    DestroyClipBindingTable(empty, m_Allocator);
    // Destroying null has to be accepted and do nothing, so a caller may pass on the result of a
    // failed creation.
    DestroyClipBindingTable(nullptr, m_Allocator);
}
