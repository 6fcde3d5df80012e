// The sprite asset and its render data: defaults, the stored form under every transfer kind, the
// version 1 upgrade, shared mesh data left alone by a read, the geometric queries and the refusal
// of render data whose mesh does not hold together.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderData.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/StoredFormTestSupport.h"
#include "Tests/Runtime/Textures/TextureTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The two bools exist so that their initializers run AddSuiteClassList before the tests start.
// Initialization within one source file goes from top to bottom, so the texture classes are added
// ahead of the sprite classes.
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_SpriteClasses = AddSuiteClassList(&RegisterSpriteClasses);

// The vertex and the render data as version 1 stored them.
struct OldVertex
{
    Vector3f pos;
    Vector2f uv;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // The strings are the field names that go into the generated type tree, so they have to
        // stay as version 1 spelled them even if the members are renamed.
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};

// The mesh is held here as two plain arrays, which the current SpriteRenderData turns into a
// SharedMeshData when it reads this layout.
struct OldRenderData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<OldVertex> vertices = dynamic_array<OldVertex>(kMemTempAlloc);
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemTempAlloc);
    // The four sides differ so that a field read from the wrong place shows. The height of 4 is
    // looked up after the upgrade.
    Rectf textureRect{1, 2, 3, 4};
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // The version becomes part of the type tree and is how the reading side can tell this
        // layout from the current one, as both use the type name SpriteRenderData.
        transfer.SetVersion(1);
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Transfer(textureRect, "textureRect");
    }
};

// Builds the type tree and the bytes from the same old object, so the two agree, then lets the
// tolerant reader match them to the current fields. The target is not reset first, which lets a
// caller see what a read leaves in place.
void ReadOld(OldRenderData& old, SpriteRenderData& into)
{
    TypeTree tree;
    GenerateTypeTree(old, "SpriteRenderData", tree, 0);
    ReadStoredRecord(WriteStoredRecord(old, "SpriteRenderData"), into, "SpriteRenderData", StoredReadKind::Tolerant,
                     &tree);
}

Vector3f PositionOf(const SharedMeshData& data, uint32_t i)
{
    uint32_t stride = 0;
    // The pointer already addresses vertex i, so the stride that comes back is not needed. The
    // copy through memcpy sets no alignment demand on the vertex stream, but takes for granted
    // that the position is stored as three floats.
    const uint8_t* p = data.vertexData.GetChannelDataPointer(kShaderChannelVertex, i, stride);
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

Vector2f UVOf(const SharedMeshData& data, uint32_t i)
{
    uint32_t stride = 0;
    // Same approach as PositionOf, for a channel holding two floats.
    const uint8_t* p = data.vertexData.GetChannelDataPointer(kShaderChannelTexCoord0, i, stride);
    Vector2f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A quad of four vertices and two triangles in the render data.
void MakeQuad(SpriteRenderData& rd, uint16_t lastIndex = 3)
{
    // Sets up storage for four vertices without filling in positions or UVs, so tests using this
    // quad can check counts and indices but not vertex values.
    rd.CreateVertexData(4);
    // The index buffer must have its size before the memcpy below writes 12 bytes into it.
    rd.ResizeIndexBuffer(6);
    // With four vertices the valid indices are 0 to 3. The default of 3 completes the second
    // triangle, while a larger lastIndex gives a mesh that points past its vertices.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, lastIndex};
    SharedMeshData& data = rd.GetWritableMeshData();
    std::memcpy(data.indexBuffer.data(), indices, sizeof(indices));
    SubMesh sub;
    sub.indexCount = 6;
    sub.vertexCount = 4;
    // Clearing first leaves exactly one submesh, whatever the render data held before.
    data.subMeshes.clear();
    data.subMeshes.push_back(sub);
}

class Sprites : public TextureTest
{
  protected:
    // The name matters to the refusal test, which looks for it in the logged error.
    Sprite* NewSprite(const char* name = "sprite")
    {
        Sprite* sprite = New<Sprite>();
        sprite->SetName(name);
        return sprite;
    }
};

void ExpectVector(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}
} // namespace

TEST_F(Sprites, NewRenderDataHasItsDefaultsAndOneReference)
{
    SpriteRenderData rd;
    EXPECT_EQ(rd.atlasRectOffset.x, -1.0f);
    EXPECT_EQ(rd.atlasRectOffset.y, -1.0f);
    // The expected transform is a scale of 1 and an offset of 0 for each axis, in the order x
    // scale, x offset, y scale, y offset, if read as pairs.
    ExpectVector(rd.uvTransform, 1, 0, 1, 0);
    EXPECT_EQ(rd.settingsRaw, 0u);
    EXPECT_EQ(rd.meshDirty, 1);
    EXPECT_EQ(rd.renderDataDirty, 1);
    // Even empty render data owns a mesh object, so callers can use GetMeshData without first
    // creating vertices.
    EXPECT_EQ(rd.GetMeshData().GetRefCount(), 1);
    EXPECT_EQ(rd.GetMeshData().GetVertexCount(), 0u);

    Sprite* sprite = NewSprite();
    EXPECT_EQ(sprite->m_PixelsToUnits, 100.0f);
    EXPECT_EQ(sprite->GetTypeRecord()->persistentTypeID, 213);
}

TEST_F(Sprites, AReadLeavesTheMeshOfASpriteSharingItUnchanged)
{
    SpriteRenderData original;
    MakeQuad(original);
    SpriteRenderData copy(original);
    // Copying render data shares the mesh instead of cloning it. This is an ASSERT because the
    // rest of the test says nothing if the two do not share.
    ASSERT_EQ(copy.GetSharedMeshDataPointer(), original.GetSharedMeshDataPointer());
    EXPECT_EQ(original.GetMeshData().GetRefCount(), 2);

    // The stored record is an empty mesh, so a read that wrote into the shared object would
    // visibly wipe the quad's 4 vertices and 6 indices.
    SpriteRenderData empty;
    const std::vector<uint8_t> bytes = WriteStoredRecord(empty, "SpriteRenderData");
    TypeTree tree;
    GenerateTypeTree(empty, "SpriteRenderData", tree, 0);
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // The reader begins as a third owner of the quad. The read has to give it a mesh of its
        // own before filling in anything, which the differing pointers confirm.
        SpriteRenderData reader(original);
        ReadStoredRecord(bytes, reader, "SpriteRenderData", kind, &tree);
        EXPECT_NE(reader.GetSharedMeshDataPointer(), original.GetSharedMeshDataPointer());
        EXPECT_EQ(reader.GetMeshData().GetVertexCount(), 0u);
    }
    EXPECT_EQ(original.GetMeshData().GetVertexCount(), 4u);
    EXPECT_EQ(original.GetMeshData().GetIndexCount(), 6u);
    // Both readers let go of the quad's mesh, so the count is back to the original and its copy. A
    // count of 3 or more would mean a leaked reference.
    EXPECT_EQ(original.GetMeshData().GetRefCount(), 2) << "the copy still shares it";
}

TEST_F(Sprites, TheStoredFormRoundTripsUnderEveryKind)
{
    Sprite* sprite = NewSprite("round");
    sprite->m_Rect = Rectf{1, 2, 30, 40};
    sprite->m_Offset = Vector2f(0.5f, -0.5f);
    sprite->m_Border = Vector4f(1, 2, 3, 4);
    sprite->m_Pivot = Vector2f(0.25f, 0.75f);
    sprite->m_PixelsToUnits = 32.0f;
    sprite->m_Extrude = 2;
    sprite->m_IsPolygon = true;
    SpriteRenderData& rd = sprite->GetRenderData();
    MakeQuad(rd);
    rd.textureRect = Rectf{3, 4, 20, 30};
    rd.textureRectOffset = Vector2f(1, 1);
    rd.settingsRaw = 7;
    // Shared by all four reads below. The ASSERT on the index count guards the access to index 5,
    // and on failure it leaves the lambda, not the whole test.
    auto check = [](Sprite& read)
    {
        EXPECT_STREQ(read.GetName(), "round");
        EXPECT_EQ(read.m_Rect.width, 30.0f);
        EXPECT_EQ(read.m_Border.w, 4.0f);
        EXPECT_EQ(read.m_PixelsToUnits, 32.0f);
        EXPECT_TRUE(read.m_IsPolygon);
        EXPECT_EQ(read.GetRenderData().settingsRaw, 7u);
        EXPECT_EQ(read.GetRenderData().textureRect.height, 30.0f);
        const SharedMeshData& mesh = read.GetRenderData().GetMeshData();
        ASSERT_EQ(mesh.GetIndexCount(), 6u);
        EXPECT_EQ(mesh.GetIndices()[5], 3);
        EXPECT_EQ(mesh.GetVertexCount(), 4u);
        EXPECT_EQ(mesh.subMeshes.size(), 1u);
    };
    const std::vector<uint8_t> bytes = WriteStoredForm(*sprite);
    const TypeTree tree = StoredTypeTree(*sprite, "Sprite");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        Sprite* read = NewSprite();
        // The capture starts after the sprite is made, so the empty text speaks for the read
        // alone.
        ConsoleCapture console;
        ReadStoredForm(bytes, *read, kind, &tree);
        EXPECT_EQ(console.Text(), "");
        // Writing the sprite again and comparing bytes also covers stored fields that check does
        // not look at, such as the pivot and the extrude.
        EXPECT_EQ(WriteStoredForm(*read), bytes);
        check(*read);
    }
    // A file of the other byte order: the writer reverses the index and vertex bytes too, and
    // leaves the sprite's own mesh as it was.
    LabelVector<uint8_t> swapped{LabelAllocator<uint8_t>(kMemDefault)};
    // The byte order is reversed in two stages. This writer turns the raw index and vertex bytes,
    // and SwapObjectBytes below walks the type tree to turn the typed fields.
    BinaryStreamWriter writer(kSwapEndianess, swapped);
    sprite->TransferBinaryStreamWriter(writer);
    // If the writer had reversed the mesh in place, the index 3 (0x0003) would now read as 768
    // (0x0300).
    EXPECT_EQ(sprite->GetRenderData().GetMeshData().GetIndices()[5], 3);
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    const std::vector<uint8_t> other(swapped.begin(), swapped.end());
    for (StoredReadKind kind : {StoredReadKind::Swapped, StoredReadKind::Tolerant})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        Sprite* read = NewSprite();
        if (kind == StoredReadKind::Swapped)
            ReadStoredForm(other, *read, kind);
        else
        {
            MemoryRangeCacher source(other.data(), other.size(), "swapped");
            // The tolerant reader is built by hand here because it has to be given kSwapEndianess.
            // It starts at the root of the tree and covers the whole buffer, and End closes the
            // read before the values are checked.
            VersionTolerantReader reader(kSwapEndianess, TypeTreeIterator(&tree, 0), source, 0, other.size());
            read->TransferVersionTolerantReader(reader);
            reader.End();
        }
        check(*read);
    }
}

TEST_F(Sprites, VersionOneVerticesBecomeOneSubMesh)
{
    // Each vertex gets values derived from its number, so a mixed-up order shows: vertex 2 has
    // position (2, 4, 0.5) and UV (0.5, 0.5).
    OldRenderData old;
    for (int i = 0; i < 4; ++i)
        old.vertices.push_back(
            OldVertex{Vector3f(float(i), float(i * 2), 0.5f), Vector2f(i * 0.25f, 1.0f - i * 0.25f)});
    for (uint16_t i : {0, 1, 2, 2, 1, 3})
        old.indices.push_back(i);
    SpriteRenderData rd;
    ReadOld(old, rd);
    const SharedMeshData& data = rd.GetMeshData();
    // The lines below index subMeshes[0], so the test has to stop here if the upgrade made none.
    ASSERT_EQ(data.subMeshes.size(), 1u);
    EXPECT_EQ(data.subMeshes[0].firstByte, 0u);
    EXPECT_EQ(data.subMeshes[0].indexCount, 6u);
    EXPECT_EQ(data.subMeshes[0].firstVertex, 0u);
    EXPECT_EQ(data.subMeshes[0].vertexCount, 4u);
    EXPECT_EQ(data.subMeshes[0].topology, kMeshTopologyTriangles);
    // Six 16-bit indices take 12 bytes.
    EXPECT_EQ(data.indexBuffer.size(), 12u);
    EXPECT_EQ(data.GetIndices()[5], 3);
    // 9 is bits 0 and 3, two channels, which matches the position and the UV that an old vertex
    // carries.
    EXPECT_EQ(data.vertexData.GetChannelMask(), 9u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(PositionOf(data, i).y, float(i * 2));
        EXPECT_EQ(UVOf(data, i).x, i * 0.25f);
        EXPECT_EQ(UVOf(data, i).y, 1.0f - i * 0.25f);
    }
    EXPECT_EQ(rd.textureRect.height, 4.0f) << "the fields after the mesh are read too";

    // Vertices without indices: the mesh stays as it was.
    SpriteRenderData kept;
    // The old data still has its four vertices but no indices. The quad's index count of 6 is what
    // tells a kept mesh from a half converted one, since both have four vertices.
    MakeQuad(kept);
    old.indices.clear();
    ReadOld(old, kept);
    EXPECT_EQ(kept.GetMeshData().GetIndexCount(), 6u);
    EXPECT_EQ(kept.GetMeshData().GetVertexCount(), 4u);
    EXPECT_EQ(kept.GetMeshData().subMeshes.size(), 1u);
    EXPECT_EQ(kept.GetMeshData().vertexData.GetChannelMask(), 9u);
}

TEST_F(Sprites, QueriesWithoutATexture)
{
    Sprite* sprite = NewSprite();
    sprite->m_Rect = Rectf{0, 0, 100, 50};
    sprite->GetRenderData().textureRect = Rectf{10, 20, 80, 40};
    sprite->GetRenderData().textureRectOffset = Vector2f(5, 5);
    sprite->m_Border = Vector4f(4, 6, 8, 10);
    ExpectVector(sprite->GetOuterUV(), 0, 0, 1, 1);
    ExpectVector(sprite->GetInnerUV(), 0, 0, 1, 1);
    // Left and bottom are the texture rect offset, and right and top are what remains: 100 - 80 -
    // 5 = 15 and 50 - 40 - 5 = 5.
    ExpectVector(sprite->GetPadding(), 5, 5, 15, 5);
    // The smallest size is the sum of opposite borders: 4 + 8 = 12 across and 6 + 10 = 16 up.
    EXPECT_EQ(sprite->GetMinSize().x, 12.0f);
    EXPECT_EQ(sprite->GetMinSize().y, 16.0f);

    // A texture rect that fills the rect has no padding.
    sprite->GetRenderData().textureRect = Rectf{0, 0, 100, 50};
    sprite->GetRenderData().textureRectOffset = Vector2f(0, 0);
    ExpectVector(sprite->GetPadding(), 0, 0, 0, 0);
}

TEST_F(Sprites, TextureCoordinatesFollowTheTexelSize)
{
    Texture2D* texture = NewPatterned(200, 100, false);
    Sprite* sprite = NewSprite();
    sprite->m_Rect = Rectf{0, 0, 100, 50};
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = texture;
    rd.textureRect = Rectf{20, 10, 80, 40};
    rd.textureRectOffset = Vector2f(10, 5);
    sprite->m_Border = Vector4f(15, 10, 20, 10);
    // The outer box is the texture rect divided by the texture size: it runs from 20 to 20 + 80 =
    // 100 across and from 10 to 10 + 40 = 50 up.
    ExpectVector(sprite->GetOuterUV(), 20.0f / 200, 10.0f / 100, 100.0f / 200, 50.0f / 100);
    // Padding (10, 5, 10, 5): the border beyond it narrows the inner box.
    ExpectVector(sprite->GetInnerUV(), 25.0f / 200, 15.0f / 100, 90.0f / 200, 45.0f / 100);
}

TEST_F(Sprites, BoundsInWorldUnits)
{
    Sprite* sprite = NewSprite();
    // At the default 100 pixels per unit this rect is 2 by 1 units, so the half extents are 1 and
    // 0.5. The box is centred on the origin, which is why neither flip changes it.
    sprite->m_Rect = Rectf{0, 0, 200, 100};
    for (const bool flipX : {false, true})
        for (const bool flipY : {false, true})
        {
            const AABB box = sprite->GetBounds(Vector2f(0, 0), flipX, flipY);
            EXPECT_FLOAT_EQ(box.m_Center.x, 0.0f);
            EXPECT_FLOAT_EQ(box.m_Center.y, 0.0f);
            EXPECT_FLOAT_EQ(box.m_Extent.x, 1.0f);
            EXPECT_FLOAT_EQ(box.m_Extent.y, 0.5f);
            EXPECT_FLOAT_EQ(box.m_Extent.z, 0.1f);
        }
    // An offset rect moves the box; flipping x mirrors it.
    sprite->m_Offset = Vector2f(50, 0);
    // 50 pixels are 0.5 units, and the box moves against the sign of the offset.
    EXPECT_FLOAT_EQ(sprite->GetBounds().m_Center.x, -0.5f);
    EXPECT_FLOAT_EQ(sprite->GetBounds(Vector2f(0, 0), true, false).m_Center.x, 0.5f);
    // The vector argument shifts the finished box, so y goes from 0 to 3.
    EXPECT_FLOAT_EQ(sprite->GetBounds(Vector2f(2, 3)).m_Center.y, 3.0f);
}

TEST_F(Sprites, ARebuildReadSetsTheUpdateFlags)
{
    Sprite* sprite = NewSprite();
    const std::vector<uint8_t> bytes = WriteStoredForm(*sprite);
    // Of the three values, 0x4000 alone sets the dirty flags. Adding the lowest bit, as in 0x4001,
    // turns that off again.
    for (const uint32_t flags : {0u, 0x4000u, 0x4001u})
    {
        Sprite* read = NewSprite();
        // New render data starts with both flags at 1, so they are cleared here. Otherwise the
        // test could not tell whether the read had set them.
        read->GetRenderData().meshDirty = 0;
        read->GetRenderData().renderDataDirty = 0;
        MemoryRangeCacher source(bytes.data(), bytes.size(), "sprite");
        BinaryStreamReader reader(flags);
        reader.GetCursor().Begin(source, 0, bytes.size());
        read->TransferBinaryStreamReader(reader);
        reader.GetCursor().End();
        const int expected = flags == 0x4000u ? 1 : 0;
        EXPECT_EQ(read->GetRenderData().meshDirty, expected) << flags;
        EXPECT_EQ(read->GetRenderData().renderDataDirty, expected) << flags;
    }
    Sprite::MarkAllRenderDataDirty();
    EXPECT_EQ(sprite->GetRenderData().meshDirty, 1);
}

TEST_F(Sprites, RenderDataWhoseMeshDoesNotHoldTogetherIsRefused)
{
    // The lambdas in the table capture nothing, so they convert to plain function pointers. Each
    // one breaks a different rule of the mesh.
    struct Case
    {
        const char* name;
        void (*damage)(SpriteRenderData&);
    };
    const Case cases[] = {
        {"index", [](SpriteRenderData& rd) { MakeQuad(rd, 9999); }},
        {"submesh",
         [](SpriteRenderData& rd)
         {
             MakeQuad(rd);
             // The submesh claims 60 indices while the buffer holds 6.
             rd.GetWritableMeshData().subMeshes[0].indexCount = 60;
         }},
        {"vertices",
         [](SpriteRenderData& rd)
         {
             // 65537 is one more vertex than a 16-bit index can address. The submeshes are cleared
             // so that the vertex count is the one thing wrong.
             rd.CreateVertexData(65537);
             rd.GetWritableMeshData().subMeshes.clear();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sprite* bad = NewSprite(c.name);
        c.damage(bad->GetRenderData());
        // FindInvalidRenderData returns null for a mesh that holds together. Checking it first
        // shows that the damage took hold before it is written.
        ASSERT_NE(Sprite::FindInvalidRenderData(bad->GetRenderData()), nullptr);
        // Writing does not repair or refuse the bad mesh, so the damage reaches the reader through
        // the bytes.
        const std::vector<uint8_t> bytes = WriteStoredForm(*bad);
        const TypeTree tree = StoredTypeTree(*bad, "Sprite");
        for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
        {
            Sprite* read = NewSprite();
            ConsoleCapture console;
            ReadStoredForm(bytes, *read, kind, &tree);
            const std::string text = console.Text();
            // The new sprite has the default name, so finding the stored name in the error shows
            // that the name was read before the message was made.
            EXPECT_NE(text.find(std::string("Sprite '") + c.name + "'"), std::string::npos) << text;
            // The second search begins just past the first match, so it comes up empty when the
            // prefix appears once.
            EXPECT_EQ(text.find("Sprite '", text.find("Sprite '") + 1), std::string::npos) << "one error";
            // A refused mesh is emptied as a whole. No vertices, indices or submeshes stay behind
            // for later code to combine.
            EXPECT_EQ(read->GetRenderData().GetMeshData().GetVertexCount(), 0u);
            EXPECT_EQ(read->GetRenderData().GetMeshData().GetIndexCount(), 0u);
            EXPECT_TRUE(read->GetRenderData().GetMeshData().subMeshes.empty());
        }
    }
    // The undamaged quad must pass, or the cases above would prove nothing about the damage.
    Sprite* good = NewSprite();
    MakeQuad(good->GetRenderData());
    EXPECT_EQ(Sprite::FindInvalidRenderData(good->GetRenderData()), nullptr);
}

TEST_F(Sprites, NonsenseGeometryAnswersWithoutFailing)
{
    Texture2D* texture = NewPatterned(16, 16, false);
    Sprite* sprite = NewSprite();
    sprite->GetRenderData().texture = texture;
    // NaN spreads through the arithmetic, and the queries are expected to hand it on. The checks
    // use isnan because NaN does not compare equal to itself.
    sprite->m_Rect = Rectf{NAN, NAN, NAN, NAN};
    sprite->m_Border = Vector4f(500, 500, 500, 500);
    sprite->GetRenderData().textureRect = Rectf{0, 0, 8, 8};
    EXPECT_TRUE(std::isnan(sprite->GetPadding().z));
    EXPECT_TRUE(std::isnan(sprite->GetBounds().m_Center.x));
    const Vector4f inner = sprite->GetInnerUV();
    EXPECT_TRUE(std::isnan(inner.z)) << "NaN padding";
    // The minimum size depends on the borders alone, 500 + 500, so the NaN rect does not reach it.
    EXPECT_EQ(sprite->GetMinSize().x, 1000.0f);
}

TEST(SpriteStaticInit, NamesAndVertexFormatsOfTheSpriteRenderer)
{
    EXPECT_EQ(GetSpriteRendererColorProperty(), FastPropertyName("_RendererColor").index);
    EXPECT_EQ(GetSpriteFlipProperty(), FastPropertyName("_Flip").index);
    EXPECT_NE(GetSpriteRendererColorProperty(), GetSpriteFlipProperty());
    // The index works as two switches over the base mask 13: its low bit adds 2 and its high bit
    // adds 128, giving 15, 141 and 143.
    const int32_t masks[4] = {13, 15, 141, 143};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetSpriteStaticVertexFormat(i).channelMask, masks[i]) << i;
}
