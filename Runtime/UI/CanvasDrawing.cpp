/*
 * Draws canvases by two routes: overlay canvases go straight to the graphics device, while camera
 * and world canvases become intermediate renderers in the lists of the cameras that show them.
 * Both routes start from the manager's top-level canvases, store a depth test mode in the global
 * pass properties, then walk each canvas's draw groups recursively, so a nested canvas lands
 * between the batches of its parent. PrepareDeviceData comes before a canvas's groups are read,
 * because it waits for the jobs that write them. The install and remove functions at the end
 * connect these routes, and the canvas updates they rely on, to the player loop.
 */
#include "Runtime/UI/CanvasDrawing.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"

#include <cmath>
#include <cstring>

namespace canvas_drawing_detail
{
// Null until a hook is set, so it is tested before each call.
void (*g_WillRenderScriptHook)() = nullptr;
const int32_t kZTestMode = FastPropertyName("tarvo_GUIZTestMode").index;
constexpr float kZTestAlways = 8.0f;
constexpr float kZTestLessEqual = 4.0f;
constexpr uint32_t kDefaultMaterialHideFlags = 61;
// By instance ID: a destroyed material is made again, never used freed.
int32_t g_DefaultMaterialID = 0;
// Zero until DefaultMaterial fills it in.
int32_t g_ETC1MaterialID = 0;

// The value stays in the shared properties until the next call, so each route sets its own before
// it draws or emits. Without a pass context nothing is stored.
void SetZTestMode(float mode)
{
    if (PassContext* context = GetGlobalPassContextPtr())
        context->properties.SetFloat(kZTestMode, 0, mode);
}

// The display is the root's, so a nested canvas is measured against the same target as the canvas
// around it.
Vector2f TargetSize(Canvas& canvas)
{
    return Canvas::GetDisplaySize(canvas.GetRootCanvas().GetTargetDisplay());
}

// The root's transform is folded into the projection and view and world stay identity, so nested
// canvases share one mapping with their root. On a display 1920 wide, a point the root transform
// puts at x = 960 lands in the middle of the screen.
void SetOverlayMatrices(Canvas& canvas)
{
    const Vector2f size = TargetSize(canvas);
    Matrix4x4f ortho, rootToWorld, projection;
    ortho.SetOrtho(0.0f, size.x, 0.0f, size.y, -1000.0f, 1000.0f);
    canvas.GetRootCanvas().GetTransform().GetLocalToWorldMatrix(rootToWorld);
    MultiplyMatrices4x4(ortho, rootToWorld, projection);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // Comes last, after the matrices it depends on have been set.
    device.UpdateViewProjectionMatrix();
}

// Needs a true result from PrepareDeviceData, since both buffers are used here without a null
// test. Passes are the outer loop: one pass is set once and draws the group's whole batch range
// before the next pass begins.
void DrawGroup(CanvasBatchData& data, const CanvasDrawGroup& group)
{
    // Resolved from the ID at each draw, so a group whose material has been destroyed is skipped.
    Material* material = PPtr<Material>(group.materialID).Dereference();
    PassContext* context = GetGlobalPassContextPtr();
    if (material == nullptr || context == nullptr)
        return;
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* vertexBuffer = data.vertexBuffer->buffer;
    const int stride = static_cast<int>(data.stride);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass that can't be set is left out, and the remaining ones are still tried.
        if (!material->SetPass(pass, *context, subShader))
            continue;
        for (int32_t b = group.firstBatch; b < group.firstBatch + group.batchCount; ++b)
        {
            const size_t index = static_cast<size_t>(b);
            if (index >= data.batches.size())
                break;
            // Batches of one group share the material but can differ in textures and clip
            // rectangle, so these values are applied per batch, after the pass is set.
            if (index < data.propertyBlocks.size() && data.propertyBlocks[index] != nullptr)
                device.ApplyShaderProperties(data.propertyBlocks[index]->properties);
            const DrawBuffersRange range = CanvasBatchData::GetDrawRange(data.batches[index]);
            device.DrawBuffers(data.indexBuffer->buffer, &vertexBuffer, &stride, 1, &range, 1, data.declaration);
        }
    }
}

// Draws in group order, which gives the stacking. Each nested-canvas group takes the next child:
// with the groups batches, nested, batches, the first child is drawn over the first group and
// under the last.
void DrawCanvas(Canvas& canvas)
{
    CanvasBatchData& data = canvas.GetRenderData().batchData;
    // A false result doesn't end the walk, because nested canvases have data of their own and may
    // still draw.
    const bool drawable = data.PrepareDeviceData();
    const dynamic_array<Canvas*>& children = canvas.GetChildren();
    size_t child = 0;
    for (const CanvasDrawGroup& group : data.drawGroups)
    {
        if (group.kind == kCanvasGroupNestedCanvas)
        {
            // A placeholder past the children draws nothing (the list may be older than them).
            if (child < children.size())
                DrawCanvas(*children[child++]);
            continue;
        }
        SetOverlayMatrices(canvas);
        if (drawable)
            DrawGroup(data, group);
    }
    // Without groups there are no placeholders to call the children, so they are drawn here in
    // list order.
    if (data.drawGroups.empty())
        for (Canvas* c : children)
            DrawCanvas(*c);
}

void BeginOverlayCanvases(int display)
{
    GfxDevice& device = GetGfxDevice();
    const float clear[4] = {0, 0, 0, 0};
    // Only the stencil is cleared, so colour already on the display stays beneath the canvases.
    device.Clear(kGfxClearStencil, clear, 1.0f, 0);
    const Vector2f size = Canvas::GetDisplaySize(display);
    device.SetViewport(RectInt{0, 0, static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y))});
    SetZTestMode(kZTestAlways);
}

// The bounds of the drawn records of the canvas that sorts this one.
bool SortingBounds(Canvas& canvas, AABB& out)
{
    // An empty box must be turned away before the arithmetic below: its +inf and -inf would add up
    // to NaN.
    const CanvasBounds& b = canvas.GetSortingCanvas().GetBounds();
    if (b.IsEmpty())
        return false;
    // Centre and half size: a min of 2 and a max of 6 give 4 and 2.
    out = AABB((b.min + b.max) * 0.5f, (b.max - b.min) * 0.5f);
    return true;
}

// Makes one renderer per batch group and adds the group's batches to it. The counter is passed by
// reference through the recursion and on to the next canvas, so the numbers follow drawing order
// across nesting levels. With forced set, a disabled or inactive camera is accepted too.
void EmitCanvas(Canvas& canvas, Camera* camera, uint16_t& counter, bool forced)
{
    CanvasBatchData& data = canvas.GetRenderData().batchData;
    // Runs ahead of the camera test, so the data is brought up to date even if this camera then
    // takes nothing.
    const bool drawable = data.PrepareDeviceData();
    if (!forced && camera != nullptr && !(camera->GetEnabled() && camera->GetGameObject().IsActive()))
        return;
    const int layer = static_cast<int>(canvas.GetGameObject().GetLayer());
    Matrix4x4f matrix;
    // Every nesting level uses the root's matrix, just as the overlay route does, while the layer
    // is the canvas's own.
    canvas.GetRootCanvas().GetTransform().GetLocalToWorldMatrix(matrix);
    const dynamic_array<Canvas*>& children = canvas.GetChildren();
    size_t child = 0;
    for (const CanvasDrawGroup& group : data.drawGroups)
    {
        if (group.kind == kCanvasGroupNestedCanvas)
        {
            if (child < children.size())
                EmitCanvas(*children[child++], camera, counter, forced);
            continue;
        }
        // Counted before the test below, so a group that can't be drawn still uses up a number and
        // later groups keep theirs.
        ++counter;
        AABB bounds;
        if (!drawable || !SortingBounds(canvas, bounds))
            continue;
        CanvasBatchIntermediateRenderer::CreateArgs args;
        args.canvas = &canvas.GetBatchRenderers();
        args.vertices = data.vertexBuffer;
        args.indices = data.indexBuffer;
        args.declaration = data.declaration;
        args.vertexStride = static_cast<int32_t>(data.stride);
        args.matrix = matrix;
        args.canvasOrder = counter;
        args.localBounds = bounds;
        args.materialInstanceID = group.materialID;
        args.layer = layer;
        IntermediateRendererList& list =
            camera != nullptr ? camera->GetIntermediateRenderers() : GetGlobalIntermediateRenderers();
        CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(args, list);
        if (renderer == nullptr)
            continue;
        // Layer and order come from the sorting canvas, so canvases that share one get equal keys,
        // and canvasOrder still records their sequence.
        Canvas& sorting = canvas.GetSortingCanvas();
        TransformInfo& info = renderer->GetTransformInfo();
        info.sortingGroupWord = kNoSortingGroupWord;
        info.sortingKey = GetCanvasBatchSortingKey(sorting.GetSortingLayerValue(), sorting.GetSortingOrder());
        for (int32_t b = group.firstBatch; b < group.firstBatch + group.batchCount; ++b)
        {
            const size_t index = static_cast<size_t>(b);
            if (index >= data.batches.size())
                break;
            // The block may be null, in which case the batch is added without properties of its
            // own.
            renderer->AddSubBatch(CanvasBatchData::GetDrawRange(data.batches[index]),
                                  index < data.propertyBlocks.size() ? data.propertyBlocks[index] : nullptr);
        }
    }
    if (data.drawGroups.empty())
        for (Canvas* c : children)
            EmitCanvas(*c, camera, counter, forced);
}

// Returns the material the ID refers to, or makes one when the ID is zero or its material is gone,
// and writes the new ID back for the next call.
Material* DefaultMaterial(int32_t& id, const char* shaderName, const char* materialName)
{
    if (Material* made = PPtr<Material>(id).Dereference())
        return made;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    // A material made with the error shader is kept like any other, so the named shader is not
    // looked up again while that material lives.
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kDefaultMaterialHideFlags);
    if (material != nullptr)
        material->SetName(materialName);
    // A failed creation leaves zero, so the next call tries again.
    id = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void CanvasRectanglesStep()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        for (size_t i = 0; i < manager->GetTopLevel().size(); ++i)
            manager->GetTopLevel()[i]->UpdateCanvasRectTransform(false);
}

// Only root canvases in camera mode are placed.
void CameraPlacementHook()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < manager->GetTopLevel().size(); ++i)
    {
        Canvas& canvas = *manager->GetTopLevel()[i];
        if (canvas.IsRootCanvas() && canvas.GetRenderMode() == kCanvasCamera)
        {
            // The call needs somewhere to report changes; the result isn't used here.
            uint32_t changed = 0;
            canvas.UpdateCameraPlacement(changed);
        }
    }
}

void EmitSecondListHook()
{
    EmitCanvasesToCameras(2);
}

void EmitFirstListHook()
{
    EmitCanvasesToCameras(1);
}
} // namespace canvas_drawing_detail

// Replaces the hook set before; null removes it.
void SetCanvasWillRenderScriptHook(void (*hook)())
{
    canvas_drawing_detail::g_WillRenderScriptHook = hook;
    NoteSeamInstalled("SetCanvasWillRenderScriptHook", hook != nullptr);
}

// The script hook runs first, so what it changes on canvases is picked up by the updates that
// follow. It is called even when there is no canvas manager.
void PrepareCanvasesForRender()
{
    if (canvas_drawing_detail::g_WillRenderScriptHook != nullptr)
        canvas_drawing_detail::g_WillRenderScriptHook();
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    // Size and element are read anew on each turn instead of being held across UpdateForRender.
    for (size_t i = 0; i < manager->GetTopLevel().size(); ++i)
        manager->GetTopLevel()[i]->UpdateForRender();
}

void DrawOverlayCanvases(int display)
{
    using namespace canvas_drawing_detail;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr || !IsGfxDeviceCreated())
        return;
    // The stencil clear and viewport wait for the first matching canvas, so a display without
    // overlay canvases is left untouched.
    bool begun = false;
    for (size_t i = 0; i < manager->GetTopLevel().size(); ++i)
    {
        Canvas& canvas = *manager->GetTopLevel()[i];
        if (canvas.GetRootCanvas().GetTargetDisplay() != display || canvas.GetRenderMode() != kCanvasOverlay)
            continue;
        if (!begun)
            BeginOverlayCanvases(display);
        begun = true;
        DrawCanvas(canvas);
    }
}

// A flag of 2 selects the off-screen cameras, any other value the on-screen ones. A world canvas
// goes to each camera in the list, a camera canvas only to its root's camera.
void EmitCanvasesToCameras(int listFlag)
{
    using namespace canvas_drawing_detail;
    SetZTestMode(kZTestLessEqual);
    CanvasManager* manager = GetCanvasManagerPtr();
    RenderManager* cameras = GetRenderManagerPtr();
    if (manager == nullptr || cameras == nullptr)
        return;
    const dynamic_array<int32_t>& list = listFlag == 2 ? cameras->GetOffScreenCameras() : cameras->GetOnScreenCameras();
    // One counter serves the whole call: a world canvas with three batch groups gets 1 to 3 for
    // the first enabled camera and 4 to 6 for the second.
    uint16_t counter = 0;
    for (size_t i = 0; i < manager->GetTopLevel().size(); ++i)
    {
        Canvas& canvas = *manager->GetTopLevel()[i];
        const int mode = canvas.GetRenderMode();
        if (mode != kCanvasCamera && mode != kCanvasWorld)
            continue;
        for (int32_t id : list)
        {
            Camera* camera = PPtr<Camera>(id).Dereference();
            if (camera == nullptr)
                continue;
            if (mode == kCanvasWorld || camera == canvas.GetRootCanvas().GetCamera())
                EmitCanvas(canvas, camera, counter, false);
        }
    }
}

// Serves one given camera, with numbering that starts afresh. It passes forced as true, so the
// camera needn't be enabled or active.
void EmitCanvasesToCamera(Camera& camera)
{
    using namespace canvas_drawing_detail;
    SetZTestMode(kZTestLessEqual);
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager == nullptr)
        return;
    uint16_t counter = 0;
    for (size_t i = 0; i < manager->GetTopLevel().size(); ++i)
    {
        Canvas& canvas = *manager->GetTopLevel()[i];
        const int mode = canvas.GetRenderMode();
        if (mode == kCanvasWorld || (mode == kCanvasCamera && canvas.GetRootCanvas().GetCamera() == &camera))
            EmitCanvas(canvas, &camera, counter, true);
    }
}

// Packs layer and order into one unsigned key that compares like the signed pair, layer first.
// Layer 0 with order 0 gives 0x80008000; layer -1 with order 5 gives 0x7FFF8005, which sorts below
// it.
uint32_t GetCanvasBatchSortingKey(int16_t sortingLayerValue, int16_t sortingOrder)
{
    // Flipping the top bit moves negative layers below zero and positive ones.
    const uint32_t layer = (static_cast<uint32_t>(static_cast<uint16_t>(sortingLayerValue)) << 16) ^ 0x80000000u;
    // The offset maps -32768..32767 to 0..65535, so the order never spills into the layer bits.
    return layer | static_cast<uint32_t>(static_cast<int32_t>(sortingOrder) + 0x8000);
}

Material* GetDefaultCanvasMaterial()
{
    return canvas_drawing_detail::DefaultMaterial(canvas_drawing_detail::g_DefaultMaterialID, "UI/Default",
                                                  "Default UI Material");
}

Material* GetETC1SupportedCanvasMaterial()
{
    return canvas_drawing_detail::DefaultMaterial(canvas_drawing_detail::g_ETC1MaterialID, "UI/DefaultETC1",
                                                  "ETC1 Supported UI Material");
}

// Reads back what SetZTestMode stored; 0 means there is no context or the mode has not been set.
float GetCanvasZTestMode()
{
    PassContext* context = GetGlobalPassContextPtr();
    if (context == nullptr)
        return 0.0f;
    const int i = context->properties.FindIndexInline(canvas_drawing_detail::kZTestMode, kShaderPropFloat);
    if (i < 0)
        return 0.0f;
    float value;
    std::memcpy(&value, context->properties.ValuesAt(context->properties.DescriptorAt(i)), sizeof(value));
    return value;
}

// Overwrites whatever these entries held. The rectangle update is entered at two steps of the
// loop, and the off-screen camera list has the slot before the on-screen one.
void InstallCanvasFrameHooks()
{
    using namespace canvas_drawing_detail;
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    table.steps[kStepCanvasUpdate] = &CanvasRectanglesStep;
    table.steps[kStepCanvasUpdateSecond] = &CanvasRectanglesStep;
    table.hooks.canvasWillRender[0] = &CameraPlacementHook;
    table.hooks.canvasWillRender[1] = &PrepareCanvasesForRender;
    table.hooks.canvasBeforeRender[0] = &EmitSecondListHook;
    table.hooks.canvasBeforeRender[1] = &EmitFirstListHook;
    table.hooks.canvasDisplay = &DrawOverlayCanvases;
}

// Clears an entry only while it still points to the function installed above, so a replacement put
// there later survives.
void RemoveCanvasFrameHooks()
{
    using namespace canvas_drawing_detail;
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    if (table.steps[kStepCanvasUpdate] == &CanvasRectanglesStep)
        table.steps[kStepCanvasUpdate] = nullptr;
    if (table.steps[kStepCanvasUpdateSecond] == &CanvasRectanglesStep)
        table.steps[kStepCanvasUpdateSecond] = nullptr;
    if (table.hooks.canvasWillRender[0] == &CameraPlacementHook)
        table.hooks.canvasWillRender[0] = nullptr;
    if (table.hooks.canvasWillRender[1] == &PrepareCanvasesForRender)
        table.hooks.canvasWillRender[1] = nullptr;
    if (table.hooks.canvasBeforeRender[0] == &EmitSecondListHook)
        table.hooks.canvasBeforeRender[0] = nullptr;
    if (table.hooks.canvasBeforeRender[1] == &EmitFirstListHook)
        table.hooks.canvasBeforeRender[1] = nullptr;
    if (table.hooks.canvasDisplay == &DrawOverlayCanvases)
        table.hooks.canvasDisplay = nullptr;
}
