// A line ribbon on the machine's OpenGL ES driver (64 x 64, read back): built for an orthographic
// test view into a dynamic vertex buffer chunk and drawn by the line node callback with a
// material's pass.
#include "ImmediateDrawingLiveSupport.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Rendering/LineGeometry.h"

TEST_F(ImmediateDrawingLiveTest, ATwoPointLineCoversItsBandInTheMaterialColour)
{
    Material* red = ColorMaterial(ColorRGBAf(1, 0, 0, 1));
    ASSERT_NE(nullptr, red);
    ClearAll(0, 0, 1);
    GLLoadOrtho(D());
    // From x = 0.1 to 0.9 at y = 0.5 of the unit square, 4 pixels wide (4 / 64 of the square).
    LineParameters parameters(kMemTempAlloc);
    parameters.alignment = 1;
    parameters.widthMultiplier = 4.0f / 64.0f;
    const Vector3f points[2] = {Vector3f(0.1f, 0.5f, 0.0f), Vector3f(0.9f, 0.5f, 0.0f)};
    Matrix4x4f identity;
    identity.SetIdentity();
    DynamicVBO* vbo = D().GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    LineNodeData record;
    ASSERT_TRUE(vbo->GetChunk(kLineVertexStride, 4, 0, kPrimitiveTriangleStrip, record.chunk));
    record.vertexCount = BuildLineGeometry(static_cast<LineVertex*>(record.chunk.vertices), parameters, identity,
                                           identity, points, 2, false);
    ASSERT_EQ(record.vertexCount, 4u);
    vbo->ReleaseChunk(record.chunk, 4, 0);
    RenderNode node;
    node.customData = &record;
    ASSERT_TRUE(red->SetPass(0, *GetGlobalPassContextPtr(), 0));
    LineNodeRender(&node, 0, 0xFFFFFFFFu, 0);
    // Rows 30-33 are inside the band; one pixel of slack at its edges.
    for (int y : {31, 32})
        ExpectNear(Pixel(32, y), LivePixel{255, 0, 0}, "inside the band");
    for (int y : {27, 28, 36, 37})
        ExpectNear(Pixel(32, y), LivePixel{0, 0, 255}, "outside the band");
    ExpectNear(Pixel(3, 32), LivePixel{0, 0, 255}, "before the start");
    ExpectNear(Pixel(61, 32), LivePixel{0, 0, 255}, "after the end");
    ExpectNear(Pixel(8, 32), LivePixel{255, 0, 0}, "near the start");
}
