// The natives of GL and Graphics: the device's immediate mode with the channels of the last
// SetPass, the matrix stacks, clears, a mesh and a texture drawn now.
#include "Managed/TarvoEngine/Graphics.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/Skybox.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Goes into a batch as its prepareBuffers callback in the immediate mesh draw below. It rebuilds
// the node data from the batch and asks for the buffers that hold the channels in channelMask, so
// the buffers follow the channels asked for at draw time. The result is that of the buffer query,
// passed on unchanged.
bool PrepareScriptMeshBuffers(const MeshBatchData& batch, uint32_t channelMask, PreparedMeshBuffers& out)
{
    return GetMeshNodeDrawBuffers(MeshRenderNodeData::FromBatch(batch), channelMask, out, 0, false);
}
} // namespace

// ---- GL ----------------------------------------------------------------------------------------------------

void GL_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

// Sets the coordinate through the device's all-units call, while GL_MultiTexCoord2 addresses one
// unit. The third component is fixed at 0 in both.
void GL_TexCoord2(float x, float y)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

void GL_MultiTexCoord2(int32_t unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

// Translates the script's mode number into a device primitive: 1, 2, 4, 5 and 7 are accepted, and
// another value such as 3 or 6 raises. The raise must not return, since primitive has no value on
// that path.
void GL_BeginInternal(int32_t mode)
{
    GfxPrimitiveType primitive;
    switch (mode)
    {
    case 1:
        primitive = kPrimitiveLines;
        break;
    case 2:
        primitive = kPrimitiveLineStrip;
        break;
    case 4:
        primitive = kPrimitiveTriangles;
        break;
    case 5:
        primitive = kPrimitiveTriangleStrip;
        break;
    case 7:
        primitive = kPrimitiveQuads;
        break;
    default:
        RaiseTarvoException("Invalid mode for GL.Begin");
    }
    // The vertex channels come from the last SetPass, so a script sets its material pass before it
    // begins a primitive.
    GetGfxDevice().ImmediateBegin(primitive, static_cast<uint32_t>(GetLastSetPass().channelMask));
}

// The device reports a draw without a pass itself.
void GL_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_PushMatrix()
{
    GLPushMatrix(GetGfxDevice());
}

void GL_PopMatrix()
{
    GLPopMatrix(GetGfxDevice());
}

// Replaces the view matrix alone. The projection stays as it was, so this is no reset of both
// transforms.
void GL_LoadIdentity()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    GetGfxDevice().SetViewMatrix(identity);
}

void GL_LoadOrtho()
{
    GLLoadOrtho(GetGfxDevice());
}

void GL_INTERNAL_CALL_LoadProjectionMatrix(TarvoEngine::Matrix4x4& mat)
{
    GfxDevice& device = GetGfxDevice();
    // The combined matrix is refreshed explicitly after the projection changes, so that later
    // draws use the new projection with the view already set.
    device.SetProjectionMatrix(ToNative(mat));
    device.UpdateViewProjectionMatrix();
}

void GL_SetRevertBackfacing(bool revertBackFaces)
{
    GetGfxDevice().SetInvertWinding(revertBackFaces);
}

void GL_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, TarvoEngine::Color& backgroundColor, float depth)
{
    GLClearFromScript(clearDepth, clearColor, ToNative(backgroundColor), depth);
}

// Nothing without a camera or a sky to draw.
void GL_ClearWithSkybox(bool clearDepth, qv::Ref<TarvoEngine::Camera> camera)
{
    ClearWithSkybox(clearDepth, NativeArgumentOrNull<Camera>(camera));
}

// ---- Graphics ----------------------------------------------------------------------------------------------

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(qv::Ref<TarvoEngine::Mesh> mesh, int32_t subsetIndex,
                                                  TarvoEngine::Matrix4x4& matrix)
{
    Mesh& native = NativeReceiverOf<Mesh>(mesh);
    // Script edits still waiting on the mesh are uploaded before its data is acquired below. In
    // the other order the draw would hold the data from before the edits.
    if (native.IsDirty())
        native.UploadMeshData();
    // The mesh's current data, held while it draws.
    MeshRenderNodeData data;
    data.Acquire(native);
    // The callback has to be in the batch before DrawMeshNow gets it. The batch lives inside data,
    // which is why Release comes after the draw.
    data.batch.prepareBuffers = &PrepareScriptMeshBuffers;
    DrawMeshNow(data.batch, subsetIndex, ToNative(matrix));
    data.Release();
}

// A fixed limit: nothing is asked of the device here.
int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return 1023;
}

// Null or destroyed texture and material pass as none (the native reports the texture).
void Graphics_Internal_DrawTexture(TarvoEngine::Internal_DrawTextureArguments& args)
{
    // Both rectangles are handed on as a minimum corner plus a size, not as two corners: x 10 with
    // width 30 stays 10 and 30, and is not turned into 10 and 40.
    const auto rect = [](const TarvoEngine::Rect& r) { return Rectf{r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}; };
    DrawGUITexture(rect(args.screenRect), NativeArgumentOrNull<Texture>(args.texture), rect(args.sourceRect),
                   args.leftBorder, args.rightBorder, args.topBorder, args.bottomBorder,
                   ColorRGBA32(args.color.r, args.color.g, args.color.b, args.color.a), 1.0f,
                   NativeArgumentOrNull<Material>(args.mat), args.pass);
}

namespace
{
// Null before graphics start-up: blits then draw nothing.
PassContext* BlitContext()
{
    return GetGlobalPassContextPtr();
}
} // namespace

// Null or destroyed textures pass as none.
void Graphics_Blit(qv::Ref<TarvoEngine::Texture> source, qv::Ref<TarvoEngine::RenderTexture> dest)
{
    if (PassContext* context = BlitContext())
        ImageFilters::Blit(*context, NativeArgumentOrNull<Texture>(source), NativeArgumentOrNull<RenderTexture>(dest),
                           0, false);
}

void Graphics_Internal_BlitMaterial(qv::Ref<TarvoEngine::Texture> source, qv::Ref<TarvoEngine::RenderTexture> dest,
                                    qv::Ref<TarvoEngine::Material> mat, int32_t pass, bool setRT)
{
    // The material is checked before the context, so a null material raises even before graphics
    // start-up, when a valid one would return without drawing.
    Material* material = NativeArgumentOrNull<Material>(mat);
    if (material == nullptr)
        RaiseArgumentException("material is null");
    PassContext* context = BlitContext();
    if (context == nullptr)
        return;
    // setRT becomes a flag value: true passes kBlitSetRenderTarget and false passes 0.
    ImageFilters::BlitMaterial(
        *context, NativeArgumentOrNull<Texture>(source), NativeArgumentOrNull<RenderTexture>(dest), 0, *material, pass,
        setRT ? ImageFilters::kBlitSetRenderTarget : 0, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void Graphics_Internal_BlitMultiTap(qv::Ref<TarvoEngine::Texture> source, qv::Ref<TarvoEngine::RenderTexture> dest,
                                    qv::Ref<TarvoEngine::Material> mat,
                                    qv::Ref<qv::Array<TarvoEngine::Vector2>> offsets)
{
    Material* material = NativeArgumentOrNull<Material>(mat);
    if (material == nullptr)
        RaiseArgumentException("material is null");
    // A null array raises, whereas an empty one passes and reaches the blit with a count of 0.
    if (offsets.IsNull())
        RaiseArgumentException("offsets is null");
    // The blit keeps no pointer into the managed heap.
    dynamic_array<Vector2f> taps(kMemTempAlloc);
    // Copies one tap per managed element, so four offsets give a count of 4 and a pointer to four
    // native vectors. The temporary array cleans up after itself on the early return below as
    // well.
    for (int32_t i = 0; i < offsets->Length(); ++i)
        taps.push_back(Vector2f((*offsets)[i].x, (*offsets)[i].y));
    PassContext* context = BlitContext();
    if (context == nullptr)
        return;
    ImageFilters::BlitMultiTap(*context, NativeArgumentOrNull<Texture>(source),
                               NativeArgumentOrNull<RenderTexture>(dest), 0, *material, static_cast<int>(taps.size()),
                               taps.data(), -1);
}

// Gizmos are the editor's: a player draws none of them.
void Gizmos_INTERNAL_CALL_DrawLine(TarvoEngine::Vector3&, TarvoEngine::Vector3&) {}
void Gizmos_INTERNAL_CALL_DrawWireSphere(TarvoEngine::Vector3&, float) {}
void Gizmos_INTERNAL_CALL_DrawIcon(TarvoEngine::Vector3&, qv::Ref<System::String>, bool) {}
void Gizmos_INTERNAL_set_color(TarvoEngine::Color&) {}

// The native adaptors and tables generated from Graphics.api.
#include "Managed/TarvoEngine/Graphics.natives.inc"
