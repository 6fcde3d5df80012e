// The muscle clip constant and its clip blocks: sizes, defaults, old versions, the chained
// allocator and the checks made after reading.
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A constant in an allocator of its own, transferred as a record.
struct ConstantHolder
{
    // The allocator comes before the constant because members are built in declaration order and
    // the constructor takes the constant's memory from it.
    kinetra::memory::ChainedAllocator allocator{4096, kMemAnimation};
    ClipMuscleConstant* constant;
    int storedVersion = 3;

    // Placement new puts the constant in allocator memory, so the holder never deletes it.
    // Pointers into the constant are good only while the holder lives.
    ConstantHolder() : constant(new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant()) {}
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The allocator is handed over before the constant is transferred, so it is already in
        // place when the constant's clip and arrays need memory.
        t.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        t.Transfer(*constant, "m_MuscleClip");
    }
    // Makes the clip on first use and returns the same one afterwards, so a test can damage
    // through a second call what FillValid filled through the first.
    Clip& GetClip()
    {
        if (constant->m_Clip.IsNull())
            constant->m_Clip.Set(new (allocator.Allocate(sizeof(Clip), 8)) Clip());
        return *constant->m_Clip;
    }
    // Sizes the array from the holder's allocator, then copies the values in one by one. The
    // elements live in allocator memory, so the array must not outlast the holder.
    template <typename T> void SetArray(OffsetArray<T>& array, const std::vector<T>& values)
    {
        ResizeOffsetArray(array, static_cast<uint32_t>(values.size()), &allocator);
        for (size_t i = 0; i < values.size(); ++i)
            array[i] = values[i];
    }
};

// Copies the bit pattern instead of converting the number, because the streamed data is one array
// of 32-bit words that mixes floats with integers. FloatBits(1.0f) is 0x3F800000, not 1.
uint32_t FloatBits(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// A valid clip: streamed curve 0 with one key, two dense curves over two frames, one constant.
void FillValid(ConstantHolder& h)
{
    Clip& clip = h.GetClip();
    // Word by word: frame time 0, one key, curve index 0, the key's four floats 0, 0, 2 and 1,
    // then a closing frame at infinity with no keys. The validation cases rely on these positions:
    // word 2 is the curve index, word 7 the second frame's time and word 8 its key count.
    h.SetArray(clip.m_StreamedClip.data,
               {FloatBits(0.0f), 1, 0, FloatBits(0), FloatBits(0), FloatBits(2), FloatBits(1), FloatBits(INFINITY), 0});
    clip.m_StreamedClip.curveCount = 1;
    clip.m_DenseClip.m_FrameCount = 2;
    clip.m_DenseClip.m_CurveCount = 2;
    clip.m_DenseClip.m_SampleRate = 4;
    // The sample count has to be frames times curves, here 2 x 2 = 4.
    h.SetArray(clip.m_DenseClip.m_SampleArray, {1.0f, 2.0f, 3.0f, 4.0f});
    h.SetArray(clip.m_ConstantClip.data, {7.0f});
    // With 1 streamed, 2 dense and 1 constant curve there are 4 in all, so 3 is the highest index
    // allowed. Slots left alone keep the default -1.
    h.constant->m_IndexArray[0] = 3;
    // 17 % 4 is 1, which is also inside the range 0 to 3.
    h.constant->m_IndexArray[48] = 17 % 4;
    // One delta for each of the 4 curves; any other number fails validation.
    h.SetArray(h.constant->m_ValueArrayDelta, {ValueDelta{0, 1}, ValueDelta{1, 2}, ValueDelta{2, 3}, ValueDelta{3, 4}});
}
} // namespace

TEST(ClipMuscleConstant, DefaultConstantIs1832Bytes)
{
    ConstantHolder holder;
    const LabelVector<uint8_t> bytes = animtest::Write(holder);
    ASSERT_EQ(bytes.size(), 1832u);
    // The fixed arrays store their capacities.
    EXPECT_EQ(animtest::U32At(bytes, 68), 4u) << "goals";
    // From the goal count at 68: 4 bytes for that count, 256 for the goals and 40 more lead to the
    // finger count at 368.
    EXPECT_EQ(animtest::U32At(bytes, 68 + 4 + 256 + 40), 20u) << "left-hand fingers";
    // Counted back from 932: the last array takes 100 bytes including its count, and the 55
    // muscles take 4 + 55 x 4 = 224, which puts this count at 608.
    EXPECT_EQ(animtest::U32At(bytes, 932 - 100 - 224), 55u) << "body muscles";
    EXPECT_EQ(animtest::U32At(bytes, 932 - 100), 8u) << "translation degrees of freedom";
    // The empty Clip (36 bytes) follows the five transforms and the average speed.
    const size_t clipAt = 932 + 4 * 40 + 12;
    // An empty clip is zero in each of its nine 4-byte words.
    for (size_t i = 0; i < 36; i += 4)
        EXPECT_EQ(animtest::U32At(bytes, clipAt + i), 0u) << i;
    EXPECT_EQ(animtest::U32At(bytes, clipAt + 36 + 4), FloatBits(1.0f)) << "stop time";
    const size_t indexAt = clipAt + 36 + 24;
    EXPECT_EQ(animtest::U32At(bytes, indexAt), 161u);
    // The first index is -1, which reads as 0xFFFFFFFF when taken as unsigned.
    EXPECT_EQ(animtest::U32At(bytes, indexAt + 4), 0xFFFFFFFFu);
    // The index array is a 4-byte count and 161 x 4 = 644 bytes of values. The flags then start at
    // 1820, and their 12 bytes end exactly at 1832.
    const size_t boolsAt = indexAt + 4 + 644 + 8;
    const uint8_t bools[12] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, memcmp(bytes.data() + boolsAt, bools, 12));
    // Writing gave the constant its clip and binding table.
    ASSERT_FALSE(holder.constant->m_Clip.IsNull());
    EXPECT_FALSE(holder.constant->m_Clip->m_Binding.IsNull());
}

TEST(ClipMuscleConstant, ReadsBackUnderEveryKind)
{
    ConstantHolder written;
    FillValid(written);
    written.constant->m_LoopTime = true;
    // Element 54 is the last of the 55 body muscles, so a read that stops one short is noticed.
    written.constant->m_DeltaPose.m_DoFArray[54] = 0.5f;
    const LabelVector<uint8_t> bytes = animtest::Write(written);
    // Beyond the default size come 9 stream words (36 bytes), 4 samples (16), 1 constant (4) and 4
    // deltas of 8 bytes (32), which makes 1920.
    EXPECT_EQ(bytes.size(), 1832u + 9 * 4 + 4 * 4 + 4 + 4 * 8);

    // Shared by the three readers. A failed ASSERT leaves only this lambda, so the test goes on to
    // the next reader.
    const auto check = [&](ConstantHolder& read)
    {
        core::string reason;
        EXPECT_TRUE(ValidateClipMuscleConstant(*read.constant, reason)) << reason.c_str();
        EXPECT_EQ(read.constant->m_IndexArray[0], 3);
        EXPECT_TRUE(read.constant->m_LoopTime);
        EXPECT_EQ(read.constant->m_DeltaPose.m_DoFArray[54], 0.5f);
        ASSERT_FALSE(read.constant->m_Clip.IsNull());
        EXPECT_EQ(read.constant->m_Clip->GetCurveCount(), 4u);
        EXPECT_EQ(read.constant->m_Clip->m_DenseClip.m_SampleArray[3], 4.0f);
        EXPECT_EQ(read.constant->m_ValueArrayDelta[2].m_Stop, 3.0f);
        // Writing the result again must give the same bytes, which covers the fields that have no
        // expectation of their own.
        EXPECT_EQ(animtest::Write(read), bytes);
    };
    ConstantHolder streamed, swapped, tolerant;
    ASSERT_TRUE(animtest::Read<BinaryStreamReader>(bytes, streamed));
    check(streamed);
    ASSERT_TRUE(
        animtest::Read<SwappedBinaryStreamReader>(animtest::BigEndianCopy(written, bytes), swapped, kSwapEndianess));
    check(swapped);
    ASSERT_TRUE(animtest::ReadTolerant(bytes, animtest::TreeOf(written), tolerant));
    check(tolerant);
}

TEST(ClipMuscleConstant, FixedArraysReadAtMostTheirCapacity)
{
    ConstantHolder written;
    LabelVector<uint8_t> bytes = animtest::Write(written);
    // m_DeltaPose.m_DoFArray stored with 60 values: 55 are read and the reader goes on after them.
    const size_t dofAt = 932 - 100 - 224;
    const float extra[5] = {9, 9, 9, 9, 9};
    // The extra values go in after the 4-byte count and the 55 stored floats, 224 bytes past the
    // start of the array. The count is raised to 60 afterwards to match.
    bytes.insert(bytes.begin() + dofAt + 224, reinterpret_cast<const uint8_t*>(extra),
                 reinterpret_cast<const uint8_t*>(extra) + 20);
    const uint32_t sixty = 60;
    memcpy(bytes.data() + dofAt, &sixty, 4);
    ConstantHolder read;
    animtest::Read<BinaryStreamReader>(bytes, read);
    // The last element keeps its stored 0; a 9 here would mean an extra value had landed inside
    // the array. The result of the read itself is not checked.
    EXPECT_EQ(read.constant->m_DeltaPose.m_DoFArray[54], 0.0f);
}

namespace
{
// A layout of just the fields the conversions touch.
struct Layout
{
    int version = 2;
    FixedArray<int32_t, kMuscleCurveCount> indices;
    bool loopTime = false, loopBlend = true;
    // The type name, like the field names below, equals the real constant's, so a tolerant read
    // can match this short layout to it.
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The version is a plain member so that a test can store the same fields under different
        // version numbers.
        t.SetVersion(version);
        t.Transfer(indices, "m_IndexArray");
        t.Transfer(loopTime, "m_LoopTime");
        t.Transfer(loopBlend, "m_LoopBlend");
        t.Align();
    }
};
struct LayoutHolder
{
    Layout layout;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(layout, "m_MuscleClip"); }
};
} // namespace

TEST(ClipMuscleConstant, OldVersionsAreConverted)
{
    for (int version : {1, 2, 3})
    {
        LayoutHolder stored;
        stored.layout.version = version;
        // Each slot holds its own number, so after the read a value tells which stored slot it
        // came from. Slot 48 gets 17 to stand out.
        for (size_t i = 0; i < kMuscleCurveCount; ++i)
            stored.layout.indices[i] = static_cast<int32_t>(i);
        stored.layout.indices[48] = 17;
        const LabelVector<uint8_t> bytes = animtest::Write(stored);
        ConstantHolder read;
        // The stored layout has only a few of the fields, so it is read with the help of its own
        // type tree and not in the constant's fixed order.
        ASSERT_TRUE(animtest::ReadTolerant(bytes, animtest::TreeOf(stored), read));
        const int32_t* index = read.constant->m_IndexArray.values;
        if (version <= 2)
        {
            // Up to version 2 the later slots move up by three: slot 51 gets stored slot 48, which
            // is 17, and slot 160 gets stored slot 157. Slot 48 keeps its value as well. Version 3
            // is left alone, so slot 51 stays 51.
            EXPECT_EQ(index[48], 17);
            EXPECT_EQ(index[51], 17);
            EXPECT_EQ(index[160], 157);
        }
        else
            EXPECT_EQ(index[51], 51);
        // False was stored for loop time and true for loop blend. Version 1 comes back with loop
        // time true, the value of the stored loop blend; versions 2 and 3 keep the stored false.
        EXPECT_EQ(read.constant->m_LoopTime, version <= 1) << version;
        // Absent fields keep their defaults.
        EXPECT_EQ(read.constant->m_StopTime, 1.0f);
        EXPECT_TRUE(read.constant->m_Clip.IsNull());
    }
}

TEST(ClipMuscleConstant, ValidationCatchesBrokenInvariants)
{
    struct Case
    {
        const char* what;
        void (*spoil)(ConstantHolder&);
    };
    // Each entry breaks the clip from FillValid in one place. For example, 3 frames x 2 curves
    // would need 6 samples where 4 are stored, and index 4 is one past the last of 4 curves. An
    // index of -1 is allowed, so -2 is the first bad value below.
    const Case cases[] = {
        {"key curve index past the curve count", [](ConstantHolder& h) { h.GetClip().m_StreamedClip.data[2] = 1; }},
        {"frame times decreasing", [](ConstantHolder& h) { h.GetClip().m_StreamedClip.data[7] = FloatBits(-1.0f); }},
        {"frame with more keys than the stream", [](ConstantHolder& h) { h.GetClip().m_StreamedClip.data[8] = 1; }},
        {"samples not frames x curves", [](ConstantHolder& h) { h.GetClip().m_DenseClip.m_FrameCount = 3; }},
        {"negative frame count", [](ConstantHolder& h) { h.GetClip().m_DenseClip.m_FrameCount = -2; }},
        {"index past the curves", [](ConstantHolder& h) { h.constant->m_IndexArray[5] = 4; }},
        {"index below -1", [](ConstantHolder& h) { h.constant->m_IndexArray[5] = -2; }},
        {"deltas not one per curve", [](ConstantHolder& h) { h.constant->m_ValueArrayDelta.m_Count = 3; }},
        {"too many curves", [](ConstantHolder& h) { h.GetClip().m_StreamedClip.curveCount = 70000; }},
        {"stop time not a number", [](ConstantHolder& h) { h.constant->m_StopTime = NAN; }},
        {"infinite start time", [](ConstantHolder& h) { h.constant->m_StartTime = -INFINITY; }},
    };
    for (const Case& c : cases)
    {
        ConstantHolder h;
        FillValid(h);
        core::string reason;
        // The clip must pass before it is spoiled, otherwise a later refusal would prove nothing
        // about the change. A new holder for each case keeps the damage from adding up.
        ASSERT_TRUE(ValidateClipMuscleConstant(*h.constant, reason)) << reason.c_str();
        c.spoil(h);
        EXPECT_FALSE(ValidateClipMuscleConstant(*h.constant, reason)) << c.what;
    }
}

TEST(ChainedAllocator, ReservedBlockIsFilledFirstThenBlocksOfTheBlockSize)
{
    kinetra::memory::ChainedAllocator allocator(4096, kMemAnimation);
    EXPECT_EQ(allocator.Allocate(16, 3), nullptr) << "alignment must be a power of two";
    // Reserving nothing makes no block, and the refused allocation above did not make one either.
    allocator.Reserve(0);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    allocator.Reserve(100);
    char* a = static_cast<char*>(allocator.Allocate(50, 16));
    char* b = static_cast<char*>(allocator.Allocate(50, 4));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    // The first piece ends at offset 50, and an alignment of 4 rounds that up to 52.
    EXPECT_EQ(b, a + 52);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    // These 64 bytes do not fit behind the first two pieces, so a second block is started.
    char* c = static_cast<char*>(allocator.Allocate(64, 64));
    EXPECT_EQ(allocator.GetBlockCount(), 2u) << "the rest of the reserved block is not used again";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    char* big = static_cast<char*>(allocator.Allocate(10000, 8));
    ASSERT_NE(big, nullptr);
    // A request above the 4096-byte block size gets a block large enough for it; writing to all
    // 10000 bytes exercises the whole piece.
    memset(big, 1, 10000);
    EXPECT_EQ(allocator.GetBlockCount(), 3u);
    // Release gives back all blocks at once, so none of the pointers above may be used after it.
    allocator.Release();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
}

// ---- inside a clip ------------------------------------------------------------------------------------------

namespace
{
// The clip's bytes with the given constant and stored size in place of its default constant.
LabelVector<uint8_t> ClipBytesWith(const LabelVector<uint8_t>& defaultClip, ConstantHolder& constant, uint32_t size)
{
    // The default constant is the 1832 bytes after the stored size, 12 bytes before the end
    // (two empty binding lists and no events).
    const size_t constantEnd = defaultClip.size() - 12;
    // The stored size is the 4 bytes in front of the constant, so it starts 12 + 1832 + 4 = 1848
    // bytes before the end.
    const size_t sizeAt = constantEnd - 1832 - 4;
    LabelVector<uint8_t> out(defaultClip.begin(), defaultClip.begin() + sizeAt);
    // The size is written as given and not taken from the body, so a caller can state a size that
    // differs from the bytes that follow.
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    const LabelVector<uint8_t> body = animtest::Write(constant);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), defaultClip.begin() + constantEnd, defaultClip.end());
    return out;
}
} // namespace

TEST_F(AnimationClipTest, ConstantsInClipsAreCheckedAndDroppedWhenBroken)
{
    AnimationClip* model = NewClip("Run");
    model->m_FloatCurves.resize(1);
    const Bytes plain = Write(*model);
    EXPECT_TRUE(model->GetMuscleClip() == nullptr) << "size 0: no muscle clip, though the writer made a constant";

    ConstantHolder good;
    FillValid(good);
    good.constant->m_StopTime = 2.5f;
    AnimationClip* withConstant = NewClip("");
    // The stated 3000 is larger than the 1920 bytes this constant is written as. The clip is
    // expected to fit everything it reads into one reserved block.
    ASSERT_TRUE(Read<BinaryStreamReader>(ClipBytesWith(plain, good, 3000), *withConstant));
    ASSERT_TRUE(withConstant->HasMuscleClip());
    EXPECT_EQ(withConstant->GetAverageDuration(), 2.5f);
    EXPECT_EQ(withConstant->GetClipAllocator().GetBlockCount(), 1u) << "the reserved block holds everything";
    EXPECT_EQ(withConstant->GetRange(), std::make_pair(0.0f, 2.5f));

    ConstantHolder bad;
    FillValid(bad);
    // Curve 5 does not exist in a stream of one curve, so validation refuses the constant.
    bad.GetClip().m_StreamedClip.data[2] = 5;
    AnimationClip* broken = NewClip("Broken");
    ConsoleCapture console;
    const Bytes badBytes = ClipBytesWith(plain, bad, 3000);
    // A broken constant does not fail the read: it is dropped and its size set to 0. The message
    // names Run because the name comes from the bytes, not from the clip read into.
    ASSERT_TRUE(Read<BinaryStreamReader>(badBytes, *broken));
    EXPECT_TRUE(console.Contains("Animation Clip Run has a corrupt muscle clip"));
    EXPECT_FALSE(broken->HasMuscleClip());
    EXPECT_EQ(broken->GetMuscleClipSize(), 0u);
    EXPECT_EQ(broken->m_FloatCurves.size(), 1u) << "the rest of the clip stays";
}

TEST_F(AnimationClipTest, HostileStreamsEndInAnErrorWithBoundedAllocations)
{
    AnimationClip* model = NewClip("Walk");
    FloatCurve curve;
    curve.curve.m_Curve.push_back(Keyframe(0.0f, 1.0f));
    model->m_FloatCurves.push_back(curve);
    model->m_Compressed = true;
    model->m_RotationCurves.resize(1);
    // One key at time 0 needs no bits for its time, so the time data is empty and the offsets
    // below are fixed.
    model->m_RotationCurves[0].curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf()));
    const Bytes good = Write(*model);
    // Field positions: name 8, bools 4, empty rotations 4, one compressed curve from 16: its path
    // (4), m_Times (items, empty data, bit size) from 24, m_Values from 36, m_Slopes from 48, the
    // infinities; then the Euler, position and scale counts and the float curves at 88.
    const size_t timesAt = 24;
    const size_t floatCountAt = 88;
    // If the layout ever shifts, these checks stop the test before the cases damage the wrong
    // bytes.
    ASSERT_EQ(animtest::U32At(good, timesAt), 1u);
    ASSERT_EQ(animtest::U32At(good, floatCountAt), 1u);
    ASSERT_EQ(animtest::U32At(good, floatCountAt + 4), 1u);

    struct Case
    {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the offsets are passed
        // in as arguments.
        void (*spoil)(Bytes&, size_t timesAt, size_t floatCountAt);
        const char* message;
    };
    const Case cases[] = {
        {"truncated", [](Bytes& b, size_t, size_t) { b.resize(b.size() / 2); }, "is corrupted"},
        {"key count 2^31",
         [](Bytes& b, size_t, size_t at)
         {
             const uint32_t huge = 0x80000000u;
             memcpy(b.data() + at + 4, &huge, 4);
         },
         "is corrupted"},
        {"muscle clip size 0xFFFFFFFF",
         [](Bytes& b, size_t, size_t)
         {
             const uint32_t huge = 0xFFFFFFFFu;
             memcpy(b.data() + b.size() - 12 - 1832 - 4, &huge, 4);
         },
         "states a muscle clip of 4294967295 bytes"},
        {"bit size 200", [](Bytes& b, size_t at, size_t) { b[at + 8] = 200; },
         "has a corrupt compressed rotation curve"},
    };
    for (const Case& c : cases)
    {
        Bytes bytes = good;
        c.spoil(bytes, timesAt, floatCountAt);
        AnimationClip* clip = NewClip("");
        ConsoleCapture console;
        // The result is ignored because the cases may fail or carry on; the console message and
        // the memory bound decide.
        Read<BinaryStreamReader>(bytes, *clip);
        if (c.message)
        {
            EXPECT_TRUE(console.Contains(c.message)) << c.what;
        }
        // The bound grows with the input and not with the sizes it states, so a claimed 4 GB
        // muscle clip must not be reserved.
        EXPECT_LE(clip->GetClipAllocator().GetReservedBytes(), 2 * bytes.size() + 3 * 4096 + sizeof(ClipMuscleConstant))
            << c.what;
        // Whatever was read, the clip can be written again.
        Write(*clip);
    }
}

TEST_F(AnimationClipTest, RandomlyDamagedClipsReadWithoutHarm)
{
    // A clip with every part filled: compressed rotations, curves, events and a muscle clip.
    AnimationClip* model = NewClip("Damaged");
    model->m_Compressed = true;
    model->m_RotationCurves.resize(2);
    for (QuaternionCurve& q : model->m_RotationCurves)
        for (int k = 0; k < 4; ++k)
            q.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(k * 0.1f, Quaternionf(0, 0.6f, 0, 0.8f)));
    model->m_FloatCurves.resize(1);
    model->m_FloatCurves[0].curve.m_Curve.push_back(Keyframe(0.5f, 2.0f));
    model->m_Events.resize(1);
    ConstantHolder constant;
    FillValid(constant);
    const Bytes good = ClipBytesWith(Write(*model), constant, 4096);
    const TypeTree tree = TreeOf(*model);

    // A fixed seed gives the same damage in every run, so a failing round can be repeated.
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    ConsoleCapture quiet;
    for (int round = 0; round < 300; ++round)
    {
        Bytes bytes = good;
        // Between 1 and 4 bytes are overwritten in a fresh copy of the good bytes.
        const int damage = 1 + static_cast<int>(next() % 4);
        for (int d = 0; d < damage; ++d)
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next() >> 24);
        // Every fifth round is also cut to a shorter length, possibly 0. As 5 and 3 share no
        // factor, each of the three readers gets cut input too.
        if (round % 5 == 0)
            bytes.resize(next() % bytes.size());
        AnimationClip* clip = NewClip("");
        switch (round % 3)
        {
        case 0:
            Read<BinaryStreamReader>(bytes, *clip);
            break;
        case 1:
            Read<SwappedBinaryStreamReader>(bytes, *clip, kSwapEndianess);
            break;
        default:
            // The type tree stays intact; only the data bytes are damaged.
            ReadTolerant(bytes, tree, *clip);
            break;
        }
        // A null here is fine, since the clip may have dropped its constant. One that was kept
        // must pass validation.
        if (ClipMuscleConstant* read = clip->GetMuscleClip())
        {
            core::string reason;
            EXPECT_TRUE(ValidateClipMuscleConstant(*read, reason)) << "a kept constant is valid";
        }
        EXPECT_LE(clip->GetClipAllocator().GetReservedBytes(),
                  2 * bytes.size() + 3 * 4096 + sizeof(ClipMuscleConstant));
        Write(*clip);
        DestroySingleObject(clip);
        // The clip is already destroyed, so its entry leaves the fixture's list and no pointer to
        // it stays behind.
        m_Objects.pop_back();
    }
}
