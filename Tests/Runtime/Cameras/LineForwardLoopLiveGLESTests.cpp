// Line renderers through the forward loop on the machine's OpenGL ES driver (64 x 64, read back):
// the scene build prepares each visible line's ribbon for the culling view and gives it a line
// node; a line below two points gets none.
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Graphics/ImmediateDrawingLiveSupport.h"

#include <vector>

TEST_F(ImmediateDrawingLiveTest, TheForwardLoopDrawsATwoPointLineInItsMaterialColour)
{
    Material* red = ColorMaterial(ColorRGBAf(1, 0, 0, 1));
    ASSERT_NE(nullptr, red);
    // From x = 0.1 to 0.9 at y = 0.5 of the orthographic unit square, 4 pixels wide; and a line of
    // one point, which draws nothing.
    std::vector<GameObject*> objects;
    std::vector<SceneEntry> entries;
    for (int points : {2, 1})
    {
        objects.push_back(MakeGameObject("Line", false));
        LineRenderer* line = AddComponent<LineRenderer>(objects.back());
        line->SetPositionCount(points);
        line->SetPosition(0, Vector3f(0.1f, 0.5f, 0.0f));
        if (points == 2)
            line->SetPosition(1, Vector3f(0.9f, 0.5f, 0.0f));
        line->GetParametersForEdit().widthMultiplier = 4.0f / 64.0f;
        line->SetMaterialCount(1);
        line->SetMaterial(0, red->GetInstanceID());
        entries.push_back(SceneEntry{line, 0, -1, 0, 0});
    }
    std::vector<AABB> bounds(entries.size(), AABB::Zero());

    ClearAll(0, 0, 1);
    GLLoadOrtho(D());
    {
        CullResults results;
        results.parameters.rendererLists[kCullListScene] = {bounds.data(), entries.data(), entries.size()};
        results.parameters.worldToCamera.SetIdentity();
        results.AllocateVisibleLists();
        for (size_t i = 0; i < entries.size(); ++i)
            results.visible[kCullListScene].indices[i] = static_cast<int32_t>(i);
        results.visible[kCullListScene].count = static_cast<int32_t>(entries.size());
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        ASSERT_EQ(1, scene->renderNodeQueue.GetSize()) << "no node below two points";
        const RenderNode& node = scene->renderNodeQueue.GetNode(0);
        EXPECT_EQ(&LineNodeRender, node.drawCallback);
        ASSERT_NE(nullptr, node.customData);
        EXPECT_EQ(4u, static_cast<const LineNodeData*>(node.customData)->vertexCount);
        RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
        scene->Retain();
        context->sharedScene = scene;
        context->nodeQueue = &scene->renderNodeQueue;
        context->viewMatrix.SetIdentity();
        BuildRenderObjectRecords(*context);
        ASSERT_EQ(1u, context->opaqueObjects.size());
        RenderForwardShaderLoop(*context, context->opaqueObjects, results, true, false, false, 0);
        context->Release();
    }
    // Rows 30-33 are inside the band; one pixel of slack at its edges.
    for (int y : {31, 32})
        ExpectNear(Pixel(32, y), LivePixel{255, 0, 0}, "inside the band");
    for (int y : {27, 28, 36, 37})
        ExpectNear(Pixel(32, y), LivePixel{0, 0, 255}, "outside the band");
    ExpectNear(Pixel(3, 32), LivePixel{0, 0, 255}, "before the start");
    ExpectNear(Pixel(61, 32), LivePixel{0, 0, 255}, "after the end");
    ExpectNear(Pixel(8, 32), LivePixel{255, 0, 0}, "near the start");
    for (GameObject* go : objects)
        DestroyGameObjectTree(go);
}
