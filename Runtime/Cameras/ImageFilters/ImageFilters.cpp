/*
 * Copies and filters textures by drawing a unit quad through a material, or by a device copy when
 * the pixels would come out the same. Blit picks a built-in copy material from the source's kind,
 * tries CopyWithoutDrawing, and otherwise goes through BlitMaterial to BlitCore, which binds the
 * target, draws the passes and restores matrices, wireframe and keywords. The target it bound
 * stays bound. RunChain feeds each filter's output to the next through pooled temporaries, and
 * falls back on Blit when there are no filters or when the last one would read the texture it
 * writes.
 */
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

namespace
{
// Engine-internal objects: hidden, not saved, not unloaded.

struct CopyMaterialSlot
{
    const char* shaderName;
    const char* missingMessage;
    // 0 until the material is made. An ID instead of a pointer lets GetCopyMaterial notice that
    // the material was destroyed.
    int32_t instanceID;
};
// Indexed by CopyMaterialKind, so the entries must stay in the order of that enum.
CopyMaterialSlot g_CopyMaterials[] = {
    {"Hidden/BlitCopy", "Unable to use Blit. Shader is not yet initialized!", 0},
    {"Hidden/BlitCopyDepth", "Unable to use Blit. Shader is not yet initialized!", 0},
    {"Hidden/VR/BlitCopyFromTexArray", "Unable to use Blit from Texture Array. Shader is not yet initialized!", 0},
};

struct BlitPropertyIDs
{
    int32_t mainTex = FastPropertyName("_MainTex").index;
    int32_t blurOffsets = FastPropertyName("_BlurOffsets").index;
    int32_t depthST[4] = {
        FastPropertyName("_CameraDepthTexture_ST").index,
        FastPropertyName("_CameraDepthNormalsTexture_ST").index,
        FastPropertyName("_LastCameraDepthTexture_ST").index,
        FastPropertyName("_LastCameraDepthNormalsTexture_ST").index,
    };
};
const BlitPropertyIDs& BlitIDs()
{
    // Built on the first call, not during static initialisation, so the property names are looked
    // up once and only when a blit needs them.
    static const BlitPropertyIDs ids;
    return ids;
}

// Null when the shader or its runtime is missing; callers treat that as a shader with zero passes.
Pallastre::SubShader* FirstSubShader(Shader* shader)
{
    Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    return runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
}

// A negative texel height marks an image stored the other way up. No texture counts as upright.
bool IsUpsideDown(const Texture* texture)
{
    if (texture == nullptr)
        return false;
    float x, y;
    texture->GetTexelSize(x, y);
    return y < 0.0f;
}

bool IsMultisampled(const RenderTexture* texture)
{
    return texture != nullptr && texture->GetAntiAliasing() > 1;
}

// Binds the destination (or the back buffer) with one colour and the depth surface.
void SetBlitTarget(RenderTexture* destination, int depthSlice, int face, bool keepViewport)
{
    GfxDevice& device = GetGfxDevice();
    // Read before the new target is bound, because the resolve flag concerns the target being
    // left.
    const bool previousMultisampled = IsMultisampled(RenderTexture::GetActive());
    RenderSurfaceHandle color = nullptr, depth = nullptr;
    // A null destination and one that cannot be created both end at the back buffer.
    if (destination != nullptr && destination->CreateIfNeeded())
    {
        color = destination->GetColorSurfaceHandle();
        depth = destination->GetDepthSurfaceHandle();
        const int dimension = destination->GetDimension();
        // A slice selects something only in arrays and volumes; for other dimensions a caller's
        // value is replaced by 0.
        if (dimension != kTexDim2DArray && dimension != kTexDim3D && dimension != kTexDimCubeArray)
            depthSlice = 0;
    }
    else
    {
        destination = nullptr;
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        depthSlice = 0;
    }
    const uint32_t flags = (previousMultisampled ? RenderTexture::kSetActiveResolveAll : 0u) |
                           (keepViewport ? RenderTexture::kSetActiveKeepViewport : 0u);
    RenderTexture* textures[1] = {destination};
    RenderTexture::SetActiveSurfaces(1, &color, depth, textures, 0, face, depthSlice, flags);
}

// World, view and projection saved; orthographic unit square loaded.
struct BlitMatrixScope
{
    GfxDevice& device;
    Matrix4x4f world, view, projection;
    // The initialisers save the three matrices before the body overwrites them, and the destructor
    // puts them back, so the scope must enclose every draw that relies on the unit square.
    explicit BlitMatrixScope(GfxDevice& d)
        : device(d), world(d.GetWorldMatrix()), view(d.GetViewMatrix()), projection(d.GetProjectionMatrix())
    {
        Matrix4x4f ortho, identity;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }
    ~BlitMatrixScope()
    {
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    // A copy would restore the matrices a second time, possibly over ones set since.
    BlitMatrixScope(const BlitMatrixScope&) = delete;
    BlitMatrixScope& operator=(const BlitMatrixScope&) = delete;
};

// "_MainTex" and the depth-texture scale-and-offset vectors of a blit. Without a stereo module the
// render scale is 1, so the vectors are the identity.
void FillBlitSheet(ShaderPropertySheet& sheet, Texture* source, bool setMainTexture, const Vector2f& scale,
                   const Vector2f& offset)
{
    const BlitPropertyIDs& ids = BlitIDs();
    // Without this the sheet carries no main texture, and the source is not handed to the shader.
    if (setMainTexture)
    {
        const float s[2] = {scale.x, scale.y};
        const float o[2] = {offset.x, offset.y};
        sheet.SetTextureWithScaleOffset(ids.mainTex, source, s, o, true);
    }
    for (int32_t id : ids.depthST)
        sheet.SetVector(id, Vector4f(1.0f, 1.0f, 0.0f, 0.0f), 0);
}

// Draws one pass, or all of them in order when `pass` is -1. BlitMaterial holds the reference on
// `data` for the duration, so nothing here releases it.
void BlitCore(PassContext& context, Texture* source, RenderTexture* destination, int depthSlice,
              SharedMaterialData& data, const char* materialName, Shader* shader, int pass, int flags, int face,
              const Vector2f& scale, const Vector2f& offset)
{
    Pallastre::SubShader* sub = FirstSubShader(shader);
    const int passCount = sub != nullptr ? static_cast<int>(sub->passes.size()) : 0;
    // With 3 passes, -1 and 0 to 2 are accepted. The test comes before any device state is
    // touched, so a refused call leaves the target and matrices as they were.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ErrorString(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                           materialName, passCount)
                        .c_str());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // In wireframe mode the quad would cover only its edges, so the mode is off while the blit
    // draws.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        BlitMatrixScope matrices(device);
        // Even when the caller did not ask for a target, a multisampled active texture needs the
        // resolve SetBlitTarget requests, and bound random-write targets also force a fresh
        // binding.
        if ((flags & ImageFilters::kBlitSetRenderTarget) != 0 || IsMultisampled(RenderTexture::GetActive()) ||
            device.HasRandomWriteTargets())
            SetBlitTarget(destination, depthSlice, face, (flags & ImageFilters::kBlitKeepViewport) != 0);
        const bool flipY = IsUpsideDown(source);
        float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        // A texture kept unscaled inside a larger device texture is sampled over its image only.
        if (source != nullptr && source->GetUsageMode() == kTextureUsageNoRescale && source->GetGPUWidth() > 0 &&
            source->GetGPUHeight() > 0)
        {
            // An image 100 texels wide in a device texture 128 wide gives 100 / 128 = 0.78125, so
            // sampling stops where the image ends.
            rect[2] = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGPUWidth());
            rect[3] = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGPUHeight());
        }
        // The material's keywords are added to the caller's for these passes only; left in the
        // context they would select variants for later draws.
        const ShaderKeywordSet savedKeywords = context.keywords;
        context.keywords.Or(data.keywords);
        ShaderPropertySheet sheet(kMemTempAlloc);
        FillBlitSheet(sheet, source, (flags & ImageFilters::kBlitSetMainTexture) != 0, scale, offset);
        const int first = pass == -1 ? 0 : pass;
        // Three passes and -1 run 0 to 2. With no passes `last` is -1 and the loop does not run,
        // though the target may already be bound.
        const int last = pass == -1 ? passCount - 1 : pass;
        for (int p = first; p <= last; ++p)
        {
            // A result of -1 means the pass could not be applied, so its quad is skipped and the
            // next pass is still tried. The sheet is applied after each successful pass, before
            // its quad.
            if (ApplyPassWithSharedData(data, context, shader, *sub->passes[static_cast<size_t>(p)], p, nullptr,
                                        nullptr) == -1)
                continue;
            device.ApplyShaderProperties(sheet);
            DrawBlitQuad(device, flipY, rect);
        }
        context.keywords = savedKeywords;
    }
    device.SetWireframe(wireframe);
}

// A plain copy between two created single-sample render textures of one size, format and sRGB
// mode onto the whole destination gives the source's pixels unchanged: the device copies them
// without drawing. 2D into 2D without mips, or (face >= 0) 2D without mips into mip 0 of that face
// of a cube that makes no mips of its own. Answers false (nothing done) when the copy must be drawn.
bool CopyWithoutDrawing(Texture& texture, RenderTexture* destination, bool keepViewport, int face)
{
    // The type test must precede the cast below. A kept viewport may cover only part of the
    // destination, while the device copy writes all of it.
    if (destination == nullptr || keepViewport || GetGraphicsCaps().copyTextureSupport == 0 ||
        !texture.IsDerivedFrom<RenderTexture>())
        return false;
    RenderTexture& source = static_cast<RenderTexture&>(texture);
    const RenderTextureDesc& a = source.GetRenderTextureDesc();
    const RenderTextureDesc& b = destination->GetRenderTextureDesc();
    // A face of -1 stands for an ordinary 2D copy. A cube that generates its own mips is left to
    // the drawn path.
    const bool intoFace = face >= 0 && face < 6 && b.dimension == kTexDimCube && (b.flags & kRTFlagGenerateMips) == 0;
    // The order of these tests matters: the destination is created only once the descriptions
    // match, and KeepsContentsWhenBound needs the colour surface that creation provides. An
    // upside-down source is refused because a drawn copy would flip it while the device copy would
    // not.
    if (!ImageFilters::SameTexelLayout(source, *destination) || a.dimension != kTexDim2D ||
        (b.dimension != kTexDim2D && !intoFace) || (a.flags & kRTFlagMipMap) != 0 ||
        (!intoFace && (b.flags & kRTFlagMipMap) != 0) || IsUpsideDown(&source) || !source.IsCreated() ||
        !destination->CreateIfNeeded() || !ImageFilters::KeepsContentsWhenBound(*destination))
        return false;
    // Bound first, as a drawn copy would be: what binding does to discarded contents happens before
    // the pixels arrive, not after.
    RenderTexture::SetActive(destination, 0, intoFace ? face : -1);
    GetGfxDevice().CopyTextureRegion(source.GetTextureID(), 0, 0, 0, 0, a.width, a.height, destination->GetTextureID(),
                                     intoFace ? face : 0, 0, 0, 0);
    return true;
}

// Depth is tested first, so a depth texture that is also an array takes the depth material.
ImageFilters::CopyMaterialKind CopyKindFor(const Texture& source)
{
    if (source.IsDepthTexture())
        return ImageFilters::kCopyDepth;
    if (source.GetDimension() == kTexDim2DArray)
        return ImageFilters::kCopyFromTextureArray;
    return ImageFilters::kCopyPlain;
}

// Null counts as not HDR, so a chain that starts from the back buffer uses the default format for
// its temporaries.
bool IsHDRTexture(const RenderTexture* texture)
{
    return texture != nullptr && IsHDRRenderTextureFormat(texture->GetColorFormat());
}

// The colour format a camera renders into: the default HDR format when HDR is wanted.
int CameraColorFormat(bool hdr)
{
    return hdr ? kRTFormatDefaultHDR : kRTFormatDefault;
}

// Takes a single-sample colour texture without depth from the pool, shaped like `current`. The
// caller must give it back with ReleaseTempBuffer. Null when there is no pool or the pool has none
// to give.
RenderTexture* TakeChainTemporary(RenderTexture* current, bool hdr)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RenderTextureDesc desc;
    if (current != nullptr)
    {
        // Starting from the whole description keeps size, dimension and the remaining flags of the
        // input; only what a filter's output must not inherit is replaced.
        desc = current->GetRenderTextureDesc();
        desc.samples = 1;
        desc.depthFormat = kDepthFormatNone;
        desc.colorFormat = CameraColorFormat(hdr);
        // An sRGB flag inherited from the input survives only in colour space 1.
        if (GetActiveColorSpace() != 1)
            desc.flags &= ~kRTFlagSRGB;
    }
    else
    {
        desc.width = -1;
        desc.height = -1;
        desc.depthFormat = kDepthFormatNone;
        desc.colorFormat = CameraColorFormat(hdr);
        desc.flags &= ~kRTFlagSRGB;
    }
    RenderTexture* texture = pool->GetTempBuffer(desc);
    if (texture == nullptr)
        return nullptr;
    texture->CorrectVerticalTexelSize(true);
    texture->SetName("ImageEffects Temp");
    return texture;
}

// The contents before drawing do not matter: the filter overwrites them.
void DiscardForDrawing(RenderTexture* texture)
{
    GfxDevice& device = GetGfxDevice();
    if (texture != nullptr)
    {
        // A texture that could not be created has no contents to discard.
        if (!texture->CreateIfNeeded())
            return;
        texture->DiscardContents(true, false);
        if (texture->GetDepthSurfaceHandle() != nullptr)
            device.ResetSurfaceClearedFlag(texture->GetDepthSurfaceHandle());
        return;
    }
    // For the back buffer only the depth surface's cleared flag is reset; its colour contents are
    // not discarded here.
    if (RenderSurfaceHandle depth = device.GetBackBufferDepthSurface())
        device.ResetSurfaceClearedFlag(depth);
}

// The chain's source belongs to the caller of RunChain and must not reach the pool; whatever else
// is current in the chain is a temporary taken from it.
void ReleaseUnlessSource(RenderTexture* texture, RenderTexture* source)
{
    if (texture != nullptr && texture != source)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(texture);
}

// An array destination gets slice -1, which SetBlitTarget passes on unchanged.
int CopySliceFor(const RenderTexture* destination)
{
    return destination != nullptr && destination->GetDimension() == kTexDim2DArray ? -1 : 0;
}

// A filter without an owner or a callback draws nothing, yet the chain still moves on to its
// target.
void RenderFilter(const ImageFilter& filter, RenderTexture* source, RenderTexture* destination)
{
    if (filter.owner != nullptr && filter.render != nullptr)
        filter.render(*filter.owner, static_cast<Object*>(source), static_cast<Object*>(destination));
}

// Logged once, since a failing pool would otherwise repeat the message for each filter of each
// frame.
void LogNoTemporary()
{
    ErrorStringOnce("Image effect skipped: no temporary render texture could be made for it.");
}
} // namespace

namespace ImageFilters
{
// Finds the cached material by its ID, or makes one from the slot's shader. Null when the mapper,
// the shader or the material is missing; the slot then stays at 0, so the next call tries again.
Material* GetCopyMaterial(CopyMaterialKind kind)
{
    CopyMaterialSlot& slot = g_CopyMaterials[kind];
    if (slot.instanceID != 0)
    {
        Object* o = InstanceIDToObjectNoLoad(slot.instanceID);
        if (o != nullptr && o->IsDerivedFrom<Material>())
            return static_cast<Material*>(o);
        // The ID no longer names a material, so the slot is emptied and filled anew below.
        slot.instanceID = 0;
    }
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(slot.shaderName) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kHideFlagsHideAndDontSave) : nullptr;
    if (material == nullptr)
    {
        ErrorStringOnce(slot.missingMessage);
        return nullptr;
    }
    slot.instanceID = material->GetInstanceID();
    return material;
}

// Only the IDs are dropped, no material is destroyed; the next GetCopyMaterial makes new ones.
void ForgetCopyMaterials()
{
    for (CopyMaterialSlot& slot : g_CopyMaterials)
        slot.instanceID = 0;
}

bool DeviceSupportsImageEffects()
{
    return GetGraphicsCaps().npotRenderTextures > 0;
}

void Blit(PassContext& context, Texture* source, RenderTexture* destination, int depthSlice, bool keepViewport)
{
    // No source means the pixels are grabbed into the destination: the current camera's pixel
    // rectangle if a camera is rendering, else a rectangle of the destination's size from the
    // origin.
    if (source == nullptr)
    {
        if (destination == nullptr)
            return;
        RectInt r{0, 0, destination->GetWidth(), destination->GetHeight()};
        RenderManager* manager = GetRenderManagerPtr();
        if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
            r = camera->GetPixelRect();
        destination->GrabPixels(r.x, r.y, r.width, r.height);
        return;
    }
    if (source == destination)
        return;
    Material* material = GetCopyMaterial(CopyKindFor(*source));
    // The material is looked up first, so without its shader neither the device copy nor the drawn
    // one takes place.
    if (material == nullptr || CopyWithoutDrawing(*source, destination, keepViewport, -1))
        return;
    BlitMaterial(context, source, destination, depthSlice, *material, -1,
                 keepViewport ? (kBlitSetRenderTarget | kBlitKeepViewport) : kBlitSetRenderTarget, -1,
                 Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

// The exclusive or leaves the sRGB bit set when exactly one side has it; a drawn copy would then
// convert values that a raw copy moves unchanged. Multisampled textures are refused even when
// their counts agree.
bool SameTexelLayout(const RenderTexture& source, const RenderTexture& destination)
{
    const RenderTextureDesc& a = source.GetRenderTextureDesc();
    const RenderTextureDesc& b = destination.GetRenderTextureDesc();
    return a.width == b.width && a.height == b.height && a.colorFormat == b.colorFormat && a.samples == 1 &&
           b.samples == 1 && !source.IsDepthTexture() && ((a.flags ^ b.flags) & kRTFlagSRGB) == 0;
}

// Meaningful only after the destination was created, since without a colour surface the answer is
// false. Both actions must be 0.
bool KeepsContentsWhenBound(const RenderTexture& destination)
{
    RenderSurfaceHandle color = destination.GetColorSurfaceHandle();
    return color != nullptr && color->loadAction == 0 && color->storeAction == 0;
}

// False tells the caller that the face was not filled and still has to be drawn.
bool CopyIntoCubeFace(RenderTexture& source, RenderTexture& cube, int face)
{
    // Anything but a face of a cube would be a plain copy reported as a face's.
    if (cube.GetRenderTextureDesc().dimension != kTexDimCube || face < 0 || face >= 6)
        return false;
    return CopyWithoutDrawing(source, &cube, false, face);
}

void BlitMaterial(PassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                  int pass, int flags, int face, const Vector2f& scale, const Vector2f& offset)
{
    // Built on first use only: a rebuild here would drop what scripts set outside the shader's
    // declared properties (an image effect's second texture, its values).
    if (material.HasProperty(BlitIDs().mainTex))
        flags |= kBlitSetMainTexture;
    // The reference taken here keeps the shared data alive through BlitCore and is released below,
    // also when BlitCore refuses the pass number.
    SharedMaterialData* data = material.AcquireSharedDataForRender();
    if (data == nullptr)
        return;
    BlitCore(context, source, destination, depthSlice, *data, material.GetName(), material.GetShader(), pass, flags,
             face, scale, offset);
    data->Release(kMemMaterial);
}

// Draws every pass with up to four sets of texture coordinates, each shifted by one tap given in
// source texels. Unlike BlitCore it always binds the destination, and it applies the material
// directly instead of its shared data.
void BlitMultiTap(PassContext& context, Texture* source, RenderTexture* destination, int depthSlice, Material& material,
                  int tapCount, const Vector2f* taps, int face)
{
    const BlitPropertyIDs& ids = BlitIDs();
    GfxDevice& device = GetGfxDevice();
    SetBlitTarget(destination, depthSlice, face, false);
    // Must come before HasProperty, which is asked about the main texture next.
    material.EnsurePropertiesBuilt();
    const bool hasMainTex = source != nullptr && material.HasProperty(ids.mainTex);
    const bool flipY = IsUpsideDown(source);
    float invWidth = 0.0f, invHeight = 0.0f;
    if (source != nullptr)
    {
        // Turns texels into texture coordinates: a tap of 1.5 on a source 256 wide shifts by about
        // 0.00586. A zero size gives a factor of 0, so the taps then shift nothing and no division
        // by zero occurs.
        invWidth = source->GetDataWidth() > 0 ? 1.0f / static_cast<float>(source->GetDataWidth()) : 0.0f;
        invHeight = source->GetDataHeight() > 0 ? 1.0f / static_cast<float>(source->GetDataHeight()) : 0.0f;
    }
    // Immediate mode feeds four texture units; with no taps the quad carries no tap coordinates.
    tapCount = taps != nullptr ? std::clamp(tapCount, 0, 4) : 0;
    const Vector2f firstTap = tapCount > 0 ? taps[0] : Vector2f(0.0f, 0.0f);
    {
        BlitMatrixScope matrices(device);
        ShaderPropertySheet sheet(kMemTempAlloc);
        FillBlitSheet(sheet, source, hasMainTex, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        Shader* shader = material.GetShader();
        Pallastre::SubShader* sub = FirstSubShader(shader);
        const int passCount = sub != nullptr ? static_cast<int>(sub->passes.size()) : 0;
        for (int p = 0; p < passCount; ++p)
        {
            // Set before ApplyPass so that the pass picks it up. The last component tells the
            // shader whether the source is flipped.
            material.SetColor(ids.blurOffsets, ColorRGBAf(firstTap.x, firstTap.y, 0.0f, flipY ? 1.0f : 0.0f));
            const int32_t channels = material.ApplyPass(*sub->passes[static_cast<size_t>(p)], context, shader, p);
            if (channels == -1)
                continue;
            device.ApplyShaderProperties(sheet);
            device.ImmediateBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
            static const float kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
            for (const float* corner : kCorners)
            {
                const float u = corner[0];
                // Coordinate and tap flip together, so the shift keeps its direction in the image.
                // At corner y 0, a tap of 2 on a height of 100 samples 0.02 upright and 1 - 0.02 =
                // 0.98 flipped.
                const float v = flipY ? 1.0f - corner[1] : corner[1];
                for (int k = 0; k < tapCount; ++k)
                {
                    const float ty = flipY ? -taps[k].y : taps[k].y;
                    device.ImmediateTexCoord(k, taps[k].x * invWidth + u, ty * invHeight + v, 0.0f);
                }
                // A depth of 0.1 lies inside the -1 to 100 range of the projection BlitMatrixScope
                // loaded.
                device.ImmediateVertex(corner[0], corner[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    // Leaves the material without a reference to a source that may be a temporary about to be
    // released. A main texture the material held before is cleared too.
    if (hasMainTex)
        material.SetTexture(ids.mainTex, 0, nullptr);
}

// Runs the filters in order from source to destination. Each temporary is released once the next
// filter has read it, so usually two are held at a time; the source is never released. If the
// device lacks support, the destination is left untouched.
void RunChain(PassContext& context, RenderTexture* source, RenderTexture* destination,
              const dynamic_array<ImageFilter>& filters)
{
    if (!DeviceSupportsImageEffects())
        return;
    if (filters.empty())
    {
        if (source == destination)
            return;
        GfxDevice& device = GetGfxDevice();
        DiscardForDrawing(destination);
        // Saved before the destination is bound and the viewport is narrowed to the camera's
        // rectangle; restored after the copy.
        const RectInt viewport = device.GetViewport();
        bool keepViewport = false;
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (destination != nullptr && camera != nullptr)
        {
            RenderTexture::SetActive(destination);
            device.SetViewport(camera->GetPixelRect());
            // Makes the copy keep the rectangle just set when it binds the destination again, and
            // also rules out the device copy.
            keepViewport = true;
        }
        Blit(context, source, destination, CopySliceFor(destination), keepViewport);
        device.SetViewport(viewport);
        return;
    }
    bool hdr = IsHDRTexture(source);
    RenderTexture* current = source;
    const size_t last = filters.size() - 1;
    for (size_t i = 0; i < last; ++i)
    {
        // Once a filter has produced LDR, later temporaries stay LDR: for an HDR source and
        // filters A, B, C, D where B converts, A writes HDR while B and C write LDR.
        hdr = hdr && !filters[i].transformsToLDR;
        RenderTexture* temporary = TakeChainTemporary(current, hdr);
        if (temporary == nullptr)
        {
            // The filter is skipped and `current` stays, so the next filter reads this one's
            // input.
            LogNoTemporary();
            continue;
        }
        DiscardForDrawing(temporary);
        RenderFilter(filters[i], current, temporary);
        // Only now has the filter finished reading its input, so the pool may hand that texture
        // out again.
        ReleaseUnlessSource(current, source);
        current = temporary;
    }
    RenderTexture* target = destination;
    RenderTexture* further = nullptr;
    // Happens when source and destination are the same and no temporary replaced the source, as
    // with a single filter. The filter cannot read and write one texture, so it draws into a
    // further temporary that is then copied over.
    if (destination == current)
    {
        further = TakeChainTemporary(current, hdr);
        if (further == nullptr)
        {
            LogNoTemporary();
            ReleaseUnlessSource(current, source);
            return;
        }
        target = further;
    }
    DiscardForDrawing(target);
    RenderFilter(filters[last], current, target);
    ReleaseUnlessSource(current, source);
    if (further != nullptr)
    {
        DiscardForDrawing(destination);
        Blit(context, further, destination, CopySliceFor(destination), false);
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(further);
    }
}
} // namespace ImageFilters
