// Immediate drawing on the machine's OpenGL ES driver (64 x 64, read back): an orthographic quad
// with a material's pass, clears inside a partial viewport through the clear shader's quad, and
// the set-pass rules of DrawMeshNow.
#include "ImmediateDrawingLiveSupport.h"

TEST_F(ImmediateDrawingLiveTest, AnOrthoQuadOverTheLeftHalfIsDrawnInTheMaterialColour)
{
    Material* red = ColorMaterial(ColorRGBAf(1, 0, 0, 1));
    ASSERT_NE(nullptr, red);
    ClearAll(0, 0, 1);
    // GLLoadOrtho maps the unit square onto the whole target, so x from 0 to 0.5 covers pixel
    // columns 0 to 31 of 64. Column 16 is then in the middle of the quad and column 48 in the
    // middle of the part left blue.
    GLLoadOrtho(D());
    ASSERT_TRUE(red->SetPass(0, *GetGlobalPassContextPtr(), 0));
    D().ImmediateBegin(kPrimitiveQuads, 0xFFFFFFFFu);
    for (const float* v : {kLeftHalf[0], kLeftHalf[1], kLeftHalf[2], kLeftHalf[3]})
        D().ImmediateVertex(v[0], v[1], 0.0f);
    D().ImmediateEnd();
    ExpectNear(Pixel(16, 32), LivePixel{255, 0, 0}, "left half");
    ExpectNear(Pixel(48, 32), LivePixel{0, 0, 255}, "right half");
}

TEST_F(ImmediateDrawingLiveTest, ClearingInsideAHalfViewportChangesOnlyItsPixels)
{
    ASSERT_FALSE(GetGraphicsCaps().clearsPartialViewports) << "glClear ignores the viewport";
    ClearAll(0, 0, 1);
    D().SetViewport(RectInt{0, 0, 32, 64});
    // This is a copy taken before the clear. The clear has to draw a quad here, which needs
    // matrices of its own, so a byte comparison afterwards shows whether the caller's came back.
    const Matrix4x4f view = D().GetViewMatrix();
    GLClearFromScript(false, true, ColorRGBAf(0, 1, 0, 1), 1.0f);
    // Going back to the full viewport also decides the path of the second clear below: 64 x 64 is
    // the whole target, so no quad is needed there.
    D().SetViewport(RectInt{0, 0, 64, 64});
    ExpectNear(Pixel(16, 32), LivePixel{0, 255, 0}, "inside the viewport");
    ExpectNear(Pixel(48, 32), LivePixel{0, 0, 255}, "outside it");
    EXPECT_EQ(0, std::memcmp(view.GetPtr(), D().GetViewMatrix().GetPtr(), sizeof(view))) << "matrices restored";

    // The whole target clears through the device.
    GLClearFromScript(true, true, ColorRGBAf(1, 0, 0, 1), 1.0f);
    ExpectNear(Pixel(48, 32), LivePixel{255, 0, 0}, "full clear");
}

TEST_F(ImmediateDrawingLiveTest, AClearShaderWithoutItsEightPassesClearsNothing)
{
    // The test's own resource table: a one-pass shader under the clear shader's name.
    m_Builtins.reset();
    std::vector<uint8_t> onePass;
    ASSERT_TRUE(
        WriteSimpleGlslShaderForTools("Hidden/InternalClear", GetErrorShaderGlslForTools(true), nullptr, "", onePass));
    const std::string path = m_Folder.Path("one pass resources");
    // The id 68 has to be the same in the written file and in the row table, since it ties the
    // clear shader's name to these bytes.
    WriteShaderFile(path, {{68, onePass}});
    static const BuiltinResourceRow rows[] = {{68, "Internal-Clear.shader", TypeOf<Shader>()}};
    GetBuiltinResourceManager().InitializeResources(path.c_str(), rows, 1);

    ClearAll(0, 0, 1);
    D().SetViewport(RectInt{0, 0, 32, 64});
    GLClearFromScript(false, true, ColorRGBAf(0, 1, 0, 1), 1.0f);
    ExpectNear(Pixel(16, 32), LivePixel{0, 0, 255}, "not cleared");

    // The one-pass shader must not stay behind in the global manager, so its resources are
    // unloaded before the default path is set with an empty table.
    GetBuiltinResourceManager().UnloadAllResources();
    GetBuiltinResourceManager().InitializeResources(kBuiltinResourceFilePath, nullptr, 0);
}

TEST_F(ImmediateDrawingLiveTest, DrawMeshNowNeedsASuccessfulSetPass)
{
    std::unique_ptr<LiveQuadMesh> mesh = QuadMesh();
    const LiveQuadMesh& quad = *mesh;
    Matrix4x4f identity;
    identity.SetIdentity();
    {
        ConsoleCapture console;
        // SetUp has just reset the set-pass record, so this draw meets the state in which no pass
        // was ever set.
        DrawMeshNow(quad.data, 0, identity);
        EXPECT_TRUE(console.Contains("DrawMesh requires material.SetPass before!")) << console.Text();
    }
    Material* red = ColorMaterial(ColorRGBAf(1, 0, 0, 1));
    ASSERT_NE(nullptr, red);
    {
        ConsoleCapture console;
        // The shader has a single pass, so index 3 fails. The failure is remembered, and the next
        // draw reports an unsuccessful SetPass instead of a lacking one.
        EXPECT_FALSE(red->SetPass(3, *GetGlobalPassContextPtr(), 0));
        DrawMeshNow(quad.data, 0, identity);
        EXPECT_TRUE(console.Contains("DrawMesh requires a successful material.SetPass before!")) << console.Text();
    }
    ClearAll(0, 0, 1);
    Matrix4x4f identityProjection;
    identityProjection.SetIdentity();
    // With identity view and projection the mesh's coordinates are clip coordinates: -0.5 to 0.5
    // covers pixels 16 to 48, and the centre pixel (32, 32) lies inside the quad.
    D().SetProjectionMatrix(identityProjection);
    D().SetViewMatrix(identity);
    ASSERT_TRUE(red->SetPass(0, *GetGlobalPassContextPtr(), 0));
    {
        ConsoleCapture console;
        DrawMeshNow(quad.data, -2, identity);
        EXPECT_TRUE(console.Contains("submesh index -2")) << console.Text();
        ExpectNear(Pixel(32, 32), LivePixel{0, 0, 255}, "a negative sub-mesh draws nothing");
    }
    // Index 5 of two sub-meshes is brought down to 1, the quad. Sub-mesh 0 has no area and would
    // have left the pixel blue, so red proves which one was drawn.
    DrawMeshNow(quad.data, 5, identity);
    ExpectNear(Pixel(32, 32), LivePixel{255, 0, 0}, "past the end: the last sub-mesh");
}
