// A camera rendered into the six faces of a cubemap or a cube render texture: each face through a
// square temporary target with a 90-degree view along the face, then read back into the cubemap's
// image or copied into the render texture's face (by the device where it can, else drawn).
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/RenderStateSnapshot.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"

// One 3x3 world-to-view rotation per face, in the order +X, -X, +Y, -Y, +Z, -Z. Row 2 is the
// negated viewing direction: for face 0 it is (-1, 0, 0), so a point 5 units along +X lands at
// view z = -5, ahead of a camera that looks down negative z. Row 1 is -Y for the four side faces,
// so their pictures are drawn upside down, as cubemap faces are stored.
const float kCubeFaceViewBases[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

namespace
{
// Asked only for a Cubemap, whose image receives the pixels. A cube render texture's colour format
// is checked against the device's capabilities instead.
bool IsRenderableCubemapFormat(int format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatRGB24 ||
           format == kTexFormatRGBAFloat || format == kTexFormatRGBAHalf;
}

// Moves the world so that the camera is at the origin, then turns it by the face's basis. For face
// 0 and a camera at (10, 0, 0), the world point (15, 0, 0) becomes (5, 0, 0) and then (0, 0, -5).
// The camera's own rotation plays no part, so the faces stay aligned with the world axes.
Matrix4x4f FaceView(int face, const Vector3f& position)
{
    Matrix4x4f view;
    view.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            view.Get(row, column) = kCubeFaceViewBases[face][row][column];
    Matrix4x4f translate;
    translate.SetTranslate(-position);
    Matrix4x4f out;
    MultiplyMatrices4x4(view, translate, out);
    return out;
}
} // namespace

// Bit n of faceMask selects face n and higher bits are ignored: 0x21 renders faces 0 and 5. A mask
// that selects no face still returns true. Every early return comes before the camera's own fields
// are changed.
bool Camera::RenderToCubemap(Texture* texture, uint32_t faceMask)
{
    Cubemap* cubemap =
        texture != nullptr && texture->IsDerivedFrom<Cubemap>() ? static_cast<Cubemap*>(texture) : nullptr;
    RenderTexture* cubeTarget =
        texture != nullptr && texture->IsDerivedFrom<RenderTexture>() ? static_cast<RenderTexture*>(texture) : nullptr;
    const int32_t id = GetInstanceID();
    if (cubemap != nullptr)
    {
        // The faces are read back into the cubemap's image in memory, so that image has to be
        // accessible.
        if (!cubemap->IsReadable())
        {
            ErrorStringObject("Unable to render to cubemap, make sure it's marked as'Readable'", id);
            return false;
        }
        if (!IsRenderableCubemapFormat(cubemap->GetTextureFormat()))
        {
            ErrorStringObject("Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, "
                              "RGBAFloat or RGBAHalf",
                              id);
            return false;
        }
    }
    else if (cubeTarget != nullptr)
    {
        if (cubeTarget->GetDimension() != kTexDimCube)
        {
            ErrorStringObject("Render texture must be a cubemap", id);
            return false;
        }
    }
    else
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", id);
        return false;
    }
    // Without a device the call fails quietly, unlike the argument errors above, which are logged.
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    const int colorFormat = cubemap != nullptr ? device.GetDefaultRenderTextureFormat() : cubeTarget->GetColorFormat();
    // The call may come from inside a frame or outside one. Only a frame begun here is ended here,
    // on each way out.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }
    UpdateSceneForCulling();
    const int size = cubemap != nullptr ? cubemap->GetDataWidth() : cubeTarget->GetWidth();
    const GraphicsCaps& caps = GetGraphicsCaps();
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // A face the device could not hold as a cube, or a format it cannot draw into, has no temporary.
    const bool servable = size > 0 && size <= caps.maxCubeMapSize && colorFormat >= 0 &&
                          colorFormat < kRenderTextureFormatSlotCount && caps.supportsRenderTextureFormat[colorFormat];
    // The temporary takes the cube target's sample count, while a cubemap read back on the CPU
    // gets a single-sampled one.
    RenderTexture* temporary = servable && pool != nullptr
                                   ? pool->GetTempBuffer(size, size, kDepthFormat24, colorFormat, 0, 0, 0,
                                                         cubeTarget != nullptr ? cubeTarget->GetAntiAliasing() : 1)
                                   : nullptr;
    // Past this check the pool is known to be non-null, which the release at the end relies on.
    if (temporary == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", id);
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    RenderStateSnapshot snapshot;
    snapshot.Save(device);
    RenderTexture* previousTarget = GetTargetTexture();
    RenderTexture* previousCurrent = m_CurrentTargetTexture;
    SetTargetTexture(temporary);
    {
        CameraStackScope stack(*this);
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(this);

        const int savedPath = m_RenderingPath;
        const float savedFieldOfView = m_FieldOfView;
        const float savedAspect = m_Aspect;
        const bool savedImplicitAspect = m_ImplicitAspect;
        // Paths 1 and 3 are left as the camera has them. Any other result, such as the light
        // pre-pass path 2, is replaced by 1 for these six renders.
        const int calculated = CalculateRenderingPath(*this, m_RenderingPath);
        if (calculated != 1 && calculated != 3)
            m_RenderingPath = 1;
        // With 90 degrees and a square aspect, half the view's width equals its distance (tan 45 =
        // 1), so neighbouring faces meet exactly at the cube's edges.
        m_FieldOfView = 90.0f;
        m_Aspect = 1.0f;
        m_ImplicitAspect = false;
        // The fields were written directly, so the cached projection has to be marked stale by
        // hand.
        MarkProjectionDirty();

        const bool savedInvertWinding = device.GetInvertWinding();
        // An upright view along +Z would be diag(1, 1, -1), while the table has diag(1, -1, -1).
        // One flipped axis mirrors the picture and reverses triangle winding, so without this
        // culling would drop the front faces.
        device.SetInvertWinding(true);
        const Vector3f position = GetPosition();
        if (cubeTarget != nullptr)
            cubeTarget->CreateIfNeeded();
        for (int face = 0; face < 6; ++face)
        {
            if ((faceMask & (1u << face)) == 0)
                continue;
            // Set again for each face, because the image effect methods reassign this field.
            m_CurrentTargetTexture = temporary;
            SetWorldToCameraMatrix(FaceView(face, position));
            // Each face looks another way, so its culling results cannot be shared with the next.
            CullResults results;
            CustomCull(kCullFlagDisabledCamera | kCullFlagLightsAndShadows, results);
            UpdateVelocity();
            RenderCamera(results, kRenderFlagDisabledCamera | kRenderFlagSetupViewport);
            m_IntermediateRenderers.Clear(0);
            if (cubemap != nullptr)
            {
                // ReadPixels reads from the active target, which rendering the face may have
                // changed.
                RenderTexture::SetActive(temporary);
                cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, 0);
            }
            else if (!ImageFilters::CopyIntoCubeFace(*temporary, *cubeTarget, face))
            {
                // The old contents of the face may be discarded, since the draw covers all of it.
                RenderTexture::SetActive(cubeTarget, 0, face, 0,
                                         RenderTexture::kSetActiveDontCareColor |
                                             RenderTexture::kSetActiveDontCareDepth);
                device.ResetActiveTargetsClearedFlag();
                Material* copy = ImageFilters::GetCopyMaterial(ImageFilters::kCopyPlain);
                PassContext* context = GetGlobalPassContextPtr();
                if (copy != nullptr && context != nullptr)
                    ImageFilters::BlitMaterial(*context, temporary, cubeTarget, 0, *copy, -1,
                                               ImageFilters::kBlitSetRenderTarget, face, Vector2f(1.0f, 1.0f),
                                               Vector2f(0.0f, 0.0f));
            }
        }

        ResetWorldToCameraMatrix();
        MarkProjectionDirty();
        m_RenderingPath = savedPath;
        m_FieldOfView = savedFieldOfView;
        m_Aspect = savedAspect;
        m_ImplicitAspect = savedImplicitAspect;
        SetTargetTexture(previousTarget);
        m_CurrentTargetTexture = previousCurrent;
        snapshot.Restore(device);
        device.SetInvertWinding(savedInvertWinding);
        // Released after the camera has its former targets back, so that neither field points at a
        // texture the pool may hand out again.
        pool->ReleaseTempBuffer(temporary);
        // One update after the loop serves all the faces read into the image.
        if (cubemap != nullptr)
            cubemap->UpdateImageData();
    }
    if (beganFrame)
        device.EndFrame();
    return true;
}
