/*
 * Checks that runtime records can be cloned into one block whose pointers are offsets, so that the
 * block works wherever its bytes are copied. A fixture builds a controller memory from separate
 * pieces; CloneBlob packs it, and the tests then read the result either as raw bytes at fixed
 * positions or as the typed record. The field-by-field writer serves as the reference for the
 * clone's bytes, including padding. Further tests cover a failed allocation and a record that
 * writes more than its size pass announced.
 */
#include "Runtime/Animation/Kinetra/Memory.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

using namespace kinetra_test;

namespace
{
class FailingAllocator final : public memory::Allocator
{
  public:
    // Refuses each request, so there is never a block for Deallocate to give back.
    void* Allocate(size_t, size_t) override { return nullptr; }
    void Deallocate(void*) override {}
};

// Copies the bytes out instead of casting the pointer, so the position needs no alignment for T.
template <typename T> T Load(const uint8_t* p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

// An offset counts from the field that holds it, not from the start of the blob: 88 stored at byte
// 8 leads to byte 96. Zero stands for null.
const uint8_t* Follow(const uint8_t* field)
{
    const int64_t offset = Load<int64_t>(field);
    return offset == 0 ? nullptr : field + offset;
}

// Runs the size pass alone, without allocating or writing.
template <typename S> uint64_t SizeOf(S& root)
{
    BlobSizer sizer;
    TransferBlobStruct(sizer, root);
    return sizer.GetSize();
}

struct BlockDeleter
{
    // A clone is a single block, so it is given back as raw memory and no destructor of T runs.
    void operator()(void* p) const { TestAllocator().Deallocate(p); }
};
template <typename T> using BlobPtr = std::unique_ptr<T, BlockDeleter>;

// A controller memory of `machines` state machines (machine k with k + 1 motion-set weights), three
// layers and `parameters` float parameters, built in ordinary memory.
struct ControllerFixture
{
    // The vectors are sized once in the initialiser list and do not grow later, because `memory`
    // and the records point at their elements. The layer weights lie inside the fixture itself, so
    // it must stay where it was built.
    std::vector<StateMachineMemory> machines;
    std::vector<OffsetPtr<StateMachineMemory>> pointers;
    std::vector<std::vector<float>> motionWeights;
    float layerWeights[3] = {1.0f, 0.5f, 0.25f};
    ConstantPtr constant;
    ArrayPtr values;
    ControllerMemory memory;

    ControllerFixture(uint32_t machineCount, uint32_t parameters)
        : machines(machineCount), pointers(machineCount), motionWeights(machineCount)
    {
        for (uint32_t k = 0; k < machineCount; ++k)
        {
            StateMachineMemory& m = machines[k];
            motionWeights[k].assign(k + 1, 0.0f);
            // The values tell machine and position apart: machine 2 holds 20, 21 and 22.
            for (uint32_t i = 0; i <= k; ++i)
                motionWeights[k][i] = float(10 * k + i);
            m.m_MotionSetCount = k + 1;
            m.m_MotionSetAutoWeightArray.Set(motionWeights[k].data());
            m.m_CurrentStateIndex = 3 + k;
            m.m_TransitionDuration = 0.5f + float(k);
            // Differs between neighbouring machines, so a clone that mixed up two machines would
            // show it.
            m.m_InTransition = k % 2 == 1;
            m.m_ResetPlayableGraph = true;
            pointers[k].Set(&m);
        }
        std::vector<uint32_t> types(parameters, kFloatType);
        types.push_back(kBoolType);
        ValueArrayConstant* c = CreateValueArrayConstant(kFloatType, parameters + 1, TestAllocator());
        // Turns the last entry into the bool. Its index is 0 because indices count within a type,
        // and the float count stays at `parameters`.
        c->m_ValueArray[parameters] = {0, kBoolType, 0};
        constant.reset(c);
        values = MakeArray(c);
        for (uint32_t i = 0; i < parameters; ++i)
            values->m_FloatValues[i] = 100.0f + float(i);
        values->m_BoolValues[0] = true;
        memory.m_StateMachineCount = machineCount;
        // With no machines the pointer is null rather than the address of an empty array.
        memory.m_StateMachineMemory.Set(machineCount ? pointers.data() : nullptr);
        memory.m_LayerCount = 3;
        memory.m_LayerWeights.Set(layerWeights);
        memory.m_Values.Set(values.get());
        memory.m_FirstEval = 7;
        memory.m_InPlayback = true;
    }
};

// Reads a cloned controller memory through its own offsets, wherever it lies.
void ExpectController(const ControllerMemory& c, const ControllerFixture& f, uint32_t parameters)
{
    ASSERT_EQ(c.m_StateMachineCount, f.machines.size());
    for (uint32_t k = 0; k < c.m_StateMachineCount; ++k)
    {
        // Two offsets are followed here: one to the pointer array, one from its element to the
        // machine.
        const StateMachineMemory& m = *c.m_StateMachineMemory[k].Get();
        EXPECT_EQ(m.m_CurrentStateIndex, 3 + k);
        EXPECT_EQ(m.m_TransitionDuration, 0.5f + float(k));
        EXPECT_EQ(m.m_InTransition, k % 2 == 1);
        EXPECT_TRUE(m.m_ResetPlayableGraph);
        ASSERT_EQ(m.m_MotionSetCount, k + 1);
        for (uint32_t i = 0; i <= k; ++i)
            EXPECT_EQ(m.m_MotionSetAutoWeightArray[i], float(10 * k + i));
    }
    ASSERT_EQ(c.m_LayerCount, 3u);
    EXPECT_EQ(c.m_LayerWeights[2], 0.25f);
    const ValueArray& v = *c.m_Values.Get();
    ASSERT_EQ(v.m_FloatCount, parameters);
    for (uint32_t i = 0; i < parameters; ++i)
        EXPECT_EQ(v.m_FloatValues[i], 100.0f + float(i));
    EXPECT_TRUE(v.m_BoolValues[0]);
    EXPECT_EQ(c.m_FirstEval, 7);
    EXPECT_TRUE(c.m_InPlayback);
}
} // namespace

// The size pass counts the root record only: the controller gives 48 although its fixture has two
// machines and four parameters behind its pointers.
TEST(MemoryBlobs, SizePassOfEachRoot)
{
    AvatarMemory avatar;
    ControllerFixture controller(2, 4);
    StateMachineMemory machine;
    ValueArray values;
    const uint64_t sizes[] = {SizeOf(avatar), SizeOf(controller.memory), SizeOf(machine), SizeOf(values)};
    EXPECT_EQ(sizes[0], 176u);
    EXPECT_EQ(sizes[1], 48u);
    EXPECT_EQ(sizes[2], 120u);
    EXPECT_EQ(sizes[3], 96u);
    // Narrow offsets (4 bytes) still align every pointer field to 8.
    BlobSizer narrow(false);
    TransferBlobStruct(narrow, values);
    EXPECT_EQ(narrow.GetSize(), 96u);
}

TEST(MemoryBlobs, Layouts)
{
    {
        ControllerMemory empty;
        size_t length = 0;
        BlobPtr<ControllerMemory> blob(CloneBlob(empty, TestAllocator(), length));
        ASSERT_NE(blob, nullptr);
        // With nothing to point at, the length is the bare root record.
        EXPECT_EQ(length, 48u);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(blob.get());
        for (size_t field : {8, 24, 32})
            EXPECT_EQ(Load<int64_t>(b + field), 0) << field;
    }
    {
        // One position and one bool: the position at the first 16-byte boundary after the 96-byte
        // header, the bool right after it.
        ConstantPtr c = MakeConstant({kBoolType, kPositionType});
        // The bool is listed first, yet the position is stored first: the block follows the
        // record's own field order, not the order of the entries.
        ArrayPtr v = MakeArray(c.get());
        v->m_PositionValues[0] = float4(1, 2, 3, 4);
        v->m_BoolValues[0] = true;
        size_t length = 0;
        BlobPtr<ValueArray> blob(CloneBlob(*v, TestAllocator(), length));
        ASSERT_NE(blob, nullptr);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(blob.get());
        // Byte 8 plus 88 is byte 96, already a multiple of 16, so no gap is needed before the
        // position.
        EXPECT_EQ(Load<int64_t>(b + 8), 88);
        EXPECT_EQ(Load<float>(b + 96 + 12), 4.0f);
        EXPECT_EQ(b[112], 1);
        // The position fills bytes 96 to 111 and the bool is byte 112; the length ends right
        // there, without being rounded up.
        EXPECT_EQ(length, 113u);
        EXPECT_EQ(blob->m_BoolCount, 1u);
        EXPECT_EQ(blob->m_PositionValues[0].Lane(2), 3.0f);
    }
    {
        // Two state machines: the second's block at the next multiple of 8 after the first one's
        // motion-set weights (1 float).
        ControllerFixture f(2, 1);
        size_t length = 0;
        BlobPtr<ControllerMemory> blob(CloneBlob(f.memory, TestAllocator(), length));
        ASSERT_NE(blob, nullptr);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(blob.get());
        const uint8_t* pointers = Follow(b + 8);
        EXPECT_EQ(pointers - b, 48); // the pointer array right after the root
        const uint8_t* first = Follow(pointers);
        const uint8_t* second = Follow(pointers + 8);
        // The root takes 48 bytes and the two 8-byte pointers 16, so the first machine starts at
        // 64.
        EXPECT_EQ(first - b, 48 + 16);
        const uint8_t* weights = Follow(first + 8);
        EXPECT_EQ(weights - first, 120);
        // In numbers: the weights start at 64 + 120 = 184 and end at 188, which rounds up to 192.
        // The first machine's own data thus comes before the second machine.
        EXPECT_EQ(second - b, (weights - b + 4 + 7) / 8 * 8);
        ExpectController(*blob, f, 1);
    }
    {
        AvatarMemory avatar;
        avatar.m_AvatarX.t.x = 1.0f;
        avatar.m_RightFootX.s.unused = 3.0f; // the fourth lane travels too
        avatar.m_Pivot = float4(5, 6, 7, 8);
        avatar.m_PivotWeight = 0.5f;
        avatar.m_FirstEval = true;
        avatar.m_SkeletonPoseOutputReady = true;
        size_t length = 0;
        BlobPtr<AvatarMemory> blob(CloneBlob(avatar, TestAllocator(), length));
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(length, 176u);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(blob.get());
        // The fields end at byte 166 and the record is rounded up to 176; the bytes between must
        // be cleared, not left as the allocator gave them.
        for (size_t i = 166; i < 176; ++i)
            EXPECT_EQ(b[i], 0) << i;
        EXPECT_EQ(Load<float>(b + 0), 1.0f);
        // 96 is the start of this transform, 32 its scale and 12 the fourth lane.
        EXPECT_EQ(Load<float>(b + 96 + 32 + 12), 3.0f);
        EXPECT_EQ(Load<float>(b + 144 + 12), 8.0f);
        EXPECT_EQ(Load<float>(b + 160), 0.5f);
        EXPECT_EQ(b[164], 1);
        EXPECT_EQ(b[165], 1);
        EXPECT_EQ(blob->m_AvatarX.q.w, 1.0f);
    }
}

// A routine whose writes outgrow its size pass: the writer refuses them, and the clone gives no
// block rather than a short one.
namespace
{
struct Outgrowing
{
    uint32_t value = 5;
    // The size pass sees one value of 4 bytes, while the other passes see two, so the second write
    // has no room.
    template <typename TF> void Transfer(TF& t)
    {
        TransferBlob(t, value, "value");
        if constexpr (!std::is_same_v<TF, BlobSizer>)
            TransferBlob(t, value, "again");
    }
};
} // namespace

TEST(MemoryBlobs, FailingAllocatorReportsTheLengthAndNoBlock)
{
    {
        // The capture has to be in place before the clone, because it counts the message logged
        // during it.
        ConsoleCapture capture;
        Outgrowing record;
        size_t length = 0;
        EXPECT_EQ(CloneBlob(record, TestAllocator(), length), nullptr);
        EXPECT_EQ(capture.Count("Relocatable blob"), 1u);
    }
    ControllerFixture f(2, 3);
    FailingAllocator failing;
    size_t length = 0;
    // The length is set even though no block could be made, and equals the one a successful clone
    // reports, so a caller can learn the size needed.
    EXPECT_EQ(CloneBlob(f.memory, failing, length), nullptr);
    size_t expected = 0;
    BlobPtr<ControllerMemory> blob(CloneBlob(f.memory, TestAllocator(), expected));
    EXPECT_GT(length, 48u);
    EXPECT_EQ(length, expected);
}

// A blob is used in place: copied as bytes to other 16-aligned addresses, with the original freed,
// every copy reads the same values through its offsets.
TEST(MemoryBlobs, ClonedControllerWorksAtAnyAlignedAddress)
{
    const uint32_t kParameters = 12;
    ControllerFixture f(2, kParameters);
    size_t length = 0;
    // Held as a plain pointer, because the test frees it itself before it reads the copies.
    ControllerMemory* original = CloneBlob(f.memory, TestAllocator(), length);
    ASSERT_NE(original, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(original) % 16, 0u);
    std::vector<void*> copies;
    for (size_t extra : {16, 48, 256})
    {
        // The added distances are multiples of 16, so each copy keeps the alignment of its
        // allocation while lying at a different distance from its start.
        uint8_t* at = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemAnimation, length + extra, 16)) + extra;
        memcpy(at, original, length);
        // Stored in pairs: the address to free, then the address to read. The loop below steps by
        // two for this reason.
        copies.push_back(at - extra);
        copies.push_back(at);
    }
    // Overwritten before it is freed, so a copy that still pointed into the original would read
    // garbage instead of values that happen to survive.
    memset(static_cast<void*>(original), 0xCD, length);
    TestAllocator().Deallocate(original);
    for (size_t i = 0; i < copies.size(); i += 2)
    {
        SCOPED_TRACE(i);
        ExpectController(*static_cast<const ControllerMemory*>(copies[i + 1]), f, kParameters);
        TARVO_FREE(kMemAnimation, copies[i]);
    }
}

// A memory larger than the clone's starting room, cloned, against the writer run over a buffer
// whose start is not aligned (every value then takes the byte-wise path): the same bytes.
TEST(MemoryBlobs, LargeCloneMatchesTheWriterAtAnUnalignedStart)
{
    // 1500 floats alone take 6000 bytes, which puts the clone well past 4096.
    const uint32_t kParameters = 1500;
    ControllerFixture f(24, kParameters);
    size_t length = 0;
    BlobPtr<ControllerMemory> blob(CloneBlob(f.memory, TestAllocator(), length));
    ASSERT_NE(blob, nullptr);
    EXPECT_GT(length, 4096u);
    ExpectController(*blob, f, kParameters);

    std::vector<uint8_t> storage(length + 16);
    // Moves up to the next multiple of 16 and then one byte further: an address ending in 8 moves
    // by 8 + 1 = 9. The largest move is 15 + 1 = 16, just the extra room in `storage`.
    uint8_t* start = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16 + 1;
    dynamic_array<uint8_t> target(kMemDynamicArray);
    // The room is exactly `length` bytes. If the writer needed more, the target could not stay at
    // `start`, which the address check below would show.
    target.assign_external_room(start, length);
    BlobWriter writer(target, 0, -2);
    TransferBlobStruct(writer, f.memory);
    ASSERT_FALSE(writer.HasError());
    ASSERT_EQ(target.data(), start) << "stays in its room";
    ASSERT_EQ(target.size(), length);
    EXPECT_EQ(memcmp(target.data(), blob.get(), length), 0);
}

// The records' bytes already lie at their blob positions, so a clone copies each record whole and
// clears its padding: whatever the padding held, the bytes are the writer's.
TEST(MemoryBlobs, CloneCopiesRecordsWholeWithTheWritersBytes)
{
    EXPECT_TRUE(GetNativeBlobLayout<ControllerMemory>().native);
    EXPECT_TRUE(GetNativeBlobLayout<StateMachineMemory>().native);
    EXPECT_TRUE(GetNativeBlobLayout<ValueArray>().native);
    EXPECT_TRUE(GetNativeBlobLayout<AvatarMemory>().native);
    // This record transfers its value twice, so its memory cannot equal its blob bytes and it must
    // go through the writer.
    EXPECT_FALSE(GetNativeBlobLayout<Outgrowing>().native);

    ControllerFixture f(3, 5);
    // Fills the range from `begin` up to, but not including, `end`. Only gaps between fields may
    // be passed; a range that touched a field would fail the value check at the end.
    auto garble = [](void* record, size_t begin, size_t end)
    { memset(static_cast<uint8_t*>(record) + begin, 0xAB, end - begin); };
    for (StateMachineMemory& m : f.machines)
    {
        garble(&m, 4, 8);
        garble(&m, 119, 120);
    }
    // Six pairs of a 4-byte count and an 8-byte pointer make up the 96-byte record, with a 4-byte
    // gap after each count: bytes 4 to 7, 20 to 23 and so on, 16 apart.
    for (size_t begin : {4, 20, 36, 52, 68, 84})
        garble(f.values.get(), begin, begin + 4);
    garble(&f.memory, 4, 8);
    garble(&f.memory, 20, 24);
    garble(&f.memory, 45, 48);

    size_t length = 0;
    BlobPtr<ControllerMemory> blob(CloneBlob(f.memory, TestAllocator(), length));
    ASSERT_NE(blob, nullptr);
    dynamic_array<uint8_t> written(kMemDynamicArray);
    BlobWriter writer(written, 0, -2);
    // Runs over the same garbled records as the clone, so the comparison shows that neither lets
    // the filler bytes through differently from the other.
    TransferBlobStruct(writer, f.memory);
    ASSERT_FALSE(writer.HasError());
    ASSERT_EQ(written.size(), length);
    EXPECT_EQ(memcmp(written.data(), blob.get(), length), 0);
    ExpectController(*blob, f, 5);
}
