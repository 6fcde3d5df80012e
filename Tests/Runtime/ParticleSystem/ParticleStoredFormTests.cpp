/*
 * Checks how a particle system's settings, modules and curves survive being written as a binary
 * record and read back. Small stand-alone structs describe current and earlier record layouts; the
 * helpers turn them into bytes and a type tree, then load those bytes by plain stream,
 * byte-swapped stream, or a tolerant reader that follows the stored tree. The tests compare the
 * loaded object with the source, covering version upgrades, range checks, missing nodes, reference
 * remapping and randomly damaged data. Two further tests pin down the playback clock and the
 * constructed defaults, on which several loading tests silently depend. Each test builds its own
 * objects, so they can run in any order.
 */
#include "Runtime/Core/Math/Random.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/StoredFormTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The particle system component's fields after its base fields, as the component will hold them.
struct StoredSystem
{
    ParticleSystemSettings settings;
    ParticlePlaybackState state;
    ParticleModuleSet modules;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <typename TF> void Transfer(TF& t) { TransferParticleSystemFields(t, settings, state, modules, 0); }
};

using Bytes = std::vector<uint8_t>;

// Takes a mutable reference because the same non-const Transfer serves both writing and reading. T
// must provide GetTypeString, which names the root of the record.
template <typename T> Bytes Write(T& object)
{
    return WriteStoredRecord(object, T::GetTypeString());
}

// Describes the layout that Write produces for the same object. Layouts such as OldSystem choose
// their fields at run time, so take the tree from the object that was written, with its members
// unchanged, or tree and bytes will disagree.
template <typename T> TypeTree TreeOf(T& object)
{
    return StoredTypeTree(object, T::GetTypeString());
}

template <typename T> void ReadStream(const Bytes& bytes, T& object)
{
    ReadStoredRecord(bytes, object, T::GetTypeString(), StoredReadKind::Stream);
}

template <typename T> void ReadSwapped(const Bytes& bytes, T& object)
{
    ReadStoredRecord(bytes, object, T::GetTypeString(), StoredReadKind::Swapped);
}

// `stored` describes the layout of the bytes, not that of T, which is what lets an older or
// shorter record load into a current object. Pass kSwapEndianess in `flags` when the bytes are in
// the other byte order.
template <typename T> void ReadTolerant(const Bytes& bytes, const TypeTree& stored, T& object, uint32_t flags = 0)
{
    ReadStoredRecord(bytes, object, T::GetTypeString(), StoredReadKind::Tolerant, &stored, flags);
}

// The ways a test can load a record. TolerantSwapped has no StoredReadKind of its own: it is the
// tolerant reader plus the swap flag.
enum class Kind
{
    Stream,
    Swapped,
    Tolerant,
    TolerantSwapped,
};

// Writes `in` and reads it back into `out` under one reading kind.
template <typename T> void RoundTrip(T& in, T& out, Kind kind)
{
    // The tree is needed even for the stream kinds, because swapping has to know the width of each
    // field. Swapping works on a copy so that `bytes` stays in native order for the other cases.
    const Bytes bytes = Write(in);
    const TypeTree tree = TreeOf(in);
    Bytes swapped = bytes;
    // A failed ASSERT returns from this helper only, not from the calling test, which then goes on
    // to compare an `out` that was never read.
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    switch (kind)
    {
    case Kind::Stream:
        ReadStream(bytes, out);
        break;
    case Kind::Swapped:
        ReadSwapped(swapped, out);
        break;
    case Kind::Tolerant:
        ReadTolerant(bytes, tree, out);
        break;
    case Kind::TolerantSwapped:
        ReadTolerant(swapped, tree, out, kSwapEndianess);
        break;
    }
}

// The version-five test labels its failures from a parallel list of names, so a change in order or
// length here must be made there too.
constexpr Kind kReadKinds[] = {Kind::Stream, Kind::Swapped, Kind::Tolerant, Kind::TolerantSwapped};

// Builds a key from its time and value; the slopes default to zero, giving flat tangents. Any
// other Keyframe field keeps its constructed value.
Keyframe StoredKey(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k;
    k.time = time;
    k.value = value;
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Wraps a curve in a root object so that it is stored as a named child, reachable in the tree as
// "curve" and, below that, "curve.minMaxState".
struct CurveHolder
{
    MinMaxCurve curve;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(curve, "curve"); }
};

// The version-1 layout of a curve: the two constants of mode 3 lived in the curves' first keys.
struct CurveV1
{
    // The defaults matter to the version-one test, which sets only the keys: mode 3 is a random
    // value between two constants, and 3.0 is the scalar that multiplies each key.
    uint16_t minMaxState = 3;
    float scalar = 3.0f;
    AnimationCurve minCurve, maxCurve;
    // Reports the same type name as the current curve, so the stored node stands for an older
    // version of that type and not for an unrelated one.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(minMaxState, "minMaxState");
        // The mode takes two bytes, so padding is needed to bring the following float to a
        // four-byte boundary.
        t.Align();
        t.Transfer(scalar, "scalar");
        t.Transfer(maxCurve, "maxCurve");
        t.Transfer(minCurve, "minCurve");
    }
};
struct CurveV1Holder
{
    // Shares its root type name and its field name with CurveHolder, so a record written from this
    // struct can be read into that one.
    CurveV1 curve;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(curve, "curve"); }
};

// Records each ID it is asked about, in visiting order and including nulls, so a test can check
// which references were visited. It answers with an ID 1000 higher, which makes a value written
// back easy to tell from the original; a null reference stays 0.
class CountingRemap : public GenerateIDFunctor
{
  public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id == 0 ? 0 : id + 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST(MinMaxCurveTransfer, VersionTwoRoundTripsTheCurvesOfItsMode)
{
    for (Kind kind : kReadKinds)
    {
        CurveHolder in;
        // Reset puts the curve in a known state for the mode. The keys are assigned afterwards so
        // that they replace what it set up, and Rebuild then brings the derived form in line with
        // the new keys.
        in.curve.Reset(MinMaxCurveMode::RandomBetweenCurves, 2.5f);
        const Keyframe keys[3] = {StoredKey(0.0f, 1.0f), StoredKey(0.4f, 3.0f), StoredKey(1.0f, -1.0f)};
        in.curve.EnsureMaxCurve().Assign(keys, keys + 3);
        // Differs from the main scalar in size and sign, so a reader that mixed up the two or
        // dropped one would be noticed.
        in.curve.minScalar = -7.0f;
        in.curve.Rebuild();
        CurveHolder out;
        RoundTrip(in, out, kind);
        EXPECT_EQ(out.curve.GetMode(), MinMaxCurveMode::RandomBetweenCurves);
        EXPECT_EQ(out.curve.scalar, 2.5f);
        EXPECT_EQ(out.curve.minScalar, -7.0f);
        ASSERT_NE(out.curve.maxCurve, nullptr);
        EXPECT_EQ(out.curve.maxCurve->curve.GetKeyCount(), 3);
        EXPECT_EQ(out.curve.maxCurve->curve.GetKey(1).value, 3.0f);
        EXPECT_TRUE(out.curve.IsPolynomialReady()) << "every read rebuilds";
        // A random factor of 1 picks the maximum curve. Its key at time 0.4 has value 3, and the
        // scalar 2.5 turns that into 7.5.
        EXPECT_NEAR(out.curve.Evaluate(0.4f, 1.0f), 7.5f, 1e-5f);
    }

    // Mode 0 writes two empty curves, and reading them leaves existing records as they were.
    CurveHolder constant;
    constant.curve.Reset(MinMaxCurveMode::Constant, 4.0f);
    const Bytes bytes = Write(constant);
    // The two-byte mode padded to 4, then two 4-byte scalars, then two curves that each take a
    // 4-byte key count of zero and 12 bytes of further fields: 12 + 32 = 44 bytes.
    EXPECT_EQ(bytes.size(), 4u + 4 + 4 + 2 * (4 + 12));
    CurveHolder target;
    target.curve.Reset(MinMaxCurveMode::Curve, 1.0f);
    // Kept to show that the read neither frees nor replaces the existing record. Its two keys come
    // from Reset and survive, although the stored curves are empty; the scalar is still
    // overwritten with 4.
    CurveWithPolynomial* const record = target.curve.maxCurve;
    ReadStream(bytes, target);
    EXPECT_EQ(target.curve.maxCurve, record);
    EXPECT_EQ(target.curve.maxCurve->curve.GetKeyCount(), 2);
    EXPECT_EQ(target.curve.scalar, 4.0f);

    const TypeTree tree = TreeOf(constant);
    const TypeTreeIterator node = TypeTreeIterator(&tree, 0).FindByPath("curve");
    ASSERT_FALSE(node.IsNull());
    EXPECT_EQ(node->m_Version, 2);
    // The flag sits on the mode's own node, since the padding follows that field. Swapping and
    // tolerant reading both work from the tree, so they depend on it to find the next field.
    EXPECT_TRUE(TypeTreeIterator(&tree, 0).FindByPath("curve.minMaxState")->m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(TypeTreeIterator(&tree, 0).FindByPath("curve.minCurve").IsNull() == false);

    // The remap kind only makes sure the curves of the mode exist.
    CurveHolder remapped;
    // Writes the raw mode in place of calling Reset, so that nothing but the remap pass can be
    // what creates the two curves checked below.
    remapped.curve.minMaxState = static_cast<uint16_t>(MinMaxCurveMode::RandomBetweenCurves);
    CountingRemap ids;
    PPtrRemapper remap(ids, 0, true);
    remap.TransferRoot(remapped, "Holder");
    EXPECT_NE(remapped.curve.maxCurve, nullptr);
    EXPECT_NE(remapped.curve.minCurve, nullptr);
}

TEST(MinMaxCurveTransfer, VersionOneConstantsAndRepairedModes)
{
    // v1 mode 3: maxCurve key 2 and scalar 3 load scalar 6; minCurve key 0.5 loads minScalar 1.5.
    CurveV1Holder old;
    // One key per curve is enough, because version 1 used only the first key's value as the
    // constant for this mode.
    const Keyframe two = StoredKey(0.0f, 2.0f), half = StoredKey(0.0f, 0.5f);
    old.curve.maxCurve.Assign(&two, &two + 1);
    old.curve.minCurve.Assign(&half, &half + 1);
    const Bytes bytes = Write(old);
    const TypeTree tree = TreeOf(old);
    CurveHolder now;
    ReadTolerant(bytes, tree, now);
    EXPECT_EQ(now.curve.GetMode(), MinMaxCurveMode::RandomBetweenConstants);
    EXPECT_EQ(now.curve.scalar, 6.0f);
    EXPECT_EQ(now.curve.minScalar, 1.5f);
    // A random factor of 1 selects the upper constant, here the converted scalar.
    EXPECT_EQ(now.curve.Evaluate(0.0f, 1.0f), 6.0f);

    // A stored mode outside 0..3 reads as Constant, under every reading kind.
    for (Kind kind : kReadKinds)
    {
        CurveHolder in;
        in.curve.Reset(MinMaxCurveMode::Constant, 2.0f);
        // Set after Reset, straight into the raw field, to get a mode into the record that the
        // enum does not have.
        in.curve.minMaxState = 9;
        CurveHolder out;
        // Created anew for each kind, so the count of one covers a single round trip, including
        // the writing and the building of the tree as well as the read.
        ConsoleCapture console;
        RoundTrip(in, out, kind);
        EXPECT_EQ(out.curve.GetMode(), MinMaxCurveMode::Constant);
        EXPECT_EQ(out.curve.Evaluate(0.5f), 2.0f);
        EXPECT_EQ(console.Count("curve mode 9 out of range"), 1u);
    }
}

TEST(ParticleSystemStoredForm, VersionFiveRoundTripsUnderEveryKind)
{
    // Nearly every value set here differs from the constructed default, so a field that was
    // dropped on the way would come back as its default and fail the comparison.
    StoredSystem in;
    in.settings.lengthInSec = 7.5f;
    in.settings.simulationSpeed = 2.0f;
    in.settings.looping = false;
    in.settings.playOnAwake = false;
    in.settings.autoRandomSeed = false;
    in.settings.randomSeed = 0xdeadbeefu;
    // World and local space are 1 and 0 in the upgrade test; 2 is a value that the older bool
    // could not express.
    in.settings.moveWithTransform = 2;
    in.settings.scalingMode = 0;
    in.settings.moveWithCustomTransform = PPtr<Transform>(42);
    in.settings.startDelay.Reset(MinMaxCurveMode::Curve, 3.0f);
    in.modules.noiseModule.enabled = true;
    in.modules.initialModule.enabled = false; // always stored as enabled
    in.modules.inheritVelocityModule.enabled = true;
    in.modules.inheritVelocityModule.m_Mode = 1;
    in.modules.inheritVelocityModule.m_Curve.Reset(MinMaxCurveMode::RandomBetweenConstants, 0.75f);
    in.modules.colorBySpeedModule.range = Vector2f(2.0f, 12.0f);
    in.modules.trailModule.enabled = true;
    in.modules.emissionModule.enabled = false;

    // Shared by all four kinds. `kind` is only a label that tells which reading a failure belongs
    // to.
    const auto check = [](const StoredSystem& o, const char* kind)
    {
        EXPECT_EQ(o.settings.lengthInSec, 7.5f) << kind;
        EXPECT_EQ(o.settings.simulationSpeed, 2.0f) << kind;
        EXPECT_FALSE(o.settings.looping) << kind;
        EXPECT_FALSE(o.settings.playOnAwake) << kind;
        EXPECT_FALSE(o.settings.autoRandomSeed) << kind;
        EXPECT_EQ(o.settings.randomSeed, 0xdeadbeefu) << kind;
        EXPECT_EQ(o.settings.moveWithTransform, 2) << kind;
        EXPECT_EQ(o.settings.scalingMode, 0) << kind;
        EXPECT_EQ(o.settings.moveWithCustomTransform.GetInstanceID(), 42) << kind;
        EXPECT_EQ(o.settings.startDelay.GetMode(), MinMaxCurveMode::Curve) << kind;
        // The curve that Reset creates gives 0.5 at the middle of its range, and the scalar 3
        // scales that to 1.5.
        EXPECT_NEAR(o.settings.startDelay.Evaluate(0.5f), 1.5f, 1e-5f) << kind;
        EXPECT_TRUE(o.modules.noiseModule.enabled) << kind;
        // The source had this module switched off; it comes back on because its stored flag does
        // not follow the one in memory.
        EXPECT_TRUE(o.modules.initialModule.enabled) << kind;
        EXPECT_TRUE(o.modules.trailModule.enabled) << kind;
        EXPECT_FALSE(o.modules.emissionModule.enabled) << kind;
        EXPECT_TRUE(o.modules.inheritVelocityModule.enabled) << kind;
        EXPECT_EQ(o.modules.inheritVelocityModule.m_Mode, 1) << kind;
        EXPECT_EQ(o.modules.inheritVelocityModule.m_Curve.GetMode(), MinMaxCurveMode::RandomBetweenConstants) << kind;
        EXPECT_EQ(o.modules.inheritVelocityModule.m_Curve.scalar, 0.75f) << kind;
        EXPECT_EQ(o.modules.colorBySpeedModule.range.x, 2.0f) << kind;
        EXPECT_EQ(o.modules.colorBySpeedModule.range.y, 12.0f) << kind;
        EXPECT_TRUE(o.state.nonProcedural) << kind;
    };
    // Runs parallel to kReadKinds; `n` steps through it together with the loop.
    const char* const names[] = {"stream", "swapped", "tolerant", "tolerant swapped"};
    int n = 0;
    for (Kind kind : kReadKinds)
    {
        StoredSystem out;
        RoundTrip(in, out, kind);
        check(out, names[n++]);
    }

    // Writing and building the tree run the checks too but leave the state alone.
    EXPECT_FALSE(in.state.nonProcedural);
    const TypeTree tree = TreeOf(in);
    EXPECT_FALSE(in.state.nonProcedural);
    const TypeTreeIterator root(&tree, 0);
    EXPECT_EQ(root->m_Version, 5);
    EXPECT_EQ(root.FindByPath("InitialModule")->m_Version, 3);
    EXPECT_EQ(std::string(root.FindByPath("NoiseModule").Type()), "NoiseModule");
    EXPECT_TRUE(root.FindByPath("InitialModule.enabled")->m_MetaFlag & kAlignBytesFlag);
    // The node's size counts the bool alone. Its padding is expressed by the align flag and is not
    // added to the size.
    EXPECT_EQ(root.FindByPath("InitialModule.enabled")->m_ByteSize, 1);
    EXPECT_TRUE(root.FindByPath("ColorBySpeedModule.range")->m_MetaFlag & kVectorNodeMetaFlag);
    EXPECT_EQ(std::string(root.FindByPath("startDelay").Type()), "MinMaxCurve");
    EXPECT_EQ(std::string(root.FindByPath("moveWithCustomTransform").Type()), "PPtr<Transform>");

    // Stored order of the top-level fields: the settings inline, then the modules with the
    // trail module between the lights and custom-data modules.
    std::vector<std::string> order;
    // Walks only the direct children of the root, so fields nested inside modules and curves do
    // not appear in the list.
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        order.push_back(child.Name());
    // The order is part of the stored format: the stream readers get no tree, so moving a field
    // would make them take one field's bytes for another's.
    const std::vector<std::string> expected = {"lengthInSec",
                                               "simulationSpeed",
                                               "looping",
                                               "prewarm",
                                               "playOnAwake",
                                               "autoRandomSeed",
                                               "startDelay",
                                               "moveWithTransform",
                                               "moveWithCustomTransform",
                                               "scalingMode",
                                               "randomSeed",
                                               "InitialModule",
                                               "ShapeModule",
                                               "EmissionModule",
                                               "SizeModule",
                                               "RotationModule",
                                               "ColorModule",
                                               "UVModule",
                                               "VelocityModule",
                                               "InheritVelocityModule",
                                               "ForceModule",
                                               "ExternalForcesModule",
                                               "ClampVelocityModule",
                                               "NoiseModule",
                                               "SizeBySpeedModule",
                                               "RotationBySpeedModule",
                                               "ColorBySpeedModule",
                                               "CollisionModule",
                                               "TriggerModule",
                                               "SubModule",
                                               "LightsModule",
                                               "TrailModule",
                                               "CustomDataModule"};
    EXPECT_EQ(order, expected);

    // The remap kind visits the custom frame (and writes the answer back), then the shape's three
    // mesh references, the collision module's six planes, the trigger module's six shapes and the
    // lights module's template (null here).
    CountingRemap ids;
    PPtrRemapper remap(ids, 0, true);
    remap.TransferRoot(in, "ParticleSystem");
    // One frame, three meshes, six planes, six shapes and one template make 17 visits. Null
    // references are visited too, so the list also fixes how many there are.
    EXPECT_EQ(ids.seen, (std::vector<int32_t>{42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(in.settings.moveWithCustomTransform.GetInstanceID(), 1042);
    EXPECT_FALSE(in.state.nonProcedural);
}

namespace
{
// A component record without the noise module's node and with the colour-by-speed node missing
// too (as data of another build may be).
struct WithoutNoise
{
    // Keeps a whole system only as a source of values; most of its modules never reach the record.
    StoredSystem inner;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <typename TF> void Transfer(TF& t)
    {
        // Declares the current version, so the tolerant reader treats the gaps as missing nodes
        // and does not apply the upgrades meant for older records.
        t.SetVersion(5);
        inner.settings.Transfer(t);
        ParticleModuleSet& m = inner.modules;
        t.Transfer(m.initialModule, "InitialModule");
        t.Transfer(m.trailModule, "TrailModule");
    }
};
} // namespace

TEST(ParticleSystemStoredForm, MissingModulesKeepTheirValuesAndStillRunTheirChecks)
{
    WithoutNoise stored;
    const Bytes bytes = Write(stored);
    const TypeTree tree = TreeOf(stored);
    StoredSystem out;
    // Noise is off and emission is on by default. Both are set the other way here, so the checks
    // below can tell a value that was kept from one that was reset.
    out.modules.noiseModule.enabled = true;
    out.modules.colorBySpeedModule.range = Vector2f(5.0f, 5.0f); // set in memory, out of range
    out.modules.emissionModule.enabled = false;
    ReadTolerant(bytes, tree, out);
    EXPECT_TRUE(out.modules.noiseModule.enabled);
    EXPECT_FALSE(out.modules.emissionModule.enabled);
    // The check wants the lower end below the upper one: 5 and 5 become 4.999 and 5.
    EXPECT_FLOAT_EQ(out.modules.colorBySpeedModule.range.x, 4.999f) << "its check ran without its node";
    EXPECT_TRUE(out.state.nonProcedural);
}

namespace
{
// Earlier layouts of the component's fields, by version.
struct OldInitialModule
{
    // Chosen by the owning OldSystem just before it transfers the module; the inherit velocity
    // field exists in the layout only for version 1.
    int version = 1;
    bool enabled = true;
    float inheritVelocity = 0.0f;
    static const char* GetTypeString() { return "InitialModule"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(enabled, "enabled");
        t.Align();
        if (version <= 1)
            t.Transfer(inheritVelocity, "inheritVelocity");
    }
};

// Covers several layouts with one struct: `version` decides which fields are written, and the two
// store flags leave out a single node to imitate a record that lacks it. Set them all before
// writing, and leave them alone until the tree has been taken.
struct OldSystem
{
    int version = 1;
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    bool looping = true, prewarm = false, playOnAwake = true, autoRandomSeed = false;
    float startDelay = 0.0f;        // version 1
    bool movesWithTransform = true; // up to version 4
    bool storeMoveFlag = true;
    int32_t scalingMode = 0;
    int32_t randomSeed = 0;
    bool storeSeed = true;
    OldInitialModule initial;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(lengthInSec, "lengthInSec");
        t.Transfer(simulationSpeed, "simulationSpeed");
        t.Transfer(looping, "looping");
        t.Transfer(prewarm, "prewarm");
        t.Transfer(playOnAwake, "playOnAwake");
        // From version 4 on the flag is stored with the other bools, before the padding, so it
        // shares their run of single bytes. In older layouts the node is absent.
        if (version > 3)
            t.Transfer(autoRandomSeed, "autoRandomSeed");
        t.Align();
        if (version <= 1)
            t.Transfer(startDelay, "startDelay");
        if (storeMoveFlag)
            t.Transfer(movesWithTransform, "moveWithTransform");
        t.Align();
        t.Transfer(scalingMode, "scalingMode");
        if (storeSeed)
            t.Transfer(randomSeed, "randomSeed");
        // A version 1 system carries a version 1 initial module, which stores inherit velocity.
        // Later systems carry version 3, which does not, so nothing is there to be moved to the
        // other module.
        initial.version = version <= 1 ? 1 : 3;
        t.Transfer(initial, "InitialModule");
    }
};

// Reads an old layout into a newly constructed system, so whatever the record lacks shows the
// constructed default or the result of an upgrade.
StoredSystem LoadOld(OldSystem& old)
{
    const Bytes bytes = Write(old);
    const TypeTree tree = TreeOf(old);
    StoredSystem out;
    ReadTolerant(bytes, tree, out);
    return out;
}
} // namespace

TEST(ParticleSystemStoredForm, UpgradesOfEarlierVersions)
{
    // Version 1: float start delay, scalingMode 2 whatever is stored, inherit velocity moved.
    {
        OldSystem old;
        old.startDelay = 2.5f;
        // Differs from both the default 1 and the expected 2, which shows that the upgrade
        // overrides the stored value.
        old.scalingMode = 0;
        old.initial.inheritVelocity = 0.5f;
        const StoredSystem s = LoadOld(old);
        EXPECT_EQ(s.settings.startDelay.GetMode(), MinMaxCurveMode::Constant);
        EXPECT_EQ(s.settings.startDelay.scalar, 2.5f);
        EXPECT_EQ(s.settings.scalingMode, 2);
        EXPECT_TRUE(s.modules.inheritVelocityModule.enabled);
        EXPECT_EQ(s.modules.inheritVelocityModule.m_Curve.GetMode(), MinMaxCurveMode::Constant);
        EXPECT_EQ(s.modules.inheritVelocityModule.m_Curve.scalar, 0.5f);
    }
    // Only a positive amount switches the new module on. Zero and negative amounts leave it off
    // with a scalar of 0, so the -1 is not carried over.
    for (float inherit : {0.0f, -1.0f})
    {
        OldSystem old;
        old.initial.inheritVelocity = inherit;
        const StoredSystem s = LoadOld(old);
        EXPECT_FALSE(s.modules.inheritVelocityModule.enabled) << inherit;
        EXPECT_EQ(s.modules.inheritVelocityModule.m_Curve.scalar, 0.0f) << inherit;
    }
    // Version 4: "moveWithTransform" was a bool: true is local (0), false world (1); missing keeps.
    const struct
    {
        // The last row pairs false with a missing node: a stored false would give 1, so the
        // expected 0 shows that the default was kept and no bool was converted.
        bool stored, present;
        int32_t expected;
    } moves[] = {{true, true, 0}, {false, true, 1}, {false, false, 0}};
    for (const auto& k : moves)
    {
        OldSystem old;
        old.version = 4;
        old.movesWithTransform = k.stored;
        old.storeMoveFlag = k.present;
        old.autoRandomSeed = false;
        old.randomSeed = 5;
        const StoredSystem s = LoadOld(old);
        EXPECT_EQ(s.settings.moveWithTransform, k.expected) << k.stored << k.present;
        // The forced scaling mode of version 1 does not apply here; the stored 0 is kept.
        EXPECT_EQ(s.settings.scalingMode, 0);
        EXPECT_FALSE(s.settings.autoRandomSeed) << "version 4 stores the flag";
    }
    // Version 3 and older: the seed decides the flag; a missing seed is 0 and automatic.
    const struct
    {
        // In the last row the 42 is never written, so the result must be seed 0 with the automatic
        // flag on. The middle row needs a real conversion, because the flag is on by default and
        // has to be turned off.
        int32_t seed;
        bool present;
        uint32_t expectSeed;
        bool expectAuto;
    } seeds[] = {{0, true, 0u, true}, {42, true, 42u, false}, {42, false, 0u, true}};
    for (const auto& k : seeds)
    {
        OldSystem old;
        old.version = 3;
        old.randomSeed = k.seed;
        old.storeSeed = k.present;
        const StoredSystem s = LoadOld(old);
        EXPECT_EQ(s.settings.randomSeed, k.expectSeed) << k.seed << k.present;
        EXPECT_EQ(s.settings.autoRandomSeed, k.expectAuto) << k.seed << k.present;
        EXPECT_FALSE(s.modules.inheritVelocityModule.enabled);
    }
}

TEST(ParticleSystemStoredForm, ChecksClampTheLoadedSettings)
{
    // Ordered comparisons with NaN are false, so a plain pair of less-than and greater-than tests
    // would let it through. The cases expect it to land on the lower limit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // Length is held to 0.1 through 100000 and speed to 0 through 100. The rows cover values
        // below, above, not a number, and inside the range, where nothing may change.
        float length, speed;
        float expectLength, expectSpeed;
    } cases[] = {
        {0.0f, -1.0f, 0.1f, 0.0f}, {1e9f, 500.0f, 100000.0f, 100.0f}, {nan, nan, 0.1f, 0.0f}, {3.0f, 0.5f, 3.0f, 0.5f}};
    for (const auto& k : cases)
    {
        StoredSystem in;
        in.settings.lengthInSec = k.length;
        in.settings.simulationSpeed = k.speed;
        StoredSystem out;
        const Bytes bytes = Write(in);
        ReadStream(bytes, out);
        EXPECT_EQ(out.settings.lengthInSec, k.expectLength) << k.length;
        EXPECT_EQ(out.settings.simulationSpeed, k.expectSpeed) << k.speed;
    }

    // Prewarm needs looping; a prewarmed looping system never waits; a start delay is never
    // negative.
    const struct
    {
        // Row one drops prewarm for lack of looping and keeps the delay of 2. Row two keeps
        // prewarm and turns the delay curve into a constant 0. The last two rows raise negative
        // delays to 0 while the mode, constant or curve, stays as it was.
        bool looping, prewarm;
        MinMaxCurveMode delayMode;
        float delay;
        bool expectPrewarm;
        MinMaxCurveMode expectMode;
        float expectDelay;
    } flags[] = {{false, true, MinMaxCurveMode::Constant, 2.0f, false, MinMaxCurveMode::Constant, 2.0f},
                 {true, true, MinMaxCurveMode::Curve, 2.0f, true, MinMaxCurveMode::Constant, 0.0f},
                 {true, false, MinMaxCurveMode::Constant, -3.0f, false, MinMaxCurveMode::Constant, 0.0f},
                 {true, false, MinMaxCurveMode::Curve, -2.0f, false, MinMaxCurveMode::Curve, 0.0f}};
    for (const auto& k : flags)
    {
        StoredSystem in;
        in.settings.looping = k.looping;
        in.settings.prewarm = k.prewarm;
        StoredSystem out;
        in.settings.startDelay.Reset(k.delayMode, k.delay);
        const Bytes bytes = Write(in);
        ReadStream(bytes, out);
        EXPECT_EQ(out.settings.prewarm, k.expectPrewarm);
        EXPECT_EQ(out.settings.startDelay.GetMode(), k.expectMode);
        EXPECT_EQ(out.settings.startDelay.scalar, k.expectDelay);
    }

    // The module checks of this set: inherit velocity's mode and scalar, colour by speed's range,
    // the trigger's radius scale.
    StoredSystem in;
    // One past the last valid mode; it falls back to 0 and is not clamped to 1.
    in.modules.inheritVelocityModule.m_Mode = 2;
    in.modules.inheritVelocityModule.m_Curve.Reset(MinMaxCurveMode::Constant, 250000.0f);
    in.modules.colorBySpeedModule.range = Vector2f(5.0f, 5.0f);
    in.modules.triggerModule.radiusScale = 0.0f;
    // A valid value that differs from the default, placed beside a radius scale that needs repair,
    // to show that the check changes only what is out of range.
    in.modules.triggerModule.exit = 2;
    // The count must come back as 4, the most components a vector here may have. Index 1 is used
    // to show that the check reaches beyond the first entry.
    in.modules.customDataModule.vectorComponentCount[1] = 1000000000;
    in.modules.lightsModule.maxLights = -5;
    in.modules.lightsModule.ratio = 0.5f;
    in.modules.customDataModule.color[0].maxColor = ColorRGBAf(2.0f, 0.5f, 0.0f, 1.0f);
    StoredSystem out;
    const Bytes bytes = Write(in);
    ReadStream(bytes, out);
    EXPECT_EQ(out.modules.triggerModule.radiusScale, 0.01f);
    EXPECT_EQ(out.modules.triggerModule.exit, 2) << "the fields round-trip";
    EXPECT_EQ(out.modules.triggerModule.inside, 1);
    EXPECT_EQ(out.modules.customDataModule.vectorComponentCount[1], 4);
    EXPECT_EQ(out.modules.lightsModule.maxLights, 0);
    EXPECT_EQ(out.modules.lightsModule.ratio, 0.5f);
    EXPECT_EQ(out.modules.customDataModule.color[0].maxColor.r, 2.0f) << "colours round-trip unclamped";
    EXPECT_EQ(out.modules.inheritVelocityModule.m_Mode, 0);
    // The scalar is limited to 100000, so 250000 is cut to that bound.
    EXPECT_EQ(out.modules.inheritVelocityModule.m_Curve.scalar, 100000.0f);
    EXPECT_FLOAT_EQ(out.modules.colorBySpeedModule.range.x, 4.999f);
    EXPECT_EQ(out.modules.colorBySpeedModule.range.y, 5.0f);
}

TEST(ParticleSystemStoredForm, LoadFlagsAndOneWarningPerObject)
{
    StoredSystem in;
    in.settings.scalingMode = 1;
    // Snapshots of the bytes, taken one after the other from the same object: later changes to
    // `in` do not affect a record already written.
    const Bytes sameMode = Write(in);
    in.settings.scalingMode = 2;
    const Bytes otherMode = Write(in);

    StoredSystem out;
    // A new system starts with scaling mode 1, the same value as in this record, so the load is no
    // change.
    ReadStream(sameMode, out);
    EXPECT_TRUE(out.state.nonProcedural) << "any load asks for a full simulation";
    EXPECT_FALSE(out.state.transformChangePending) << "same scaling mode";
    // Moves from mode 1 to mode 2, and that difference raises the flag.
    ReadStream(otherMode, out);
    EXPECT_TRUE(out.state.transformChangePending);
    ReadStream(otherMode, out);
    EXPECT_TRUE(out.state.transformChangePending) << "reloading the same value leaves it as it was";
    // With both flags cleared, one more load of the same record separates the two rules: the full
    // simulation flag is raised by any load, the transform flag only by a changed scaling mode.
    out.state.transformChangePending = false;
    out.state.nonProcedural = false;
    ReadStream(otherMode, out);
    EXPECT_FALSE(out.state.transformChangePending);
    EXPECT_TRUE(out.state.nonProcedural);

    // Two curves of one object with modes out of range: one warning for the object.
    StoredSystem bad;
    // The two bad curves sit in different places, one in the settings and one in a module, so the
    // warning has to be collected across the whole object.
    bad.settings.startDelay.minMaxState = 40;
    bad.modules.inheritVelocityModule.m_Curve.minMaxState = 41;
    const Bytes bytes = Write(bad);
    // Starts after the record is written, so it counts only what the read reports.
    ConsoleCapture console;
    StoredSystem repaired;
    ReadStream(bytes, repaired);
    EXPECT_EQ(repaired.settings.startDelay.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_EQ(repaired.modules.inheritVelocityModule.m_Curve.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_EQ(console.Count("out of range"), 1u) << console.Text();
    EXPECT_TRUE(console.Contains("(2 curves)")) << console.Text();
}

TEST(ParticlePlaybackState, AdvanceTimeWrapsOncePerCall)
{
    ParticleSystemSettings settings;
    settings.lengthInSec = 5.0f;
    const struct
    {
        // With a length of 5: 4.9 + 0.3 = 5.2 wraps to 0.2. 4.9 + 12 = 16.9 loses one length only
        // and stays at 11.9, still counted as one loop. 1 + 4 lands exactly on the end and does
        // not wrap. Without looping the time stops at 5 and no loop is counted.
        bool looping;
        float start, step, expectTime;
        uint32_t expectLoops;
    } cases[] = {{true, 4.9f, 0.3f, 0.2f, 1},
                 {true, 4.9f, 12.0f, 11.9f, 1},
                 {true, 1.0f, 4.0f, 5.0f, 0},
                 {false, 4.9f, 0.3f, 5.0f, 0},
                 {false, 1.0f, 12.0f, 5.0f, 0}};
    for (const auto& k : cases)
    {
        settings.looping = k.looping;
        ParticlePlaybackState state;
        state.cycleTime = k.start;
        state.AdvanceTime(settings, k.step);
        EXPECT_NEAR(state.cycleTime, k.expectTime, 1e-5f) << k.start << " + " << k.step;
        EXPECT_EQ(state.loopCount, k.expectLoops) << k.start << " + " << k.step;
    }
}

// Hostile bytes: mutated records of a full component load under every reading kind without a
// crash, and the checks still hold the settings in range.
TEST(ParticleSystemStoredForm, MutatedRecordsLoadSafely)
{
    StoredSystem in;
    // Curves with several keys make the record contain arrays, so the edits can also hit key
    // counts and not just plain values.
    in.settings.startDelay.Reset(MinMaxCurveMode::RandomBetweenCurves, 2.0f);
    const Keyframe keys[4] = {StoredKey(0.0f, 1.0f), StoredKey(0.3f, 2.0f), StoredKey(0.7f, -1.0f),
                              StoredKey(1.0f, 0.0f)};
    in.settings.startDelay.EnsureMaxCurve().Assign(keys, keys + 4);
    in.settings.startDelay.Rebuild();
    in.modules.inheritVelocityModule.m_Curve.Reset(MinMaxCurveMode::Curve, 3.0f);
    in.modules.colorBySpeedModule.range = Vector2f(1.0f, 3.0f);
    const Bytes bytes = Write(in);
    // The tree is taken from the undamaged object and never edited; only the data bytes are
    // corrupted.
    const TypeTree tree = TreeOf(in);
    Bytes swapped = bytes;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));

    // The fixed seed makes each run produce the same edits, so the iteration number printed by a
    // failing check is enough to reproduce it.
    RandomGenerator rng(20261219);
    ConsoleCapture console; // corrupt data is reported; keep the output quiet
    for (int n = 0; n < 10000; ++n)
    {
        // Odd rounds start from the swapped record. Together with the choice by n % 3 below, six
        // rounds in a row cover all four kinds: 0 is stream, 3 swapped, 2 and 4 tolerant, 1 and 5
        // tolerant swapped.
        Bytes data = (n & 1) ? swapped : bytes;
        const int edits = 1 + (int)(rng.Next() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // The edits must come before the truncation, which can leave the data empty; taking a
            // remainder by a size of zero would be undefined.
            const size_t at = rng.Next() % data.size();
            switch (rng.Next() % 3)
            {
            // The three edits are a random byte, a single flipped bit, and 0xff. The last easily
            // yields huge or negative numbers when it hits a count or the top byte of an integer.
            case 0:
                data[at] = (uint8_t)rng.Next();
                break;
            case 1:
                data[at] ^= (uint8_t)(1u << (rng.Next() % 8));
                break;
            default:
                data[at] = 0xff;
                break;
            }
        }
        // Every seventh round cuts the record to a random shorter length, possibly to nothing, so
        // a read can run out of data in any field. Seven shares no factor with 2 or 3, so all
        // kinds get truncated records.
        if (n % 7 == 0)
            data.resize(rng.Next() % data.size());
        const uint32_t flags = (n & 1) ? uint32_t(kSwapEndianess) : 0u;
        StoredSystem out;
        switch (n % 3)
        {
        case 0:
            if (flags)
                ReadSwapped(data, out);
            else
                ReadStream(data, out);
            break;
        default:
            ReadTolerant(data, tree, out, flags);
            break;
        }
        const ParticleSystemSettings& s = out.settings;
        // Written as a positive range test, so a NaN fails it as well.
        ASSERT_TRUE(s.lengthInSec >= 0.1f && s.lengthInSec <= 100000.0f) << n;
        ASSERT_TRUE(s.simulationSpeed >= 0.0f && s.simulationSpeed <= 100.0f) << n;
        // The raw mode is unsigned, so an upper limit is enough; the signed module mode below
        // needs both ends.
        ASSERT_LE(s.startDelay.minMaxState, 3) << n;
        ASSERT_LE(out.modules.inheritVelocityModule.m_Mode, 1) << n;
        ASSERT_GE(out.modules.inheritVelocityModule.m_Mode, 0) << n;
        // The loaded values evaluate (the forms are current for whatever was read).
        (void)s.startDelay.Evaluate(0.5f, 0.5f);
        (void)out.modules.inheritVelocityModule.m_Curve.Evaluate(0.25f, 0.75f);
        (void)s.startDelay.FindIntegralRange();
    }
}

TEST(ParticleModuleSet, ConstructedDefaults)
{
    const ParticleModuleSet m;
    // Pointers to the common base let one loop check modules of different types. The two lists
    // together name each of the 22 modules in the stored order, so a new module should be added to
    // one of them.
    const ParticleSystemModule* const enabledByDefault[] = {&m.initialModule, &m.shapeModule, &m.emissionModule};
    const ParticleSystemModule* const disabledByDefault[] = {
        &m.sizeModule,          &m.rotationModule,        &m.colorModule,       &m.uvModule,
        &m.velocityModule,      &m.inheritVelocityModule, &m.forceModule,       &m.externalForcesModule,
        &m.clampVelocityModule, &m.noiseModule,           &m.sizeBySpeedModule, &m.rotationBySpeedModule,
        &m.colorBySpeedModule,  &m.collisionModule,       &m.trailModule,       &m.triggerModule,
        &m.subModule,           &m.lightsModule,          &m.customDataModule};
    for (const ParticleSystemModule* module : enabledByDefault)
        EXPECT_TRUE(module->enabled);
    for (const ParticleSystemModule* module : disabledByDefault)
        EXPECT_FALSE(module->enabled);
    EXPECT_EQ(m.inheritVelocityModule.m_Mode, 0);
    EXPECT_EQ(m.inheritVelocityModule.m_Curve.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_EQ(m.inheritVelocityModule.m_Curve.scalar, 0.0f);
    EXPECT_EQ(m.initialModule.inheritVelocity, 0.0f);

    // The loading tests lean on these values: scaling mode 1 makes the first load in the flag test
    // no change, and a space of 0 is what a missing field keeps.
    const ParticleSystemSettings s;
    EXPECT_EQ(s.startDelay.GetMode(), MinMaxCurveMode::Constant);
    EXPECT_EQ(s.startDelay.scalar, 0.0f);
    EXPECT_EQ(s.lengthInSec, 5.0f);
    EXPECT_EQ(s.simulationSpeed, 1.0f);
    EXPECT_EQ(s.randomSeed, 0u);
    EXPECT_TRUE(s.autoRandomSeed && s.looping && s.playOnAwake);
    EXPECT_FALSE(s.prewarm);
    EXPECT_EQ(s.moveWithTransform, 0);
    EXPECT_EQ(s.scalingMode, 1);
    EXPECT_TRUE(s.moveWithCustomTransform.IsNull());
    const ParticlePlaybackState state;
    // Procedural simulation is allowed from the start, and neither flag that loading can raise is
    // set yet.
    EXPECT_TRUE(state.proceduralAllowed);
    EXPECT_FALSE(state.nonProcedural || state.transformChangePending);
}
