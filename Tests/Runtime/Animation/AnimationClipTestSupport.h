/*
 * Supplies a gtest fixture that builds animation clips, serializes them to byte buffers and reads
 * the buffers back through the plain, swapped or type-tree-driven reader. A test typically fills
 * one clip, calls Write, and hands the bytes to Read or ReadTolerant with a second clip;
 * BigEndianCopy prepares the input for the swapped reader. Clips made through NewClip are recorded
 * in m_Objects, which TearDown walks to destroy them, so a test must not destroy such a clip
 * itself.
 */
#pragma once
// Animation clips made, written and read under each transfer kind in tests; destroyed with the
// fixture.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

// The 32-bit value stored at a byte offset of a written record.
inline uint32_t U32At(const LabelVector<uint8_t>& bytes, size_t at)
{
    uint32_t v;
    // Copied rather than cast, so the offset need not be aligned. The caller keeps at + 4 within
    // the buffer.
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

class AnimationClipTest : public ::testing::Test
{
  protected:
    using Bytes = LabelVector<uint8_t>;

    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroySingleObject(o);
    }

    AnimationClip* NewClip(const char* name = "Walk")
    {
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        m_Objects.push_back(clip);
        return clip;
    }

    static Bytes Write(AnimationClip& clip, uint32_t flags = 0)
    {
        Bytes bytes;
        BinaryStreamWriter writer(flags, bytes);
        clip.TransferBinaryStreamWriter(writer);
        return bytes;
    }

    // True when the stream was read to its end without running out.
    template <class Reader> static bool Read(const Bytes& bytes, AnimationClip& clip, uint32_t flags = 0)
    {
        Reader reader(flags);
        MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(source, 0, bytes.size());
        if constexpr (std::is_same_v<Reader, BinaryStreamReader>)
            clip.TransferBinaryStreamReader(reader);
        else
            clip.TransferSwappedBinaryStreamReader(reader);
        // Both conditions count: the end position must equal the buffer size, so leftover bytes
        // fail the read just as an overrun does.
        const bool ok = !reader.GetCursor().IsOutOfBounds();
        return reader.GetCursor().End() == bytes.size() && ok;
    }

    static TypeTree TreeOf(AnimationClip& clip)
    {
        TypeTree tree;
        GenerateTypeTree(clip, tree, 0);
        return tree;
    }

    // Follows the stored tree, which must therefore describe how the bytes were written, including
    // any flags in force then. Unlike Read, the result reports overruns alone and says nothing of
    // unread bytes.
    static bool ReadTolerant(const Bytes& bytes, const TypeTree& stored, AnimationClip& clip, uint32_t flags = 0)
    {
        MemoryRangeCacher source(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "test");
        VersionTolerantReader reader(flags, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
        clip.TransferVersionTolerantReader(reader);
        const bool ok = !reader.GetCursor().IsOutOfBounds();
        reader.End();
        return ok;
    }

    // The model's type tree tells the swap how wide each field is, so the model must have the
    // layout of the clip that wrote the bytes, with the same m_Compressed value.
    static Bytes BigEndianCopy(AnimationClip& model, const Bytes& bytes)
    {
        Bytes swapped = bytes;
        const TypeTree tree = TreeOf(model);
        EXPECT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
        return swapped;
    }

    std::vector<Object*> m_Objects;
};
