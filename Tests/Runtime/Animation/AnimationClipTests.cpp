// The clip object: its time range, curve copies, notifications, queries and type tree.
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Each pair is (time, value). Keys are appended as given without sorting, so list them in
// ascending time.
FloatCurve FloatCurveOf(std::initializer_list<std::pair<float, float>> keys)
{
    FloatCurve c;
    c.attribute = "m_Value";
    for (const auto& k : keys)
        c.curve.m_Curve.push_back(Keyframe(k.first, k.second));
    return c;
}

AnimationEvent EventAt(float time)
{
    AnimationEvent e;
    e.time = time;
    e.functionName = "Hit";
    return e;
}

// Clip hook calls, as the Animation class would see them.
std::vector<std::string>& HookLog()
{
    // One log is shared by the whole test program, so a test has to clear it before comparing its
    // contents.
    static std::vector<std::string> log;
    return log;
}
// A null clip is logged as "gone": that is how the hook learns of a clip being released.
void RecordHook(AnimationClip* clip, void*)
{
    HookLog().push_back(clip ? "changed" : "gone");
}
} // namespace

TEST_F(AnimationClipTest, RangeCoversCurvesReferenceFramesAndEvents)
{
    AnimationClip* empty = NewClip();
    // With nothing to measure, the range falls back to 0 to 1.
    EXPECT_EQ(empty->GetRange(), std::make_pair(0.0f, 1.0f));

    AnimationClip* event = NewClip();
    event->m_Events.push_back(EventAt(2.5f));
    // A lone event gives a range of zero length at its own time; the 0 to 1 fallback is not mixed
    // in.
    EXPECT_EQ(event->GetRange(), std::make_pair(2.5f, 2.5f));

    AnimationClip* pointer = NewClip();
    pointer->m_SampleRate = 30.0f;
    PPtrCurve p;
    p.curve.push_back(PPtrKeyframe{0.25f, PPtr<Object>()});
    p.curve.push_back(PPtrKeyframe{1.0f, PPtr<Object>()});
    pointer->m_PPtrCurves.push_back(p);
    EXPECT_FLOAT_EQ(pointer->GetRange().first, 0.25f);
    // A reference key lasts for one sample, so the end lies 1 / 30 past the last key: 1.0 + 0.0333
    // = 1.0333. The start stays at the first key.
    EXPECT_NEAR(pointer->GetRange().second, 1.0333f, 1e-4f);

    AnimationClip* mixed = NewClip();
    mixed->m_FloatCurves.push_back(FloatCurveOf({{0.5f, 0}, {3.0f, 1}}));
    Vector3Curve v;
    // The earliest key sits in a scale curve and the latest in a float curve, so the expected
    // range of -1 to 3 comes out right only if both lists are merged.
    v.curve.m_Curve.push_back(KeyframeTpl<Vector3f>(-1.0f, Vector3f(0, 0, 0)));
    mixed->m_ScaleCurves.push_back(v);
    mixed->m_Events.push_back(EventAt(INFINITY));
    EXPECT_EQ(mixed->GetRange(), std::make_pair(-1.0f, 3.0f)) << "non-finite event times are left out";
    // Cached until the clip changes.
    mixed->m_FloatCurves[0].curve.m_Curve[1].time = 9.0f;
    // Writing to a key directly does not tell the clip, so the old end of 3 is still returned.
    EXPECT_EQ(mixed->GetRange().second, 3.0f);
    // Cleanup drops the cached range, and the next query finds the key moved to 9.
    mixed->Cleanup(false);
    EXPECT_EQ(mixed->GetRange().second, 9.0f);
}

TEST_F(AnimationClipTest, CopyCurveRangeCutsShiftsAndLoops)
{
    AnimationClip* source = NewClip();
    source->m_SampleRate = 10.0f;
    source->m_FloatCurves.push_back(FloatCurveOf({{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 20.0f}}));
    source->m_FloatCurves[0].path = "Arm";
    source->m_FloatCurves[0].classID.type = FindTypeByPersistentClassID(4);
    // Outside the range: dropped.
    source->m_FloatCurves.push_back(FloatCurveOf({{5.0f, 1.0f}, {6.0f, 1.0f}}));
    QuaternionCurve q;
    q.path = "Head";
    q.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    // The same rotation as the first key with its sign flipped. The loop case below needs this to
    // show that the closing key is negated.
    q.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0, 0, 0, -1)));
    q.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(3.0f, Quaternionf(0, 1, 0, 0)));
    source->m_RotationCurves.push_back(q);
    source->m_PPtrCurves.resize(1);
    source->m_Events.push_back(EventAt(0.5f));

    AnimationClip* copy = NewClip();
    copy->m_Events = source->m_Events;
    // The ends are passed in reverse and are put in order by the copy, which takes 1 to 2. Keys
    // are then shifted by the start: those at 1 and 2 land on 0 and 1, and the key at 0 is left
    // out.
    AnimationClip::CopyCurveRange(*source, *copy, false, 2.0f, 1.0f);
    ASSERT_EQ(copy->m_FloatCurves.size(), 1u);
    const FloatCurve& f = copy->m_FloatCurves[0];
    EXPECT_STREQ(f.path.c_str(), "Arm");
    EXPECT_EQ(f.classID.type, FindTypeByPersistentClassID(4));
    ASSERT_EQ(f.curve.GetKeyCount(), 2);
    EXPECT_EQ(f.curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(f.curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(f.curve.GetKey(1).value, 20.0f);
    EXPECT_EQ(f.curve.m_PreInfinity, kCurveWrapClamp);
    EXPECT_TRUE(copy->m_PPtrCurves.empty()) << "reference curves are not copied";
    // The target held this one event beforehand, and the source's event is not appended to it.
    EXPECT_EQ(copy->m_Events.size(), 1u);

    AnimationClip* looped = NewClip();
    AnimationClip::CopyCurveRange(*source, *looped, true, 0.0f, 2.0f);
    ASSERT_EQ(looped->m_RotationCurves.size(), 1u);
    const AnimationCurveQuat& r = looped->m_RotationCurves[0].curve;
    ASSERT_EQ(r.GetKeyCount(), 3);
    // Looping adds a key one sample after the end: at 10 samples per second, 2.0 + 0.1 = 2.1. The
    // source key at 3 is out of range, so two copied keys and the added one make three.
    EXPECT_FLOAT_EQ(r.GetKey(2).time, 2.1f);
    // The added key repeats the first value, turned to the side of the key before it.
    EXPECT_EQ(r.GetKey(2).value.w, -1.0f);
    // The keys at 0, 1 and 2 plus the closing key, which returns to the first value, 0.
    ASSERT_EQ(looped->m_FloatCurves[0].curve.GetKeyCount(), 4);
    EXPECT_FLOAT_EQ(looped->m_FloatCurves[0].curve.GetKey(3).value, 0.0f);

    AnimationClip* tiny = NewClip();
    tiny->m_Events.push_back(EventAt(4.0f));
    // A span of 0.0005 is too short to copy, so no curve arrives even though the source has a
    // float key exactly at 1.0. The event already in the target stays.
    AnimationClip::CopyCurveRange(*source, *tiny, true, 1.0f, 1.0005f);
    EXPECT_TRUE(tiny->m_FloatCurves.empty());
    EXPECT_TRUE(tiny->m_RotationCurves.empty());
    EXPECT_EQ(tiny->m_Events.size(), 1u);
}

TEST_F(AnimationClipTest, StatesHearOfLoadsCleanupsAndDestruction)
{
    AnimationClip::SetClipChangedHook(&RecordHook);
    // Cleared before the clip is made, so the exact comparison below also shows that producing and
    // naming a clip notifies nobody.
    HookLog().clear();
    AnimationClip* clip = NewClip("Idle");
    clip->OnAfterLoad(0);
    clip->ClearCurves();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"changed", "changed"}));
    clip->ReleaseBeforeDestroy();
    EXPECT_EQ(HookLog().back(), "gone");
    // The hook is static and would outlive this test. Unset here, it also stays silent when
    // TearDown destroys the clip.
    AnimationClip::SetClipChangedHook(nullptr);
}

TEST_F(AnimationClipTest, MotionQueriesWithoutAMuscleClip)
{
    AnimationClip* clip = NewClip();
    EXPECT_EQ(clip->GetAverageDuration(), 0.0f);
    EXPECT_EQ(clip->GetApparentSpeed(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_FALSE(clip->IsHumanMotion());
    // A single clip answers for itself: the list holds its own instance ID.
    const dynamic_array<int32_t> clips = clip->GetAnimationClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], clip->GetInstanceID());
    EXPECT_EQ(AnimationClip::GetTransformBindingCurveCount(2), 4);
    EXPECT_EQ(AnimationClip::GetTransformBindingCurveCount(4), 3);
    EXPECT_EQ(AnimationClip::GetTransformBindingCurveCount(7), 1);
    EXPECT_EQ(TypeOf<AnimationClip>()->base, TypeOf<Motion>());
    EXPECT_TRUE(TypeOf<Motion>()->isAbstract);
}

TEST_F(AnimationClipTest, TypeTreeNamesVersionsAndFlags)
{
    AnimationClip* clip = NewClip();
    const TypeTree tree = TreeOf(*clip);
    // Returns the first node with the name in tree order, or null if there is none. The pointer
    // refers into tree.m_Nodes, so it is valid while the tree is left unchanged.
    const auto find = [&](const char* name) -> const TypeTreeNode*
    {
        for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
            if (strcmp(TypeTreeIterator(&tree, static_cast<int>(i)).Name(), name) == 0)
                return &tree.m_Nodes[i];
        return nullptr;
    };
    ASSERT_NE(find("Base"), nullptr);
    EXPECT_EQ(find("Base")->m_Version, 6);
    EXPECT_EQ(find("m_Compressed")->m_MetaFlag & 0x10, 0x10u);
    // Comparing with the full mask demands both bits; a plain non-zero test would pass with either
    // one.
    EXPECT_EQ(find("m_UseHighQualityCurve")->m_MetaFlag & 0x4010, 0x4010u);
    EXPECT_EQ(find("m_MuscleClip")->m_Version, 3);
    EXPECT_EQ(find("m_HeightFromFeet")->m_MetaFlag & kAlignBytesFlag, kAlignBytesFlag);
    // This flag marks a node with an aligning descendant, as distinct from kAlignBytesFlag, which
    // marks the aligning node itself.
    EXPECT_EQ(find("m_MuscleClip")->m_MetaFlag & kAnyChildUsesAlignBytesFlag, kAnyChildUsesAlignBytesFlag);
    ASSERT_NE(find("m_CompressedRotationCurves"), nullptr);
    ASSERT_NE(find("m_StreamedClip"), nullptr);
    ASSERT_NE(find("m_TDoFArray"), nullptr);
    EXPECT_EQ(find("genericBindings")->m_MetaFlag & kNotEditableMetaFlag, 0u);
    EXPECT_EQ(find("m_Events")->m_MetaFlag & kNotEditableMetaFlag, kNotEditableMetaFlag);

    // With the skip flag the compressed list is not listed.
    TypeTree skipped;
    GenerateTypeTree(*clip, skipped, AnimationClip::kSkipCompressedRotationCurves);
    bool listed = false;
    for (size_t i = 0; i < skipped.m_Nodes.size(); ++i)
        listed =
            listed || strcmp(TypeTreeIterator(&skipped, static_cast<int>(i)).Name(), "m_CompressedRotationCurves") == 0;
    EXPECT_TRUE(listed) << "an uncompressed clip lists it whatever the flag";
    // Leaving the list out takes both the flag and a compressed clip; the pass above had the flag
    // alone.
    clip->m_Compressed = true;
    // The same tree object is filled again. The check below relies on generation replacing the
    // earlier nodes, since those still named the list.
    GenerateTypeTree(*clip, skipped, AnimationClip::kSkipCompressedRotationCurves);
    listed = false;
    for (size_t i = 0; i < skipped.m_Nodes.size(); ++i)
        listed =
            listed || strcmp(TypeTreeIterator(&skipped, static_cast<int>(i)).Name(), "m_CompressedRotationCurves") == 0;
    EXPECT_FALSE(listed);
}

namespace
{
class RecordingFunctor : public GenerateIDFunctor
{
  public:
    // Logs the ID as it was before remapping, then returns it shifted by 1000, so a reference that
    // was rewritten can be told from one that was merely visited.
    int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
    {
        seen.push_back({id, flags});
        return id + 1000;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};
} // namespace

// The IDs 1 to 7 are handed out in the order of the expected visits, so a changed transfer order
// shows up as a changed sequence. Within a reference curve the keys (2, 3) come before the script
// (4).
TEST_F(AnimationClipTest, RemapperVisitsReferencesInOrder)
{
    AnimationClip* clip = NewClip();
    FloatCurve f;
    f.script.SetInstanceID(1);
    clip->m_FloatCurves.push_back(f);
    PPtrCurve p;
    p.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(2)});
    p.curve.push_back(PPtrKeyframe{1.0f, PPtr<Object>(3)});
    p.script.SetInstanceID(4);
    clip->m_PPtrCurves.push_back(p);
    GenericBinding b;
    b.script.SetInstanceID(5);
    clip->m_ClipBindingConstant.genericBindings.push_back(b);
    clip->m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>(6));
    AnimationEvent e;
    e.objectReferenceParameter.SetInstanceID(7);
    clip->m_Events.push_back(e);

    RecordingFunctor functor;
    PPtrRemapper remapper(functor, 0, true);
    clip->TransferPPtrRemapper(remapper);
    // The second number is the flags value passed along: 0 for the two references in the binding
    // constant, 1 for those in curves and events.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 1}};
    EXPECT_EQ(functor.seen, expected);
    // 3 became 1003 in the clip itself, so the functor's result is written back.
    EXPECT_EQ(clip->m_PPtrCurves[0].curve[1].value.GetInstanceID(), 1003);
    EXPECT_EQ(clip->m_Events[0].objectReferenceParameter.GetInstanceID(), 1007);
}
