/*
 * Checks that a camera's stored settings survive being written to bytes and read back in three
 * ways. A configured camera is written once, a type tree is generated from it, and ReadAs feeds
 * the bytes to a second camera whose getters are compared. The tests also pin the byte layout and
 * edit node names in the tree to imitate data with other field names.
 */
#include "CameraTestSupport.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <cstring>

namespace
{
using Bytes = LabelVector<uint8_t>;

// Behaviour's part (game object reference and "m_Enabled", aligned) before the camera's own.
constexpr size_t kCameraFieldsStart = 16;

Bytes Write(Object& object)
{
    Bytes bytes;
    BinaryStreamWriter writer(0, bytes);
    object.TransferBinaryStreamWriter(writer);
    return bytes;
}

TypeTree TreeOf(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    return tree;
}

// The two stream kinds take the bytes without a tree, in native or reversed byte order; kTypeTree
// is the one kind for which ReadAs uses its tree argument.
enum ReadKind
{
    kStream,
    kSwapped,
    kTypeTree
};

void ReadAs(ReadKind kind, Object& object, const Bytes& bytes, const TypeTree& tree)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    if (kind == kTypeTree)
    {
        VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
        object.TransferVersionTolerantReader(reader);
        reader.End();
        return;
    }
    if (kind == kSwapped)
    {
        SwappedBinaryStreamReader reader(0);
        reader.GetCursor().Begin(source, 0, bytes.size());
        object.TransferSwappedBinaryStreamReader(reader);
        reader.GetCursor().End();
        return;
    }
    BinaryStreamReader reader(0);
    reader.GetCursor().Begin(source, 0, bytes.size());
    object.TransferBinaryStreamReader(reader);
    reader.GetCursor().End();
}

// Returns the first match in node order, or -1. Callers use the result directly as an index, so
// the name has to be in the tree.
int FindNode(const TypeTree& tree, const char* name)
{
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
        if (std::strcmp(TypeTreeIterator(&tree, i).Name(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

class CameraTransferTest : public CameraTest
{
  protected:
    // Every stored field away from its default.
    Camera* MakeConfigured()
    {
        Camera* c = MakeCamera("Stored", 0.0f, false);
        c->SetClearFlags(3);
        c->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        c->SetNormalizedViewportRect(Rectf{0.1f, 0.2f, 0.3f, 0.4f});
        c->SetNear(0.5f);
        c->SetFar(77.0f);
        c->SetFieldOfView(33.0f);
        c->SetOrthographic(true);
        c->SetOrthographicSize(7.5f);
        c->SetDepth(-2.0f);
        // The bytes 00 F0 F0 0F read differently when reversed, so a missed or doubled swap shows
        // up in the comparison.
        c->SetCullingMask(0x00F0F00Fu);
        c->SetRenderingPath(2);
        c->SetTargetDisplay(3);
        return c;
    }

    // These values repeat the literals in MakeConfigured; change the two together.
    void ExpectConfigured(const Camera& c)
    {
        EXPECT_EQ(c.GetClearFlags(), 3u);
        EXPECT_EQ(c.GetBackgroundColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(c.GetNormalizedViewportRect(), (Rectf{0.1f, 0.2f, 0.3f, 0.4f}));
        EXPECT_FLOAT_EQ(c.GetNear(), 0.5f);
        EXPECT_FLOAT_EQ(c.GetFar(), 77.0f);
        EXPECT_FLOAT_EQ(c.GetFieldOfView(), 33.0f);
        EXPECT_TRUE(c.GetOrthographic());
        EXPECT_FLOAT_EQ(c.GetOrthographicSize(), 7.5f);
        EXPECT_FLOAT_EQ(c.GetDepth(), -2.0f);
        EXPECT_EQ(c.GetCullingMask(), 0x00F0F00Fu);
        EXPECT_EQ(c.GetRenderingPath(), 2);
        EXPECT_EQ(c.GetTargetDisplay(), 3);
    }
};

TEST_F(CameraTransferTest, TheTwentyOneFieldsRoundTripUnderEveryReadingKind)
{
    Camera* stored = MakeConfigured();
    const Bytes bytes = Write(*stored);
    const TypeTree tree = TreeOf(*stored);
    // 21 fields, three pad bytes after "orthographic", none after "m_OcclusionCulling" and none at the end.
    ASSERT_EQ(bytes.size(), kCameraFieldsStart + 101);
    // Byte 64 of 117: the bool sits at 64, its padding at 65 to 67 and the orthographic size at
    // 68.
    const size_t orthographic = kCameraFieldsStart + 48;
    EXPECT_EQ(bytes[orthographic], 1);
    EXPECT_EQ(bytes[orthographic + 1] | bytes[orthographic + 2] | bytes[orthographic + 3], 0);
    float size;
    std::memcpy(&size, &bytes[orthographic + 4], 4);
    EXPECT_FLOAT_EQ(size, 7.5f);
    // Both nodes carry the align flag, yet only the first adds padding; the second already ends on
    // a four-byte boundary.
    for (const char* aligned : {"orthographic", "m_OcclusionCulling"})
        EXPECT_NE(tree.m_Nodes[FindNode(tree, aligned)].m_MetaFlag & kAlignBytesFlag, 0u) << aligned;
    EXPECT_EQ(tree.m_Nodes[FindNode(tree, "m_StereoMirrorMode")].m_MetaFlag & kAlignBytesFlag, 0u);

    // The swap works in place, so it gets a copy and the native bytes stay usable for the other
    // two kinds.
    Bytes swapped = bytes;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    for (auto [kind, data] : {std::pair{kStream, &bytes}, {kSwapped, &swapped}, {kTypeTree, &bytes}})
    {
        // A new camera for each kind, so values from an earlier read cannot satisfy the checks.
        Camera* read = MakeCamera("Read", 0.0f, false);
        ReadAs(kind, *read, *data, tree);
        ExpectConfigured(*read);
    }
}

TEST_F(CameraTransferTest, TheOldOrthographicNameLoadsAndMissingFieldsKeepTheirValues)
{
    Camera* stored = MakeConfigured();
    const Bytes bytes = Write(*stored);
    TypeTree tree = TreeOf(*stored);
    // Only the tree is renamed; the bytes stay as written. The reader therefore has to accept the
    // old name to find the value.
    tree.SetName(FindNode(tree, "orthographic"), "is ortho graphic");
    tree.SetName(FindNode(tree, "m_TargetDisplay"), "m_SomethingElse");
    Camera* read = MakeCamera("Read", 0.0f, false);
    // Differs from the stored 3, so a 5 after the read shows that the unmatched field was left
    // alone.
    read->SetTargetDisplay(5);
    ReadAs(kTypeTree, *read, bytes, tree);
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_EQ(read->GetTargetDisplay(), 5);
    // This field follows the renamed one, so 7.5 also shows that the reader kept its place in the
    // data.
    EXPECT_FLOAT_EQ(read->GetOrthographicSize(), 7.5f);
}
} // namespace
