/*
 * Checks the state a device keeps for itself, without a real graphics API: matrices, render
 * targets, frame statistics and immediate-mode drawing. Most tests set state on a GfxDeviceNull
 * and read it back; the immediate-mode ones use a recording device whose dynamic vertex buffer
 * keeps the chunks drawn. Matrix results depend on two global caps flags, OpenGL clip space and
 * reversed depth, so the tests that rely on them fix both first. Values that must be copied or
 * restored unchanged are compared byte by byte, computed ones with a tolerance.
 */
#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>

// Sixteen different values, none of them zero for the positive starts used here, so a swapped
// element or a changed sign shows up. Sequence(0.3) has 6.55 at index 5. It is not a usable
// projection, just a recognisable one.
static Matrix4x4f Sequence(float start)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = start + static_cast<float>(i) * 1.25f;
    return m;
}

TEST(GfxDeviceTransforms, FlipYTwiceNegatesOnceAndClearingRestoresExactly)
{
    ScopedCapsFlags caps(false, false);
    GfxDeviceNull device;
    device.SetProjectionMatrix(Sequence(0.3f));
    const Matrix4x4f before = device.GetDeviceProjectionMatrix();
    device.SetFlipProjectionY(true);
    // The repeated call must change nothing: a second negation would bring back the unflipped
    // matrix.
    device.SetFlipProjectionY(true);
    const Matrix4x4f flipped = device.GetDeviceProjectionMatrix();
    // Elements are stored column by column, index = column * 4 + row: 5 is row 1, column 1 and 13
    // is row 1, column 3. A change of sign is exact, so no tolerance is needed.
    EXPECT_EQ(-before[5], flipped[5]);
    EXPECT_EQ(-before[13], flipped[13]);
    EXPECT_EQ(before[1], flipped[1]); // only row 1, columns 1 and 3
    EXPECT_EQ(before[9], flipped[9]);
    EXPECT_NE(0u, device.GetTransformDirtyFlags() & kGfxProjectionChanged);
    device.SetFlipProjectionY(false);
    // A byte comparison allows no rounding and also tells 0 from -0.
    EXPECT_EQ(0, std::memcmp(before.GetPtr(), device.GetDeviceProjectionMatrix().GetPtr(), sizeof(Matrix4x4f)));
}

TEST(GfxDeviceTransforms, ViewResetsWorldAndDeviceProjectionFollowsConventions)
{
    GfxDeviceNull device;
    {
        ScopedCapsFlags caps(false, false);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(1, 2, 3));
        // The world matrix is set to something other than identity first, otherwise the reset done
        // by SetViewMatrix would not be visible.
        device.SetWorldMatrix(Sequence(1.0f));
        device.SetViewMatrix(view);
        Matrix4x4f identity;
        identity.SetIdentity();
        EXPECT_EQ(0, std::memcmp(identity.GetPtr(), device.GetWorldMatrix().GetPtr(), sizeof(Matrix4x4f)));
        // With the world matrix back at identity, world-view is the view itself.
        EXPECT_EQ(0, std::memcmp(view.GetPtr(), device.GetWorldViewMatrix().GetPtr(), sizeof(Matrix4x4f)));
        EXPECT_NE(0u, device.GetTransformDirtyFlags() & kGfxViewChanged);
    }
    {
        // OpenGL clip space: the device projection is the given one, also while flipped.
        ScopedCapsFlags caps(true, false);
        device.SetFlipProjectionY(true);
        device.SetFlipProjectionY(false);
        const Matrix4x4f given = Sequence(2.0f);
        device.SetFlipProjectionY(true);
        device.SetProjectionMatrix(given);
        EXPECT_EQ(0, std::memcmp(given.GetPtr(), device.GetDeviceProjectionMatrix().GetPtr(), sizeof(Matrix4x4f)));
        device.SetFlipProjectionY(false);
    }
    {
        // Reversed depth: a point on the near plane maps to depth 1.
        ScopedCapsFlags caps(false, true);
        Matrix4x4f perspective;
        perspective.SetPerspective(60.0f, 1.5f, 0.5f, 100.0f);
        device.SetProjectionMatrix(perspective);
        const Matrix4x4f& p = device.GetDeviceProjectionMatrix();
        const float z = -0.5f; // view space, near plane
        // For a point on the view axis x and y are 0, so just the z and w columns count. With the
        // usual perspective row 3 of (0, 0, -1, 0), clipW is 0.5 here, and clipZ must be 0.5 as
        // well to give depth 1.
        const float clipZ = p.Get(2, 2) * z + p.Get(2, 3);
        const float clipW = p.Get(3, 2) * z + p.Get(3, 3);
        EXPECT_NEAR(1.0f, clipZ / clipW, 1e-5f);
        // The conversion goes into the device projection alone; the matrix handed in is still
        // returned unchanged.
        EXPECT_EQ(0, std::memcmp(perspective.GetPtr(), device.GetProjectionMatrix().GetPtr(), sizeof(Matrix4x4f)));
    }
}

// Views that only move take a shorter way to their inverse and view-projection: the same figures
// as the general affine inverse and product.
TEST(GfxDeviceTransforms, ViewInverseAndViewProjectionAgreeForMovesAndOtherViews)
{
    ScopedCapsFlags caps(false, false);
    GfxDeviceNull device;
    device.SetProjectionMatrix(Sequence(0.7f));
    Matrix4x4f move, identity, rotation, scaled;
    move.SetTranslate(Vector3f(12.5f, -40.0f, 3.0f));
    identity.SetIdentity();
    rotation.SetIdentity();
    // 0.6 and 0.8 make a true rotation, as 0.36 + 0.64 = 1, without calling sine or cosine. The 5
    // below adds a move, so this view has both parts.
    rotation.Get(0, 0) = rotation.Get(1, 1) = 0.6f;
    rotation.Get(0, 1) = -0.8f;
    rotation.Get(1, 0) = 0.8f;
    rotation.Get(0, 3) = 5.0f;
    scaled = move;
    scaled.Get(2, 2) = 2.0f; // not a pure move: the general path
    for (const Matrix4x4f* view : {&move, &identity, &rotation, &scaled})
    {
        device.SetViewMatrix(*view);
        const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        // The built-in values are plain floats; the cast relies on them having the element order
        // of Matrix4x4f.
        const Matrix4x4f& inverse = *reinterpret_cast<const Matrix4x4f*>(values.matrices[kBuiltinMatrixInvView]);
        const Matrix4x4f& viewProj = *reinterpret_cast<const Matrix4x4f*>(values.matrices[kBuiltinMatrixViewProj]);
        // Starts as the device projection and is multiplied by the view in place, giving
        // projection * view. The order matters, since matrix products do not commute.
        Matrix4x4f expectedInverse, expectedViewProj = device.GetDeviceProjectionMatrix();
        ASSERT_TRUE(Matrix4x4f::InvertAffineTransform(*view, expectedInverse));
        expectedViewProj.Multiply(*view);
        for (int i = 0; i < 16; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(expectedInverse[i], inverse[i]);
            // The product gets a wider, absolute tolerance than the inverse, because its sums of
            // larger terms round differently depending on the way they are computed.
            EXPECT_NEAR(expectedViewProj[i], viewProj[i], 1e-4f);
        }
    }
}

TEST(GfxDeviceTransforms, CopyStateFromTakesTheOtherDevicesMatrices)
{
    ScopedCapsFlags caps(false, false);
    GfxDeviceNull source, destination;
    source.SetProjectionMatrix(Sequence(0.5f));
    source.SetWorldMatrix(Sequence(3.0f));
    source.SetForcedCullMode(1);
    source.SetGlobalDepthBias(2.0f, 3.0f);
    destination.CopyStateFrom(source);
    // 64 bytes are the 16 floats of a matrix.
    EXPECT_EQ(0, std::memcmp(source.GetWorldMatrix().GetPtr(), destination.GetWorldMatrix().GetPtr(), 64));
    EXPECT_EQ(0, std::memcmp(source.GetDeviceProjectionMatrix().GetPtr(),
                             destination.GetDeviceProjectionMatrix().GetPtr(), 64));
    EXPECT_EQ(1, destination.GetForcedCullMode());
    // Both start at 0, so the checks fail if the getter does not write them.
    float bias = 0, slope = 0;
    destination.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(2.0f, bias);
    EXPECT_EQ(3.0f, slope);
}

// Surfaces made through Make are collected and destroyed in TearDown, which runs before the
// fixture's members are destroyed, so the device still exists at that point.
class GfxDeviceRenderTargets : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        for (RenderSurfaceHandle& s : surfaces)
            device.DestroyRenderSurface(s);
    }
    // Gives the surface a texture ID of its own and hands it to the list, so a test must not
    // destroy it itself.
    RenderSurfaceHandle Make(bool color, int width)
    {
        TextureID id = device.AllocateTextureID();
        RenderSurfaceHandle s = color ? device.CreateRenderColorSurface(id, width, 32, 1, 1, kTexDim2D, 0, 0)
                                      : device.CreateRenderDepthSurface(id, width, 32, 1, 1, kTexDim2D, 0, 0);
        surfaces.push_back(s);
        return s;
    }
    static RenderTargetSetup Setup(RenderSurfaceHandle color, RenderSurfaceHandle depth, int mip)
    {
        RenderTargetSetup setup;
        // Clears the fields not set below. cubemapFace needs its -1 afterwards, as the clear would
        // leave 0 there.
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        setup.mipLevel = mip;
        setup.cubemapFace = -1;
        return setup;
    }
    GfxDeviceNull device;
    std::vector<RenderSurfaceHandle> surfaces;
};

// The valid set-up uses mip 1 and the refused ones mip 3. If a refused set-up were applied even in
// part, the mip level or the colour surface would differ afterwards.
TEST_F(GfxDeviceRenderTargets, InvalidSetupsAreReportedAndKeepTheOldTargets)
{
    ConsoleCapture console;
    RenderSurfaceHandle color = Make(true, 64);
    RenderSurfaceHandle depth = Make(false, 64);
    device.SetRenderTargets(Setup(color, depth, 1));
    EXPECT_EQ(64, device.GetCurrentTargetWidth());
    EXPECT_EQ(1, device.GetActiveMipLevel());

    device.SetRenderTargets(Setup(depth, nullptr, 3));
    EXPECT_TRUE(console.Contains("SetRenderTargets: Cannot set a depth surface as a color render target"));
    device.SetRenderTargets(Setup(nullptr, color, 3));
    EXPECT_TRUE(console.Contains("SetRenderTargets: Cannot set a color surface as a depth render target"));
    EXPECT_EQ(color, device.GetActiveRenderColorSurface(0));
    EXPECT_EQ(1, device.GetActiveMipLevel());

    device.SetRenderTargets(Setup(nullptr, depth, 2)); // depth only is fine
    // An accepted set-up replaces the old one completely: the earlier colour target is gone too.
    EXPECT_EQ(0, device.GetActiveRenderTargetCount());
    EXPECT_EQ(2, device.GetActiveMipLevel());
}

TEST_F(GfxDeviceRenderTargets, SurfaceRecordsAndBackBuffer)
{
    // A raw record starts with one sample and its colour flag set. It is not in the fixture's list
    // and goes back through DeallocRenderSurface.
    RenderSurfaceHandle raw = device.AllocRenderSurface(true);
    EXPECT_EQ(1, raw->samples);
    EXPECT_EQ(1, raw->colorSurface);
    device.DeallocRenderSurface(raw);

    RenderSurfaceHandle color = Make(true, 16);
    // The back-buffer record takes its size from the surface given, here 16 wide. The depth
    // surface may be null.
    device.SetBackBufferColorDepthSurface(color, nullptr);
    RenderSurfaceHandle back = device.GetBackBufferColorSurface();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(1, back->backBuffer);
    EXPECT_EQ(16, back->width);
    // A separate variable is passed, so that it can be compared with the original handle after the
    // call.
    RenderSurfaceHandle handle = back;
    device.DestroyRenderSurface(handle); // back-buffer records stay
    EXPECT_EQ(back, handle);

    TextureID aliasID = device.AllocateTextureID();
    RenderSurfaceHandle alias = device.CreateAliasedRenderSurface(aliasID, color);
    // TearDown goes through the list in order, so the original surface is destroyed before its
    // alias.
    surfaces.push_back(alias);
    EXPECT_EQ(aliasID.m_ID, alias->textureID);
    EXPECT_EQ(16, alias->width);
}

TEST(GfxDeviceRects, FlipRectInTarget)
{
    struct Case
    {
        RectInt in;
        int height;
        RectInt out;
    };
    // The new y is height - y - rect height, and what falls below 0 is cut off. Second row: 100 -
    // 90 - 20 = -10, so y becomes 0 and the height 20 - 10 = 10. Last row: 100 - 150 - 10 = -60
    // cuts more than the whole rectangle, and the height stops at 0 instead of going negative.
    const Case cases[] = {
        {{0, 0, 10, 20}, 100, {0, 80, 10, 20}},
        {{5, 90, 10, 20}, 100, {5, 0, 10, 10}},
        {{0, 10, 4, 0}, 50, {0, 40, 4, 0}},
        {{0, 150, 4, 10}, 100, {0, 0, 4, 0}},
    };
    for (const Case& c : cases)
    {
        RectInt r = c.in;
        FlipRectInTarget(r, c.height);
        EXPECT_EQ(c.out, r) << c.in.y << " " << c.in.height;
    }
}

TEST(GfxDeviceStats, ScreenParamsTimingSaveRestore)
{
    GfxDeviceStats stats;
    EXPECT_EQ(49152, stats.screenBytes);
    stats.SetScreenParams(1920, 1080, 4, 4, -1);
    // Twelve bytes for a pixel: 1920 * 1080 * 12 = 24,883,200.
    EXPECT_EQ(1920 * 1080 * 12, stats.screenBytes);

    GfxDeviceNull device;
    device.CountSetPassCall();
    device.BeginFrameStatsTiming();
    // Resetting in the middle of a timing clears the counters but must leave the timing running,
    // or the End call below would have nothing to finish.
    device.ResetFrameStats();
    EXPECT_EQ(0u, device.GetFrameStats().renderThread.setPassCalls);
    EXPECT_TRUE(device.GetFrameStats().timingActive);
    device.EndFrameStatsTiming();
    EXPECT_GE(device.GetFrameStats().timingTotal, 0.0f);
    device.CountSetPassCall();
    device.RestoreFrameStats(); // nothing saved yet: zeros
    EXPECT_EQ(0u, device.GetFrameStats().renderThread.setPassCalls);
    // The restore above left the counter at 0, so this call makes it 1. Save keeps that 1, reset
    // clears the live counter, and restore brings it back.
    device.CountSetPassCall();
    device.SaveFrameStats();
    device.ResetFrameStats();
    device.RestoreFrameStats();
    EXPECT_EQ(1u, device.GetFrameStats().renderThread.setPassCalls);
}

class GfxDeviceImmediate : public ::testing::Test
{
  protected:
    // Counts chunk by chunk, as primitives do not reach across draws; vertices left over in a
    // chunk add nothing.
    static int DrawnTriangles(const TestDynamicVBO& vbo, int type)
    {
        int total = 0;
        for (const RecordedChunkDraw& d : vbo.draws)
            total += ImmediatePrimitiveCount(type, static_cast<int>(d.vertexCount));
        return total;
    }
    // The position comes first in a vertex, so its first four bytes are x. memcpy reads them from
    // the byte buffer without alignment or aliasing trouble. The vertex index must lie within the
    // chunk.
    static float PositionX(const RecordedChunkDraw& d, uint32_t vertex)
    {
        float x;
        std::memcpy(&x, d.vertices.data() + vertex * sizeof(ImmediateVertexData), 4);
        return x;
    }
    TestRecordingDevice device;
};

// Vertices are numbered from 1 through x. The second chunk repeats the last two of the first, 767
// and 768, so 768 + 234 = 1002 vertices are stored for 1000 sent. The triangles are 766 + 232 =
// 998, the same as for one unbroken strip. Without the repeat, the two triangles across the split
// would be lost.
TEST_F(GfxDeviceImmediate, StripContinuesIntoTheNextChunkWithoutLosingTriangles)
{
    device.ImmediateBegin(kPrimitiveTriangleStrip, 0xFFFFFFFFu);
    for (int i = 1; i <= 1000; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0, 0);
    device.ImmediateEnd();
    const TestDynamicVBO& vbo = device.VBO();
    ASSERT_EQ(2u, vbo.draws.size());
    EXPECT_EQ(768u, vbo.draws[0].vertexCount);
    EXPECT_EQ(234u, vbo.draws[1].vertexCount);
    EXPECT_EQ(767.0f, PositionX(vbo.draws[1], 0));
    EXPECT_EQ(768.0f, PositionX(vbo.draws[1], 1));
    EXPECT_EQ(998, DrawnTriangles(vbo, kPrimitiveTriangleStrip));
    EXPECT_EQ(static_cast<uint32_t>(kImmediateAllChannels), vbo.draws[0].channelMask);
}

// 768 is a multiple of 3, so no triangle is cut by the split and nothing is repeated. The first
// chunk holds 256 triangles; the other 232 vertices give 77 and one unused vertex.
TEST_F(GfxDeviceImmediate, TriangleListSplitsAt768Vertices)
{
    device.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f); // replaced by white at begin
    device.ImmediateBegin(kPrimitiveTriangles, 1);
    for (int i = 0; i < 1000; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0, 0);
    device.ImmediateEnd();
    const TestDynamicVBO& vbo = device.VBO();
    ASSERT_EQ(2u, vbo.draws.size());
    EXPECT_EQ(256, ImmediatePrimitiveCount(kPrimitiveTriangles, static_cast<int>(vbo.draws[0].vertexCount)));
    EXPECT_EQ(77, ImmediatePrimitiveCount(kPrimitiveTriangles, static_cast<int>(vbo.draws[1].vertexCount)));
    ImmediateVertexData first;
    std::memcpy(&first, vbo.draws[0].vertices.data(), sizeof(first));
    // White, not the 0.5 set before the begin call.
    EXPECT_EQ(1.0f, first.color[0]);
}

TEST_F(GfxDeviceImmediate, WithoutAPassNothingIsDrawn)
{
    ConsoleCapture console;
    device.SetShaderActiveForTests(false);
    device.ImmediateBegin(kPrimitiveTriangles, 1);
    // Six vertices would make two triangles, so the missing pass is the sole reason that nothing
    // is drawn.
    for (int i = 0; i < 6; ++i)
        device.ImmediateVertex(0, 0, 0);
    device.ImmediateBegin(kPrimitiveLines, 1); // ignored while open
    device.ImmediateEnd();
    EXPECT_EQ(1u, console.Count("GL.End requires material.SetPass before!"));
    EXPECT_TRUE(device.VBO().draws.empty());
    // The chunk must be released even though it is not drawn. The count of 1 also shows that the
    // second begin did not take another chunk.
    EXPECT_EQ(1, device.VBO().chunksReleased);
    device.SetShaderActiveForTests(true);
    device.ImmediateBegin(kPrimitiveTriangles, 1);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd(); // fewer than one triangle: released, not drawn
    EXPECT_TRUE(device.VBO().draws.empty());
    EXPECT_EQ(2, device.VBO().chunksReleased);
}

// When the buffer gives out no chunk, the vertex and end calls must cope with having none, and
// nothing may be released that was never obtained.
TEST_F(GfxDeviceImmediate, RefusedChunkIgnoresVertices)
{
    device.VBO().refuse = true;
    device.ImmediateBegin(kPrimitiveTriangles, 1);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    EXPECT_EQ(0, device.VBO().chunksReleased);
}
