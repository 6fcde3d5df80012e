// The clip's stored form: round trips under every kind, the compressed branch, old layouts.
#include "Runtime/Objects/TypeRegistry.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
// Uses one slope for both sides of the key.
template <typename T> KeyframeTpl<T> K(float time, const T& value, const T& slope)
{
    KeyframeTpl<T> k(time, value);
    k.inSlope = slope;
    k.outSlope = slope;
    return k;
}

// Puts at least one entry in every curve list, the bindings and the events, mostly with values
// unlike the defaults, so that a lost or misplaced field breaks the byte comparisons. Tests rely
// on its shape: one rotation curve with two keys, one Euler curve, and a second float curve of an
// unregistered class. No muscle clip is made.
void Fill(AnimationClip& clip)
{
    QuaternionCurve rotation;
    rotation.path = "Hips";
    rotation.curve.m_Curve.push_back(K(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0.1f, 0, 0)));
    // A quarter turn about Y: sin 45° and cos 45° are both 0.7071068.
    rotation.curve.m_Curve.push_back(K(1.5f, Quaternionf(0, 0.7071068f, 0, 0.7071068f), Quaternionf(0, 0, 0, 0)));
    clip.m_RotationCurves.push_back(rotation);

    Vector3Curve euler;
    euler.path = "Hips/Spine";
    euler.curve.m_RotationOrder = 2;
    euler.curve.m_Curve.push_back(K(0.25f, Vector3f(1, 2, 3), Vector3f(0, 0, 1)));
    clip.m_EulerCurves.push_back(euler);
    Vector3Curve position = euler;
    position.path = "Root";
    position.curve.m_PreInfinity = 1;
    clip.m_PositionCurves.push_back(position);
    Vector3Curve scale = euler;
    // An empty path covers a string stored with length zero.
    scale.path = "";
    clip.m_ScaleCurves.push_back(scale);

    FloatCurve f;
    f.attribute = "m_LocalPosition.x";
    f.path = "Child";
    f.classID.type = FindTypeByPersistentClassID(4);
    f.script.SetInstanceID(7);
    f.curve.m_Curve.push_back(K(0.0f, 1.0f, 0.5f));
    f.curve.m_Curve.push_back(K(2.0f, 3.0f, 0.0f));
    clip.m_FloatCurves.push_back(f);
    FloatCurve unknown = f;
    // A class ID without a registered type must survive a round trip too, so the curve gets a
    // placeholder type that carries 12345.
    unknown.classID.type = FindOrCreatePlaceholderType(12345);
    clip.m_FloatCurves.push_back(unknown);

    PPtrCurve p;
    p.attribute = "m_Sprite";
    p.path = "Body";
    p.classID.type = FindTypeByPersistentClassID(4);
    p.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(11)});
    clip.m_PPtrCurves.push_back(p);

    clip.m_SampleRate = 30.0f;
    clip.m_WrapMode = 2;
    clip.m_Bounds.m_Center = Vector3f(1, 2, 3);
    clip.m_Bounds.m_Extent = Vector3f(4, 5, 6);

    GenericBinding b;
    // Four different bytes, so a missing or doubled byte swap changes the value.
    b.path = 0xDEADBEEF;
    b.attribute = 3;
    b.script.SetInstanceID(5);
    b.typeID = 12345;
    b.customType = 8;
    b.isPPtrCurve = 1;
    clip.m_ClipBindingConstant.genericBindings.push_back(b);
    clip.m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>(9));

    AnimationEvent e;
    e.time = 0.75f;
    e.functionName = "Step";
    e.data = "left foot";
    e.objectReferenceParameter.SetInstanceID(3);
    e.floatParameter = 2.5f;
    e.intParameter = -4;
    e.messageOptions = 1;
    clip.m_Events.push_back(e);
}

} // namespace

TEST_F(AnimationClipTest, WriteReadWriteIsByteEqualUnderEveryReader)
{
    AnimationClip* clip = NewClip();
    Fill(*clip);
    const Bytes first = Write(*clip);
    // The name, then the three bools and one padding byte: the rotation count starts aligned.
    EXPECT_EQ(animtest::U32At(first, 12), 1u) << "rotation curve count";
    // "Walk" takes 4 length bytes and 4 characters, which puts the bools at 8, 9 and 10, the
    // padding at 11 and the count at 12. A name of another length would move these offsets.
    EXPECT_EQ(first[8 + 3], 0);

    AnimationClip* streamed = NewClip("");
    ASSERT_TRUE(Read<BinaryStreamReader>(first, *streamed));
    EXPECT_EQ(Write(*streamed), first);

    AnimationClip* swapped = NewClip("");
    ASSERT_TRUE(Read<SwappedBinaryStreamReader>(BigEndianCopy(*clip, first), *swapped, kSwapEndianess));
    // Rewriting in native order must give the original bytes, which checks the swapped read field
    // by field without listing the fields.
    EXPECT_EQ(Write(*swapped), first);
    ASSERT_EQ(swapped->m_RotationCurves.size(), 1u);
    // Compares the two keys as raw memory, so slopes are covered along with times and values.
    EXPECT_EQ(0, memcmp(swapped->m_RotationCurves[0].curve.m_Curve.data(),
                        clip->m_RotationCurves[0].curve.m_Curve.data(), 2 * sizeof(KeyframeTpl<Quaternionf>)));

    AnimationClip* tolerant = NewClip("");
    ASSERT_TRUE(ReadTolerant(first, TreeOf(*clip), *tolerant));
    EXPECT_EQ(Write(*tolerant), first);

    // What the reads produced, once.
    EXPECT_STREQ(streamed->GetName(), "Walk");
    EXPECT_EQ(RuntimeClassKeyToID(streamed->m_FloatCurves[1].classID), 12345);
    // Reading made a placeholder for the unknown class; its name is generic, but the ID above is
    // kept.
    EXPECT_STREQ(streamed->m_FloatCurves[1].classID.type->className, "[UNREGISTERED]");
    EXPECT_EQ(streamed->m_PPtrCurves[0].curve[0].value.GetInstanceID(), 11);
    EXPECT_EQ(streamed->m_ClipBindingConstant.genericBindings[0].typeID, 12345);
    EXPECT_STREQ(streamed->m_Events[0].data.c_str(), "left foot");
    EXPECT_EQ(streamed->m_EulerCurves[0].curve.m_RotationOrder, 2);
    EXPECT_FALSE(streamed->HasMuscleClip()) << "written without a constant";
}

namespace
{
// A root to write the binding under. It adds no bytes of its own, so the size measured is that of
// one nested record.
struct BindingHolder
{
    GenericBinding b;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(b, "b"); }
};
struct CurveHolder
{
    FloatCurve c;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(c, "c"); }
};
} // namespace

TEST_F(AnimationClipTest, RecordSizesOnDisk)
{
    BindingHolder binding;
    binding.b.customType = 1;
    // Path 4, attribute 4, script reference 12 and type ID 4 make 24; the two one-byte fields are
    // padded to 4, giving 28.
    EXPECT_EQ(animtest::Write(binding).size(), 28u);

    // A float curve without keys: count 0 and three ints, then the names, class and script.
    CurveHolder curve;
    curve.c.path = "abcde";
    curve.c.attribute = "abcd";
    // Strings are a 4-byte length plus characters padded to a multiple of 4: "abcd" takes 4 + 4
    // and "abcde" 4 + 8. With 16 for the empty curve, 4 for the class and 12 for the script, the
    // total is 52.
    EXPECT_EQ(animtest::Write(curve).size(), 16u + (4 + 4) + (4 + 8) + 4 + 12);
}

TEST_F(AnimationClipTest, CompressedClipsStoreRotationsInTheirCompressedList)
{
    // Another four-letter name, which keeps the rotation count at offset 12.
    AnimationClip* clip = NewClip("Wave");
    Fill(*clip);
    // A time with a third decimal, to show the rounding: compressed times are kept in hundredths,
    // so 1.234 returns as 1.23.
    clip->m_RotationCurves[0].curve.m_Curve[1].time = 1.234f;
    clip->m_Compressed = true;
    const Bytes bytes = Write(*clip);
    EXPECT_EQ(animtest::U32At(bytes, 12), 0u) << "the plain rotation list is empty";
    EXPECT_EQ(animtest::U32At(bytes, 16), 1u) << "one compressed curve";

    const auto check = [&](AnimationClip& read)
    {
        ASSERT_EQ(read.m_RotationCurves.size(), 1u);
        EXPECT_FLOAT_EQ(read.m_RotationCurves[0].curve.GetKey(1).time, 1.23f);
        // Packing loses precision, so the identity rotation written by Fill comes back slightly
        // off. The expected numbers are the unpacked ones, not the source's.
        EXPECT_NEAR(read.m_RotationCurves[0].curve.GetKey(0).value.x, -0.0019569f, 1e-6f);
        EXPECT_NEAR(read.m_RotationCurves[0].curve.GetKey(0).value.w, 0.9999971f, 1e-6f);
        EXPECT_STREQ(read.m_RotationCurves[0].path.c_str(), "Hips");
    };
    AnimationClip* streamed = NewClip("");
    ASSERT_TRUE(Read<BinaryStreamReader>(bytes, *streamed));
    check(*streamed);
    AnimationClip* swapped = NewClip("");
    ASSERT_TRUE(Read<SwappedBinaryStreamReader>(BigEndianCopy(*clip, bytes), *swapped, kSwapEndianess));
    check(*swapped);
    AnimationClip* tolerant = NewClip("");
    // The tree is taken while m_Compressed is still set on the clip, so it describes the
    // compressed list that the bytes contain.
    ASSERT_TRUE(ReadTolerant(bytes, TreeOf(*clip), *tolerant));
    check(*tolerant);
    // Written again: the expanded curves compress to the same bytes.
    EXPECT_EQ(Write(*streamed), bytes);

    // With the skip flag nothing follows the empty rotation count before the Euler curves, and
    // reading leaves the rotation curves alone.
    const Bytes skipped = Write(*clip, AnimationClip::kSkipCompressedRotationCurves);
    EXPECT_EQ(animtest::U32At(skipped, 12), 0u);
    EXPECT_EQ(animtest::U32At(skipped, 16), 1u) << "the Euler count follows at once";
    AnimationClip* kept = NewClip("");
    // Three curves are placed in the target first, because a read that applied the stored count of
    // 0 would empty the list.
    kept->m_RotationCurves.resize(3);
    ASSERT_TRUE(Read<BinaryStreamReader>(skipped, *kept, AnimationClip::kSkipCompressedRotationCurves));
    EXPECT_EQ(kept->m_RotationCurves.size(), 3u);
}

TEST_F(AnimationClipTest, NegativeKeyTimesAreReportedOncePerWrite)
{
    AnimationClip* clip = NewClip("Early");
    Fill(*clip);
    clip->m_RotationCurves[0].curve.m_Curve[0].time = -0.5f;
    // A second curve with the same negative key, to show that the warning is given per write and
    // not per curve.
    clip->m_RotationCurves.push_back(clip->m_RotationCurves[0]);
    clip->m_Compressed = true;
    const char* message = "Animation Clip Early contains negative time keys. This may cause your animation to look "
                          "wrong, as negative time keys are not supported in compressed animation clips!";
    ConsoleCapture console;
    const Bytes bytes = Write(*clip);
    EXPECT_EQ(console.Count(message), 1u);
    Write(*clip);
    EXPECT_EQ(console.Count(message), 2u);
    AnimationClip* read = NewClip("");
    ASSERT_TRUE(Read<BinaryStreamReader>(bytes, *read));
    // The start moves to 0 while the gap between the keys is kept: from -0.5 to 1.5 is 2.0, so the
    // second key is read at 2.0 instead of 1.5.
    EXPECT_FLOAT_EQ(read->m_RotationCurves[0].curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(read->m_RotationCurves[0].curve.GetKey(1).time, 2.0f);

    console.Clear();
    // So close to zero that it is not reported. The second curve also needs a new time, as its
    // copied -0.5 would still raise the warning.
    clip->m_RotationCurves[0].curve.m_Curve[0].time = -0.000005f;
    clip->m_RotationCurves[1].curve.m_Curve[0].time = 0.0f;
    Write(*clip);
    EXPECT_EQ(console.Count("negative time keys"), 0u);
}

namespace
{
// An older clip: the name, float curves and (optionally) the animation type.
struct OldClipLayout
{
    core::string name = "Old";
    dynamic_array<FloatCurve> floatCurves{kMemTempAlloc};
    int32_t animationType = 0;
    bool hasAnimationType = false;
    int version = 5;
    static const char* GetTypeString() { return "AnimationClip"; }
    // One routine produces both the bytes and the type tree, so a field left out here is absent
    // from both, and the tolerant reader sees a layout that never had it.
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(name, "m_Name");
        t.SetVersion(version);
        t.Transfer(floatCurves, "m_FloatCurves");
        if (hasAnimationType)
            t.Transfer(animationType, "m_AnimationType");
    }
};

// The bytes and the tree must come from the same layout object with unchanged options, or the
// reader would walk the data by the wrong description. Nothing is returned; callers inspect the
// clip.
void ReadOld(OldClipLayout& layout, AnimationClip& clip)
{
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(layout, "AnimationClip");
    TypeTree tree;
    GenerateTypeTree(layout, "AnimationClip", tree, 0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    clip.TransferVersionTolerantReader(reader);
    reader.End();
}
} // namespace

TEST_F(AnimationClipTest, OlderLayoutsAreConverted)
{
    struct LegacyCase
    {
        int version;
        bool hasType;
        int32_t type;
        bool legacy;
    };
    // Up to version 5 the flag is derived from the stored type: 1 or a missing type means legacy,
    // 2 does not. From version 6 the old field is ignored, so type 1 leaves the flag false.
    for (const LegacyCase& c : {LegacyCase{5, true, 2, false}, LegacyCase{5, true, 1, true},
                                LegacyCase{5, false, 0, true}, LegacyCase{6, true, 1, false}})
    {
        OldClipLayout layout;
        layout.version = c.version;
        layout.hasAnimationType = c.hasType;
        layout.animationType = c.type;
        AnimationClip* clip = NewClip("");
        ReadOld(layout, *clip);
        EXPECT_EQ(clip->m_Legacy, c.legacy) << c.version << " " << c.type;
    }

    struct RenameCase
    {
        int version;
        int32_t classID;
        const char* stored;
        const char* read;
    };
    // Renaming needs three things at once: version 4, class 95 and a full match of the name with
    // its component. The other rows each miss one: class 4, the suffix "www", and version 5.
    const RenameCase renames[] = {
        {4, 95, "MotionQ.w", "RootQ.w"},       {4, 95, "MotionT.x", "RootT.x"},   {4, 4, "MotionQ.w", "MotionQ.w"},
        {4, 95, "MotionQ.www", "MotionQ.www"}, {5, 95, "MotionQ.w", "MotionQ.w"},
    };
    for (const RenameCase& c : renames)
    {
        OldClipLayout layout;
        layout.version = c.version;
        FloatCurve curve;
        curve.attribute = c.stored;
        curve.classID.type = FindTypeByPersistentClassID(c.classID);
        layout.floatCurves.push_back(curve);
        AnimationClip* clip = NewClip("");
        ReadOld(layout, *clip);
        ASSERT_EQ(clip->m_FloatCurves.size(), 1u);
        EXPECT_STREQ(clip->m_FloatCurves[0].attribute.c_str(), c.read) << c.version << " " << c.stored;
    }

    // A humanoid clip keeps its names.
    OldClipLayout human;
    human.version = 4;
    // The second attribute is what makes the clip humanoid. The first is the very name that the
    // table above saw renamed for the same version and class, so its survival is due to the
    // company it keeps.
    for (const char* attribute : {"MotionQ.w", "Spine Front-Back"})
    {
        FloatCurve curve;
        curve.attribute = attribute;
        curve.classID.type = FindTypeByPersistentClassID(95);
        human.floatCurves.push_back(curve);
    }
    AnimationClip* clip = NewClip("");
    ReadOld(human, *clip);
    EXPECT_STREQ(clip->m_FloatCurves[0].attribute.c_str(), "MotionQ.w");
    EXPECT_TRUE(clip->IsHumanMotion());
}

namespace
{
// A version 1 binding named its class by a class reference.
struct OldBinding
{
    uint32_t path = 1, attribute = 2;
    PPtr<Object> script;
    RuntimeClassKey classID;
    // Switches off the class field, to cover a version 1 record that does not name its class.
    bool hasClassID = true;
    uint8_t customType = 0, isPPtrCurve = 0;
    static const char* GetTypeString() { return "GenericBinding"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The version lands in the type tree, where the reader finds it and takes the conversion
        // path.
        t.SetVersion(1);
        t.Transfer(path, "path");
        t.Transfer(attribute, "attribute");
        t.Transfer(script, "script");
        if (hasClassID)
            t.Transfer(classID, "classID");
        t.Transfer(customType, "customType");
        t.Transfer(isPPtrCurve, "isPPtrCurve");
        // Pads the two one-byte fields to a multiple of four.
        t.Align();
    }
};
} // namespace

TEST_F(AnimationClipTest, VersionOneBindingsTakeTheirClassFromTheClassReference)
{
    for (bool hasClassID : {true, false})
    {
        OldBinding old;
        old.hasClassID = hasClassID;
        old.classID.type = FindTypeByPersistentClassID(4);
        const animtest::Bytes bytes = animtest::Write(old);
        GenericBinding read;
        // A value that neither outcome produces, so a result of -1 shows that the reader set it
        // instead of leaving the field alone.
        read.typeID = 77;
        ASSERT_TRUE(animtest::ReadTolerant(bytes, animtest::TreeOf(old), read));
        // With the reference present the type ID is that of its class, 4; without it the binding
        // ends up with -1.
        EXPECT_EQ(read.typeID, hasClassID ? 4 : -1);
        // Fields that kept their name are read as usual alongside the conversion.
        EXPECT_EQ(read.attribute, 2u);
    }
}
