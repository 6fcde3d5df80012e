// The animation output's batched silent write against the silent setters it stands for, and its
// run form against the single write: twin trees, one written each way, end with the same node
// values, scale flags, change bits and collected messages; a rotation already of unit length is
// stored as given; the lane form of the normalisation matches the scalar one bit for bit; a scale
// written unclassified reads as classified wherever its flags are read.
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformLocalWrite.h"
#include "Tests/Runtime/Objects/TransformTestSupport.h"

#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using TransformLocalWrite = TransformFixture;

// Systems interested in one kind of change each, registered once for the process.
const int* KindSystems()
{
    static const int systems[3] = {GetTransformChangeDispatch()->RegisterSystem(kChangePosition),
                                   GetTransformChangeDispatch()->RegisterSystem(kChangeRotation),
                                   GetTransformChangeDispatch()->RegisterSystem(kChangeScale)};
    return systems;
}

// A root with an inner node and a leaf under it, each with a listener logging "<prefix>..." and
// the interest of the three kind systems.
struct Twin
{
    Transform *root, *inner, *leaf;
    Twin(TransformFixture& f, const std::string& prefix)
    {
        root = f.Make((prefix + "root").c_str());
        inner = f.Make((prefix + "inner").c_str(), root);
        leaf = f.Make((prefix + "leaf").c_str(), inner);
        for (Transform* t : {root, inner, leaf})
            AddComponent<RecordingComponent>(t->GetGameObjectPtr(), t->GetGameObjectPtr()->GetName());
        for (Transform* t : {root, inner, leaf})
        {
            for (int k = 0; k < 3; ++k)
                GetTransformChangeDispatch()->SetSystemInterested(*t->GetHierarchy(), t->GetHierarchyIndex(),
                                                                  KindSystems()[k], true);
            t->SetLocalPositionRotationAndScale(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            t->SetHasChanged(false);
            for (int k = 0; k < 3; ++k)
                t->GetHierarchy()->SetSystemChanged(t->GetHierarchyIndex(), 1u << KindSystems()[k], false);
        }
    }
};

// The log with each entry's twin prefix ("a" or "b") taken off.
std::vector<std::string> Unprefixed(std::vector<std::string> log)
{
    for (std::string& entry : log)
        entry.erase(0, 1);
    return log;
}
} // namespace

TEST_F(TransformLocalWrite, StoresMarksAndCollectsAsTheSilentSettersDo)
{
    const Quaternionf unit(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    const struct Case
    {
        const char* what;
        bool onLeaf; // else the inner node, whose subtree is marked
        std::optional<Vector3f> position;
        std::optional<Quaternionf> rotation;
        std::optional<Vector3f> scale;
    } cases[] = {
        {"all three on a leaf", true, Vector3f(4, 5, 6), unit, Vector3f(2, 2, 2)},
        {"all three inside the tree", false, Vector3f(4, 5, 6), unit, Vector3f(-1, 2, 3)},
        {"a rotation of length 2 is normalised", true, std::nullopt, Quaternionf(0, 2, 0, 0), std::nullopt},
        {"a zero rotation becomes the identity", true, std::nullopt, Quaternionf(0, 0, 0, 0), Vector3f(1, 1, 1)},
        {"unchanged values mark nothing", false, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)},
        {"a mirroring scale alone", false, std::nullopt, std::nullopt, Vector3f(-2, -2, -2)},
        {"a position alone", true, Vector3f(0, 0, 0), std::nullopt, std::nullopt},
    };
    for (int k = 0; k < 3; ++k)
        ASSERT_GE(KindSystems()[k], 0);
    for (const Case& c : cases)
    {
        Twin batched(*this, "a"), silent(*this, "b");
        TestEventLog().clear();
        Transform& a = c.onLeaf ? *batched.leaf : *batched.inner;
        Transform& b = c.onLeaf ? *silent.leaf : *silent.inner;
        WriteLocalValuesWithoutNotification(a, c.position ? &*c.position : nullptr, c.rotation ? &*c.rotation : nullptr,
                                            c.scale ? &*c.scale : nullptr);
        if (c.position)
            b.SetLocalPositionWithoutNotification(*c.position);
        if (c.rotation)
            b.SetLocalRotationWithoutNotification(*c.rotation);
        if (c.scale)
            b.SetLocalScaleWithoutNotification(*c.scale);

        EXPECT_EQ(a.GetLocalPosition(), b.GetLocalPosition()) << c.what;
        ExpectNear(a.GetLocalRotation(), b.GetLocalRotation(), 1e-6f);
        EXPECT_EQ(a.GetLocalScale(), b.GetLocalScale()) << c.what;
        const TransformAccess ta = a.GetTransformAccess(), tb = b.GetTransformAccess();
        EXPECT_EQ(ta.hierarchy->ScaleFlags(ta.index), tb.hierarchy->m_ScaleFlags[tb.index]) << c.what;
        EXPECT_EQ(ta.hierarchy->m_PendingChangeFlags[ta.index], tb.hierarchy->m_PendingChangeFlags[tb.index]) << c.what;
        for (Transform* t : {batched.root, batched.inner, batched.leaf})
        {
            Transform* twin = t == batched.root ? silent.root : t == batched.inner ? silent.inner : silent.leaf;
            EXPECT_EQ(t->GetHasChanged(), twin->GetHasChanged()) << c.what;
            EXPECT_EQ(t->GetHierarchy()->m_SystemChanged[t->GetHierarchyIndex()],
                      twin->GetHierarchy()->m_SystemChanged[twin->GetHierarchyIndex()])
                << c.what;
        }
        EXPECT_TRUE(TestEventLog().empty()) << c.what << ": both are silent";
        batched.root->SendPendingTransformChanged(0);
        const std::vector<std::string> sent = Unprefixed(TestEventLog());
        TestEventLog().clear();
        silent.root->SendPendingTransformChanged(0);
        EXPECT_EQ(sent, Unprefixed(TestEventLog())) << c.what;
        TestEventLog().clear();
    }
}

TEST_F(TransformLocalWrite, AUnitRotationIsStoredAsGiven)
{
    Transform* t = Make("t");
    // Squared lengths a few units in the last place from one: as given; further off: normalised.
    for (const Quaternionf q : {Quaternionf(0.6f, 0.0f, 0.0f, 0.8f), Quaternionf(0.5f, 0.5f, 0.5f, 0.50000006f)})
    {
        ASSERT_TRUE(IsUnitRotation(q));
        WriteLocalValuesWithoutNotification(*t, nullptr, &q, nullptr);
        EXPECT_EQ(t->GetLocalRotation(), q);
    }
    const Quaternionf longer(0.0f, 0.0f, 0.0f, 1.001f);
    EXPECT_FALSE(IsUnitRotation(longer));
    WriteLocalValuesWithoutNotification(*t, nullptr, &longer, nullptr);
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
}

namespace
{
// Bit-for-bit equality of floats (so -0 differs from 0, and NaN equals the same NaN).
bool SameBits(const float* a, const float* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}
std::string Lanes(const float* v, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += std::to_string(v[i]) + " ";
    return s;
}
} // namespace

// The lane form stands for NormalizeSafeRotation: the same bits for every input.
TEST(TransformLocalWriteLanes, NormaliseAsTheScalarForm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Quaternionf rotations[] = {
        {0, 0, 0, 1},
        {0, 2, 0, 0},
        {1, 2, 3, 4},
        {0.6f, 0, 0, 0.8f},
        {0.5f, 0.5f, 0.5f, 0.50000006f},
        {0, 0, 0, 1.001f},
        {0, 0, 0, 0},
        {1e-16f, 0, 0, 0},
        {-0.0f, 0, 0, -3},
        {nan, 0, 0, 1},
        {inf, 0, 0, 1},
        {1e-20f, 1e-20f, 0, 1e-15f},
        {0.1f, -0.2f, 0.3f, 0.9f},
    };
    for (const Quaternionf& q : rotations)
    {
        const float4 lanes(q.x, q.y, q.z, q.w);
        const float s = (q.x * q.x + q.y * q.y) + (q.z * q.z + q.w * q.w);
        EXPECT_EQ(IsUnitRotation(q), s >= 1.0f - 4.8e-7f && s <= 1.0f + 4.8e-7f) << q.x << " " << q.w;
        float got[4];
        NormalizeSafeRotationLanes(lanes).Store(got);
        const Quaternionf want = NormalizeSafeRotation(q);
        EXPECT_TRUE(SameBits(got, &want.x, 4)) << Lanes(got, 4) << "against " << Lanes(&want.x, 4);
    }
}

// The write leaves scale flags unclassified for their readers: every scale, NaN and signed zeros
// included (and whatever the unused fourth lane holds), reads as the setter's classification on
// its node, combined with an ancestor's and a descendant's, and after the node moved to another
// block and to a block of its own, as a twin written by the setter reads.
TEST_F(TransformLocalWrite, ScalesWrittenUnclassifiedReadAsTheSetterClassifiedThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f scales[] = {
        {1, 1, 1},
        {2, 2, 2},
        {1.00005f, 1, 1},
        {1.0002f, 1, 1},
        {1.0002f, 1.0002f, 1.0002f},
        {1.00005f, 1.00005f, 1.00005f},
        {1, 1.00009f, 0.99992f},
        {-1, -1, -1},
        {-1, -1, 1},
        {-1, 1, 1},
        {-0.0f, 1, 1},
        {-0.0f, -0.0f, 1},
        {0, 0, 0},
        {nan, 1, 1},
        {1, nan, nan},
        {inf, inf, inf},
        {-inf, 1, 1},
        {3, 1, 1},
        {1e-30f, 1e-30f, 1e-30f},
    };
    const auto expectSameFlags = [](const Twin& a, const Twin& b, const std::string& what)
    {
        for (Transform* t : {a.root, a.inner, a.leaf})
        {
            Transform* twin = t == a.root ? b.root : t == a.inner ? b.inner : b.leaf;
            const TransformAccess ta = t->GetTransformAccess(), tb = twin->GetTransformAccess();
            EXPECT_EQ(ta.hierarchy->ScaleFlags(ta.index), tb.hierarchy->m_ScaleFlags[tb.index]) << what;
            EXPECT_EQ(t->GetCombinedScaleFlags(), twin->GetCombinedScaleFlags()) << what;
        }
    };
    for (const Vector3f& s : scales)
        for (float w : {0.0f, nan, -5.0f})
        {
            const std::string what =
                std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(s.z) + " w " + std::to_string(w);
            Twin written(*this, "a"), set(*this, "b");
            for (Twin* t : {&written, &set})
                t->root->SetLocalScaleWithoutNotification(Vector3f(-1, 1, 1));
            const float4 lanes(s.x, s.y, s.z, w);
            const LocalValuesWrite record{written.inner->GetTransformAccess().index, -1, -1, 0};
            WriteLocalValuesWithoutNotification(*written.root->GetHierarchy(), &record, 1,
                                                LocalValueLanes{nullptr, 0, nullptr, 0, &lanes, 1});
            set.inner->SetLocalScaleWithoutNotification(s);
            EXPECT_EQ(set.inner->GetHierarchy()->m_ScaleFlags[set.inner->GetHierarchyIndex()], ClassifyScale(s));
            expectSameFlags(written, set, what);

            Twin elsewhere(*this, "c"), elsewhereToo(*this, "d");
            EXPECT_TRUE(written.inner->SetParent(elsewhere.leaf, Transform::kLocalPositionStays));
            EXPECT_TRUE(set.inner->SetParent(elsewhereToo.leaf, Transform::kLocalPositionStays));
            ASSERT_EQ(written.inner->GetHierarchy(), elsewhere.root->GetHierarchy());
            expectSameFlags(written, set, what + ", moved into another tree");
            EXPECT_TRUE(written.inner->SetParent(nullptr, Transform::kLocalPositionStays));
            EXPECT_TRUE(set.inner->SetParent(nullptr, Transform::kLocalPositionStays));
            expectSameFlags(written, set, what + ", a root of its own");
        }
}

// A run of writes from value arrays against the single write per record (itself tested against
// the setters above): twin trees end with the same node records bit for bit (pad lanes included),
// scale flags, change bits, combined bits and collected messages.
TEST_F(TransformLocalWrite, ARunWritesAsTheSingleWritesDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fourth lanes of positions and scales are NaN: never part of a value.
    const float4 positions[] = {float4(4, 5, 6, nan), float4(1, 2, 3, nan), float4(-0.0f, 2, 3, nan)};
    const float4 rotations[] = {float4(0, 0.70710678f, 0, 0.70710678f), float4(0, 2, 0, 0), float4(0, 0, 0, 1)};
    const float4 scales[] = {float4(2, 2, 2, nan), float4(-1, 2, 3, nan), float4(1, 1, 1, nan)};
    const LocalValueLanes values{positions, 3, rotations, 3, scales, 3};
    enum Node : uint32_t
    {
        kInner,
        kLeaf
    };
    const struct Case
    {
        const char* what;
        std::vector<std::pair<Node, LocalValuesWrite>> writes; // node filled in per tree
    } cases[] = {
        {"all three on each node", {{kLeaf, {0, 0, 0, 0}}, {kInner, {0, 1, 1, 1}}}},
        {"unchanged values mark nothing; -0 equals 0 and is not stored",
         {{kInner, {0, 1, 2, 2}}, {kLeaf, {0, 2, -1, -1}}}},
        {"missing and out-of-range places write nothing", {{kLeaf, {0, -1, 3, 0}}, {kInner, {0, 7, -1, 9}}}},
        {"a node written twice keeps the later values", {{kLeaf, {0, 0, 1, 0}}, {kLeaf, {0, 1, 0, 1}}}},
    };
    for (const Case& c : cases)
    {
        Twin run(*this, "a"), single(*this, "b");
        for (Twin* t : {&run, &single})
        {
            TransformHierarchy& h = *t->root->GetHierarchy();
            h.m_LocalTRS[t->inner->GetHierarchyIndex()].positionPad = 7.0f;
            h.m_LocalTRS[t->leaf->GetHierarchyIndex()].scalePad = -7.0f;
            h.m_CombinedSystemChanged = 0;
        }
        TestEventLog().clear();
        const auto nodeOf = [](const Twin& t, Node n) -> uint32_t
        { return (n == kInner ? t.inner : t.leaf)->GetTransformAccess().index; };
        const TransformTRS before[2] = {run.root->GetHierarchy()->m_LocalTRS[nodeOf(run, kInner)],
                                        run.root->GetHierarchy()->m_LocalTRS[nodeOf(run, kLeaf)]};
        std::vector<LocalValuesWrite> records;
        for (const auto& [n, w] : c.writes)
        {
            records.push_back(w);
            records.back().node = nodeOf(run, n);
        }
        WriteLocalValuesWithoutNotification(*run.root->GetHierarchy(), records.data(), records.size(), values);
        for (const auto& [n, w] : c.writes)
        {
            const auto at = [](const float4* a, int32_t place, float(&out)[4]) -> const float*
            {
                if (place < 0 || place >= 3)
                    return nullptr;
                a[place].Store(out);
                return out;
            };
            float p[4], r[4], s[4];
            const float* pp = at(positions, w.position, p);
            const float* rp = at(rotations, w.rotation, r);
            const float* sp = at(scales, w.scale, s);
            const Vector3f pv = pp ? Vector3f(p[0], p[1], p[2]) : Vector3f();
            const Quaternionf rv = rp ? Quaternionf(r[0], r[1], r[2], r[3]) : Quaternionf();
            const Vector3f sv = sp ? Vector3f(s[0], s[1], s[2]) : Vector3f();
            WriteLocalValuesWithoutNotification(TransformAccess{single.root->GetHierarchy(), nodeOf(single, n)},
                                                pp ? &pv : nullptr, rp ? &rv : nullptr, sp ? &sv : nullptr);
        }

        const TransformHierarchy &a = *run.root->GetHierarchy(), &b = *single.root->GetHierarchy();
        EXPECT_EQ(a.m_CombinedSystemChanged, b.m_CombinedSystemChanged) << c.what;
        for (Node n : {kInner, kLeaf})
        {
            const uint32_t i = nodeOf(run, n), j = nodeOf(single, n);
            const float* x = reinterpret_cast<const float*>(&a.m_LocalTRS[i]);
            const float* y = reinterpret_cast<const float*>(&b.m_LocalTRS[j]);
            EXPECT_TRUE(SameBits(x, y, 12)) << c.what << ": " << Lanes(x, 12) << "against " << Lanes(y, 12);
            // A stored position or scale leaves its pad +0; one not stored keeps what its pad held.
            const float* was = reinterpret_cast<const float*>(&before[n]);
            for (int v : {0, 8})
            {
                const float zero = 0.0f;
                const float* pad = SameBits(x + v, was + v, 3) ? was + v + 3 : &zero;
                EXPECT_TRUE(SameBits(x + v + 3, pad, 1)) << c.what << ", vector at " << v << ": " << Lanes(x, 12);
            }
            EXPECT_EQ(a.ScaleFlags(i), b.ScaleFlags(j)) << c.what;
            EXPECT_EQ(a.m_PendingChangeFlags[i], b.m_PendingChangeFlags[j]) << c.what;
        }
        for (Transform* t : {run.root, run.inner, run.leaf})
        {
            Transform* twin = t == run.root ? single.root : t == run.inner ? single.inner : single.leaf;
            EXPECT_EQ(a.m_SystemChanged[t->GetHierarchyIndex()], b.m_SystemChanged[twin->GetHierarchyIndex()])
                << c.what;
        }
        EXPECT_TRUE(TestEventLog().empty()) << c.what << ": both are silent";
        run.root->SendPendingTransformChanged(0);
        const std::vector<std::string> sent = Unprefixed(TestEventLog());
        TestEventLog().clear();
        single.root->SendPendingTransformChanged(0);
        EXPECT_EQ(sent, Unprefixed(TestEventLog())) << c.what;
        TestEventLog().clear();
    }
}

// The edges of the single write against the silent setters, bit for bit: NaN, signed zeros and
// denormals over earlier values, and rotations just outside the unit check (normalised by both).
TEST_F(TransformLocalWrite, MatchesTheSettersBitForBitAtTheEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const Vector3f zero(0, 0, 0), one(1, 1, 1);
    constexpr std::nullopt_t none = std::nullopt;
    const struct Case
    {
        const char* what;
        Vector3f priorPosition, priorScale;
        std::optional<Vector3f> position;
        std::optional<Quaternionf> rotation;
        std::optional<Vector3f> scale;
    } cases[] = {
        {"-0 over 0 is no change", zero, {0, 1, 1}, Vector3f(-0.0f, 0, -0.0f), none, Vector3f(-0.0f, 1, 1)},
        {"0 over -0 is no change", {-0.0f, 0, 0}, {-0.0f, 1, 1}, zero, none, Vector3f(0, 1, 1)},
        {"NaN over NaN is stored again",
         {nan, 0, 0},
         {1, nan, 1},
         Vector3f(nan, 0, 0),
         Quaternionf(nan, 0, 0, 1),
         Vector3f(1, nan, 1)},
        {"a negative NaN scale mirrors", zero, one, none, none, Vector3f(-nan, 1, 1)},
        {"denormals", zero, one, Vector3f(tiny, -tiny, 0), Quaternionf(tiny, 0, 0, 0), Vector3f(tiny, tiny, tiny)},
        {"a rotation just longer than the unit check", zero, one, none, Quaternionf(0, 0, 0, 1.0000003f), none},
        {"a rotation just shorter than the unit check", zero, one, none, Quaternionf(0.5f, 0.5f, 0.5f, 0.4999994f),
         none},
        {"a rotation of squared length 1e-30", zero, one, none, Quaternionf(1e-15f, 0, 0, 0), none},
    };
    for (const Case& c : cases)
    {
        Twin batched(*this, "a"), silent(*this, "b");
        Transform& a = *batched.leaf;
        Transform& b = *silent.leaf;
        for (Transform* t : {&a, &b})
        {
            t->SetLocalPositionWithoutNotification(c.priorPosition);
            t->SetLocalScaleWithoutNotification(c.priorScale);
        }
        if (c.rotation)
        {
            ASSERT_FALSE(IsUnitRotation(*c.rotation)) << c.what;
        }
        TestEventLog().clear();
        WriteLocalValuesWithoutNotification(a, c.position ? &*c.position : nullptr, c.rotation ? &*c.rotation : nullptr,
                                            c.scale ? &*c.scale : nullptr);
        if (c.position)
            b.SetLocalPositionWithoutNotification(*c.position);
        if (c.rotation)
            b.SetLocalRotationWithoutNotification(*c.rotation);
        if (c.scale)
            b.SetLocalScaleWithoutNotification(*c.scale);

        const TransformAccess ta = a.GetTransformAccess(), tb = b.GetTransformAccess();
        const float* x = reinterpret_cast<const float*>(&ta.hierarchy->m_LocalTRS[ta.index]);
        const float* y = reinterpret_cast<const float*>(&tb.hierarchy->m_LocalTRS[tb.index]);
        EXPECT_TRUE(SameBits(x, y, 12)) << c.what << ": " << Lanes(x, 12) << "against " << Lanes(y, 12);
        EXPECT_EQ(ta.hierarchy->ScaleFlags(ta.index), tb.hierarchy->m_ScaleFlags[tb.index]) << c.what;
        EXPECT_EQ(ta.hierarchy->m_PendingChangeFlags[ta.index], tb.hierarchy->m_PendingChangeFlags[tb.index]) << c.what;
        EXPECT_EQ(ta.hierarchy->m_SystemChanged[ta.index], tb.hierarchy->m_SystemChanged[tb.index]) << c.what;
        EXPECT_TRUE(TestEventLog().empty()) << c.what << ": both are silent";
        batched.root->SendPendingTransformChanged(0);
        const std::vector<std::string> sent = Unprefixed(TestEventLog());
        TestEventLog().clear();
        silent.root->SendPendingTransformChanged(0);
        EXPECT_EQ(sent, Unprefixed(TestEventLog())) << c.what;
        TestEventLog().clear();
    }
}

namespace
{
// root -> a -> a1 -> a11, a -> a2, root -> b -> b1, root -> c; every node interested in the kind
// systems, but c not in rotations and a2 not in scales.
struct Branches
{
    enum Node : int
    {
        kRoot,
        kA,
        kA1,
        kA11,
        kA2,
        kB,
        kB1,
        kC,
        kCount
    };
    Transform* nodes[kCount];
    explicit Branches(TransformFixture& f)
    {
        const int parents[kCount] = {-1, kRoot, kA, kA1, kA, kRoot, kB, kRoot};
        for (int n = 0; n < kCount; ++n)
            nodes[n] = f.Make(("n" + std::to_string(n)).c_str(), parents[n] < 0 ? nullptr : nodes[parents[n]]);
        for (int n = 0; n < kCount; ++n)
        {
            TransformHierarchy& h = *nodes[n]->GetHierarchy();
            const uint32_t i = nodes[n]->GetTransformAccess().index;
            for (int k = 0; k < 3; ++k)
            {
                const bool interested = !(n == kC && k == 1) && !(n == kA2 && k == 2);
                GetTransformChangeDispatch()->SetSystemInterested(h, i, KindSystems()[k], interested);
            }
            nodes[n]->SetHasChanged(false);
            for (int k = 0; k < 3; ++k)
                h.SetSystemChanged(i, 1u << KindSystems()[k], false);
            h.m_PendingChangeFlags[i] = 0;
        }
        nodes[0]->GetHierarchy()->m_CombinedSystemChanged = 0;
    }
    uint32_t Index(int n) const { return nodes[n]->GetTransformAccess().index; }
};
} // namespace

// A run's changed inner nodes mark their subtrees together, each node once: every node's change
// bits, the combined bits and the pending flags are those of the single writes, whatever the order
// of ancestors and descendants, across sibling subtrees, with a node listed twice and with more
// marks than one batch holds.
TEST_F(TransformLocalWrite, ARunMarksNestedSubtreesAsTheSingleWritesDo)
{
    const float4 positions[] = {float4(1, 2, 3, 0), float4(4, 5, 6, 0)};
    const float4 rotations[] = {float4(0, 0.6f, 0, 0.8f), float4(0.6f, 0, 0, 0.8f)};
    const float4 scales[] = {float4(2, 2, 2, 0), float4(3, 1, 1, 0)};
    const LocalValueLanes values{positions, 2, rotations, 2, scales, 2};
    using B = Branches;
    // A record: the node and the kind written (0 position, 1 rotation, 2 scale), from place
    // `which`.
    struct Write
    {
        int node, kind, which;
    };
    // The root's scale first, then a1's position changing back and forth, then b's rotation.
    std::vector<Write> many = {{B::kRoot, 2, 0}};
    for (int i = 0; i < 150; ++i)
        many.push_back(Write{B::kA1, 0, i % 2});
    many.push_back(Write{B::kB, 1, 0});
    const struct Case
    {
        const char* what;
        std::vector<Write> writes;
    } cases[] = {
        {"ancestors first, each adding kinds", {{B::kRoot, 0, 0}, {B::kA, 1, 0}, {B::kA1, 2, 0}}},
        {"descendants first", {{B::kA1, 2, 0}, {B::kA, 0, 0}, {B::kRoot, 1, 0}}},
        {"a descendant adding nothing", {{B::kA, 2, 0}, {B::kA1, 0, 0}, {B::kB, 0, 0}}},
        {"sibling subtrees and leaves between", {{B::kA, 2, 0}, {B::kA11, 1, 0}, {B::kB, 0, 0}, {B::kC, 1, 0}}},
        {"an inner node twice", {{B::kA1, 0, 0}, {B::kA, 0, 0}, {B::kA1, 1, 0}, {B::kA, 2, 1}}},
        {"more marks than a batch", many},
    };
    for (const Case& c : cases)
    {
        Branches run(*this), single(*this);
        std::vector<LocalValuesWrite> records;
        for (const Write& w : c.writes)
        {
            LocalValuesWrite r{run.Index(w.node), -1, -1, -1};
            (w.kind == 0 ? r.position : w.kind == 1 ? r.rotation : r.scale) = w.which;
            records.push_back(r);
            float l[4];
            (w.kind == 0 ? positions : w.kind == 1 ? rotations : scales)[w.which].Store(l);
            const Vector3f v(l[0], l[1], l[2]);
            const Quaternionf q(l[0], l[1], l[2], l[3]);
            WriteLocalValuesWithoutNotification(single.nodes[w.node]->GetTransformAccess(), w.kind == 0 ? &v : nullptr,
                                                w.kind == 1 ? &q : nullptr, w.kind == 2 ? &v : nullptr);
        }
        TransformHierarchy &a = *run.nodes[0]->GetHierarchy(), &b = *single.nodes[0]->GetHierarchy();
        WriteLocalValuesWithoutNotification(a, records.data(), records.size(), values);
        EXPECT_EQ(a.m_CombinedSystemChanged, b.m_CombinedSystemChanged) << c.what;
        for (int n = 0; n < B::kCount; ++n)
        {
            EXPECT_EQ(a.m_SystemChanged[run.Index(n)], b.m_SystemChanged[single.Index(n)]) << c.what << ", node " << n;
            EXPECT_EQ(a.m_PendingChangeFlags[run.Index(n)], b.m_PendingChangeFlags[single.Index(n)])
                << c.what << ", node " << n;
        }
    }
}

// The animation output writes Animators' runs on jobs at once, each into its own block: threads
// writing chains' runs in parallel (their subtree marks on each thread's own stack) end with each
// chain's bits as one thread writing alone gives.
TEST_F(TransformLocalWrite, RunsOfSeparateBlocksWriteInParallel)
{
    constexpr int kThreads = 4, kChainLength = 12, kRounds = 200;
    const float4 positions[] = {float4(1, 2, 3, 0), float4(4, 5, 6, 0)};
    const float4 rotations[] = {float4(0, 0.6f, 0, 0.8f), float4(0.6f, 0, 0, 0.8f)};
    const float4 scales[] = {float4(1, 2, 1, 0), float4(2, 1, 2, 0)};
    const LocalValueLanes frames[2] = {{positions, 1, rotations, 1, nullptr, 0},
                                       {positions + 1, 1, rotations + 1, 1, nullptr, 0}};
    // The shaped form too: every place present.
    const LocalValueLanes fullFrames[2] = {{positions, 1, rotations, 1, scales, 1},
                                           {positions + 1, 1, rotations + 1, 1, scales + 1, 1}};
    struct Chain
    {
        Transform* root;
        std::vector<Transform*> nodes;
        std::vector<LocalValuesWrite> writes, full;
        LocalValuesRunShape shape;
    };
    // One chain per thread and a reference chain written alone.
    std::vector<Chain> chains(kThreads + 1);
    for (size_t c = 0; c < chains.size(); ++c)
    {
        Chain& chain = chains[c];
        chain.root = Make(("chain" + std::to_string(c)).c_str());
        Transform* parent = chain.root;
        for (int i = 0; i < kChainLength; ++i)
        {
            parent = Make(("link" + std::to_string(i)).c_str(), parent);
            chain.nodes.push_back(parent);
            for (int k = 0; k < 2; ++k)
                GetTransformChangeDispatch()->SetSystemInterested(*parent->GetHierarchy(), parent->GetHierarchyIndex(),
                                                                  KindSystems()[k], true);
        }
        // Every other link writes its position, the rest their rotation.
        for (int i = 0; i < kChainLength; ++i)
            chain.writes.push_back(LocalValuesWrite{chain.nodes[i]->GetTransformAccess().index, i % 2 == 0 ? 0 : -1,
                                                    i % 2 == 0 ? -1 : 0, -1});
        // The last three links with all their values, shaped once.
        for (int i = kChainLength - 3; i < kChainLength; ++i)
            chain.full.push_back(LocalValuesWrite{chain.nodes[i]->GetTransformAccess().index, 0, 0, 0});
        chain.shape = ShapeLocalValuesRun(chain.full.data(), chain.full.size());
        EXPECT_NE(int(chain.shape.form), int(LocalValuesRunForm::kChecked));
    }
    const auto writeRounds = [&](Chain& chain)
    {
        TransformHierarchy& h = *chain.root->GetHierarchy();
        for (int round = 0; round < kRounds; ++round)
        {
            WriteLocalValuesWithoutNotification(h, chain.writes.data(), chain.writes.size(), frames[round % 2]);
            WriteLocalValuesWithoutNotification(h, chain.full.data(), chain.full.size(), fullFrames[round % 2],
                                                chain.shape);
            for (const Transform* t : chain.nodes)
                h.m_SystemChanged[t->GetTransformAccess().index] &= ~(1u << KindSystems()[1]);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(writeRounds, std::ref(chains[t]));
    for (std::thread& t : threads)
        t.join();
    writeRounds(chains[kThreads]);
    const Chain& reference = chains[kThreads];
    const TransformHierarchy& r = *reference.root->GetHierarchy();
    for (int t = 0; t < kThreads; ++t)
    {
        const TransformHierarchy& h = *chains[t].root->GetHierarchy();
        EXPECT_EQ(h.m_CombinedSystemChanged, r.m_CombinedSystemChanged) << "thread " << t;
        for (int i = 0; i < kChainLength; ++i)
        {
            const uint32_t a = chains[t].nodes[i]->GetTransformAccess().index;
            const uint32_t b = reference.nodes[i]->GetTransformAccess().index;
            EXPECT_EQ(h.m_SystemChanged[a], r.m_SystemChanged[b]) << "thread " << t << ", link " << i;
            EXPECT_EQ(h.m_PendingChangeFlags[a], r.m_PendingChangeFlags[b]) << "thread " << t << ", link " << i;
            EXPECT_EQ(std::memcmp(&h.m_LocalTRS[a], &r.m_LocalTRS[b], sizeof(TransformTRS)), 0)
                << "thread " << t << ", link " << i;
        }
    }
}

// The unchecked run forms against the single writes over random and flat trees, frame after frame:
// the run is shaped once (as when resolved), its value arrays change, interests change between
// frames (from none to some too), and both trees end each frame with the same node records bit
// for bit, scale flags, pending flags, change bits and combined bits, and send the same messages.
TEST_F(TransformLocalWrite, ShapedRunsWriteAsTheSingleWritesDo)
{
    constexpr int kNodes = 14;
    constexpr uint32_t kValues = 10;
    enum Order
    {
        kInOrder,  // nodes and places one after another
        kShuffled, // every place, in no order
        kTwice,    // a node written twice
        kBeyond,   // a place past the shorter arrays of the last frame
        kMissing,  // a record without a rotation
    };
    enum Growth
    {
        kStays,
        kNewChild,   // a written leaf gets a new child before the last frame
        kMovedChild, // an unwritten leaf of the block is moved under a written one instead
    };
    enum Interests
    {
        kSome,     // each node each kind system at random, again each frame
        kFromNone, // no system at all, then one node's in the last frame
    };
    const struct Case
    {
        const char* what;
        Order order;
        bool flat; // every node the root's child: leaves only
        Growth grow;
        Interests interests;
        LocalValuesRunForm form;
    } cases[] = {
        {"consecutive nodes and places", kInOrder, false, kStays, kSome, LocalValuesRunForm::kConsecutive},
        {"consecutive leaves", kInOrder, true, kStays, kSome, LocalValuesRunForm::kConsecutive},
        {"consecutive leaves, one growing a child", kInOrder, true, kNewChild, kSome, LocalValuesRunForm::kConsecutive},
        {"consecutive leaves, no interest, then some", kInOrder, true, kStays, kFromNone,
         LocalValuesRunForm::kConsecutive},
        {"every place, shuffled", kShuffled, false, kStays, kSome, LocalValuesRunForm::kFull},
        {"shuffled leaves, no interest, then some", kShuffled, true, kStays, kFromNone, LocalValuesRunForm::kFull},
        {"shuffled leaves, one growing a child", kShuffled, true, kNewChild, kSome, LocalValuesRunForm::kFull},
        {"consecutive leaves, a sibling moved under one", kInOrder, true, kMovedChild, kSome,
         LocalValuesRunForm::kConsecutive},
        {"shuffled leaves, a sibling moved under one", kShuffled, true, kMovedChild, kSome, LocalValuesRunForm::kFull},
        {"inner nodes, no interest, then some", kShuffled, false, kStays, kFromNone, LocalValuesRunForm::kFull},
        {"a node written twice", kTwice, false, kStays, kSome, LocalValuesRunForm::kFull},
        {"a place beyond a shorter array", kBeyond, false, kStays, kSome, LocalValuesRunForm::kConsecutive},
        {"a missing place", kMissing, false, kStays, kSome, LocalValuesRunForm::kChecked},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 3; ++k)
        ASSERT_GE(KindSystems()[k], 0);
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 4; ++seed)
        {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            const auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
            // Twin random trees: each node's parent one of the nodes before it.
            std::vector<Transform*> trees[2];
            std::vector<uint32_t> parents(kNodes, 0);
            for (int i = 1; i < kNodes; ++i)
                parents[i] = c.flat ? 0 : below(uint32_t(i));
            for (int t = 0; t < 2; ++t)
            {
                for (int i = 0; i < kNodes; ++i)
                    trees[t].push_back(Make((std::string(t == 0 ? "a" : "b") + std::to_string(i)).c_str(),
                                            i == 0 ? nullptr : trees[t][parents[i]]));
                for (Transform* x : trees[t])
                    AddComponent<RecordingComponent>(x->GetGameObjectPtr(), x->GetGameObjectPtr()->GetName());
            }
            TransformHierarchy* h[2] = {trees[0][0]->GetHierarchy(), trees[1][0]->GetHierarchy()};
            // Tree positions by node, in node order (the order of the block).
            std::vector<int> byNode(kNodes);
            for (int i = 0; i < kNodes; ++i)
            {
                ASSERT_LT(trees[0][i]->GetHierarchyIndex(), kNodes);
                byNode[trees[0][i]->GetHierarchyIndex()] = i;
            }
            const auto setInterests = [&](int frame)
            {
                if (c.grow != kStays && frame != 0)
                    return; // the growth alone moves the mark version
                if (c.interests == kFromNone)
                {
                    // Every system off (the has-changed one too), then one node's kind systems on.
                    for (int i = 0; i < kNodes; ++i)
                        for (int system = 0; system < 32; ++system)
                            for (int t = 0; t < 2; ++t)
                                GetTransformChangeDispatch()->SetSystemInterested(
                                    *h[t], uint32_t(trees[t][i]->GetHierarchyIndex()), system,
                                    frame == 3 && i == byNode[5] &&
                                        (system == KindSystems()[0] || system == KindSystems()[1] ||
                                         system == KindSystems()[2]));
                    return;
                }
                for (int i = 0; i < kNodes; ++i)
                    for (int k = 0; k < 3; ++k)
                    {
                        const bool on = below(3) != 0;
                        for (int t = 0; t < 2; ++t)
                            GetTransformChangeDispatch()->SetSystemInterested(
                                *h[t], uint32_t(trees[t][i]->GetHierarchyIndex()), KindSystems()[k], on);
                    }
            };
            setInterests(0);
            // The records: nodes 1 .. 9 of the block (the root's node 0 is never written).
            std::vector<LocalValuesWrite> writes;
            std::vector<int> order(9);
            for (int i = 0; i < 9; ++i)
                order[i] = i;
            if (c.order == kShuffled || c.order == kTwice || c.order == kMissing)
                std::shuffle(order.begin(), order.end(), random);
            for (int i = 0; i < 9; ++i)
            {
                const int32_t place = c.order == kInOrder || c.order == kBeyond ? i : int32_t(below(kValues));
                writes.push_back(LocalValuesWrite{uint32_t(1 + order[i]), place, place, place});
            }
            if (c.order == kShuffled)
                for (LocalValuesWrite& w : writes)
                    w.rotation = int32_t(below(kValues)), w.scale = int32_t(below(kValues));
            if (c.order == kTwice)
                writes.push_back(LocalValuesWrite{writes[2].node, 7, 6, 5});
            if (c.order == kMissing)
                writes[4].rotation = -1;
            LocalValuesRunShape shape = ShapeLocalValuesRun(writes.data(), writes.size());
            ASSERT_EQ(int(shape.form), int(c.form));

            // Frame values: random, some the values already stored, rotations of any length, NaN
            // fourth lanes; the third frame repeats the second, the last the first.
            const auto frameValues = [&](float4* p, float4* r, float4* s)
            {
                const auto value = [&] { return float(int(below(7)) - 3) * 0.5f; };
                for (uint32_t v = 0; v < kValues; ++v)
                {
                    p[v] = below(4) == 0 ? float4(0, 0, 0, nan) : float4(value(), value(), -0.0f, nan);
                    r[v] = below(4) == 0 ? float4(0, 0, 0, 1) : float4(value(), value(), value(), value());
                    s[v] = below(4) == 0 ? float4(1, 1, 1, nan) : float4(value(), 1, value(), nan);
                }
            };
            float4 positions[4][kValues], rotations[4][kValues], scales[4][kValues];
            for (int f = 0; f < 2; ++f)
                frameValues(positions[f], rotations[f], scales[f]);
            for (int f = 2; f < 4; ++f)
                for (uint32_t v = 0; v < kValues; ++v)
                {
                    const int from = f == 2 ? 1 : 0;
                    positions[f][v] = positions[from][v], rotations[f][v] = rotations[from][v];
                    scales[f][v] = scales[from][v];
                }
            for (int f = 0; f < 4; ++f)
            {
                if (c.grow == kMovedChild && f == 3)
                    for (int t = 0; t < 2; ++t)
                    {
                        // Within the block: only deep child counts change, no node moves.
                        Transform* moved = trees[t][byNode[12]];
                        ASSERT_TRUE(moved->SetParent(trees[t][byNode[3]], Transform::kLocalPositionStays));
                        ASSERT_EQ(moved->GetHierarchy(), h[t]);
                        ASSERT_EQ(h[t]->m_DeepChildCount[trees[t][byNode[3]]->GetHierarchyIndex()], 2u);
                        h[t]->m_SystemChanged[moved->GetHierarchyIndex()] = 0;
                    }
                if (c.grow == kNewChild && f == 3)
                    for (int t = 0; t < 2; ++t)
                    {
                        // In the same block: the records stay where they are.
                        trees[t].push_back(Make(t == 0 ? "agrown" : "bgrown", trees[t][byNode[3]]));
                        ASSERT_EQ(trees[t][0]->GetHierarchy(), h[t]);
                        ASSERT_EQ(h[t]->m_DeepChildCount[trees[t][byNode[3]]->GetHierarchyIndex()], 2u);
                        // Its change bits taken back: only the writes below set them again.
                        h[t]->m_SystemChanged[trees[t].back()->GetHierarchyIndex()] = 0;
                    }
                const uint32_t n = c.order == kBeyond && f == 3 ? 6 : kValues;
                const LocalValueLanes values{positions[f], n, rotations[f], n, scales[f], n};
                TestEventLog().clear();
                WriteLocalValuesWithoutNotification(*h[0], writes.data(), writes.size(), values, shape);
                for (const LocalValuesWrite& w : writes)
                {
                    const auto at = [n](const float4* a, int32_t place, float(&out)[4]) -> const float*
                    {
                        if (place < 0 || uint32_t(place) >= n)
                            return nullptr;
                        a[place].Store(out);
                        return out;
                    };
                    float p[4], r[4], s[4];
                    const float* pp = at(positions[f], w.position, p);
                    const float* rp = at(rotations[f], w.rotation, r);
                    const float* sp = at(scales[f], w.scale, s);
                    const Vector3f pv = pp ? Vector3f(p[0], p[1], p[2]) : Vector3f();
                    const Quaternionf rv = rp ? Quaternionf(r[0], r[1], r[2], r[3]) : Quaternionf();
                    const Vector3f sv = sp ? Vector3f(s[0], s[1], s[2]) : Vector3f();
                    const uint32_t twin = uint32_t(trees[1][byNode[w.node]]->GetHierarchyIndex());
                    WriteLocalValuesWithoutNotification(TransformAccess{h[1], twin}, pp ? &pv : nullptr,
                                                        rp ? &rv : nullptr, sp ? &sv : nullptr);
                }
                EXPECT_TRUE(TestEventLog().empty()) << "frame " << f << ": both are silent";
                EXPECT_EQ(h[0]->m_CombinedSystemChanged, h[1]->m_CombinedSystemChanged) << "frame " << f;
                for (size_t i = 0; i < trees[0].size(); ++i)
                {
                    const uint32_t x = uint32_t(trees[0][i]->GetHierarchyIndex());
                    const uint32_t y = uint32_t(trees[1][i]->GetHierarchyIndex());
                    const float* a = reinterpret_cast<const float*>(&h[0]->m_LocalTRS[x]);
                    const float* b = reinterpret_cast<const float*>(&h[1]->m_LocalTRS[y]);
                    EXPECT_TRUE(SameBits(a, b, 12))
                        << "frame " << f << ", node " << i << ": " << Lanes(a, 12) << "against " << Lanes(b, 12);
                    EXPECT_EQ(h[0]->ScaleFlags(x), h[1]->ScaleFlags(y)) << "frame " << f << ", node " << i;
                    EXPECT_EQ(h[0]->m_PendingChangeFlags[x], h[1]->m_PendingChangeFlags[y])
                        << "frame " << f << ", node " << i;
                    EXPECT_EQ(h[0]->m_SystemChanged[x], h[1]->m_SystemChanged[y]) << "frame " << f << ", node " << i;
                }
                trees[0][0]->SendPendingTransformChanged(0);
                const std::vector<std::string> sent = Unprefixed(TestEventLog());
                TestEventLog().clear();
                trees[1][0]->SendPendingTransformChanged(0);
                EXPECT_EQ(sent, Unprefixed(TestEventLog())) << "frame " << f;
                TestEventLog().clear();
                setInterests(f + 1);
            }
        }
}

// A follower that asks again each frame (an audio source re-placing on a moving node) leaves the
// interests as they are: the block's mark version must stay, or every shaped run of the block
// looks at all its nodes again every frame. A real change moves it.
TEST_F(TransformLocalWrite, TheMarkVersionMovesOnlyWhenAnInterestChanges)
{
    Transform* root = Make("root");
    Transform* leaf = Make("leaf", root);
    TransformHierarchy& h = *root->GetHierarchy();
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    const uint32_t node = leaf->GetTransformAccess().index;
    const int system = KindSystems()[0];
    ASSERT_GE(system, 0);
    dispatch.SetSystemInterested(h, node, system, false);
    const struct
    {
        const char* what;
        bool interested;
        bool moves;
    } steps[] = {
        {"off again", false, false},   {"on", true, true},   {"on again", true, false},
        {"on once more", true, false}, {"off", false, true}, {"off again", false, false},
    };
    for (const auto& step : steps)
    {
        const uint32_t before = h.m_MarkVersion;
        dispatch.SetSystemInterested(h, node, system, step.interested);
        EXPECT_EQ(h.m_MarkVersion != before, step.moves) << step.what;
        EXPECT_EQ(dispatch.IsSystemInterested(h, node, system), step.interested) << step.what;
    }
}
