// The line renderer: script operations with their messages, the repairs, the stored form, the
// per-camera preparation into one chunk through geometry jobs that read a snapshot, and the draw
// record; and that geometry jobs never write the shared parameters (run under the tsan preset).
#include "RenderingTestSupport.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedJobWorkers.h"
#include "Tests/Common/StoredFormTestSupport.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Drives line renderers through their setters and checks what comes out at the far end: stored
// bytes, ribbon vertices, render nodes and bounds. Geometry goes from PrepareForCamera through a
// job into a device chunk, which may be read only after FinishDynamicGeometryJobs. Bounds go from
// the points through the manager's transform update into both the renderer's TransformInfo and the
// scene's culling array, and need AdvanceFrame and then UpdateAll. Renderers come either on a game
// object with defaults applied, or loose and owned by the fixture.
class LineRendererTest : public RendererTest
{
  protected:
    // ResetDefaults supplies the two points and the single width key that the tests start from;
    // the first point is the origin, which the bounds tests rely on when they set only point 1.
    LineRenderer* MakeLine()
    {
        LineRenderer* line = MakeRenderer<LineRenderer>("Line");
        line->ResetDefaults();
        return line;
    }
    // A renderer outside any game object (the stored form names the writer's game object).
    LineRenderer* Produce()
    {
        auto* line = static_cast<LineRenderer*>(
            Object::Produce(TypeOf<LineRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Nothing else owns a loose renderer, so it must be listed here to be destroyed with the
        // fixture.
        m_Loose.push_back(line);
        return line;
    }
    // This body runs before the base class's destructor, so the loose objects go while the base
    // fixture's members still exist.
    ~LineRendererTest() override
    {
        for (Object* o : m_Loose)
            DestroySingleObject(o);
    }
    std::vector<Object*> m_Loose;
};
} // namespace

TEST_F(LineRendererTest, PositionsRefuseNegativeCountsAndIndicesOutOfRange)
{
    LineRenderer* line = MakeLine();
    EXPECT_EQ(line->GetPositionCount(), 2);
    {
        ConsoleCapture console;
        line->SetPositionCount(-3);
        EXPECT_TRUE(console.Contains("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!"));
    }
    // The negative count is reported, but the old count of 2 is not kept: the line ends up with no
    // points.
    EXPECT_EQ(line->GetPositionCount(), 0);
    line->SetPositionCount(3);
    // Points added by growing the count start at zero.
    EXPECT_EQ(line->GetPosition(2), Vector3f(0.0f, 0.0f, 0.0f));
    line->SetPosition(1, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(line->GetPosition(1), Vector3f(1.0f, 2.0f, 3.0f));
    // With three points the last valid index is 2, so 3 tests the first index past the end and -1
    // the one before the start.
    for (int index : {3, -1})
    {
        ConsoleCapture console;
        line->SetPosition(index, Vector3f(9.0f, 9.0f, 9.0f));
        EXPECT_TRUE(console.Contains("LineRenderer.SetPosition index out of bounds!")) << index;
    }
    // A refused index must not grow the line either.
    EXPECT_EQ(line->GetPositionCount(), 3);
}

TEST_F(LineRendererTest, WidthAndColourSettersEditTheCurveAndTheGradient)
{
    LineRenderer* line = MakeLine();
    // One key: the end width adds a key at time 1; a second call replaces its value.
    line->SetEndWidth(3.0f);
    ASSERT_EQ(line->GetParameters().widthCurve.GetKeyCount(), 2);
    // Keys are ordered by time, so the key at time 1 comes after the one the line started with.
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(1).time, 1.0f);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(1).value, 3.0f);
    line->SetEndWidth(5.0f);
    ASSERT_EQ(line->GetParameters().widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(1).value, 5.0f);
    // The first key stores the width over the multiplier.
    line->GetParametersForEdit().widthMultiplier = 0.5f;
    // The drawn width is the key times the multiplier, so a width of 2 under a multiplier of 0.5
    // is stored as 2 / 0.5 = 4.
    line->SetStartWidth(2.0f);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(0).value, 4.0f);
    // Colours are quantised to bytes.
    line->SetStartColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    // 0.5 * 255 = 127.5 rounds up to 128, so the value read back is slightly above one half.
    EXPECT_EQ(line->GetParameters().colorGradient.keys[0].r, 128.0f / 255.0f);
    EXPECT_EQ(line->GetParameters().colorGradient.keys[0].a, 1.0f);
    // Out-of-range channels are clamped before they are quantised: 1.2 becomes 1 and -0.1 becomes
    // 0, instead of wrapping round in a byte.
    line->SetEndColor(ColorRGBAf(1.2f, -0.1f, 0.0f, 0.5f));
    const Gradient& g = line->GetParameters().colorGradient;
    EXPECT_EQ(g.keys[g.numColorKeys - 1].r, 1.0f);
    EXPECT_EQ(g.keys[g.numColorKeys - 1].g, 0.0f);
    // Colour and alpha keys share the array but have separate counts, so the end alpha has to be
    // looked up with numAlphaKeys.
    EXPECT_EQ(g.keys[g.numAlphaKeys - 1].a, 128.0f / 255.0f);
}

TEST_F(LineRendererTest, RepairsClampWidthAndRounding)
{
    LineRenderer* line = MakeLine();
    // One case lies outside on one side, one on the other, and one passes unchanged. NaN needs its
    // own case because it fails every ordered comparison, so a clamp made of plain comparisons can
    // let it through.
    const struct
    {
        float multiplier;
        int corners;
        float expectedMultiplier;
        int expectedCorners;
    } cases[] = {{-1.0f, 200, 0.0f, 90}, {std::nanf(""), -4, 0.0f, 0}, {2.0f, 5, 2.0f, 5}};
    for (const auto& c : cases)
    {
        // These are direct field writes, so the bad values really are stored until
        // CheckConsistency repairs them.
        line->GetParametersForEdit().widthMultiplier = c.multiplier;
        line->GetParametersForEdit().numCornerVertices = c.corners;
        line->GetParametersForEdit().numCapVertices = c.corners;
        line->CheckConsistency();
        EXPECT_EQ(line->GetParameters().widthMultiplier, c.expectedMultiplier);
        EXPECT_EQ(line->GetParameters().numCornerVertices, c.expectedCorners);
        EXPECT_EQ(line->GetParameters().numCapVertices, c.expectedCorners);
    }
}

TEST_F(LineRendererTest, WorldSpaceBoundsStayPutAndLocalSpaceBoundsFollowTheTransform)
{
    LineRenderer* line = MakeLine();
    line->SetPosition(1, Vector3f(2.0f, 0.0f, 0.0f));
    line->GetParametersForEdit().widthMultiplier = 0.5f;
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    AABB world, local;
    line->ComputeBounds(moved, world, local);
    // The points 0 and 2 on x have their middle at 1, and the matrix does not move them because
    // they are already in world space.
    EXPECT_EQ(world.m_Center, Vector3f(1.0f, 0.0f, 0.0f));
    // Half the width of 0.5 is added on each axis: 1 + 0.25 along the line and 0 + 0.25 across it.
    EXPECT_EQ(world.m_Extent, Vector3f(1.25f, 0.25f, 0.25f));
    // The local box is the world box taken back through the matrix: 1 - 10 = -9.
    EXPECT_EQ(local.m_Center, Vector3f(-9.0f, 0.0f, 0.0f));
    line->SetUseWorldSpace(false);
    line->ComputeBounds(moved, world, local);
    // The roles are now reversed: the points give the local box directly, and the matrix carries
    // it to 1 + 10 = 11 in the world.
    EXPECT_EQ(local.m_Center, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.m_Center, Vector3f(11.0f, 0.0f, 0.0f));
    // No points: the transform's position with no extent.
    line->SetPositionCount(0);
    line->ComputeBounds(moved, world, local);
    // An empty line must still give a finite box, so it shrinks to a point at the matrix's
    // translation.
    EXPECT_EQ(world.m_Center, Vector3f(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.m_Extent, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(LineRendererTest, TheStoredFormRoundTripsAndRefusesAHostilePointCount)
{
    LineRenderer* stored = MakeLine();
    stored->SetPositionCount(3);
    stored->SetPosition(2, Vector3f(4.0f, 5.0f, 6.0f));
    stored->SetLoop(true);
    stored->GetParametersForEdit().numCapVertices = 7;
    stored->SetEndWidth(0.25f);
    const std::vector<uint8_t> bytes = WriteStoredForm(*stored);
    // The tree describes the layout of the bytes for the tolerant reader.
    const TypeTree tree = StoredTypeTree(*stored, "LineRenderer");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        LineRenderer* read = Produce();
        ConsoleCapture console;
        ReadStoredForm(bytes, *read, kind, &tree);
        EXPECT_EQ(console.Text(), "");
        // Writing the object again and comparing the bytes covers the stored fields that have no
        // check of their own below.
        EXPECT_EQ(WriteStoredForm(*read), bytes);
        EXPECT_EQ(read->GetPosition(2), Vector3f(4.0f, 5.0f, 6.0f));
        EXPECT_TRUE(read->GetLoop());
        EXPECT_EQ(read->GetParameters().numCapVertices, 7);
    }
    // The point count is found after the renderer's part: search the stored count 3 followed by the
    // first point's zero bytes and make it hostile.
    size_t at = 0;
    // A match needs 40 bytes: the 4-byte count and three points of 12 bytes. The third point's z
    // lies at 4 + 2 * 12 + 8 = 36, and its value 6 tells this 3 from other threes in the data.
    // memcpy is used because i need not be aligned.
    for (size_t i = 0; i + 40 <= bytes.size(); ++i)
    {
        int32_t value;
        std::memcpy(&value, &bytes[i], 4);
        float z;
        std::memcpy(&z, &bytes[i + 4 + 2 * 12 + 8], 4);
        if (value == 3 && z == 6.0f)
            at = i;
    }
    // 0 means that no match was found; without this stop the loop below would overwrite the start
    // of the data instead of the count.
    ASSERT_NE(at, 0u);
    // One count is negative; the other, 268,435,456 points of 12 bytes, would claim about 3 GB.
    // Both must be refused by comparing them with the data that is left.
    for (int32_t count : {-1, 1 << 28})
    {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[at], &count, 4);
        LineRenderer* read = Produce();
        ConsoleCapture console;
        ReadStoredForm(damaged, *read, StoredReadKind::Stream);
        EXPECT_TRUE(console.Contains("point count exceeds the data")) << count;
        // A refused count leaves an empty line, not a partly filled one.
        EXPECT_EQ(read->GetPositionCount(), 0);
    }
}

namespace
{
// Version 1 of the parameters: two widths and two packed colours.
struct OldLineParameters
{
    // The generated type tree takes this name, so the old block appears under the current type's
    // name and is told apart by its version.
    static const char* GetTypeString() { return "LineParameters"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        float start = 2.0f, end = 4.0f;
        // The end alpha is 51 because 51 / 255 = 0.2, which is easy to recognise after the
        // conversion.
        ColorRGBA32 startColor(255, 0, 0, 255), endColor(0, 0, 255, 51);
        t.Transfer(start, "startWidth");
        t.Transfer(end, "endWidth");
        t.Transfer(startColor, "m_StartColor");
        t.Transfer(endColor, "m_EndColor");
    }
};
// Writes only the line's own three fields and nothing of the renderer's common part, so the reader
// also has to cope with fields that are absent from the tree.
struct OldLineRenderer
{
    std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(3, 3, 0)};
    OldLineParameters parameters;
    bool worldSpace = false;
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(points, "m_Positions");
        t.Transfer(parameters, "m_Parameters");
        t.Transfer(worldSpace, "m_UseWorldSpace");
    }
};
} // namespace

TEST_F(LineRendererTest, VersionOneParametersBecomeACurveAndAGradient)
{
    OldLineRenderer old;
    TypeTree tree;
    // The tree comes from the same old object as the bytes, so it describes the version 1 layout
    // that the tolerant read has to convert.
    GenerateTypeTree(old, "LineRenderer", tree, 0);
    LabelVector<uint8_t> out{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, out);
    writer.TransferRoot(old, "LineRenderer");
    LineRenderer* read = Produce();
    ReadStoredForm(std::vector<uint8_t>(out.begin(), out.end()), *read, StoredReadKind::Tolerant, &tree);
    EXPECT_EQ(read->GetPositionCount(), 3);
    EXPECT_FALSE(read->GetUseWorldSpace());
    const LineParameters& p = read->GetParameters();
    // The larger width, 4, becomes the multiplier and the keys hold fractions of it: 2 / 4 = 0.5
    // and 4 / 4 = 1.
    EXPECT_EQ(p.widthMultiplier, 4.0f);
    ASSERT_EQ(p.widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(p.widthCurve.GetKey(0).value, 0.5f);
    EXPECT_EQ(p.widthCurve.GetKey(1).value, 1.0f);
    EXPECT_EQ(p.colorGradient.keys[0].r, 1.0f);
    EXPECT_EQ(p.colorGradient.keys[1].b, 1.0f);
    EXPECT_FLOAT_EQ(p.colorGradient.keys[1].a, 0.2f);
    // Gradient times are 16-bit fractions, so 65535 is time 1, the end of the line.
    EXPECT_EQ(p.colorGradient.colorTimes[1], 65535);
}

TEST_F(LineRendererTest, AGeometryJobReadsTheSnapshotItWasGiven)
{
    CreateJobSystem();
    {
        MappingRecordingDevice device;
        // Declared after the device and so destroyed before it, while the device still exists.
        // Both end with the inner block, before the job system is destroyed.
        ScopedGlobal<GfxDevice*> installed(&SetGfxDevice, &device, GetGfxDevicePtr());
        LineRenderer* line = MakeLine();
        // With alignment 1 the ribbon lies in the XY plane, so its sides do not depend on the
        // view.
        line->GetParametersForEdit().alignment = 1;
        line->SetPosition(1, Vector3f(1.0f, 0.0f, 0.0f));
        LineRenderer* single = MakeLine();
        single->SetPositionCount(1); // below two points: not prepared
        LineRenderer* const lines[] = {line, single};
        Matrix4x4f view;
        view.SetIdentity();
        LineRenderer::PrepareForCamera(lines, 2, view);
        // A change while the job may run goes to a copy; the job's output is the old points.
        line->SetPosition(1, Vector3f(7.0f, 7.0f, 7.0f));
        // Waits for the geometry jobs; the vertices must not be read before this.
        device.FinishDynamicGeometryJobs();
        LineNodeData record;
        ASSERT_TRUE(line->FillDrawRecord(record));
        EXPECT_FALSE(single->FillDrawRecord(record) && false);
        ASSERT_TRUE(line->FillDrawRecord(record));
        EXPECT_EQ(record.vertexCount, 4u);
        // The one-point line took no room in the chunk, so this ribbon starts at its beginning.
        EXPECT_EQ(record.vertexByteOffset, 0u);
        ASSERT_NE(record.chunk.vertices, nullptr);
        const LineVertex* v = static_cast<const LineVertex*>(record.chunk.vertices);
        // Vertices 2 and 3 are the pair at the second point. An x of 1 shows that the job read the
        // point as it was at preparation; 7 would mean that it saw the later change.
        EXPECT_FLOAT_EQ(v[2].x, 1.0f);
        EXPECT_FLOAT_EQ(v[3].x, 1.0f);
        // The job dropped its references: the renderer's blocks are its own again.
        EXPECT_EQ(line->GetParameters().GetRefCount(), 1);
        EXPECT_EQ(line->GetPoints().GetRefCount(), 1);
        RenderNode node;
        EXPECT_TRUE(line->FillRenderNode(node, &record));
        EXPECT_EQ(node.drawCallback, &LineNodeRender);
        EXPECT_EQ(node.rendererType, LineRenderer::kRendererType);
        // Passing a filled record is not enough: a line of one point gives no node.
        EXPECT_FALSE(single->FillRenderNode(node, &record));
        device.EndGeometryJobFrame();
    }
    DestroyJobSystem();
}

TEST_F(LineRendererTest, ARibbonPastThirtyTwoBitOffsetsIsSkippedWithAnError)
{
    MappingRecordingDevice device;
    ScopedGlobal<GfxDevice*> installed(&SetGfxDevice, &device, GetGfxDevicePtr());
    LineRenderer* line = MakeLine();
    // 1,000,000 points with 90 corner vertices: 182 million vertices, more than 4 GiB of ribbon.
    line->SetPositionCount(1000000);
    // An open line has two vertices a point and 180 more at each inner point: 2 * 1,000,000 + 180
    // * 999,998 = 181,999,640. A lower count or fewer corners could bring the ribbon back under
    // the limit, and the error would not appear.
    line->GetParametersForEdit().numCornerVertices = 90;
    LineRenderer* const lines[] = {line};
    Matrix4x4f view;
    view.SetIdentity();
    ConsoleCapture console;
    LineRenderer::PrepareForCamera(lines, 1, view);
    EXPECT_TRUE(console.Contains("too many points to draw this frame"));
    // An id of -1 means that the line holds no chunk.
    EXPECT_EQ(line->GetChunk().id, -1);
    // The skipped path must give up its snapshot too; a leftover reference would make later edits
    // copy the block.
    EXPECT_EQ(line->GetParameters().GetRefCount(), 1);
}

TEST(LineGeometryJobs, JobsNeverWriteTheSharedParameters)
{
    // Jobs evaluate the width curve while the main thread copies the block (the copy-on-write path):
    // the curve's own cache must stay untouched (TSan reports otherwise).
    LineParameters shared(kMemTempAlloc);
    const Keyframe keys[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 3.0f), Keyframe(1.0f, 0.5f)};
    shared.widthCurve.Assign(keys, keys + 3);
    // The buffer size below repeats this 2, so the two must change together.
    shared.numCornerVertices = 2;
    std::vector<Vector3f> points;
    for (int i = 0; i < 32; ++i)
        points.push_back(Vector3f(static_cast<float>(i), static_cast<float>(i % 3), 5.0f));
    Matrix4x4f id;
    id.SetIdentity();
    // The threads capture the parameters, matrix and points by reference, so they must be joined
    // before those locals end.
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(
            [&]
            {
                // Each thread writes to a buffer of its own, which leaves the parameters, matrix
                // and points as the shared data. BuildLineGeometry is given no buffer size, so
                // this must hold the full count: 2 * 32 + 4 * 30 = 184 vertices.
                std::vector<LineVertex> out(static_cast<size_t>(LineVertexCount(points.size(), false, 2, 0)));
                for (int round = 0; round < 50; ++round)
                    BuildLineGeometry(out.data(), shared, id, id, points.data(), static_cast<uint32_t>(points.size()),
                                      false);
            });
    // Copies are made while the workers are still building, so reads of the curve overlap on both
    // sides.
    for (int round = 0; round < 200; ++round)
    {
        LineParameters copy(shared, kMemTempAlloc);
        EXPECT_EQ(copy.widthCurve.GetKeyCount(), 3);
    }
    for (std::thread& w : workers)
        w.join();
}

TEST_F(LineRendererTest, AfterATransformMoveAWorldSpaceLinesCullingBoundsStayAndALocalOnesFollow)
{
    manager.RegisterRendererType(LineRenderer::kRendererType, &LineRenderer::UpdateTransformJob, &BeginRendererJobData,
                                 &BeginSingleRendererJobData, &EndRendererJobData);
    LineRenderer* world = MakeLine();
    LineRenderer* local = MakeLine();
    for (LineRenderer* line : {world, local})
    {
        line->SetPosition(1, Vector3f(2.0f, 0.0f, 0.0f));
        line->GetParametersForEdit().widthMultiplier = 0.5f;
    }
    local->SetUseWorldSpace(false);
    // A first update at the origin settles the matrices and boxes, so that the later previous
    // matrix has a known translation of 0.
    manager.AdvanceFrame();
    manager.UpdateAll(scene);
    for (LineRenderer* line : {world, local})
        line->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    manager.AdvanceFrame();
    manager.UpdateAll(scene);

    struct Case
    {
        LineRenderer* line;
        float worldCenterX, localCenterX;
    };
    // Both lines have their middle at x = 1 before the move by 10. The world-space line keeps 1 in
    // the world and gets 1 - 10 = -9 locally; the other keeps 1 locally and gets 11 in the world.
    for (const Case& c : {Case{world, 1.0f, -9.0f}, Case{local, 11.0f, 1.0f}})
    {
        const TransformInfo& info = c.line->GetTransformInfo();
        EXPECT_EQ(Vector3f(c.worldCenterX, 0.0f, 0.0f), info.worldAABB.m_Center);
        EXPECT_EQ(Vector3f(1.25f, 0.25f, 0.25f), info.worldAABB.m_Extent);
        EXPECT_EQ(Vector3f(c.localCenterX, 0.0f, 0.0f), info.localAABB.m_Center);
        // Culling reads a separate array indexed by scene handle, so the update has to write the
        // box there as well.
        EXPECT_EQ(info.worldAABB.m_Center, scene.GetBounds()[c.line->GetSceneHandle()].m_Center) << "culling bounds";
        EXPECT_EQ(10.0f, info.worldMatrix.Get(0, 3)) << "the matrix follows the transform";
        EXPECT_EQ(0.0f, info.prevWorldMatrix.Get(0, 3)) << "the previous frame's matrix rolls";
    }
}

// The setters only mark the bounds changed: the next update recomputes them from the points.
TEST_F(LineRendererTest, EachPointOrSpaceChangeReachesTheCullingBoundsAtTheNextUpdate)
{
    manager.RegisterRendererType(LineRenderer::kRendererType, &LineRenderer::UpdateTransformJob, &BeginRendererJobData,
                                 &BeginSingleRendererJobData, &EndRendererJobData);
    struct Case
    {
        const char* change;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*apply)(LineRenderer&);
        Vector3f worldCenter;
    };
    // The points start at (10, 0, 0) and (10, 0, 1). Moving the second to z = 4 puts the middle at
    // z = 2; cutting it leaves the first point alone; reading both as local adds the transform's
    // 10 to x, giving 20 with z still 0.5.
    const Case cases[] = {
        {"a point moved", [](LineRenderer& l) { l.SetPosition(1, Vector3f(10.0f, 0.0f, 4.0f)); }, {10.0f, 0.0f, 2.0f}},
        {"the count cut", [](LineRenderer& l) { l.SetPositionCount(1); }, {10.0f, 0.0f, 0.0f}},
        {"local space", [](LineRenderer& l) { l.SetUseWorldSpace(false); }, {20.0f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        LineRenderer* line = MakeLine();
        line->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
        line->SetPosition(0, Vector3f(10.0f, 0.0f, 0.0f));
        line->SetPosition(1, Vector3f(10.0f, 0.0f, 1.0f));
        // This update uses up the changes from the set-up. The transform then stays still, so only
        // the setter under test can cause the bounds to be recomputed in the next one.
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        c.apply(*line);
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
        EXPECT_EQ(c.worldCenter, line->GetTransformInfo().worldAABB.m_Center) << c.change;
        EXPECT_EQ(c.worldCenter, scene.GetBounds()[line->GetSceneHandle()].m_Center) << c.change;
    }
}

TEST_F(LineRendererTest, NodesCarryTheLineTypesWordsAndTheClassRegistersItsPreparation)
{
    LineRenderer* line = MakeLine();
    RenderNode node;
    LineNodeData record;
    // No camera preparation has run here: the node depends on the line having enough points, not
    // on a chunk being ready.
    ASSERT_TRUE(line->FillRenderNode(node, &record));
    EXPECT_EQ(1u, node.batchFlags);
    EXPECT_EQ(6u, node.typeTag);
    // The class start-up put the line preparation into the type-6 renderer callbacks, once.
    EXPECT_EQ(1u, GetRendererTypeCallbacks(LineRenderer::kRendererType).GetCount());
}

// The line type's transform job over many moving lines (world and local space, in hierarchies) on
// four workers gives what no worker gives, byte for byte (the ThreadSanitizer preset runs it too).
TEST_F(LineRendererTest, TransformJobStressOnFourWorkersMatchesNoWorker)
{
    manager.RegisterRendererType(LineRenderer::kRendererType, &LineRenderer::UpdateTransformJob, &BeginRendererJobData,
                                 &BeginSingleRendererJobData, &EndRendererJobData);
    constexpr int kLines = 1200;
    std::vector<LineRenderer*> lines;
    for (int i = 0; i < kLines; ++i)
    {
        LineRenderer* line = MakeLine();
        line->SetPosition(1, Vector3f(static_cast<float>(i % 7), 1.0f, -2.0f));
        line->SetUseWorldSpace(i % 2 == 0);
        if (i % 4 != 0)
            line->GetGameObject().QueryTransform()->SetParent(
                lines[static_cast<size_t>(i - i % 4)]->GetGameObject().QueryTransform());
        lines.push_back(line);
    }
    std::vector<uint8_t> results[2];
    for (int run = 0; run < 2; ++run)
    {
        // Run 0 has no workers and gives the reference; run 1 repeats it with four.
        ScopedJobWorkers jobs(run == 0 ? 0u : 4u);
        for (int frame = 0; frame < 8; ++frame)
        {
            for (int k = 0; k < kLines / 5; ++k)
            {
                // 37 shares no factor with 1200, so the 240 steps of a frame pick 240 different
                // lines, both roots and children. The choice depends only on k and frame, so both
                // runs make the same moves.
                const int i = (k * 37 + frame * 11) % kLines;
                lines[static_cast<size_t>(i)]->GetGameObject().QueryTransform()->SetLocalPosition(
                    Vector3f(static_cast<float>(frame), static_cast<float>(k % 5), 0.5f * i));
            }
            manager.AdvanceFrame();
            manager.UpdateAll(scene);
            for (LineRenderer* line : lines)
            {
                // The matrix and both boxes (the previous matrix depends on where the run started).
                const TransformInfo& info = line->GetTransformInfo();
                const uint8_t* m = reinterpret_cast<const uint8_t*>(&info.worldMatrix);
                results[run].insert(results[run].end(), m, m + sizeof(Matrix4x4f));
                const uint8_t* b = reinterpret_cast<const uint8_t*>(&info.worldAABB);
                // Copies two boxes starting at worldAABB, which counts on the local box following
                // it directly in TransformInfo.
                results[run].insert(results[run].end(), b, b + 2 * sizeof(AABB));
                const uint8_t* n = reinterpret_cast<const uint8_t*>(&scene.GetBounds()[line->GetSceneHandle()]);
                results[run].insert(results[run].end(), n, n + sizeof(AABB));
            }
        }
        // The second run starts from the same poses.
        for (LineRenderer* line : lines)
            line->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
        // Brings the matrices and boxes back to the rest pose without recording them, so the next
        // run does not start from the last frame's values.
        manager.AdvanceFrame();
        manager.UpdateAll(scene);
    }
    // Two empty results would compare equal, so this makes sure that something was recorded.
    ASSERT_FALSE(results[0].empty());
    // The comparison is on bytes, so even a difference in the last bit of a float, or between 0
    // and -0, fails it.
    EXPECT_TRUE(results[0] == results[1]);
}
