// The stored mesh after its name: round trips under every kind and compression level, the
// compressed record's decoding and checks, older layouts and hostile data.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/MeshData/CompressedMesh.h"
#include "Runtime/MeshData/MeshGeometry.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Makes the geometry writable and readable as a root object: the transfer is TransferGeometry
// alone, with no name field before it. The name returned by GetGeometryName is the one the
// invalid-data test looks for in the log.
class NamedGeometry : public MeshGeometry
{
  public:
    NamedGeometry() : MeshGeometry(kMemVertexData) {}
    static const char* GetTypeString() { return "Mesh"; }
    template <class TF> void Transfer(TF& transfer) { TransferGeometry(transfer); }

  protected:
    const char* GetGeometryName() const override { return "Stored"; }
};

// A cube-ish mesh: 8 corners with normals, colours, two texture-coordinate sets, tangents and skin.
void MakeFullMesh(NamedGeometry& mesh, bool skinned)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uv0, uv1;
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corner 5 is (1, -1, 2). Z spans 4
        // and the other axes 2, which makes the bounds differ by axis.
        const Vector3f p((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 2.0f : -2.0f);
        positions.push_back(p);
        normals.push_back(Normalize(p));
        // Each tangent has unit length, since 0.36 + 0.64 = 1, and both the z sign and the w sign
        // vary, so both stored signs are exercised.
        tangents.push_back(Vector4f(0.0f, 0.6f, (i & 1) ? 0.8f : -0.8f, (i & 2) ? 1.0f : -1.0f));
        colors.push_back(ColorRGBA32(static_cast<uint8_t>(i * 30), 255, 0, 128));
        uv0.push_back(i * 0.125f);
        uv0.push_back(1.0f - i * 0.125f);
        uv1.push_back(i * 0.5f);
        uv1.push_back(0.25f);
        uv1.push_back(-i * 0.5f);
    }
    mesh.SetVertices(positions.data(), 8);
    mesh.SetNormals(normals.data(), 8);
    mesh.SetTangents(tangents.data(), 8);
    mesh.SetColors32(colors.data(), 8);
    mesh.SetUVs(0, uv0.data(), 2, 8);
    mesh.SetUVs(1, uv1.data(), 3, 8);
    const uint16_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    // A fatal assertion returns from this helper only; the calling test carries on with a partly
    // built mesh.
    ASSERT_TRUE(mesh.SetIndices(indices, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    if (skinned)
    {
        SharedMeshData& data = mesh.GetWritableSharedData();
        // One record per vertex, which the loader requires of a non-empty skin. The weights sum to
        // 1, and the bone indices run up to 10.
        for (int i = 0; i < 8; ++i)
            data.skin.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {i, i + 1, i + 2, i + 3}});
    }
}

LabelVector<uint8_t> Write(NamedGeometry& mesh, uint32_t flags = 0)
{
    LabelVector<uint8_t> bytes;
    // The flags decide both the byte order and which form of the mesh is written, so a reader has
    // to be given settings that match.
    BinaryStreamWriter writer(flags, bytes);
    writer.TransferRoot(mesh, "Mesh");
    return bytes;
}

template <typename Reader> void ReadStream(const LabelVector<uint8_t>& bytes, NamedGeometry& mesh, uint32_t flags = 0)
{
    // Reads without a type tree, so the bytes must have exactly the layout the current Transfer
    // produces. The cursor has to be opened on the source before the transfer and closed after it.
    Reader reader(flags);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    reader.TransferRoot(mesh, "Mesh");
    reader.GetCursor().End();
}

template <typename T> void ReadTolerant(const LabelVector<uint8_t>& bytes, const TypeTree& tree, T& mesh)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    // The type tree describes the layout of the bytes, which lets this reader accept data whose
    // fields differ from those of the current mesh. Source is declared first so that it outlives
    // the reader.
    VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    reader.TransferRoot(mesh, "Mesh");
    reader.End();
}

std::vector<float> Channel(const MeshGeometry& mesh, int channel)
{
    const VertexData& data = mesh.GetVertexData();
    const ChannelInfo& info = data.GetChannel(channel);
    std::vector<float> out(static_cast<size_t>(mesh.GetVertexCount()) * info.dimension);
    VertexData view;
    // The view lays a single float channel over the vector's own memory, so the copy below
    // converts the stored format, such as colour bytes, and writes straight into the result.
    view.InitExternal(out.data(), mesh.GetVertexCount(), channel, kChannelFormatFloat, info.dimension);
    CopyVertexDataChannels(mesh.GetVertexCount(), 1u << channel, data, view);
    return out;
}

void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance, const char* what)
{
    // Stops before the loop when the sizes differ, which keeps b[i] inside its vector.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " item " << i;
}

void ExpectSameGeometry(const NamedGeometry& a, const NamedGeometry& b, float tolerance)
{
    // The counts are fatal checks because the later comparisons depend on them: the index memcmp
    // reads a's count, at two bytes per index, from both meshes.
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    EXPECT_EQ(a.GetChannelMask(), b.GetChannelMask());
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (a.HasChannel(c))
            ExpectNear(Channel(a, c), Channel(b, c), tolerance, "channel");
    ASSERT_EQ(a.GetIndexCount(), b.GetIndexCount());
    EXPECT_EQ(0, std::memcmp(a.GetSharedData().GetIndices(), b.GetSharedData().GetIndices(), a.GetIndexCount() * 2));
    ASSERT_EQ(a.GetSubMeshCount(), b.GetSubMeshCount());
    EXPECT_EQ(a.GetSubMesh(0).indexCount, b.GetSubMesh(0).indexCount);
    // Only the number of skin records is compared, because compression rounds the weights; their
    // decoded values have their own test.
    EXPECT_EQ(a.GetSharedData().skin.size(), b.GetSharedData().skin.size());
    EXPECT_FLOAT_EQ(a.GetLocalAABB().m_Extent.z, b.GetLocalAABB().m_Extent.z);
}
} // namespace

TEST(MeshStoredForm, RoundTripsUnderEveryKindAndLevel)
{
    for (int level = 0; level <= 3; ++level)
    {
        NamedGeometry mesh;
        // Skin is added at level 2 only, so the other levels cover the unskinned layout.
        MakeFullMesh(mesh, level == 2);
        mesh.SetMeshCompression(level);
        const LabelVector<uint8_t> bytes = Write(mesh);
        TypeTree tree;
        // Generated from the mesh with its compression level already set and with the same flags
        // as the write, so that the tree describes these bytes.
        GenerateTypeTree(mesh, "Mesh", tree, 0);
        // Positions over a range of 4 at 10 bits stay within 4 / 1023.
        // Level 3 keeps colours in 4 bits: half a step is 1/30.
        const float tolerance = level == 0 ? 0.0f : (level == 3 ? 0.035f : 0.02f);
        NamedGeometry streamed, tolerant;
        // Declared before the reads so that any message they log is caught; a good file must load
        // silently.
        ConsoleCapture log;
        ReadStream<BinaryStreamReader>(bytes, streamed);
        ReadTolerant(bytes, tree, tolerant);
        EXPECT_TRUE(log.Text().empty()) << "level " << level << ": " << log.Text();
        SCOPED_TRACE(level);
        ExpectSameGeometry(mesh, streamed, tolerance);
        ExpectSameGeometry(mesh, tolerant, tolerance);

        // Engine copies keep everything and write an empty compressed record.
        const LabelVector<uint8_t> copyBytes = Write(mesh, kDontTransferComponentGameObject);
        NamedGeometry copy;
        ReadStream<BinaryStreamReader>(copyBytes, copy, kDontTransferComponentGameObject);
        // The tolerance is 0 at every level, because a copy carries the plain vertex data and
        // loses nothing to compression.
        ExpectSameGeometry(mesh, copy, 0.0f);
        if (level != 0)
        {
            EXPECT_LT(bytes.size(), copyBytes.size()) << "compressed data is smaller";
        }

        // Remapping visits nothing.
        struct Functor : GenerateIDFunctor
        {
            // Returns identifiers unchanged, so the remapper can run over the mesh without
            // altering any reference.
            int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
        } functor;
        PPtrRemapper remapper(functor, 0, true);
        remapper.TransferRoot(mesh, "Mesh");
        EXPECT_EQ(8u, mesh.GetVertexCount());
    }
}

// A big-endian file as the engine writes one (the object's writer told the order, the rest
// reversed along the type tree) reads back as the mesh under both readers of the other order.
TEST(MeshStoredForm, BigEndianMeshesTheEngineWritesRoundTrip)
{
    for (int level : {0, 1})
    {
        SCOPED_TRACE(level);
        NamedGeometry mesh;
        MakeFullMesh(mesh, true);
        mesh.SetMeshCompression(level);
        // The flag covers only what the mesh's own transfer swaps. SwapObjectBytes then reverses
        // the remaining fields in place, guided by a type tree that is generated without the flag.
        LabelVector<uint8_t> bytes = Write(mesh, kSwapEndianess);
        TypeTree tree;
        GenerateTypeTree(mesh, "Mesh", tree, 0);
        ASSERT_TRUE(SwapObjectBytes(tree, bytes.data(), bytes.size()));
        NamedGeometry streamed, tolerant;
        ConsoleCapture log;
        ReadStream<SwappedBinaryStreamReader>(bytes, streamed);
        {
            MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
            // Built here and not through ReadTolerant, because that helper passes flags of 0 and
            // this reader must be told to swap.
            VersionTolerantReader reader(kSwapEndianess, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
            reader.TransferRoot(tolerant, "Mesh");
            reader.End();
        }
        EXPECT_TRUE(log.Text().empty()) << log.Text();
        const float tolerance = level == 0 ? 0.0f : 0.02f;
        ExpectSameGeometry(mesh, streamed, tolerance);
        ExpectSameGeometry(mesh, tolerant, tolerance);
        // The writer leaves the mesh's own data in machine order.
        const LabelVector<uint8_t> again = Write(mesh);
        NamedGeometry plain;
        ReadStream<BinaryStreamReader>(again, plain);
        ExpectSameGeometry(mesh, plain, tolerance);
    }
}

TEST(MeshStoredForm, CompressedSkinWeightsDecodeIn31sts)
{
    NamedGeometry mesh;
    MakeFullMesh(mesh, true);
    CompressedMesh compressed;
    CompressMesh(compressed, mesh.GetSharedData(), 2);
    dynamic_array<uint32_t> weights(kMemTempAlloc);
    weights.resize_uninitialized(compressed.m_Weights.m_NumItems);
    ASSERT_TRUE(compressed.m_Weights.UnpackInts(weights.data()));
    ASSERT_GE(weights.size(), 3u);
    // The first vertex's weights 0.4, 0.3 and 0.2 times 31 are 12.4, 9.3 and 6.2, stored as 12, 9
    // and 6.
    EXPECT_EQ(12u, weights[0]);
    EXPECT_EQ(9u, weights[1]);
    EXPECT_EQ(6u, weights[2]);
    EXPECT_EQ(32u, compressed.m_BoneIndices.m_NumItems) << "four bones per vertex";

    NamedGeometry decoded;
    decoded.GetWritableSharedData().skin.clear();
    ASSERT_TRUE(decoded.Decompress(compressed));
    const BoneInfluence& first = decoded.GetSharedData().skin[0];
    EXPECT_FLOAT_EQ(12.0f / 31, first.weight[0]);
    EXPECT_FLOAT_EQ(9.0f / 31, first.weight[1]);
    EXPECT_FLOAT_EQ(6.0f / 31, first.weight[2]);
    // The fourth weight is what remains of 31: 31 - 12 - 9 - 6 = 4. Rounding 0.1 * 31 = 3.1 on its
    // own would have given 3 and a sum below 1.
    EXPECT_FLOAT_EQ(4.0f / 31, first.weight[3]);
    EXPECT_EQ(3, first.boneIndex[3]);
    // Masked to bit 0, so this asks only whether stream 0 holds the position, whatever else shares
    // the stream.
    EXPECT_EQ(1u << kShaderChannelVertex, decoded.GetVertexData().GetStream(0).channelMask & 1u)
        << "skinned data uses the skinning streams";
}

TEST(MeshStoredForm, CorruptCompressedRecordsLeaveTheMeshUnchanged)
{
    NamedGeometry source;
    MakeFullMesh(source, true);
    CompressedMesh good;
    CompressMesh(good, source.GetSharedData(), 1);
    ASSERT_TRUE(good.IsValid());

    struct Case
    {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*spoil)(CompressedMesh&);
    };
    const Case cases[] = {
        {"9 vertex items, 4 normal items",
         [](CompressedMesh& m)
         {
             // Nine items make three positions, but four normal items at two per normal make only
             // two normals, so the counts disagree.
             m.m_Vertices.m_NumItems = 9;
             m.m_Normals.m_NumItems = 4;
         }},
        {"float bit size 40", [](CompressedMesh& m) { m.m_Vertices.m_BitSize = 40; }},
        {"integer bit size 33", [](CompressedMesh& m) { m.m_Triangles.m_BitSize = 33; }},
        {"short data", [](CompressedMesh& m) { m.m_UV.m_Data.resize_uninitialized(m.m_UV.m_Data.size() - 1); }},
        {"texture coordinates of the wrong count", [](CompressedMesh& m) { m.m_UVInfo = 0x1; }},
        {"an index past the vertices",
         [](CompressedMesh& m) {
             // The record has 8 vertices, so 7 is the last valid index and 8 is the first bad one.
             m.m_Triangles.PackInts(std::vector<uint32_t>{0, 1, 8}.data(), 3);
         }},
        {"weights past the vertices",
         [](CompressedMesh& m)
         {
             // Each 31 is a whole weight of 31 / 31, so forty of them describe more vertices than
             // the 8 in the record.
             std::vector<uint32_t> w(40, 31), b(40, 1);
             m.m_Weights.PackInts(w.data(), w.size());
             m.m_BoneIndices.PackInts(b.data(), b.size());
         }},
        {"bones short of the weights",
         [](CompressedMesh& m)
         {
             // Three bone indices cannot serve a skin that needs four for each of 8 vertices.
             std::vector<uint32_t> b(3, 1);
             m.m_BoneIndices.PackInts(b.data(), b.size());
         }},
        // Bit size 0 needs no data, so these counts cost nothing in the file and gigabytes decoded.
        {"2^29 positions of bit size 0",
         [](CompressedMesh& m)
         {
             // The whole record is replaced, so no other channel's count can contradict the
             // positions and get the record rejected for that reason. At 12 bytes each, 2^29
             // positions would take 6 GiB.
             m = CompressedMesh();
             m.m_Vertices.m_NumItems = 3u << 29;
             m.m_Vertices.m_BitSize = 0;
         }},
        {"2^31 indices of bit size 0",
         [](CompressedMesh& m)
         {
             m.m_Triangles.m_NumItems = 0x7FFFFFFEu;
             m.m_Triangles.m_BitSize = 0;
             m.m_Triangles.m_Data.clear();
         }},
        {"2^32 - 1 weights of bit size 0",
         [](CompressedMesh& m)
         {
             // The largest 32-bit count: adding even 1 to it wraps to 0, so a check that sums
             // counts in 32 bits could be passed by mistake.
             m.m_Weights.m_NumItems = 0xFFFFFFFFu;
             m.m_Weights.m_BitSize = 0;
             m.m_Weights.m_Data.clear();
         }},
        {"2^32 - 1 bone indices of bit size 0",
         [](CompressedMesh& m)
         {
             m.m_BoneIndices.m_NumItems = 0xFFFFFFFFu;
             m.m_BoneIndices.m_BitSize = 0;
             m.m_BoneIndices.m_Data.clear();
         }},
    };
    for (const Case& c : cases)
    {
        // Each case spoils its own copy, so one case's damage does not reach the next.
        CompressedMesh spoiled = good;
        c.spoil(spoiled);
        NamedGeometry target;
        // The target differs from the record by having no skin. The empty skin checked below
        // therefore proves that nothing from the rejected record was stored before the fault was
        // found.
        MakeFullMesh(target, false);
        ConsoleCapture log;
        EXPECT_FALSE(target.Decompress(spoiled)) << c.what;
        EXPECT_EQ(1u, log.Count("Corrupt compressed mesh")) << c.what;
        EXPECT_EQ(8u, target.GetVertexCount()) << c.what;
        EXPECT_EQ(12u, target.GetIndexCount()) << c.what;
        EXPECT_TRUE(target.GetSharedData().skin.empty()) << c.what;
    }
}

TEST(MeshStoredForm, CompressedIndicesPastTheVerticesAreFoundAtEveryPosition)
{
    // Runs of indices long and short enough for both the eight-at-a-time check and its tail, one
    // index equal to the vertex count (or none) at the start, middle or end; the largest valid
    // index is always there. Past 65,535 vertices every 16-bit index is valid.
    for (const uint32_t n : {1u, 5u, 300u, 65535u, 65536u})
        for (const uint32_t count : {1u, 7u, 8u, 9u, 16u, 17u, 40u})
            for (const int bad : {-1, 0, static_cast<int>(count / 2), static_cast<int>(count) - 1})
            {
                std::vector<uint32_t> indices(count);
                // Multiplying by 7919 scatters the indices below n. For n = 5 and four entries
                // this gives 4, 4, 3, 2, where the first is the explicit n - 1.
                for (uint32_t k = 0; k < count; ++k)
                    indices[k] = k == 0 ? n - 1 : (k * 7919u) % n;
                // For n up to 65535 the planted value is n itself, one past the last vertex. For n
                // = 65536 it is 65535, which is a real vertex, so valid stays true.
                if (bad >= 0)
                    indices[static_cast<size_t>(bad)] = std::min(n, 65535u);
                const bool valid = bad < 0 || n > 65535;
                CompressedMesh m;
                m.m_Vertices.m_NumItems = n * 3; // all at 0: no bits stored
                m.m_Triangles.PackInts(indices.data(), count);
                NamedGeometry mesh;
                ConsoleCapture log;
                EXPECT_EQ(valid, mesh.Decompress(m)) << n << " vertices, " << count << " indices, bad at " << bad;
                EXPECT_EQ(valid ? 0u : 1u, log.Count("Corrupt compressed mesh"));
                // The mesh starts empty, so a rejected record must leave it with 0 vertices.
                EXPECT_EQ(valid ? n : 0u, mesh.GetVertexCount());
            }
}

namespace
{
void FillPacked(PackedFloatVector& v, uint32_t items, int bits, float start, float range, uint32_t seed)
{
    v.m_NumItems = items;
    v.m_BitSize = static_cast<uint8_t>(bits);
    v.m_Start = start;
    v.m_Range = range;
    v.m_Data.resize_uninitialized(static_cast<size_t>(PackedByteCount(items, bits)));
    // A linear congruential step gives bytes that depend only on the seed, so a failing case
    // repeats exactly. The shift takes the higher bits of the state, which vary better than the
    // lowest ones.
    for (uint8_t& b : v.m_Data)
        b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
}

// Values 0 to largest (stored in as many bits as largest needs); a sign is positive where non-zero.
void FillSigns(PackedIntVector& v, uint32_t items, uint32_t seed, uint32_t largest = 1)
{
    std::vector<uint32_t> signs(items);
    for (uint32_t& s : signs)
        s = ((seed = seed * 1103515245u + 12345u) >> 20) % (largest + 1);
    // When largest is 0 every value is 0 and no bits are stored, which covers the case where all
    // signs are negative.
    v.PackInts(signs.data(), items);
}

// x, y and the sign of z of a unit vector, (x, y) normalised with z 0 when it is too long.
void ExpectedUnitVector(float x, float y, bool positiveZ, float* out)
{
    // For (0.6, 0) this is 0.64 and z becomes 0.8. For (1.5, 0) it is -1.25, so the vector is
    // scaled to (1, 0) and z stays 0.
    const float z2 = 1.0f - x * x - y * y;
    float z = 0.0f;
    if (z2 >= 0.0f)
        z = std::sqrt(z2);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        // With a value that is not a number both this comparison and the one above are false, so x
        // and y pass through unchanged and z is 0. The decoder has to take the same path.
        if (length > 0.0f)
        {
            x /= length;
            y /= length;
        }
    }
    out[0] = x;
    out[1] = y;
    // A zero z with a negative sign becomes -0.0. The byte comparison tells it from 0.0, so the
    // decoder must negate too and not just skip zero.
    out[2] = positiveZ ? z : -z;
}

void ExpectSameBits(const void* expected, const uint8_t* got, size_t bytes, const char* what, uint32_t vertex)
{
    // Bytes are compared because a value that is not a number never equals itself, and because
    // equal bits are a stricter demand than a tolerance.
    ASSERT_EQ(0, std::memcmp(expected, got, bytes)) << what << " of vertex " << vertex;
}
} // namespace

TEST(MeshStoredForm, DecodedChannelsFollowTheStoredRecordOnEveryVertex)
{
    // A vertex count that is no multiple of the decoder's blocks; normals and tangents whose (x, y)
    // are often longer than 1 or not numbers; colours in range and not numbers.
    constexpr uint32_t n = 2101;
    // Bit sizes of the level-2 record, and others: colours through a table of item pairs (6 bits),
    // of single items (12), or none (16); positions and texture coordinates with and without a
    // table; signs stored in one bit, in three (any non-zero value is positive) and in none.
    struct Case
    {
        const char* what;
        float vectorStart, vectorRange, colorStart, colorRange;
        int positionBits, uvBits, vectorBits, colorBits;
        uint32_t largestSign;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With start -0.7 and range 1.4, x and y stay within 0.7, so x * x + y * y is at most about
    // 0.98 and z is real. With -1.5 and 3.0 many pairs are longer than 1.
    const Case cases[] = {{"in range", -0.7f, 1.4f, 0.0f, 1.0f, 16, 10, 8, 6, 1},
                          {"too long", -1.5f, 3.0f, 0.05f, 0.9f, 16, 10, 8, 6, 1},
                          {"not numbers", nan, 1.0f, 0.0f, nan, 16, 10, 8, 6, 1},
                          {"few bits", -0.7f, 1.4f, 0.1f, 0.8f, 4, 3, 2, 1, 5},
                          {"wide colours", -1.5f, 3.0f, 0.0f, 1.0f, 9, 7, 5, 12, 0},
                          {"no colour table", -0.7f, 1.4f, 0.25f, 0.5f, 20, 17, 8, 16, 1}};
    for (const Case& c : cases)
    {
        CompressedMesh m;
        FillPacked(m.m_Vertices, n * 3, c.positionBits, -5.0f, 10.0f, 1);
        // The first set's values for every vertex come before any of the second's: n * 2 floats,
        // then n * 3.
        FillPacked(m.m_UV, n * 2 + n * 3, c.uvBits, 0.0f, 1.0f, 2);
        // Each set takes four bits, holding its dimension minus 1 and a bit of value 4. The first
        // set gives 5 and the second 6, so the whole is 0x65.
        m.m_UVInfo = (1u | 4u) | ((2u | 4u) << 4); // a 2-dimensional and a 3-dimensional set
        FillPacked(m.m_Normals, n * 2, c.vectorBits, c.vectorStart, c.vectorRange, 3);
        FillSigns(m.m_NormalSigns, n, 4, c.largestSign);
        FillPacked(m.m_Tangents, n * 2, c.vectorBits, c.vectorStart, c.vectorRange, 5);
        // Two signs per vertex: the first for z and the second for w.
        FillSigns(m.m_TangentSigns, n * 2, 6, c.largestSign);
        FillPacked(m.m_FloatColors, n * 4, c.colorBits, c.colorStart, c.colorRange, 7);
        // Includes n - 1, the last vertex, so the index check is tried at its upper limit.
        const std::vector<uint32_t> triangles = {0, n - 1, n / 2};
        m.m_Triangles.PackInts(triangles.data(), triangles.size());
        ASSERT_TRUE(m.IsValid()) << c.what;

        std::vector<float> positions(n * 3), uv(n * 5), normals(n * 2), tangents(n * 2), colors(n * 4);
        std::vector<uint32_t> normalSigns(n), tangentSigns(n * 2);
        // The expected values come from the vectors' own unpacking, which takes the items per
        // group and the byte step between groups. This test thus compares the decoder's channel
        // paths with the simple route.
        ASSERT_TRUE(m.m_Vertices.UnpackFloats(positions.data(), 3, 12));
        ASSERT_TRUE(m.m_UV.UnpackFloats(uv.data(), 1, 4));
        ASSERT_TRUE(m.m_Normals.UnpackFloats(normals.data(), 2, 8));
        ASSERT_TRUE(m.m_Tangents.UnpackFloats(tangents.data(), 2, 8));
        ASSERT_TRUE(m.m_FloatColors.UnpackFloats(colors.data(), 4, 16));
        ASSERT_TRUE(m.m_NormalSigns.UnpackInts(normalSigns.data()));
        ASSERT_TRUE(m.m_TangentSigns.UnpackInts(tangentSigns.data()));

        // The widest vector operations of this processor, and the baseline ones.
        for (const bool wide : {true, false})
        {
            SCOPED_TRACE(wide ? "widest vectors" : "baseline vectors");
            NamedGeometry mesh;
            ASSERT_TRUE(mesh.Decompress(m, wide)) << c.what;
            ASSERT_EQ(n, mesh.GetVertexCount());
            const VertexData& data = mesh.GetVertexData();
            // The channel is compared as four bytes per vertex further down, so its format has to
            // be settled first.
            ASSERT_EQ(kChannelFormatColor, data.GetChannel(kShaderChannelColor).format) << "colours stay bytes";

            // Looks up the address per vertex, so the comparison does not depend on how the
            // decoder arranges streams, offsets or strides.
            const auto at = [&](int channel, uint32_t v)
            {
                uint32_t stride = 0;
                return data.GetChannelDataPointer(channel, v, stride);
            };
            SCOPED_TRACE(c.what);
            for (uint32_t v = 0; v < n; ++v)
            {
                ExpectSameBits(&positions[v * 3], at(kShaderChannelVertex, v), 12, "position", v);
                ExpectSameBits(&uv[v * 2], at(kShaderChannelTexCoord0, v), 8, "first texture coordinates", v);
                ExpectSameBits(&uv[n * 2 + v * 3], at(kShaderChannelTexCoord1, v), 12, "second texture coordinates", v);
                float normal[3];
                ExpectedUnitVector(normals[v * 2], normals[v * 2 + 1], normalSigns[v] != 0, normal);
                ExpectSameBits(normal, at(kShaderChannelNormal, v), 12, "normal", v);
                float tangent[4];
                ExpectedUnitVector(tangents[v * 2], tangents[v * 2 + 1], tangentSigns[v * 2] != 0, tangent);
                // Unlike z, w has no size of its own: it is exactly 1 or -1, and a stored zero
                // means -1.
                tangent[3] = tangentSigns[v * 2 + 1] != 0 ? 1.0f : -1.0f;
                ExpectSameBits(tangent, at(kShaderChannelTangent, v), 16, "tangent", v);
                uint8_t color[4];
                for (int k = 0; k < 4; ++k)
                    color[k] = NormalizedFloatToByte(colors[v * 4 + k]);
                ExpectSameBits(color, at(kShaderChannelColor, v), 4, "colour", v);
            }
        }
    }
}

TEST(MeshStoredForm, InvalidCrossFieldDataLoadsWithOneErrorAndAnEmptyMesh)
{
    struct Case
    {
        const char* what;
        void (*spoil)(NamedGeometry&);
    };
    // The valid mesh has indices 0 to 7, twelve of them at two bytes each, and no skin. Each case
    // breaks one of these relations while every field stays readable on its own.
    const Case cases[] = {
        {"an index past the vertex count", [](NamedGeometry& m) { m.GetWritableSharedData().GetIndices()[4] = 8; }},
        {"an odd first byte", [](NamedGeometry& m) { m.GetWritableSharedData().subMeshes[0].firstByte = 1; }},
        {"a range past the indices", [](NamedGeometry& m) { m.GetWritableSharedData().subMeshes[0].indexCount = 13; }},
        {"a skin of the wrong size",
         [](NamedGeometry& m) {
             m.GetWritableSharedData().skin.push_back(BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
         }},
    };
    for (const Case& c : cases)
    {
        NamedGeometry mesh;
        MakeFullMesh(mesh, false);
        c.spoil(mesh);
        // Writing does not reject the spoiled mesh, so the bytes carry the bad relation to the
        // reader.
        const LabelVector<uint8_t> bytes = Write(mesh);
        NamedGeometry read;
        ConsoleCapture log;
        ReadStream<BinaryStreamReader>(bytes, read);
        EXPECT_EQ(1u, log.Count("Mesh 'Stored' has invalid data")) << c.what << ": " << log.Text();
        // A failed load ends as an empty mesh, with the vertices dropped even when only the
        // indices or the skin were wrong.
        EXPECT_EQ(0u, read.GetVertexCount()) << c.what;
        EXPECT_EQ(0u, read.GetIndexCount()) << c.what;
    }
}

TEST(MeshStoredForm, SkinnedDataOutsideTheSkinningLayoutIsReLaid)
{
    NamedGeometry mesh;
    MakeFullMesh(mesh, true);
    // Interleaved in one stream with colours between position and normal.
    const LabelVector<uint8_t> bytes = Write(mesh);
    NamedGeometry read;
    ReadStream<BinaryStreamReader>(bytes, read);
    const VertexData& data = read.GetVertexData();
    // Bit 2, the colour, is absent from the mask, so it has moved to another stream. The normal
    // now follows directly after the 12-byte position.
    EXPECT_EQ(0x83u, data.GetStream(0).channelMask);
    EXPECT_EQ(0u, data.GetChannel(kShaderChannelNormal).stream);
    EXPECT_EQ(12u, data.GetChannel(kShaderChannelNormal).offset);
    ExpectNear(Channel(mesh, kShaderChannelTangent), Channel(read, kShaderChannelTangent), 0.0f, "tangents");
}

namespace
{
// A mesh as version 5 stored it: per-channel arrays in place of the vertex data.
struct OldMesh
{
    dynamic_array<SubMesh> subMeshes = dynamic_array<SubMesh>(kMemTempAlloc);
    dynamic_array<uint8_t> indexBuffer = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<BoneInfluence> skin = dynamic_array<BoneInfluence>(kMemTempAlloc);
    dynamic_array<Vector3f> vertices = dynamic_array<Vector3f>(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors = dynamic_array<ColorRGBA32>(kMemTempAlloc);
    static const char* GetTypeString() { return "Mesh"; }
    template <class TF> void Transfer(TF& t)
    {
        // The version goes into the generated type tree, and it is set before any field is
        // transferred.
        t.SetVersion(5);
        t.Transfer(subMeshes, "m_SubMeshes");
        uint8_t compression = 0;
        t.Transfer(compression, "m_MeshCompression");
        // The single compression byte would leave the next field unaligned. The padding is part of
        // the stored layout, so removing this call would shift everything after it.
        t.Align();
        t.Transfer(indexBuffer, "m_IndexBuffer");
        t.Align();
        t.Transfer(skin, "m_Skin");
        t.Transfer(vertices, "m_Vertices");
        t.Transfer(colors, "m_Colors");
    }
};
} // namespace

TEST(MeshStoredForm, VersionFiveChannelsBecomeVertexData)
{
    OldMesh old;
    old.subMeshes.resize_initialized(1, SubMesh());
    old.subMeshes[0].indexCount = 3;
    // Three 16-bit indices are six bytes, which is why the raw byte range below ends at + 6.
    const uint16_t indices[3] = {0, 1, 2};
    old.indexBuffer.assign_external(reinterpret_cast<const uint8_t*>(indices),
                                    reinterpret_cast<const uint8_t*>(indices) + 6);
    old.vertices.push_back(Vector3f(0, 0, 0));
    old.vertices.push_back(Vector3f(1, 0, 0));
    old.vertices.push_back(Vector3f(0, 1, 0));
    for (int i = 0; i < 3; ++i)
        old.colors.push_back(ColorRGBA32(10, 20, 30, 40));
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(old, "Mesh");
    TypeTree tree;
    // Built from the old structure and not from NamedGeometry, since the tree must describe the
    // bytes as they were stored.
    GenerateTypeTree(old, "Mesh", tree, 0);
    NamedGeometry read;
    ConsoleCapture log;
    ReadTolerant(bytes, tree, read);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    // Bit 0 is the position and bit 2 the colour, the two per-vertex arrays that the old mesh
    // filled.
    EXPECT_EQ(0x05u, read.GetChannelMask());
    EXPECT_EQ(3u, read.GetVertexCount());
    ColorRGBA32 colors[3];
    read.GetColors32(colors);
    EXPECT_EQ(30, colors[2].b);
    EXPECT_EQ(3u, read.GetIndexCount());
}

// Mutated stored meshes (plain and compressed, both byte orders): each read either fails with its
// error or keeps geometry whose memory the file's size bounds (a bit-size-1 vector expands 32
// times into floats; index and skin data stay within that too). TARVO_MUTATION_RUNS runs longer;
// the suite's "mutation" test runs this under a 64 MB cap on any one allocation.
TEST(MeshStoredForm, MutatedFilesKeepMemoryTheFileSizeBounds)
{
    const char* runsText = std::getenv("TARVO_MUTATION_RUNS");
    // Unset means 5000 runs per level. Text that is not a number converts to 0 and is raised to 1,
    // so at least one run takes place.
    const int runs = runsText != nullptr ? std::max(1, std::atoi(runsText)) : 5000;
    // The fixed seed makes the sequence repeatable. One generator serves all the levels, so
    // changing the run count also changes the mutations of the later levels.
    std::mt19937 random(84);
    for (int level : {0, 1, 3})
    {
        NamedGeometry mesh;
        MakeFullMesh(mesh, true);
        mesh.SetMeshCompression(level);
        const LabelVector<uint8_t> good = Write(mesh);
        for (int run = 0; run < runs; ++run)
        {
            LabelVector<uint8_t> bytes = good;
            // Makes one to six changes, each at a random place. Two may hit the same byte, and a
            // change may write the value already there.
            for (int n = std::uniform_int_distribution<int>(1, 6)(random); n > 0; --n)
            {
                const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
                // Counts and sizes are what the checks guard: often set a byte to 0 or 0xFF.
                const int kind = std::uniform_int_distribution<int>(0, 2)(random);
                bytes[at] = kind == 0 ? 0 : kind == 1 ? 0xFF : static_cast<uint8_t>(random());
            }
            NamedGeometry read;
            // Holds back the errors that damaged files are expected to log; their text is not
            // examined.
            ConsoleCapture quiet;
            // Even runs use the plain reader and odd runs the byte-swapping one, so both face
            // mutated counts and sizes.
            if (run % 2 == 0)
                ReadStream<BinaryStreamReader>(bytes, read);
            else
                ReadStream<SwappedBinaryStreamReader>(bytes, read);
            const uint64_t kept = read.GetVertexData().GetDataSize() + read.GetSharedData().indexBuffer.size() +
                                  read.GetSharedData().skin.size() * sizeof(BoneInfluence);
            // A file of 1,000 bytes may keep at most 64,000 + 65,536 = 129,536 bytes. The constant
            // part leaves room for small files, and the factor bounds growth with file size.
            EXPECT_LE(kept, 64 * bytes.size() + 65536) << "level " << level << " run " << run;
        }
    }
}
