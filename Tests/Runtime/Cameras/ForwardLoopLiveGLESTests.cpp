// The forward loop on the machine's OpenGL ES driver, counted by the device's frame statistics:
// 200 small meshes with one material in a handful of draws with dynamic batching and one draw each
// without; a material with instancing variants applies its pass with "INSTANCING_ON". Command
// buffers draw a real mesh and mesh renderer by instance ID through the installed hooks, and a
// camera's buffer before the opaque objects adds its nodes only after the sort job read them. The
// motion-vector pass's objects draw with their matrices on the driver.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/DepthPass.h"
#include "Runtime/Cameras/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/MotionVectors.h"
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Graphics/CommandStreamWriter.h"
#include "Tests/Runtime/Shaders/ShaderLiveGLESSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Both stages share one string, each under its own define and with its own version line. The
// uniform names are the contract with the engine: the two matrices are filled in by the draw, and
// _Color comes from the material.
const char* const kColorGLSL = "#ifdef VERTEX\n"
                               "#version 300 es\n"
                               "uniform highp mat4 tarvo_ObjectToWorld;\n"
                               "uniform highp mat4 tarvo_MatrixVP;\n"
                               "in highp vec4 in_POSITION0;\n"
                               "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0); }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "#version 300 es\n"
                               "uniform lowp vec4 _Color;\n"
                               "out mediump vec4 SV_Target0;\n"
                               "void main() { SV_Target0 = _Color; }\n"
                               "#endif\n";

// Sets up 200 box renderers that share one mesh and one material, inside a device frame that stays
// open for the whole test. m_Entries and m_Bounds are parallel arrays, one slot per renderer, and
// the helpers turn them into a hand-made culling result. The frame is closed in TearDown, so the
// draw counter keeps adding up within a test and has to be compared before and after.
class ForwardLoopLiveTest : public ShaderLiveGLESTest
{
  protected:
    void SetUp() override
    {
        ShaderLiveGLESTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be tested here before the device is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The pass context is global and may exist already. The flag makes TearDown destroy it
        // only if this fixture created it.
        if (GetGlobalPassContextPtr() == nullptr)
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteSimpleGlslShaderForTools("Test/ForwardColor", kColorGLSL, nullptr, "", bytes));
        m_Shaders.push_back(LoadShaderFromBytes(bytes));
        m_Material = Material::CreateMaterial(m_Shaders.back(), 0);
        // A small box: 8 corners, 12 triangles.
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->ResetDefaults();
        std::vector<Vector3f> corners;
        // The bits of i choose the corner: bit 0 gives the sign of x, bit 1 of y and bit 2 of z.
        // Corner 5 (binary 101) is (0.01, -0.01, 0.01), and the index list below relies on this
        // numbering.
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f(i & 1 ? 0.01f : -0.01f, i & 2 ? 0.01f : -0.01f, i & 4 ? 0.01f : -0.01f));
        m_Mesh->SetVertices(corners.data(), corners.size());
        const uint16_t box[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        ASSERT_TRUE(m_Mesh->SetIndices(box, 36, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
        m_Mesh->RecalculateBounds();
        for (int i = 0; i < 200; ++i)
        {
            GameObject* go = MakeGameObject("Box", false);
            m_Objects.push_back(go);
            MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
            renderer->SetSharedMesh(m_Mesh->GetInstanceID());
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(0, m_Material->GetInstanceID());
            // Entry i and bounds i must describe the same renderer, so the two arrays grow
            // together. The bounds can stay zero because the tests fill the visible lists
            // themselves instead of running culling.
            m_Entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
            m_Bounds.push_back(AABB::Zero());
        }
        D().BeginFrame();
        // The 64 x 64 viewport fixes the pixel positions read back later: clip-space x maps to
        // pixel (x + 1) x 32.
        D().SetViewport(RectInt{0, 0, 64, 64});
    }
    void TearDown() override
    {
        // Without a device SetUp stopped early and there is nothing to undo. Otherwise the frame
        // ends first, then the game objects go, then the mesh and material they refer to, and the
        // base class tears down its part last.
        if (m_Device != nullptr)
        {
            D().EndFrame();
            for (GameObject* go : m_Objects)
                DestroyGameObjectTree(go);
            DestroySingleObject(m_Mesh);
            DestroySingleObject(m_Material);
            if (m_MadeContext)
                DestroyGlobalPassContext();
        }
        ShaderLiveGLESTest::TearDown();
    }

    // Draw calls of the forward loop over every box (dynamic batching off for deferred leftovers).
    uint32_t DrawCalls(bool dynamicBatching)
    {
        CullResults results;
        // The list holds raw pointers into the fixture's vectors, so these must not grow or go
        // away while the results are in use.
        results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
        results.AllocateVisibleLists();
        // Stands in for culling: the visible list holds indices into the entries, and writing i at
        // place i marks each box as visible. The count has to be set separately afterwards.
        for (size_t i = 0; i < m_Entries.size(); ++i)
            results.visible[kCullListScene].indices[i] = static_cast<int32_t>(i);
        results.visible[kCullListScene].count = static_cast<int32_t>(m_Entries.size());
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        EXPECT_EQ(200, scene->renderNodeQueue.GetSize());
        RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
        // The context's node queue pointer aims inside the scene, so a reference to the scene is
        // taken on the context's behalf before it is stored there.
        scene->Retain();
        context->sharedScene = scene;
        context->nodeQueue = &scene->renderNodeQueue;
        context->viewMatrix.SetIdentity();
        // Turns the queue's nodes into the sortable records the loop draws from, so the queue and
        // the view matrix must be in place by now. One material per box gives one record per box,
        // 200 in all.
        BuildRenderObjectRecords(*context);
        EXPECT_EQ(200u, context->opaqueObjects.size());
        // The counter runs on for the whole frame, so the loop's own draws are the difference
        // between two readings. That lets one test call this helper more than once.
        const uint32_t before = D().GetFrameStats().renderThread.drawCalls;
        // The fifth argument switches dynamic batching off, hence the negation.
        RenderForwardShaderLoop(*context, context->opaqueObjects, results, true, !dynamicBatching, false, 0);
        const uint32_t draws = D().GetFrameStats().renderThread.drawCalls - before;
        context->Release();
        return draws;
    }

    // The depth pass over every box: entries collected and draws made.
    std::pair<uint32_t, uint32_t> DepthPassDraws(uint32_t passFlags = 0)
    {
        CullResults results;
        results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
        results.AllocateVisibleLists();
        for (size_t i = 0; i < m_Entries.size(); ++i)
            results.visible[kCullListScene].indices[i] = static_cast<int32_t>(i);
        results.visible[kCullListScene].count = static_cast<int32_t>(m_Entries.size());
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        Matrix4x4f view;
        view.SetIdentity();
        const uint32_t before = D().GetFrameStats().renderThread.drawCalls;
        // The pass works directly on the scene's nodes, so unlike in DrawCalls no loop context is
        // built. Entries count what the pass collected, which can differ from the draws when small
        // meshes are batched.
        const DepthPassStats stats = RenderDepthPass(*scene, view, ReplacementInfo(), passFlags);
        return {stats.entries, D().GetFrameStats().renderThread.drawCalls - before};
    }

    // True only when SetUp created the global pass context itself.
    bool m_MadeContext = false;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<SceneEntry> m_Entries;
    std::vector<AABB> m_Bounds;
};
} // namespace

TEST_F(ForwardLoopLiveTest, TwoHundredSmallMeshesOfOneMaterialBatchDynamically)
{
    // An upper bound, not an exact number, since how many boxes share a draw depends on the
    // batching limits. All 200 together come to 1600 vertices and 7200 indices.
    EXPECT_LE(DrawCalls(true), 20u);
    EXPECT_EQ(200u, DrawCalls(false));
}

TEST_F(ForwardLoopLiveTest, AnInstancedMaterialAppliesItsPassWithInstancingOn)
{
    TestShaderBuilder builder("Test/Instanced");
    // One pass gets two program pairs, a plain one and one for INSTANCING_ON, so the keyword has a
    // variant to select. The programs go in before AddSubShader, because the braces there copy the
    // pass as it stands.
    SerializedPass pass = MakeTestPass("P", nullptr);
    pass.m_HasInstancingVariant = true;
    builder.AddProgramPair(pass, kColorGLSL);
    builder.AddProgramPair(pass, kColorGLSL, {"INSTANCING_ON"});
    builder.AddSubShader({pass});
    m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
    Shader* shader = m_Shaders.back();
    Material* material = Material::CreateMaterial(shader, 0);
    // The acquired data carries a reference that is given back with Release at the end. The test
    // switches the instancing flag on this data directly, so the material itself is not edited
    // between the two rounds.
    SharedMaterialData* data = material->AcquireSharedDataForRender();
    Pallastre::Pass& first = *shader->GetRuntime()->GetActiveSubShader()->passes[0];
    RenderNode node;
    NodeBatcher batcher(&node, true, true, false);
    PassContext& context = *GetGlobalPassContextPtr();
    for (bool instanced : {false, true})
    {
        // Sets or clears the instancing bit alone and leaves the other flags as they were.
        data->flags = static_cast<uint8_t>(instanced ? data->flags | SharedMaterialData::kInstancing
                                                     : data->flags & ~SharedMaterialData::kInstancing);
        ASSERT_NE(-1, batcher.ApplyPass(context, *data, shader, first, 0,
                                        kNodeBatchDynamicAllowed | kNodeBatchNotStatic, false, nullptr));
        // The keyword follows the material's flag: absent in the first round, present in the
        // second. It is looked up in the batcher's applied set, because the context's own set is
        // expected to be unchanged after the call.
        EXPECT_EQ(instanced, batcher.GetAppliedKeywords().IsEnabled(kKeywordInstancingOn));
        EXPECT_FALSE(context.keywords.IsEnabled(kKeywordInstancingOn)) << "the context's keywords come back";
    }
    // A statically batched node never instances.
    ASSERT_NE(-1, batcher.ApplyPass(context, *data, shader, first, 0, kNodeBatchDynamicAllowed, false, nullptr));
    // The data still has its instancing flag from the last round, so what turns the keyword off
    // here is the missing kNodeBatchNotStatic.
    EXPECT_FALSE(batcher.GetAppliedKeywords().IsEnabled(kKeywordInstancingOn));
    data->Release(kMemMaterial);
    DestroySingleObject(material);
}

TEST_F(ForwardLoopLiveTest, TheDepthPassDrawsTheShadowCasterPassOfOpaqueObjectsOnly)
{
    // Without a shadow-caster pass nothing is drawn.
    EXPECT_EQ(DepthPassDraws(kDepthPassNoDynamicBatching), (std::pair<uint32_t, uint32_t>{0, 0}));

    TestShaderBuilder builder("Test/Caster");
    // The shader has an ordinary pass beside the caster pass, so a depth pass that took both, or
    // the first one it found, would show up in the counts or the draws.
    SerializedPass forward = MakeTestPass("Forward", "ForwardBase");
    builder.AddProgramPair(forward, kColorGLSL);
    SerializedPass caster = MakeTestPass("Caster", "ShadowCaster");
    builder.AddProgramPair(caster, kColorGLSL);
    builder.AddSubShader({forward, caster});
    m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
    // All 200 boxes share this material, so one call changes the shader for the whole scene.
    m_Material->SetShader(m_Shaders.back());
    // A vertex layout of this test's own: vertex formats keep the declarations of the device that
    // first drew them, and other tests of this suite make devices of their own (for the same
    // reason the dynamic batches, whose layout the first test used, are left out).
    std::vector<ColorRGBA32> colors(8, ColorRGBA32(255, 255, 255, 255));
    m_Mesh->SetColors32(colors.data(), colors.size());
    // One entry per box, not two: the ForwardBase pass is left out. With dynamic batching off,
    // each entry is also one draw.
    EXPECT_EQ(DepthPassDraws(kDepthPassNoDynamicBatching), (std::pair<uint32_t, uint32_t>{200, 200}));

    // Shadows-only renderers and transparent queues stay out.
    for (size_t i = 0; i < 50; ++i)
        dynamic_cast<MeshRenderer*>(const_cast<BaseRenderer*>(m_Entries[i].renderer))->SetShadowCastingMode(3);
    // 50 of the 200 boxes now cast shadows only, which leaves 150.
    EXPECT_EQ(DepthPassDraws(kDepthPassNoDynamicBatching).first, 150u);
    // Queue 2500 is the last one that counts as opaque and 2501 the first that does not. Going
    // back to 2500 gives 150 and not 200, because the 50 shadows-only boxes keep their mode.
    m_Material->SetRenderQueue(2501);
    EXPECT_EQ(DepthPassDraws(kDepthPassNoDynamicBatching), (std::pair<uint32_t, uint32_t>{0, 0}));
    m_Material->SetRenderQueue(2500);
    EXPECT_EQ(DepthPassDraws(kDepthPassNoDynamicBatching).first, 150u);
}

TEST_F(ForwardLoopLiveTest, TheDepthPassDrawsTheCastersShadowDepthVariant)
{
    // A quad over the whole clip space (identity view and projection) whose caster pass draws red
    // without "SHADOWS_DEPTH" and green with it.
    auto constantColor = [](const char* rgba)
    {
        // The colour is spliced in as text, so the two variants differ in nothing but their
        // constant output and the pixel read back tells which of them ran.
        return std::string("#ifdef VERTEX\n#version 300 es\n"
                           "uniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixVP;\n"
                           "in highp vec4 in_POSITION0;\n"
                           "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0); }\n"
                           "#endif\n#ifdef FRAGMENT\n#version 300 es\nout mediump vec4 SV_Target0;\n"
                           "void main() { SV_Target0 = vec4(") +
               rgba + "); }\n#endif\n";
    };
    const std::string red = constantColor("1.0, 0.0, 0.0, 1.0");
    const std::string green = constantColor("0.0, 1.0, 0.0, 1.0");
    TestShaderBuilder builder("Test/ShadowVariants");
    SerializedPass caster = MakeTestPass("Caster", "ShadowCaster");
    // The variant without keywords is complete and would draw as well, only in red, so a missing
    // keyword shows up as a wrong colour and not as a missing draw.
    builder.AddProgramPair(caster, red.c_str());
    builder.AddProgramPair(caster, green.c_str(), {"SHADOWS_DEPTH"});
    builder.AddSubShader({caster});
    m_Shaders.push_back(LoadShaderFromBytes(builder.Bytes()));
    Material* material = Material::CreateMaterial(m_Shaders.back(), 0);
    Mesh* quad = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    quad->ResetDefaults();
    const Vector3f corners[4] = {Vector3f(-1, -1, 0.5f), Vector3f(1, -1, 0.5f), Vector3f(1, 1, 0.5f),
                                 Vector3f(-1, 1, 0.5f)};
    quad->SetVertices(corners, 4);
    // A layout of this test's own (see the test above).
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    quad->SetNormals(normals, 4);
    const ColorRGBA32 colors[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                   ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    quad->SetColors32(colors, 4);
    // Both windings: whichever way the target is flipped, one face is drawn.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(quad->SetIndices(indices, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    quad->RecalculateBounds();
    GameObject* go = MakeGameObject("Quad", false);
    m_Objects.push_back(go);
    MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
    renderer->SetSharedMesh(quad->GetInstanceID());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());
    // Lists of the test's own keep the fixture's 200 boxes out of this pass; with a single entry,
    // one collected object and one draw are expected.
    std::vector<SceneEntry> entries{SceneEntry{renderer, 0, -1, 0, 0}};
    std::vector<AABB> bounds{AABB::Zero()};

    const float black[4] = {0, 0, 0, 1};
    // Black differs from both variants, so a draw that failed to reach the target would leave
    // green at 0 and fail the check below.
    D().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The projection is set on the device, while the view matrix is handed to the pass. With both
    // as identity the corner positions are already clip coordinates, and the quad covers every
    // pixel.
    D().SetProjectionMatrix(identity);
    {
        CullResults results;
        results.parameters.rendererLists[kCullListScene] = {bounds.data(), entries.data(), entries.size()};
        results.AllocateVisibleLists();
        results.visible[kCullListScene].indices[0] = 0;
        results.visible[kCullListScene].count = 1;
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        const uint32_t before = D().GetFrameStats().renderThread.drawCalls;
        EXPECT_EQ(1u, RenderDepthPass(*scene, identity, ReplacementInfo(), kDepthPassNoDynamicBatching).entries);
        EXPECT_EQ(1u, D().GetFrameStats().renderThread.drawCalls - before);
    }
    uint8_t rgba[4] = {};
    // Pixel (32, 32) is in the middle of the 64 x 64 viewport. The checks leave a margin of 2
    // steps out of 255 for the driver's rounding.
    ASSERT_TRUE(D().ReadbackScreenPixels(32, 32, 1, 1, rgba));
    EXPECT_LE(rgba[0], 2);
    EXPECT_GE(rgba[1], 253) << "the caster drew its shadow-depth variant";
    EXPECT_FALSE(GetGlobalPassContextPtr()->keywords.IsEnabled(ShaderKeywordRegistry::GetIndex("SHADOWS_DEPTH")))
        << "the global keywords stay as they were";
    DestroySingleObject(material);
    DestroyGameObjectTree(go);
    // The object was destroyed by hand just above, so it must leave the list or TearDown would
    // destroy it a second time.
    m_Objects.pop_back();
    DestroySingleObject(quad);
}

TEST_F(ForwardLoopLiveTest, CommandBuffersDrawARealMeshAndMeshRendererByInstanceID)
{
    // A quad over the left half of clip space (identity view and projection); the renderer's
    // transform moves it onto the right half.
    Mesh* quad = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    quad->ResetDefaults();
    const Vector3f corners[4] = {Vector3f(-1, -1, 0.5f), Vector3f(0, -1, 0.5f), Vector3f(0, 1, 0.5f),
                                 Vector3f(-1, 1, 0.5f)};
    quad->SetVertices(corners, 4);
    // A layout of this test's own (see the depth-pass test).
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    quad->SetUVs(0, uvs, 2, 4);
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}; // both windings
    ASSERT_TRUE(quad->SetIndices(indices, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    quad->RecalculateBounds();
    // Uses the fixture's colour shader, the first one loaded, and gives each material its own
    // _Color. The caller has to destroy the result.
    auto colored = [&](const ColorRGBAf& color)
    {
        Material* material = Material::CreateMaterial(m_Shaders.front(), 0);
        material->SetColor(FastPropertyName("_Color").index, color);
        return material;
    };
    Material* red = colored(ColorRGBAf(1, 0, 0, 1));
    Material* green = colored(ColorRGBAf(0, 1, 0, 1));
    GameObject* go = MakeGameObject("Right", false);
    m_Objects.push_back(go);
    // The quad spans x from -1 to 0, and moving it by 1 puts it at 0 to 1. The right half is
    // therefore covered only if the renderer's own transform is used, since its draw command
    // carries no matrix.
    go->QueryTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
    renderer->SetSharedMesh(quad->GetInstanceID());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, red->GetInstanceID());

    RenderingCommandBuffer* buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "objects");
    CommandStreamWriter writer(*buffer);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The commands name objects by instance ID, not by pointer; the IDs are looked up when the
    // buffer runs.
    writer.DrawMesh(identity.GetPtr(), quad->GetInstanceID(), red->GetInstanceID(), 0, -1, -1);
    // The command's material, not the renderer's.
    writer.DrawRenderer(renderer->GetInstanceID(), green->GetInstanceID(), 0, -1);
    // Objects of other classes are no mesh and no renderer: nothing drawn, their nodes empty.
    writer.DrawMesh(identity.GetPtr(), red->GetInstanceID(), red->GetInstanceID(), 0, -1, -1);
    // A mesh ID is passed where a renderer is expected, just as a material ID stood in for a mesh
    // above. Both must fail by class and not crash or draw.
    writer.DrawRenderer(quad->GetInstanceID(), green->GetInstanceID(), 0, -1);
    // The stream is written by hand, so the node count has to be set by hand too. It counts all
    // four draw commands, including the two that resolve to nothing, since these still take a
    // node.
    buffer->SetRenderNodeCount(4);

    // Blue is neither of the two drawn colours, so a half that was not covered fails its check.
    const float blue[4] = {0, 0, 1, 1};
    D().Clear(kGfxClearColor | kGfxClearDepth, blue, 1.0f, 0);
    D().SetProjectionMatrix(identity);
    D().SetViewMatrix(identity);
    quad->UploadMeshData();
    // Holding the shared data lets the test watch its reference count. The starting value is read
    // after the upload and includes the test's own reference, so any later difference comes from
    // the draws.
    SharedMeshData* shared = quad->AcquireSharedMeshData();
    const int users = shared->GetRefCount();
    {
        // The queue lives only in this block. Its end is what returns the references the nodes
        // took, so the count can be compared with the starting value only after the closing brace.
        RenderNodeQueue queue;
        buffer->ExecuteCommandBuffer(*GetGlobalPassContextPtr(), queue);
        // Nodes follow the order of the commands: 0 and 1 are the valid mesh and renderer, 2 and 3
        // the ones with IDs of the wrong class.
        ASSERT_EQ(4, queue.GetSize());
        EXPECT_NE(nullptr, queue.GetNode(0).customData) << "the mesh node holds the mesh until the reset";
        EXPECT_NE(nullptr, queue.GetNode(1).rendererData.mesh) << "the renderer's mesh node";
        EXPECT_EQ(nullptr, queue.GetNode(2).customData);
        EXPECT_EQ(nullptr, queue.GetNode(3).drawCallback);
        // While the nodes are alive they hold the mesh data, so the count must be above its
        // starting value; otherwise the equality checked after the block would prove nothing.
        EXPECT_GT(shared->GetRefCount(), users);
    }
    EXPECT_EQ(users, shared->GetRefCount()) << "every reference the draws took is back";
    // Gives back the test's own reference, taken before the draws.
    shared->Release(shared->GetMemLabel());
    uint8_t left[4] = {}, right[4] = {};
    // Column 16 is the middle of the left half and column 48 that of the right half in the
    // 64-pixel-wide viewport.
    ASSERT_TRUE(D().ReadbackScreenPixels(16, 32, 1, 1, left));
    ASSERT_TRUE(D().ReadbackScreenPixels(48, 32, 1, 1, right));
    EXPECT_GE(left[0], 253);
    EXPECT_LE(left[1] + left[2], 4) << "the mesh drawn red on the left";
    EXPECT_GE(right[1], 253);
    EXPECT_LE(right[0] + right[2], 4) << "the renderer drawn green on the right";
    // What the execution left in the buffer is let go first, then the test's reference to the
    // buffer, with the same memory label it was allocated under.
    buffer->ReleaseExecutionResources();
    buffer->Release(kMemRenderer);
    DestroyGameObjectTree(go);
    m_Objects.pop_back();
    DestroySingleObject(red);
    DestroySingleObject(green);
    DestroySingleObject(quad);
}

TEST_F(ForwardLoopLiveTest, ABufferBeforeTheOpaqueObjectsGrowsTheQueueOnlyAfterTheSortOnAnyWorkerCount)
{
    // The sort job reads the node array; renderer draws of the camera's buffer add nodes to it.
    GameObject* cameraObject = MakeGameObject("Camera", false);
    m_Objects.push_back(cameraObject);
    Camera* camera = AddComponent<Camera>(cameraObject);
    RenderingCommandBuffer* buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "renderers");
    CommandStreamWriter writer(*buffer);
    // One box's renderer serves all 300 commands; what matters is the number of nodes they add,
    // not what they show.
    const int32_t renderer = dynamic_cast<const MeshRenderer*>(m_Entries[0].renderer)->GetInstanceID();
    for (int i = 0; i < 300; ++i)
        writer.DrawRenderer(renderer, m_Material->GetInstanceID(), 0, -1);
    buffer->SetRenderNodeCount(300);
    camera->GetCommandBuffers().AddCommandBuffer(kCameraEventBeforeForwardOpaque, buffer, 0xFFFFFFFFu);
    // The test drops its own reference once the camera has the buffer. The camera's list keeps the
    // buffer alive for the rounds below.
    buffer->Release(kMemRenderer);
    // Runs without worker threads and with four, since whether the sort job is still reading while
    // nodes are added depends on scheduling. The ten rounds per setting give the timing more
    // chances to vary.
    for (unsigned workers : {0u, 4u})
    {
        CreateJobSystemWithWorkers(workers);
        for (int round = 0; round < 10; ++round)
        {
            CullResults results;
            results.parameters.rendererLists[kCullListScene] = {m_Bounds.data(), m_Entries.data(), m_Entries.size()};
            results.AllocateVisibleLists();
            for (size_t i = 0; i < m_Entries.size(); ++i)
                results.visible[kCullListScene].indices[i] = static_cast<int32_t>(i);
            results.visible[kCullListScene].count = static_cast<int32_t>(m_Entries.size());
            SharedRendererScene* scene = SharedRendererScene::Build(results);
            RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
            scene->Retain();
            context->sharedScene = scene;
            context->nodeQueue = &scene->renderNodeQueue;
            // Setting the camera is what brings its command buffers into the loop; the other
            // helpers leave it unset and draw the boxes alone.
            context->camera = camera;
            context->viewMatrix.SetIdentity();
            BuildRenderObjectRecords(*context);
            RenderForwardShaderLoop(*context, context->opaqueObjects, results, true, false, false, 0);
            // 200 boxes plus 300 nodes from the buffer make 500. Growing may move the node array,
            // so additions made before the sort job has finished would pull the memory away from
            // under it.
            EXPECT_EQ(500, scene->renderNodeQueue.GetSize()) << workers << " workers";
            context->Release();
            // The same buffer runs again in the next round, so what this execution left behind is
            // released before that.
            camera->GetCommandBuffers().ReleaseExecutionResources();
        }
        // The job system is rebuilt for each worker count, so it has to be taken down before the
        // next one is created.
        DestroyJobSystem();
    }
    // Detaches the buffer while the camera still exists; the camera's object is destroyed later,
    // in TearDown.
    camera->GetCommandBuffers().RemoveAllCommandBuffers();
}

namespace
{
// Object motion in normalized device coordinates, written as 0.5 + motion (red x, green y), blue
// the no-motion flag: the pass's matrices reach the program as its inputs.
const char* const kMotionGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 _NonJitteredVP;\n"
    "uniform highp mat4 _PreviousVP;\n"
    "uniform highp mat4 _PreviousM;\n"
    "in highp vec4 in_POSITION0;\n"
    "out highp vec2 motion;\n"
    "void main() {\n"
    "  highp vec4 now = _NonJitteredVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
    "  highp vec4 before = _PreviousVP * (_PreviousM * in_POSITION0);\n"
    "  motion = now.xy / now.w - before.xy / before.w;\n"
    "  gl_Position = now;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform highp float _ForceNoMotion;\n"
    "in highp vec2 motion;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() { SV_Target0 = vec4(0.5 + motion * (1.0 - _ForceNoMotion), _ForceNoMotion, 1.0); }\n"
    "#endif\n";
} // namespace

TEST_F(ForwardLoopLiveTest, MotionVectorsOfMovedAndForcedObjectsReachTheDriverWithTheirMatrices)
{
    std::vector<uint8_t> bytes;
    // The fourth argument marks the pass as "MotionVectors"; the fixture's colour shader leaves it
    // empty.
    ASSERT_TRUE(WriteSimpleGlslShaderForTools("Test/MotionVectors", kMotionGLSL, nullptr, "MotionVectors", bytes));
    m_Shaders.push_back(LoadShaderFromBytes(bytes));
    Shader* motionShader = m_Shaders.back();
    Material* motionMaterial = Material::CreateMaterial(motionShader, 0);
    // A quad 0.3 wide and 1 high around the origin, both windings; placed by each renderer's matrices.
    Mesh* quad = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    quad->ResetDefaults();
    const Vector3f corners[4] = {Vector3f(-0.15f, -0.5f, 0.5f), Vector3f(0.15f, -0.5f, 0.5f),
                                 Vector3f(0.15f, 0.5f, 0.5f), Vector3f(-0.15f, 0.5f, 0.5f)};
    quad->SetVertices(corners, 4);
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(quad->SetIndices(indices, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    quad->RecalculateBounds();
    quad->UploadMeshData();
    // Left: moved 0.1 along x since the last frame; middle: still (skipped); right: still, mode 2.
    const struct
    {
        // Position along x in clip space, and how far the object has moved since the last frame.
        // The quads are 0.3 wide, so at -0.5, 0 and 0.6 they do not overlap and each can be
        // sampled alone.
        float x, moved;
        uint32_t mode;
    } placed[] = {{-0.5f, 0.1f, 1}, {0.0f, 0.0f, 1}, {0.6f, 0.0f, 2}};
    std::vector<SceneEntry> entries;
    std::vector<AABB> bounds;
    for (const auto& p : placed)
    {
        GameObject* go = MakeGameObject("Moving", false);
        m_Objects.push_back(go);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(go);
        renderer->SetSharedMesh(quad->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, m_Material->GetInstanceID());
        // A reference into the renderer, so the matrices are written straight into the data the
        // pass reads, without moving the transform or running a frame in between.
        TransformInfo& info = renderer->GetTransformInfo();
        info.worldMatrix.SetTranslate(Vector3f(p.x, 0.0f, 0.0f));
        // The left object was at -0.5 - 0.1 = -0.6. For the other two the matrices are equal,
        // which is what makes them count as still.
        info.prevWorldMatrix.SetTranslate(Vector3f(p.x - p.moved, 0.0f, 0.0f));
        // Clears the motion-vector bits before writing the mode, so that the old mode does not mix
        // with the new one and the other renderer flags survive.
        info.rendererFlags = (info.rendererFlags & ~kMotionVectorField) | (p.mode << kMotionVectorShift);
        entries.push_back(SceneEntry{renderer, 0, -1, 0, 0});
        bounds.push_back(AABB::Zero());
    }
    const float black[4] = {0, 0, 0, 1};
    // The skipped middle object is recognised by this black: even a pixel drawn without motion
    // would have 0.5 in red and green.
    D().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    {
        CullResults results;
        results.parameters.rendererLists[kCullListScene] = {bounds.data(), entries.data(), entries.size()};
        results.AllocateVisibleLists();
        for (size_t i = 0; i < entries.size(); ++i)
            results.visible[kCullListScene].indices[i] = static_cast<int32_t>(i);
        results.visible[kCullListScene].count = static_cast<int32_t>(entries.size());
        SharedRendererScene* scene = SharedRendererScene::Build(results);
        RenderLoopContext* context = TARVO_NEW(RenderLoopContext, kMemTempJobAlloc)();
        scene->Retain();
        context->sharedScene = scene;
        context->nodeQueue = &scene->renderNodeQueue;
        context->viewMatrix.SetIdentity();
        BuildRenderObjectRecords(*context);
        // The camera moved too: the previous view-projection was 0.05 to the left.
        MotionVectorMatrices matrices;
        matrices.nonJitteredViewProjection.SetIdentity();
        matrices.previousViewProjection.SetTranslate(Vector3f(-0.05f, 0.0f, 0.0f));
        // The data has to stay acquired for as long as the pass uses it, and is released right
        // after the draw.
        SharedMaterialData* data = motionMaterial->AcquireSharedDataForRender();
        ASSERT_NE(data, nullptr);
        const MotionVectorPassStats stats = DrawMotionVectorObjects(*context, *data, *motionShader, matrices);
        data->Release(kMemMaterial);
        // The moved object and the mode 2 object are drawn and the still one of mode 1 is not, so
        // two of three are entries and one of those is forced.
        EXPECT_EQ(2u, stats.entries);
        EXPECT_EQ(1u, stats.forcedNoMotion);
        context->Release();
    }
    // Converts clip-space x to a pixel column: -0.5 gives 16, 0 gives 32 and 0.6 gives 51. The
    // bytes are returned as ints, so that a failed check prints numbers and not characters.
    auto at = [&](float ndcX)
    {
        uint8_t rgba[4] = {};
        EXPECT_TRUE(D().ReadbackScreenPixels(static_cast<int>((ndcX + 1.0f) * 32.0f), 32, 1, 1, rgba));
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    const std::vector<int> moved = at(-0.5f), still = at(0.0f), forced = at(0.6f);
    // 0.1 of its own and 0.05 of the camera's: 0.5 + 0.15 = 0.65.
    EXPECT_NEAR(moved[0], 166, 1) << "the object's and the camera's motion along x";
    // 0.5 x 255 = 127.5 may be stored as 127 or 128, hence the tolerance of 1. Red on the left is
    // 0.65 x 255 = 165.75, so 166.
    EXPECT_NEAR(moved[1], 128, 1) << "none along y";
    EXPECT_EQ(moved[2], 0);
    EXPECT_EQ(still, (std::vector<int>{0, 0, 0})) << "a still object of mode 1 is left to the camera's pass";
    // The flag multiplies the motion by 1 - 1 = 0, so even the camera's 0.05 is gone and red stays
    // at 0.5. The flag itself lands in blue as 255.
    EXPECT_NEAR(forced[0], 128, 1) << "mode 2 writes no motion";
    EXPECT_EQ(forced[2], 255);
    DestroySingleObject(motionMaterial);
    DestroySingleObject(quad);
}
