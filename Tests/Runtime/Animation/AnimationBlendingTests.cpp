// Blending states and layers, the additive pass, curve binding and direct clip sampling.
#include "Runtime/Core/Math/Quaternion.h"
#include "Tests/Runtime/Animation/AnimationComponentTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Compares each axis on its own, so a failure names the component that is off.
void ExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A curve of one key with zero slopes, which gives q at every time.
QuaternionCurve ConstantRotation(const char* path, const Quaternionf& q)
{
    QuaternionCurve c;
    c.path = path;
    KeyframeTpl<Quaternionf> key(0.0f, q);
    key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
    c.curve.GetKeys().push_back(key);
    return c;
}
} // namespace

// Tests put their clips into m_Clips, call Use once to turn them into states, and then configure
// the states by name with Set. Set needs that order, as it uses the state it looks up without a
// null check.
class AnimationBlendingTest : public AnimationComponentTest
{
  protected:
    // A looping clip holding the root at one position.
    void AddConstantClip(const char* name, const Vector3f& position)
    {
        AnimationClip* clip = NewClip(name, kWrapLoop);
        // The empty path addresses the animated object itself. Two equal keys one second apart
        // give the clip a length without any movement.
        AddPositionCurve(*clip, "", {{0.0f, position}, {1.0f, position}});
        m_Clips.push_back(clip);
    }
    void Use()
    {
        dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
        for (AnimationClip* c : m_Clips)
            list.push_back(PPtr<AnimationClip>(c));
        m_Animation->SetClips(list);
        // Builds the states that GetState finds under the clips' names.
        m_Animation->BuildAnimationStates();
    }
    // Blend mode 0 mixes by weight, 1 makes the state additive. The state's time is left alone, so
    // tests that depend on it call SetTime.
    void Set(const char* name, float weight, int layer = 0, int blendMode = 0)
    {
        AnimationState* s = m_Animation->GetState(name);
        s->SetLayer(layer);
        s->SetFlag(AnimationState::kEnabled, true);
        s->SetWeight(weight);
        s->SetBlendMode(blendMode);
    }
    std::vector<AnimationClip*> m_Clips;
};

TEST_F(AnimationBlendingTest, WeightsAreNormalisedPerLayer)
{
    AnimationClip* ramp = NewClip("ramp", kWrapLoop);
    AddPositionCurve(*ramp, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(3, 6, 9)}});
    m_Clips.push_back(ramp);
    AddConstantClip("x", Vector3f(1, 0, 0));
    AddConstantClip("y", Vector3f(0, 1, 0));
    Use();

    // One state of weight 0.3 drives the target fully: exactly the sampled value.
    Set("ramp", 0.3f);
    m_Animation->GetState("ramp")->SetTime(0.4);
    m_Animation->Sample();
    const Vector3f sampled = ramp->m_PositionCurves[0].curve.EvaluateClamped(0.4f);
    // Exact equality is asked for: a lone state has its weight scaled from 0.3 to 1, and that must
    // hand the sample through unchanged.
    EXPECT_EQ(RootPosition(), sampled);

    // A higher layer of weight 0.7 takes 0.7, the lower layer what is left.
    m_Animation->GetState("ramp")->SetWeight(0.0f);
    Set("x", 0.7f, 2);
    Set("y", 1.0f, 1);
    m_Animation->Sample();
    // 0.7 * (1, 0, 0) + 0.3 * (0, 1, 0); the full weight of the lower layer cannot claim more than
    // the rest.
    ExpectVector(RootPosition(), Vector3f(0.7f, 0.3f, 0.0f));

    // Two states of one layer with weights 1 and 1 share evenly.
    Set("x", 1.0f, 0);
    Set("y", 1.0f, 0);
    m_Animation->Sample();
    ExpectVector(RootPosition(), Vector3f(0.5f, 0.5f, 0.0f));
}

// A quaternion and its negative describe the same rotation, yet adding them with equal weights
// gives zero. The blend has to flip one onto the side of the other first.
TEST_F(AnimationBlendingTest, OppositeQuaternionsBlendToTheirOrientation)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.0f));
    const Quaternionf minus(-q.x, -q.y, -q.z, -q.w);
    for (auto [name, rotation] : {std::pair{"p", q}, std::pair{"m", minus}})
    {
        AnimationClip* clip = NewClip(name, kWrapLoop);
        clip->m_RotationCurves.push_back(ConstantRotation("", rotation));
        clip->OnAfterLoad(0);
        m_Clips.push_back(clip);
    }
    Use();
    Set("p", 1.0f);
    Set("m", 1.0f);
    m_Animation->Sample();
    const Quaternionf r = m_Root->QueryTransform()->GetLocalRotation();
    // The result may come out with either sign, so the absolute value of the dot product is
    // compared.
    EXPECT_NEAR(std::fabs(Dot(r, q)), 1.0f, 1e-5f);
}

TEST_F(AnimationBlendingTest, ThirtyThreeStatesTakeTheSlowPathWithTheSameValues)
{
    // Counting from 100 gives all names three digits, so they sort in the same order as their
    // numbers.
    for (int i = 0; i < 33; ++i)
        AddConstantClip(("s" + std::to_string(100 + i)).c_str(), Vector3f(float(i), 0, 0));
    Use();
    // The last clip, "s132", stays out at first, which leaves exactly 32 active states.
    for (int i = 0; i < 32; ++i)
        Set(("s" + std::to_string(100 + i)).c_str(), 1.0f);
    m_Animation->Sample();
    EXPECT_EQ(m_Animation->GetActiveStateCount(), 32);
    // The mean of 0 to 31 is 496 / 32 = 15.5. The wider tolerance leaves room for the rounding of
    // that many weighted sums.
    ExpectVector(RootPosition(), Vector3f(15.5f, 0, 0), 1e-4f);

    Set("s132", 1.0f);
    m_Animation->Sample();
    // False tells that 33 active states are more than this step takes, while the sample taken
    // before is still right: 528 / 33 = 16.
    EXPECT_FALSE(m_Animation->BuildActiveStates());
    ExpectVector(RootPosition(), Vector3f(16.0f, 0, 0), 1e-4f);
}

TEST_F(AnimationBlendingTest, AnAdditiveStateAddsItsDeltaOnceAtMostFullStrength)
{
    AnimationClip* base = NewClip("base", kWrapLoop);
    AddPositionCurve(*base, "", {{0.0f, Vector3f(1, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    AnimationClip* add = NewClip("add", kWrapLoop);
    AddPositionCurve(*add, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(0, 4, 0)}});
    m_Clips = {base, add};
    Use();
    Set("base", 1.0f);
    Set("add", 2.0f, 0, 1);
    // Halfway through, the clip stands at (0, 2, 0). Weight 2 counts as 1, so the base (1, 0, 0)
    // becomes (1, 2, 0); unlimited it would end at y = 4.
    m_Animation->GetState("add")->SetTime(0.5);
    m_Animation->Sample();
    ExpectVector(RootPosition(), Vector3f(1, 2, 0));
}

TEST_F(AnimationBlendingTest, AMissingChildLeavesTheOtherCurvesWorking)
{
    GameObject* arm = Child("Arm");
    AnimationClip* clip = NewClip("wave", kWrapLoop);
    // No object exists at this path. The curve comes first on purpose of order: the binding of
    // "Arm" after it must not be shifted or lost.
    AddPositionCurve(*clip, "Missing/Hand", {{0.0f, Vector3f(7, 7, 7)}});
    AddPositionCurve(*clip, "Arm", {{0.0f, Vector3f(0, 3, 0)}});
    m_Clips = {clip};
    Use();
    Set("wave", 1.0f);
    m_Animation->Sample();
    ExpectVector(arm->QueryTransform()->GetLocalPosition(), Vector3f(0, 3, 0));
    // The unbound curve leaves no gap or null entry in the list, so Arm is at index 0.
    ASSERT_EQ(m_Animation->GetAnimatedTransforms().size(), 1u);
    EXPECT_EQ(m_Animation->GetAnimatedTransforms()[0], arm->QueryTransform());
    EXPECT_EQ(m_Animation->GetTransformChangeMask(), 1u);
}

TEST_F(AnimationBlendingTest, MixingTransformsLimitTransformCurvesToASubtree)
{
    GameObject* arm = Child("Arm");
    GameObject* leg = Child("Leg");
    AnimationClip* clip = NewClip("both", kWrapLoop);
    AddPositionCurve(*clip, "Arm", {{0.0f, Vector3f(0, 3, 0)}});
    AddPositionCurve(*clip, "Leg", {{0.0f, Vector3f(0, 4, 0)}});
    m_Clips = {clip};
    Use();
    Set("both", 1.0f);
    m_Animation->GetState("both")->AddMixingTransform(*arm->QueryTransform(), true);
    // Naming the same transform again with the other flag must not take Arm out of the animated
    // set.
    m_Animation->GetState("both")->AddMixingTransform(*arm->QueryTransform(), false);
    m_Animation->Sample();
    ExpectVector(arm->QueryTransform()->GetLocalPosition(), Vector3f(0, 3, 0));
    // Leg has a curve of its own in the clip, so staying at the origin shows that the curve was
    // left out.
    ExpectVector(leg->QueryTransform()->GetLocalPosition(), Vector3f(0, 0, 0));
}

// An optional "[n]." prefix picks the slot, which is 0 without it; a negative or too large number,
// or a missing dot after the bracket, is refused. Scale and offset share four components, scale
// first, so "offset.y" is component 3. ".xyz" is accepted as component 0, ".rgb" is not.
TEST(AnimationCurveBinding, MaterialAttributesParseIntoSlotKindAndComponent)
{
    struct Case
    {
        const char* attribute;
        bool ok;
        int32_t slot;
        int kind;
        int component;
    } cases[] = {
        {"_Color.a", true, 0, kBindMaterialComponent, 3},
        {"[1]._Color.a", true, 1, kBindMaterialComponent, 3},
        {"_Color.xyz", true, 0, kBindMaterialComponent, 0},
        {"_Color.r", true, 0, kBindMaterialComponent, 0},
        {"_Color.rgb", false, 0, 0, 0},
        {"_Glossiness", true, 0, kBindMaterialFloat, 0},
        {"_MainTex.offset.y", true, 0, kBindMaterialScaleOffset, 3},
        {"_MainTex.scale.x", true, 0, kBindMaterialScaleOffset, 0},
        {"material._Color.a", false, 0, 0, 0},
        {"[-2]._Color.a", false, 0, 0, 0},
        {"[99999999999]._Color.a", false, 0, 0, 0},
        {"[2147483647]._Color.a", true, 2147483647, kBindMaterialComponent, 3},
        {"[3]_Color", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The slot starts at a value no case expects, so a name without a prefix passes only if
        // the parser really writes 0.
        int32_t slot = -7, kind = 0;
        ASSERT_EQ(ParseMaterialAttribute(c.attribute, slot, kind), c.ok) << c.attribute;
        // After a refusal the outputs carry no meaning and are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(slot, c.slot) << c.attribute;
        // The kind sits in the low four bits of the packed value; MaterialKindComponent reads the
        // component from it.
        EXPECT_EQ(kind & 0xF, c.kind) << c.attribute;
        EXPECT_EQ(MaterialKindComponent(kind), c.component) << c.attribute;
    }
}

TEST_F(AnimationComponentTest, FieldsBindThroughTypeTreesAndBoolsTakeASmallThreshold)
{
    void* data = nullptr;
    int32_t kind = 0;
    ASSERT_TRUE(BindProperty(TypeOf<Animation>(), *m_Animation, "m_PlayAutomatically", data, kind));
    EXPECT_EQ(kind, kBindBool);
    CurveTarget target;
    // The target writes straight through this pointer into the component's field, so the component
    // has to outlive it.
    target.data = data;
    target.kind = kind;
    target.target = m_Animation;
    // Curve values are floats, so a bool needs a limit, which lies between these two: 0.0005 still
    // clears the field and 0.002 sets it.
    EXPECT_TRUE(target.SetFloatValue(0.0005f));
    EXPECT_FALSE(m_Animation->GetPlayAutomatically());
    EXPECT_TRUE(target.SetFloatValue(0.002f));
    EXPECT_TRUE(m_Animation->GetPlayAutomatically());
    EXPECT_FALSE(BindProperty(TypeOf<Animation>(), *m_Animation, "m_WrapMode", data, kind)) << "int fields";
    EXPECT_FALSE(BindProperty(TypeOf<Animation>(), *m_Animation, "m_Nothing", data, kind));
    EXPECT_TRUE(BindProperty(TypeOf<GameObject>(), *m_Root, "m_IsActive", data, kind));
    // The active flag of an object has a kind of its own and is not treated as an ordinary bool.
    EXPECT_EQ(kind, kBindActive);
}

TEST_F(AnimationComponentTest, SampleAnimationWritesEulerCurvesInTheirOwnOrder)
{
    GameObject* arm = Child("Arm");
    AnimationClip* clip = NewClip("pose");
    Vector3Curve euler;
    euler.path = "Arm";
    // Euler curves hold degrees, while EulerToQuaternion takes radians, hence the factor r below.
    KeyframeTpl<Vector3f> key(0.0f, Vector3f(30, 40, 50));
    key.inSlope = key.outSlope = Vector3f(0, 0, 0);
    euler.curve.GetKeys().push_back(key);
    // The order belongs to the curve. The expected rotation is built with the same order, as the
    // same three angles in another order give another rotation.
    euler.curve.SetRotationOrder(kRotationOrderXYZ);
    clip->m_EulerCurves.push_back(euler);
    AddPositionCurve(*clip, "Nowhere", {{0.0f, Vector3f(1, 1, 1)}});
    AddPositionCurve(*clip, "", {{0.0f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(4, 0, 0)}});
    // Samples the clip directly onto the object, without a state or weights. The curve for
    // "Nowhere" finds no object and is passed over.
    SampleAnimation(*clip, *m_Root, 0.5f);
    const float r = 3.14159265358979323846f / 180.0f;
    const Quaternionf expected = EulerToQuaternion(Vector3f(30 * r, 40 * r, 50 * r), kRotationOrderXYZ);
    EXPECT_NEAR(std::fabs(Dot(arm->QueryTransform()->GetLocalRotation(), expected)), 1.0f, 1e-5f);
    // The root moves 4 units in 2 seconds, so it stands at 1 after half a second.
    ExpectVector(RootPosition(), Vector3f(1, 0, 0));
}

TEST(AnimatorClipEvents, VisitsOnlyTheLoopPassesThatCanFire)
{
    // Every pass counted from zero, as a reference.
    auto reference = [](const AnimationClip& clip, float L, bool looping, const AnimatorClipEventInfo& info)
    {
        std::vector<int32_t> out;
        // Widened to double so that adding many pass lengths does not lose the small distances
        // between events.
        const double cur = info.currentTime, prev = info.previousTime;
        if (cur == prev)
            return out;
        const bool forward = cur > prev;
        // Time that runs forward under a negative speed fires nothing.
        if (forward && info.speed < 0)
            return out;
        long n = 1;
        // A time of 2.6 with length 1 gives floor(2.6) + 1 = 3 passes; without looping, or before
        // the first end, it stays at one.
        if (cur >= L && looping && L != 0)
            n = long(std::floor(cur / L)) + 1;
        const int count = int(clip.m_Events.size());
        for (long i = 0; i < n; ++i)
            if (forward)
                for (int k = 0; k < count; ++k)
                {
                    const double t = clip.m_Events[k].time + double(L) * i;
                    // An event at time 0 of the last pass falls on the end of the pass before.
                    // Going from 2 to 3 with length 1, the event at 1.0 fires at time 3, and the
                    // one at 0 is held back unless the flag asks for it.
                    if (i == n - 1 && n >= 2 && !info.fireEventsAtZeroOnLastPass && clip.m_Events[k].time == 0.0f)
                        continue;
                    // Later events have later times, so the pass can stop here; this needs
                    // m_Events sorted by time.
                    if (t > cur)
                        break;
                    // The window excludes its start and includes its end, so two updates in a row
                    // do not fire the same event twice.
                    if (prev < t)
                        out.push_back(k);
                }
            else
                for (int k = count - 1; k >= 0; --k)
                {
                    const double t = clip.m_Events[k].time - double(L) * i;
                    // Backwards the window includes the current time and excludes the previous
                    // one. From 3.7 to 0.2 with length 1 the events at 1.0, 0.5 and 0.25 fire, in
                    // that order.
                    if (cur <= t && t < prev)
                        out.push_back(k);
                    if (t <= cur)
                        break;
                }
        return out;
    };
    auto* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Added in ascending order, as the early breaks need. With length 1 the events at 0 and 1.0
    // meet where one pass ends and the next begins.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        AnimationEvent e;
        e.time = t;
        clip->m_Events.push_back(e);
    }
    struct Case
    {
        float L;
        bool looping;
        AnimatorClipEventInfo info;
    } cases[] = {
        {1.0f, true, {2.6f, 0.1f, 1.0f, false}},     {1.0f, true, {2.6f, 0.1f, 1.0f, true}},
        {1.0f, true, {300.3f, 299.9f, 1.0f, false}}, {1.0f, true, {0.2f, 3.7f, -1.0f, false}},
        {1.0f, false, {0.9f, 0.1f, 1.0f, false}},    {0.5f, true, {1000.2f, 1000.0f, 1.0f, false}},
        {1.0f, true, {2.6f, 0.1f, -1.0f, false}},    {0.001f, true, {50.0f, 49.99f, 1.0f, false}},
        {1.0f, true, {3.0f, 2.0f, 1.0f, false}},     {1.0f, true, {2.0f, 3.0f, -1.0f, false}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> got(kMemTempAlloc);
        CollectAnimatorClipEvents(*clip, c.L, c.looping, c.info, got);
        const std::vector<int32_t> expected = reference(*clip, c.L, c.looping, c.info);
        // Compares the order as well as the set of events, since they have to fire in the
        // direction of play.
        EXPECT_EQ(std::vector<int32_t>(got.begin(), got.end()), expected)
            << c.info.previousTime << " -> " << c.info.currentTime << " L " << c.L;
    }
    // A tiny duration over a long play time visits only the window's passes.
    dynamic_array<int32_t> got(kMemTempAlloc);
    CollectAnimatorClipEvents(*clip, 1e-6f, true, {1.0e6f, 1.0e6f - 1e-5f, 1.0f, false}, got);
    EXPECT_LT(got.size(), 200u);
    // The test produced this clip itself, without a fixture, so it has to destroy it as well.
    DestroySingleObject(clip);
}
