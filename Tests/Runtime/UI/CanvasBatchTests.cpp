// Batch building: culling, depth sorting, batches and the written vertices and indices.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Runtime/UI/UITestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
// Two opposite corners, not an origin and a size: {20, 0, 30, 10} is a square ten units wide that
// starts at x = 20.
struct Rect4
{
    float x0, y0, x1, y1;
};

// The part of a CanvasBatch that the tests compare. A quad has four vertices, so {1, 8} means that
// two quads with the first texture were merged into one batch.
struct ExpectedBatch
{
    int texture; // 1 or 2
    uint32_t vertices;
};

// Builds one canvas from quads that share a material, so only the texture and the overlaps decide
// how they group. A test adds quads with Element, runs Build, then reads the result through
// Batches and Vertex, which look at the canvas's own batch data and so show whatever was built
// last.
class CanvasBatches : public UITest
{
  protected:
    CanvasBatches()
        : workers(2), deviceScope(&SetGfxDevice, &device, GetGfxDevicePtr()),
          realDeviceScope(&SetRealGfxDevice, &device, nullptr)
    {
        canvas = MakeCanvas("Canvas");
        material = MakeMaterial("Material");
        textures[0] = MakeTexture();
        textures[1] = MakeTexture();
        // The expected lists rely on this order: at equal depth the batch of texture 1 comes
        // before that of texture 2. If the IDs came out the other way round, those lists would no
        // longer match.
        EXPECT_LT(textures[0]->GetTextureID().m_ID, textures[1]->GetTextureID().m_ID);
    }
    // The body runs before the members are destroyed, so the textures go while the device that
    // gave them their IDs still exists.
    ~CanvasBatches() override
    {
        for (Texture2D* t : textures)
            DestroySingleObject(t);
    }

    Texture2D* MakeTexture()
    {
        Texture2D* t =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
        return t;
    }
    // The texture is given as 1 or 2, as in ExpectedBatch, hence the subtraction below. Each
    // element becomes a child of the canvas, and one made later draws above those made earlier, so
    // the order of calls in a test matters.
    CanvasRenderer* Element(const char* name, Rect4 r, int texture, float z = 0.0f)
    {
        return MakeElement(name, &canvas->GetGameObject(), MakeQuad(name, r.x0, r.y0, r.x1, r.y1, z), material,
                           textures[texture - 1]);
    }
    // The wait has to follow the update, because the batches are built by jobs and may be
    // unfinished when UpdateForRender returns. The result is a reference into the canvas, so a
    // later build changes what an earlier caller sees.
    const CanvasBatchData& Build()
    {
        canvas->UpdateForRender();
        canvas->WaitForBatches();
        return canvas->GetRenderData().batchData;
    }
    std::vector<ExpectedBatch> Batches()
    {
        std::vector<ExpectedBatch> out;
        // Only the first texture is recognised by its ID; a batch with any other ID is reported as
        // texture 2.
        for (const CanvasBatch& b : canvas->GetRenderData().batchData.batches)
            out.push_back({b.mainTextureID == textures[0]->GetTextureID().m_ID ? 1 : 2, b.vertexCount});
        return out;
    }
    // The index counts through the vertices of the whole canvas, not of one batch, and stride is
    // the size of one vertex in bytes.
    const uint8_t* Vertex(uint32_t index)
    {
        const CanvasBatchData& data = canvas->GetRenderData().batchData;
        return data.vertices.data() + static_cast<size_t>(index) * data.stride;
    }

    ScopedJobWorkers workers;
    // Textures get their IDs from the device.
    GfxDeviceNull device;
    // Both scopes take the address of the device, so they are declared after it: members are built
    // in this order and destroyed in reverse, and the device outlives them.
    ScopedGlobal<GfxDevice*> deviceScope;
    ScopedGlobal<GfxDevice*> realDeviceScope;
    Canvas* canvas = nullptr;
    Object* material = nullptr;
    Texture2D* textures[2] = {};
};

// EXPECT_EQ on two vectors compares their elements with this operator.
bool operator==(const ExpectedBatch& a, const ExpectedBatch& b)
{
    return a.texture == b.texture && a.vertices == b.vertices;
}

// GoogleTest finds this overload by the argument's type and uses it to print both lists when a
// comparison fails.
void PrintTo(const ExpectedBatch& b, std::ostream* os)
{
    *os << "{texture " << b.texture << ", " << b.vertices << " vertices}";
}

// An element that overlaps an earlier one of another texture goes one depth higher, and batches
// are sorted by depth, then texture. When the second image covers the text, the depths are 0, 1
// and 2 and nothing merges. In the other cases both images have depth 0 and share a batch, even
// where the text itself rises to depth 1. Edges that only touch do not count as an overlap.
TEST_F(CanvasBatches, ImagesShareABatchAcrossATextTheyDoNotOverlap)
{
    struct Case
    {
        const char* name;
        Rect4 text, second;
        std::vector<ExpectedBatch> batches;
    };
    const Case cases[] = {
        {"apart", {20, 0, 30, 10}, {40, 0, 50, 10}, {{1, 8}, {2, 4}}},
        {"touching edges", {10, 0, 20, 10}, {20, 0, 30, 10}, {{1, 8}, {2, 4}}},
        {"text over the first image", {5, 0, 15, 10}, {40, 0, 50, 10}, {{1, 8}, {2, 4}}},
        {"second image over the text", {5, 0, 15, 10}, {12, 0, 22, 10}, {{1, 4}, {2, 4}, {1, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* holder = &canvas->GetGameObject();
        CanvasRenderer* a = Element("A", {0, 0, 10, 10}, 1);
        CanvasRenderer* t = Element("Text", c.text, 2);
        CanvasRenderer* b = Element("B", c.second, 1);
        const CanvasBatchData& data = Build();
        ASSERT_EQ(1u, data.drawGroups.size()) << "one material, one group";
        EXPECT_EQ(c.batches, Batches());
        // Three quads of four vertices and six indices each; the grouping changes their order but
        // not these totals.
        EXPECT_EQ(12u, data.vertexCount);
        EXPECT_EQ(18u, data.indexCount);
        // Indices count from their batch's first vertex.
        EXPECT_EQ(0u, data.batches[0].firstVertex);
        // Index 6 is the first one of the second quad. It is 4 only if that quad shares the first
        // batch; otherwise it opens a new batch, where counting starts again at 0.
        if (c.batches[0].vertices == 8)
        {
            EXPECT_EQ(4u, data.indices[6]) << "the second record of the first batch starts at its fifth vertex";
        }
        EXPECT_EQ(0.0f, data.batchBounds.min.x);
        // The canvas is shared by all cases, so the elements have to go before the next case adds
        // its own.
        for (CanvasRenderer* r : {a, t, b})
        {
            GameObject* go = &r->GetGameObject();
            DestroyGameObjectTree(go);
        }
        (void)holder;
    }
}

TEST_F(CanvasBatches, AnImageOverATextDrawnBeforeItComesAfterIt)
{
    Element("Text", {0, 0, 10, 10}, 2);
    // Shares the square from 5 to 10 with the text, which lifts it to depth 1.
    Element("Image", {5, 5, 15, 15}, 1);
    Build();
    EXPECT_EQ((std::vector<ExpectedBatch>{{2, 4}, {1, 4}}), Batches())
        << "depth 1 draws after the text although its texture sorts first";
}

// Enough elements that the overlap search works through a table of many cells: an element
// spanning every cell (kept apart from the cells) and one spanning a few must still find every
// earlier element they overlap, or they sort by texture as if nothing were below them.
TEST_F(CanvasBatches, LargeElementsAmongManySmallOnesFindEveryOverlap)
{
    struct Case
    {
        const char* name;
        Rect4 large;
        bool largeFirst; // drawn below the small ones (else above)
        int largeTexture;
        std::vector<ExpectedBatch> batches;
    };
    // The small quads stand 20 apart in x and 25 apart in y. The panel from (100, 50) to (160,
    // 110) meets the columns at x = 102, 122 and 142 and the rows at y = 52, 77 and 102: nine
    // quads, or 36 vertices. With the panel below, those nine rise to depth 1 and the other 191
    // stay at depth 0, giving 191 * 4 = 764.
    const Case cases[] = {
        {"a background below them all", {0, 0, 500, 300}, true, 2, {{2, 4}, {1, 800}}},
        {"a panel over a few of them", {100, 50, 160, 110}, false, 1, {{2, 800}, {1, 4}}},
        {"a panel below a few of them", {100, 50, 160, 110}, true, 2, {{1, 764}, {2, 4}, {1, 36}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CanvasRenderer*> made;
        if (c.largeFirst)
            made.push_back(Element("Large", c.large, c.largeTexture));
        for (int i = 0; i < 200; ++i)
        {
            const float x = static_cast<float>(20 * (i % 20) + 2), y = static_cast<float>(25 * (i / 20) + 2);
            // Subtracting from 3 picks the other texture, so the small quads can never share a
            // batch with the large one.
            made.push_back(Element("Small", {x, y, x + 5, y + 5}, 3 - c.largeTexture));
        }
        if (!c.largeFirst)
            made.push_back(Element("Large", c.large, c.largeTexture));
        Build();
        EXPECT_EQ(c.batches, Batches());
        for (CanvasRenderer* r : made)
        {
            GameObject* go = &r->GetGameObject();
            DestroyGameObjectTree(go);
        }
    }
}

// With a bucket of one unit, an element covering 64 x 64 cells is still flat and one a cell wider
// sorts as not flat (its own depth, ending the sharing of the images around it).
TEST_F(CanvasBatches, AnElementOverMoreThan4096BucketCellsSortsAsNotFlat)
{
    struct Case
    {
        const char* name;
        Rect4 element;
        std::vector<ExpectedBatch> batches;
    };
    const std::vector<ExpectedBatch> flat = {{1, 8}, {2, 4}}, notFlat = {{1, 4}, {2, 4}, {1, 4}};
    // 64 x 64 is exactly 4096 cells, which still counts as flat; 65 x 64 is 4160. Cells are
    // counted by position, not by width: 20.5 to 84 touches columns 20 to 83, which is 64, while
    // 20.5 to 84.5 is just 64 units wide but also touches column 84. An edge that lies on a cell
    // border does not take the next cell.
    const Case cases[] = {
        {"a few cells", {20, 0, 30, 10}, flat},
        {"64 x 64 cells", {20, 0, 84, 64}, flat},
        {"64 x 64 cells from inside the first", {20.5f, 0, 84, 64}, flat},
        {"65 x 64 cells", {20, 0, 85, 64}, notFlat},
        {"65 x 64 cells by half a unit", {20.5f, 0, 84.5f, 64}, notFlat},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The last image starts at x = 100, clear of the widest element, so only the loss of
        // flatness can separate the two images.
        CanvasRenderer* made[3] = {Element("A", {0, 0, 10, 10}, 1), Element("Large", c.element, 2),
                                   Element("B", {100, 0, 110, 10}, 1)};
        // Fills the canvas's instructions. The batch data is then built a second time from those
        // same records, with the test's own settings, and Batches reads that second result.
        Build();
        CanvasRenderData& render = canvas->GetRenderData();
        CanvasBatchSettings settings;
        // Far below the minimum set next, so the minimum of 1 decides the cell size.
        settings.bucketSize = 0.001f;
        settings.minimumBucket = 1;
        render.batchData.Build(static_cast<int32_t>(render.instructions.size()), render.instructions.data(),
                               render.vertexTotal, render.indexTotal, settings, 1.0f);
        render.batchData.Wait();
        EXPECT_EQ(c.batches, Batches());
        for (CanvasRenderer* r : made)
        {
            GameObject* go = &r->GetGameObject();
            DestroyGameObjectTree(go);
        }
    }
}

TEST_F(CanvasBatches, ARotatedElementTakesItsOwnDepthAndEndsSharing)
{
    Element("A", {0, 0, 10, 10}, 1);
    CanvasRenderer* rotated = Element("Rotated", {20, 0, 30, 10}, 2);
    // The turn about the y axis takes the quad out of the canvas plane. Unrotated, these three
    // rectangles overlap nowhere and would give {1, 8}, {2, 4}.
    rotated->GetGameObject().QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0.5f, 0)));
    Element("B", {40, 0, 50, 10}, 1);
    Build();
    EXPECT_EQ((std::vector<ExpectedBatch>{{1, 4}, {2, 4}, {1, 4}}), Batches());
}

TEST_F(CanvasBatches, ARecordThatWouldPassTheVertexLimitStartsANewBatch)
{
    // Two 40,000-vertex records of one key: each batch stays addressable by 16-bit indices.
    for (const char* name : {"First", "Second"})
    {
        Mesh* mesh = MakeMesh(name, 1);
        // All vertices but the first lie on one point. Moving the first to the origin gives the
        // mesh an extent; without it the record would be empty and draw nothing.
        std::vector<Vector3f> positions(40000, Vector3f(1, 1, 0));
        positions[0] = Vector3f(0, 0, 0);
        mesh->SetVertices(positions.data(), positions.size());
        // The last index names the last vertex, so the check on the second batch sees the largest
        // value: 39999 counted from that batch, where counting from the start of the canvas would
        // give 79999, too large for 16 bits.
        const uint16_t indices[3] = {0, 1, 39999};
        ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        MakeElement(name, &canvas->GetGameObject(), mesh, material, textures[0]);
    }
    const CanvasBatchData& data = Build();
    ASSERT_EQ(2u, data.batches.size());
    EXPECT_EQ(40000u, data.batches[1].firstVertex);
    EXPECT_EQ(data.batches[0].mainTextureID, data.batches[1].mainTextureID);
    EXPECT_EQ(39999u, data.indices[5]) << "relative to the second batch";
}

TEST_F(CanvasBatches, VertexColoursCarryCanvasAlphaAndTheColourSpace)
{
    struct Case
    {
        const char* name;
        int space;
        ColorRGBAf color;
        float groupAlpha;
        uint8_t rgba[4];
    };
    // The bytes are rounded: 0.4 * 255 = 102 and 0.5 * 255 = 127.5, stored as 128. In linear space
    // 0.5 becomes about 0.214, and 0.214 * 255 = 54.6 is stored as 55, while the alpha of 0.5
    // stays 128.
    const Case cases[] = {
        {"canvas alpha 0.4", 0, ColorRGBAf(1, 1, 1, 1), 0.4f, {255, 255, 255, 102}},
        {"gamma space", 0, ColorRGBAf(0.5f, 1, 0, 0.5f), 1.0f, {128, 255, 0, 128}},
        {"linear space converts colour, never alpha", 1, ColorRGBAf(0.5f, 1, 0, 0.5f), 1.0f, {55, 255, 0, 128}},
    };
    EXPECT_NEAR(0.2140f, GammaToLinear(0.5f), 0.00005f);
    EXPECT_EQ(1.0f, GammaToLinear(1.0f));
    // Low values take the straight part of the curve, a plain division by 12.92.
    EXPECT_FLOAT_EQ(0.04f / 12.92f, GammaToLinear(0.04f));
    CanvasRenderer* element = Element("Element", {0, 0, 10, 10}, 1);
    CanvasGroup* group = Add<CanvasGroup>(&canvas->GetGameObject());
    // Static because the source is a lambda without captures, which may still read a static
    // variable.
    static int s_Space = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Space = c.space;
        SetActiveColorSpaceSource([] { return s_Space; });
        element->SetColor(c.color);
        group->SetAlpha(c.groupAlpha);
        // The last two cases differ only in the colour space, which changes nothing on the element
        // or the group, so the canvas is marked by hand to have its vertices written again.
        canvas->MarkDirty();
        Build();
        // The colour follows the position, which is three floats or 12 bytes.
        const uint8_t* colour = Vertex(0) + 12;
        EXPECT_EQ((std::vector<int>{c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]}),
                  (std::vector<int>{colour[0], colour[1], colour[2], colour[3]}));
    }
    // Takes the test's source out again, so that later tests do not read its colour space.
    SetActiveColorSpaceSource(nullptr);
    float position[3];
    std::memcpy(position, Vertex(2), 12);
    EXPECT_EQ((std::vector<float>{10, 10, 0}), (std::vector<float>(position, position + 3)));
}

// Every element uses the first texture, so one that was not dropped would join the batch of the
// drawn quad and raise its count above 4.
TEST_F(CanvasBatches, CulledTransparentAndUnloadedRecordsGiveNoGeometry)
{
    Element("Drawn", {0, 0, 10, 10}, 1);
    Element("Culled", {0, 0, 10, 10}, 1)->SetCull(true);
    Element("Transparent", {0, 0, 10, 10}, 1)->SetColor(ColorRGBAf(1, 1, 1, 0));
    CanvasRenderer* unloaded = Element("Unloaded", {0, 0, 10, 10}, 1);
    Object* gone = MakeMaterial("Gone");
    unloaded->SetMaterial(gone, 0);
    // Destroyed while still assigned, so the renderer is left with a material that no longer
    // exists.
    DestroySingleObject(gone);
    Element("Empty", {5, 5, 5, 5}, 1);
    const CanvasBatchData& data = Build();
    EXPECT_EQ((std::vector<ExpectedBatch>{{1, 4}}), Batches());
    EXPECT_EQ(4u, data.vertexCount);
}

TEST_F(CanvasBatches, HostileMeshRangesDrawNothingAndStrayIndicesDegenerate)
{
    CanvasRenderer* pastEnd = Element("PastEnd", {0, 0, 10, 10}, 1);
    CanvasRenderer* stray = Element("Stray", {20, 0, 30, 10}, 1);
    Mesh* infinite = MakeQuad("Infinite", 40, 0, 50, 10);
    const float inf = __builtin_huge_valf();
    const Vector3f positions[4] = {Vector3f(40, 0, 0), Vector3f(40, inf, 0), Vector3f(50, 10, 0), Vector3f(50, 0, 0)};
    infinite->SetVertices(positions, 4);
    // Brings the infinite coordinate into the mesh's bounds as well as its vertices.
    infinite->RecalculateBounds();
    MakeElement("InfiniteElement", &canvas->GetGameObject(), infinite, material, textures[0]);
    // Huge but finite, so unlike the infinite quad it still has to be drawn.
    Element("Big", {0, 0, 1e9f, 1e9f}, 2);

    // The records are made and synchronised by hand first, so that the edits below are made to
    // up-to-date records and are what Build expands.
    canvas->RebuildInstructions();
    Manager().SyncDirtyRenderers(*canvas);
    CanvasRenderData& render = canvas->GetRenderData();
    // The quad's mesh holds four vertices, so this range runs past its data and the whole record
    // is dropped.
    render.instructions[static_cast<size_t>(pastEnd->GetMainHandle().instructionIndex)].subMeshes[0].vertexCount = 1000;
    CanvasRenderInstruction& strayInstruction =
        render.instructions[static_cast<size_t>(stray->GetMainHandle().instructionIndex)];
    // Owned by the test's mesh: the stray index below is the mesh's own.
    strayInstruction.meshData->GetIndices()[1] = 60000;
    ConsoleCapture console;
    const CanvasBatchData& data = Build();
    EXPECT_EQ((std::vector<ExpectedBatch>{{1, 4}, {2, 4}}), Batches())
        << "only the stray-index quad and the huge one draw";
    // One bad index does not drop the record. The first triangle becomes 0, 0, 2, which covers no
    // area, and the other indices keep their values.
    EXPECT_EQ(0u, data.indices[1]) << "an index outside the record becomes its first vertex";
    EXPECT_EQ(2u, data.indices[2]);
    // The records are dropped without a message.
    EXPECT_EQ("", console.Text());
}

TEST_F(CanvasBatches, ARecordOverTheVertexLimitIsSkippedWithOneWarning)
{
    Element("Small", {0, 0, 10, 10}, 1);
    // Meshes refuse that many vertices; loaded vertex data need not.
    CanvasRenderer* huge = Element("Huge", {0, 0, 10, 10}, 1);
    canvas->RebuildInstructions();
    Manager().SyncDirtyRenderers(*canvas);
    CanvasRenderInstruction& instruction =
        canvas->GetRenderData().instructions[static_cast<size_t>(huge->GetMainHandle().instructionIndex)];
    SharedMeshData* big = TARVO_NEW(SharedMeshData, kMemVertexData)(kMemVertexData);
    // The buffer holds 65537 vertices and the record below asks for 65536, so the range lies
    // within the data and only the limit of 65535 can reject it.
    ASSERT_TRUE(big->vertexData.ResizeForOverwrite(65537, 1u << kShaderChannelVertex, kVertexStreamsDefault,
                                                   kDefaultVertexChannelsLayout));
    std::memset(big->vertexData.GetDataPtr(), 0, big->vertexData.GetDataSize());
    // Six bytes, enough for the three 16-bit indices that the record names.
    big->indexBuffer.resize_initialized(6, 0);
    // The instruction gives up its hold on the quad's data before the pointer is replaced. From
    // then on it holds the new data, which the test does not release itself.
    instruction.ReleaseMeshData();
    instruction.meshData = big;
    instruction.subMeshes[0].firstByte = 0;
    instruction.subMeshes[0].indexCount = 3;
    instruction.subMeshes[0].firstVertex = 0;
    instruction.subMeshes[0].vertexCount = 65536;
    ConsoleCapture console;
    Build();
    EXPECT_EQ((std::vector<ExpectedBatch>{{1, 4}}), Batches());
    EXPECT_NE(std::string::npos, console.Text().find("more than 65535 vertices"));
}
} // namespace

namespace
{
// Eight canvases rebuilt every frame on four workers while their renderers swap meshes, change
// colour and come and go; each frame's geometry is read back on the main thread.
class CanvasBatchStress : public UITest
{
  protected:
    ScopedJobWorkers workers{4};
};

TEST_F(CanvasBatchStress, EightCanvasesRebuildEveryFrameWhileRenderersSwapMeshes)
{
    Object* material = MakeMaterial("Material");
    Mesh* meshes[3] = {MakeQuad("A", 0, 0, 10, 10), MakeQuad("B", 5, 5, 30, 30), MakeMesh("C", 4)};
    std::vector<Canvas*> canvases;
    std::vector<std::vector<CanvasRenderer*>> renderers(8);
    for (int c = 0; c < 8; ++c)
    {
        canvases.push_back(MakeCanvas("Canvas"));
        for (int r = 0; r < 40; ++r)
            renderers[c].push_back(
                MakeElement("Element", &canvases[c]->GetGameObject(), meshes[(c + r) % 3], material));
    }
    uint64_t drawn = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        for (int c = 0; c < 8; ++c)
        {
            std::vector<CanvasRenderer*>& list = renderers[c];
            for (size_t r = 0; r < list.size(); ++r)
                if ((r + frame) % 3 == 0)
                    list[r]->SetMesh(meshes[(r + frame + c) % 3]);
            // Alpha runs through 0, 1/3, 2/3 and 1, so every fourth frame one renderer in each
            // canvas turns fully transparent.
            list[static_cast<size_t>(frame) % list.size()]->SetColor(ColorRGBAf(1, 1, 1, (frame % 4) / 3.0f));
            if (frame % 10 == 5)
            {
                // A renderer leaves while the previous build may still run, another joins.
                GameObject* gone = &list.back()->GetGameObject();
                // The list lets go of the renderer before its object is destroyed, and the new one
                // keeps the length at 40.
                list.pop_back();
                DestroyGameObjectTree(gone);
                list.push_back(MakeElement("Joined", &canvases[c]->GetGameObject(), meshes[frame % 3], material));
            }
            canvases[c]->MarkDirty();
        }
        PrepareCanvasesForRender();
        // Waiting only every seventh frame lets the changes of most frames start without a wait
        // here, while a build may still be running.
        if (frame % 7 == 0)
            for (Canvas* canvas : canvases)
            {
                canvas->WaitForBatches();
                drawn += canvas->GetRenderData().batchData.vertexCount;
            }
    }
    // The builds of the last frame have to finish before the canvases are torn down.
    for (Canvas* canvas : canvases)
        canvas->WaitForBatches();
    EXPECT_GT(drawn, 0u);
}

// One canvas of more elements than one expansion job takes, so that several jobs expand it side
// by side: on four workers it builds, every time, the geometry it builds without any.
TEST_F(CanvasBatchStress, ALargeCanvasBuildsTheSameGeometryOnWorkersAsWithout)
{
    Object* materials[2] = {MakeMaterial("A"), MakeMaterial("B")};
    Canvas* canvas = MakeCanvas("Canvas");
    for (int i = 0; i < 700; ++i)
    {
        // Rows of 30, every other row shifted to overlap the one below; materials alternate in fives.
        const float x = static_cast<float>((i % 30) * 8 + (i / 30 % 2) * 4), y = static_cast<float>((i / 30) * 6);
        MakeElement("Element", &canvas->GetGameObject(), MakeQuad("Quad", x, y, x + 7, y + 7), materials[(i / 5) % 2]);
    }
    // Returns the vertex bytes, then the index bytes at two per index, together with the number of
    // batches, so one comparison covers the whole geometry. It waits before reading, so this
    // canvas has no build running when it returns.
    const auto build = [canvas]
    {
        canvas->MarkDirty();
        PrepareCanvasesForRender();
        canvas->WaitForBatches();
        const CanvasBatchData& b = canvas->GetRenderData().batchData;
        std::vector<uint8_t> bytes(b.vertices.data(), b.vertices.data() + b.stride * b.vertexCount);
        const uint8_t* indices = reinterpret_cast<const uint8_t*>(b.indices.data());
        bytes.insert(bytes.end(), indices, indices + 2 * b.indexCount);
        return std::make_pair(bytes, b.batches.size());
    };
    const auto onWorkers = build();
    // The job system is shared by the whole process, so it is replaced between builds: no workers
    // for the reference build, then four again for the rounds below and the end of the test.
    DestroyJobSystem();
    CreateJobSystemWithWorkers(0);
    const auto alone = build();
    DestroyJobSystem();
    CreateJobSystemWithWorkers(4);
    // All 700 quads must be present, with 4 vertices and 6 two-byte indices each. Without this
    // check, two equally incomplete results would also compare as equal.
    ASSERT_EQ(700u * 4 * canvas->GetRenderData().batchData.stride + 700u * 6 * 2, alone.first.size());
    EXPECT_GT(alone.second, 1u);
    EXPECT_TRUE(onWorkers == alone) << "the first build on workers";
    // Jobs may finish in a different order each time, so a single match would not show that the
    // result is independent of that order.
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(build() == alone) << "build " << round << " on workers";
}
} // namespace
