/*
 * Checks what warming up a shader variant collection draws, and that a collection survives being
 * stored and read back, without a real graphics driver. The fixture puts a recording device in
 * place whose dynamic vertex buffer keeps the vertex count and channel mask of each draw. Tests
 * build shaders in memory, add variants by keyword set and pass type, call WarmUp and then read
 * the buffer's record. That record is never cleared within a test, so counts add up across
 * warm-ups.
 */
#include "MaterialTestSupport.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Common/ConsoleCapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Hands out one chunk of real memory and keeps every draw of it.
class CountingVBO : public DynamicVBO
{
  public:
    // Filled with 0xAB rather than zeros, so that the zeroed flag can turn true only if the
    // warm-up itself wrote the vertices. The memory is sized for the whole request, stride times
    // vertex count, and belongs to this object; the next request overwrites it.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk& chunk) override
    {
        memory.assign(static_cast<size_t>(stride) * vertexCount, 0xAB);
        chunk.vertices = memory.data();
        chunk.stride = stride;
        chunk.vertexCount = vertexCount;
        chunk.indexCount = indexCount;
        chunk.topology = topology;
        chunk.id = 1;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t) override
    {
        // The chunk now carries the vertices really used instead of those asked for, and that is
        // the number DrawChunk records.
        chunk.vertexCount = verticesUsed;
    }
    void DrawChunk(const DynamicVBOChunk& chunk, uint32_t channelMask, const VertexChannelLayout&, VertexDeclaration*,
                   const DrawBuffersRange*, int) override
    {
        drawnVertices.push_back(chunk.vertexCount);
        masks.push_back(channelMask);
        // Looks at the whole chunk, so one byte left at 0xAB makes it false. Each draw overwrites
        // the flag, which therefore tells about the last draw only.
        zeroed = std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; });
    }
    std::vector<uint8_t> memory;
    std::vector<uint32_t> drawnVertices, masks;
    bool zeroed = false;
};

// Supplies the counting buffer through the device's own creation hook, which is what makes the
// unchecked cast in VBO() valid.
class WarmUpDevice : public StateRecordingDevice
{
  public:
    DynamicVBO* CreateDynamicVBO() override { return TARVO_NEW(CountingVBO, kMemGfxDevice)(); }
    CountingVBO& VBO() { return static_cast<CountingVBO&>(*GetDynamicVBO()); }
};

class ShaderVariantCollectionTest : public MaterialTest
{
  protected:
    ShaderVariantCollectionTest() : m_WarmUpScope(&SetGfxDevice, &m_WarmUp, GetGfxDevicePtr())
    {
        m_WarmUp.SetRenderer(11);
        ResolveStaticVertexFormats();
    }
    ShaderVariantCollection* NewCollection()
    {
        m_Collections.push_back(std::make_unique<ShaderVariantCollection>());
        return m_Collections.back().get();
    }
    // A shader of one sub-shader per entry (its LOD and its passes' kinds: 0 normal, 2 grab).
    Shader* MakeShaderOf(const char* name, const std::vector<std::pair<int, std::vector<int>>>& subShaders)
    {
        TestShaderBuilder builder(name);
        AddMaterialTestProperties(builder);
        for (const auto& [lod, kinds] : subShaders)
        {
            std::vector<SerializedPass> passes;
            for (int kind : kinds)
            {
                SerializedPass pass = MakeTestPass("P", nullptr);
                pass.m_Type = kind;
                // Only a normal pass gets programs; a grab pass is stored without any.
                if (kind == 0)
                    builder.AddProgramPair(pass, kGood);
                passes.push_back(pass);
            }
            builder.AddSubShader(passes, lod);
        }
        return Load(builder);
    }
    // Needs a shader with an active sub-shader that has a pass, since a null FirstPass is not
    // checked for. For Test/Grab the first stored pass is the grab pass, so that case relies on
    // the normal pass after it having the same type.
    int32_t PassTypeOf(Shader* shader) { return FirstPass(shader)->passType; }

    // Declared before m_WarmUpScope, so the device exists when it is installed and is destroyed
    // only after the scope has ended.
    WarmUpDevice m_WarmUp;
    ScopedGlobal<GfxDevice*> m_WarmUpScope;
    std::vector<std::unique_ptr<ShaderVariantCollection>> m_Collections;
};
} // namespace

TEST_F(ShaderVariantCollectionTest, EachCollectedPassAndKeywordSetDrawsOneTriangleOnce)
{
    Shader* shader = MakeShaderOf("Test/WarmUp", {{0, {0, 0}}});
    ShaderVariantCollection* collection = NewCollection();
    collection->AddVariant(shader, Keywords({}), PassTypeOf(shader));
    collection->AddVariant(shader, Keywords({"WARM_A"}), PassTypeOf(shader));
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    m_WarmUp.SetProjectionMatrix(projection);
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(m_WarmUp.VBO().drawnVertices, (std::vector<uint32_t>{3, 3, 3, 3})) << "two passes by two keyword sets";
    EXPECT_TRUE(m_WarmUp.VBO().zeroed) << "the triangle's vertices are zeros";
    EXPECT_EQ(std::memcmp(m_WarmUp.GetProjectionMatrix().GetPtr(), projection.GetPtr(), sizeof(float) * 16), 0)
        << "the projection is restored";
    EXPECT_FALSE(m_WarmUp.IsInsideFrame()) << "the frame it began is ended";

    // This empties the device's call list but not the buffer's draw record, so below the draw
    // count must stay at 4 while the call list stays empty.
    m_WarmUp.ClearCalls();
    collection->WarmUp();
    EXPECT_EQ(m_WarmUp.VBO().drawnVertices.size(), 4u) << "a second warm-up draws nothing";
    EXPECT_TRUE(m_WarmUp.GetCalls().empty()) << "and applies no pass";
}

TEST_F(ShaderVariantCollectionTest, OnlyNormalPassesOfTheTypeWithinTheMaximumLODDraw)
{
    Shader* grabbing = MakeShaderOf("Test/Grab", {{0, {2, 0}}});
    Shader* layered = MakeShaderOf("Test/LOD", {{300, {0}}, {100, {0}}});
    // 200 lies between the two LODs of Test/LOD: the sub-shader at 300 is shut out and the one at
    // 100 still draws, hence one draw and not two.
    ScopedGlobal<int32_t> lod(&SetGlobalMaximumShaderLOD, 200, GetGlobalMaximumShaderLOD());
    const struct
    {
        const char* what;
        Shader* shader;
        int32_t passTypeOffset;
        size_t draws;
    } cases[] = {
        {"a grab pass is skipped", grabbing, 0, 1},
        {"a sub-shader above the maximum LOD gives nothing", layered, 0, 1},
        {"a pass type no pass has draws nothing", grabbing, 1, 0},
        {"a pass type above 13 is not warmed", grabbing, 14, 0},
    };
    for (const auto& c : cases)
    {
        // A fresh collection for each case, because one that is already warm would draw nothing
        // whatever its variants.
        ShaderVariantCollection* collection = NewCollection();
        // The offset is added to a type a real pass has: 1 gives a type that no pass of the shader
        // uses, and 14 takes any non-negative type past 13.
        collection->AddVariant(c.shader, Keywords({}), PassTypeOf(c.shader) + c.passTypeOffset);
        // The cases share one device, so each counts only its own draws: the record grows from 0
        // to 1, then to 2, and stays there for the last two.
        const size_t before = m_WarmUp.VBO().drawnVertices.size();
        collection->WarmUp();
        EXPECT_EQ(m_WarmUp.VBO().drawnVertices.size() - before, c.draws) << c.what;
    }
}

TEST_F(ShaderVariantCollectionTest, TheNullDeviceDrawsNothingButTheCollectionIsWarm)
{
    Shader* shader = MakeShaderOf("Test/Null", {{0, {0}}});
    ShaderVariantCollection* collection = NewCollection();
    collection->AddVariant(shader, Keywords({}), PassTypeOf(shader));
    // Changed only after the shader is loaded, so that the warm-up alone meets the null renderer.
    m_WarmUp.SetRenderer(kGfxRendererNone);
    collection->WarmUp();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_TRUE(m_WarmUp.VBO().drawnVertices.empty());
    m_WarmUp.SetRenderer(11);
}

TEST_F(ShaderVariantCollectionTest, TheStoredFormKeepsShadersKeywordsAndPassTypesAndRefusesADamagedCount)
{
    Shader* shader = MakeShaderOf("Test/Stored", {{0, {0}}});
    // Objects made this way are released with DestroySingleObject, unlike those from
    // NewCollection, which the fixture owns.
    const auto produce = []
    {
        return static_cast<ShaderVariantCollection*>(
            Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault));
    };
    ShaderVariantCollection* stored = produce();
    stored->AddVariant(shader, Keywords({}), PassTypeOf(shader));
    stored->AddVariant(shader, Keywords({"WARM_A", "WARM_B"}), PassTypeOf(shader));
    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, bytes);
    stored->TransferBinaryStreamWriter(writer);
    DestroySingleObject(stored);

    // Reads just the first size bytes, which lets the same stored data serve as a whole and as a
    // cut-off stream.
    const auto read = [&](size_t size, ShaderVariantCollection& into)
    {
        MemoryRangeCacher source(bytes.data(), size, "variant-collection-test");
        BinaryStreamReader reader(0);
        reader.GetCursor().Begin(source, 0, size);
        into.TransferBinaryStreamReader(reader);
        reader.GetCursor().End();
    };
    ShaderVariantCollection* loaded = produce();
    read(bytes.size(), *loaded);
    // Both variants belong to one shader and so share a single entry. The check must stop the test
    // on failure, as the next line dereferences begin().
    ASSERT_EQ(loaded->GetVariants().size(), 1u);
    const auto& [reference, variants] = *loaded->GetVariants().begin();
    EXPECT_EQ(reference.GetInstanceID(), shader->GetInstanceID());
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_TRUE(variants[0].keywords.IsEmpty());
    EXPECT_TRUE(variants[1].keywords == Keywords({"WARM_A", "WARM_B"}));
    EXPECT_EQ(variants[1].passType, PassTypeOf(shader));
    loaded->WarmUp();
    // One pass times two keyword sets; nothing was drawn earlier in this test, so the total is the
    // warm-up's own.
    EXPECT_EQ(m_WarmUp.VBO().drawnVertices.size(), 2u) << "one triangle per stored keyword set";
    DestroySingleObject(loaded);

    ShaderVariantCollection* damaged = produce();
    ConsoleCapture console;
    // With the last 8 bytes gone, the stored data holds less than its counts announce. The
    // collection must end up empty, not keep the part that could still be read.
    read(bytes.size() - 8, *damaged);
    EXPECT_TRUE(damaged->GetVariants().empty());
    EXPECT_NE(console.Text().find("stored list is corrupt"), std::string::npos) << console.Text();
    DestroySingleObject(damaged);
}
