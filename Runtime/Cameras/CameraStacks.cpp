/*
 * Groups neighbouring cameras that share a target into stacks and decides where each stack draws:
 * the back buffer, the camera's own target, a pooled intermediate texture or the VR eye textures.
 * BuildCameraStacks gathers the needs of the cameras, Setup copies them into a
 * CameraStackRenderingState and ChooseTargetType turns them into one target type, which the other
 * methods branch on. Textures are taken from the pool on first request and held until
 * ReleaseStackTextures. CameraStackScope does the same for a single camera rendered on its own and
 * puts the render manager's previous camera and state back at the end.
 */
#include "Runtime/Cameras/CameraStacks.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/VRInterfaces.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cmath>

namespace
{
// Floating-point render-texture formats the tier's HDR mode picks.
constexpr int kRTFormatHalf = 2;
constexpr int kRTFormatPackedFloat = 22;

// Stacks hold instance IDs, so a camera destroyed after the stacks were built resolves to null
// here instead of leaving a dangling pointer. ID 0 and objects that are not cameras also give
// null.
Camera* ResolveCamera(int32_t id)
{
    Object* o = id != 0 ? InstanceIDToObjectNoLoad(id) : nullptr;
    return o != nullptr && o->IsDerivedFrom<Camera>() ? static_cast<Camera*>(o) : nullptr;
}

bool TierUsesHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetCurrentTierSettings().useHDR;
}

// Asks for the path the camera really gets, which may differ from its setting. Paths 2 and 3 count
// as deferred.
bool IsDeferred(const Camera& camera)
{
    const int path = CalculateRenderingPath(camera, camera.GetRenderingPath());
    return path == 2 || path == 3;
}

// Filters count only where the device runs them: elsewhere nothing would copy the intermediate out.
bool HasImageFiltersOrForcesTexture(const Camera& camera)
{
    return (camera.HasImageFilters() && ImageFilters::DeviceSupportsImageEffects()) || camera.GetForceIntoRT();
}
} // namespace

// The viewport is compared exactly, so the smallest difference starts a new stack.
// colorBufferCount needs no test, because DescribeCameraTarget derives it from the buffers
// compared below.
bool CameraTargetDescription::operator==(const CameraTargetDescription& o) const
{
    if (targetDisplay != o.targetDisplay || stereo != o.stereo || viewport.x != o.viewport.x ||
        viewport.y != o.viewport.y || viewport.width != o.viewport.width || viewport.height != o.viewport.height ||
        targetTexture != o.targetTexture || depthBuffer != o.depthBuffer)
        return false;
    return std::equal(colorBuffers, colorBuffers + 8, o.colorBuffers);
}

CameraTargetDescription DescribeCameraTarget(const Camera& camera)
{
    CameraTargetDescription d;
    d.viewport = camera.GetNormalizedViewportRect();
    d.targetTexture = camera.GetTargetTexture();
    d.stereo = camera.GetStereoEnabled();
    for (int i = 0; i < 8; ++i)
    {
        d.colorBuffers[i] = camera.GetTargetColorBuffer(i);
        // Only surfaces other than the back buffer are counted. A camera aimed explicitly at the
        // back buffer keeps a count of 0, and ChooseTargetType treats it like one without explicit
        // buffers.
        if (d.colorBuffers[i] != nullptr && d.colorBuffers[i]->backBuffer == 0)
            ++d.colorBufferCount;
    }
    d.depthBuffer = camera.GetTargetDepthBuffer();
    d.targetDisplay = camera.GetTargetDisplay();
    return d;
}

// Keeps the order of cameraIDs, which is the drawing order, and joins a camera only to the stack
// directly before it. Targets X, X, Y, X therefore give three stacks, because moving the last
// camera up would change what it draws over. Dead and disabled cameras are skipped and do not
// split a stack.
void BuildCameraStacks(const dynamic_array<int32_t>& cameraIDs, std::vector<CameraStack>& stacks)
{
    stacks.clear();
    for (int32_t id : cameraIDs)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        const CameraTargetDescription description = DescribeCameraTarget(*camera);
        if (stacks.empty() || stacks.back().description != description)
            stacks.emplace_back();
        CameraStack& stack = stacks.back();
        stack.cameras.push_back(id);
        // One camera's need becomes the need of the whole stack, since all its cameras draw into
        // the same target.
        stack.needsIntermediate = stack.needsIntermediate || HasImageFiltersOrForcesTexture(*camera);
        stack.hdr = stack.hdr || camera->GetHDR();
        stack.msaa = stack.msaa || camera->GetAllowMSAA();
        stack.hasCommandBuffers = stack.hasCommandBuffers || camera->HasCommandBuffers();
        stack.deferred = stack.deferred || IsDeferred(*camera);
        stack.description = description;
    }
    // The global limits are applied once the stacks are complete. A single deferred camera turns
    // multisampling off for its whole stack, and HDR survives only if the current tier allows it.
    const bool tierHDR = TierUsesHDR();
    const bool multisampling = GetQualityAntiAliasing() > 1;
    for (CameraStack& stack : stacks)
    {
        stack.msaa = stack.msaa && !stack.deferred && multisampling;
        stack.hdr = stack.hdr && tierHDR;
    }
}

void CameraStackRenderingState::Reset()
{
    // The textures go back to the pool first, while their pointers are still held.
    ReleaseStackTextures();
    m_TargetType = kStackTargetBackBuffer;
    m_CurrentCamera = m_FirstCamera = m_LastCamera = nullptr;
    m_LeftEyeCamera = m_RightEyeCamera = nullptr;
    m_EyeIndex = 0;
    m_Description = CameraTargetDescription();
    m_NeedsIntermediate = m_HDR = m_Deferred = m_MSAA = m_FirstStack = m_HasCommandBuffers = false;
    m_IntermediateFinished = false;
    m_Cameras.clear();
}

// Takes over a built stack without creating textures. It does not touch held textures, the eye
// index or m_IntermediateFinished, so a state that was used before needs Reset first.
void CameraStackRenderingState::Setup(const CameraStack& stack, bool firstStack)
{
    m_NeedsIntermediate = stack.needsIntermediate;
    m_HDR = stack.hdr;
    m_Deferred = stack.deferred;
    m_MSAA = stack.msaa;
    m_HasCommandBuffers = stack.hasCommandBuffers;
    m_Description = stack.description;
    m_Cameras = stack.cameras;
    ChooseEyeCameras(stack);
    m_FirstStack = firstStack;
    m_FirstCamera = stack.cameras.empty() ? nullptr : ResolveCamera(stack.cameras.front());
    m_LastCamera = stack.cameras.empty() ? nullptr : ResolveCamera(stack.cameras.back());
    // Comes last because the choice reads the fields set above, m_FirstStack among them.
    ChooseTargetType();
}

// Finds the pair of cameras that draw one eye each at the end of a stack. The last camera's target
// eye (1 left, 2 right) decides, and a stereo camera just before it gets the other eye whatever
// its own setting. If the last camera targets neither eye alone, both stay null.
void CameraStackRenderingState::ChooseEyeCameras(const CameraStack& stack)
{
    m_LeftEyeCamera = m_RightEyeCamera = nullptr;
    Camera* last = stack.cameras.empty() ? nullptr : ResolveCamera(stack.cameras.back());
    if (last == nullptr)
        return;
    if (last->GetTargetEye() == 1)
        m_LeftEyeCamera = last;
    else if (last->GetTargetEye() == 2)
        m_RightEyeCamera = last;
    Camera* before = stack.cameras.size() >= 2 ? ResolveCamera(stack.cameras[stack.cameras.size() - 2]) : nullptr;
    if (before == nullptr || !before->GetStereoEnabled())
        return;
    if (m_LeftEyeCamera == last)
        m_RightEyeCamera = before;
    else if (m_RightEyeCamera == last)
        m_LeftEyeCamera = before;
}

void CameraStackRenderingState::SetupForCamera(Camera& camera)
{
    m_NeedsIntermediate = HasImageFiltersOrForcesTexture(camera);
    m_HDR = camera.GetHDR() && TierUsesHDR();
    m_Deferred = IsDeferred(camera);
    m_MSAA = !m_Deferred && camera.GetAllowMSAA() && GetQualityAntiAliasing() > 1;
    m_HasCommandBuffers = camera.HasCommandBuffers();
    m_Description = DescribeCameraTarget(camera);
    // The camera must be set before GetStackTarget below, which sizes an intermediate by its pixel
    // rectangle.
    m_CurrentCamera = m_FirstCamera = m_LastCamera = &camera;
    ChooseTargetType();
    camera.SetCurrentTargetTexture(GetStackTarget());
}

// Stereo is decided first, then a target texture, then explicit buffers, and the back buffer is
// what remains. The order matters: each branch assumes that the earlier ones did not apply.
void CameraStackRenderingState::ChooseTargetType()
{
    if (m_Description.stereo)
    {
        const Rectf& v = m_Description.viewport;
        constexpr float kEpsilon = 0.000001f;
        const bool fullViewport = std::fabs(v.x) <= kEpsilon && std::fabs(v.y) <= kEpsilon &&
                                  std::fabs(v.width - 1.0f) <= kEpsilon && std::fabs(v.height - 1.0f) <= kEpsilon;
        const IVRModule* vr = GetVRModule();
        // Drawing straight into the eye textures works only for the first stack with a full
        // viewport and no special needs. Anything else goes through an intermediate of the
        // viewport's size.
        if (!fullViewport || m_NeedsIntermediate || m_HDR || m_Deferred || m_HasCommandBuffers || !m_FirstStack)
            m_TargetType = kStackTargetStereoIntermediate;
        else if (!m_MSAA || vr == nullptr)
            m_TargetType = kStackTargetStereoEyeTextures;
        else
        {
            const int dimension = vr->GetEyeTextureDesc().dimension;
            // A separate resolve is chosen only for multisampled eye textures of dimension 2 or 5
            // that the device does not resolve by itself; EndCameraStack then does it.
            const bool resolves = (dimension == 2 || dimension == 5) && vr->DeviceResolvesMultisampled(dimension);
            m_TargetType = (dimension == 2 || dimension == 5) && !resolves ? kStackTargetStereoResolve
                                                                           : kStackTargetStereoEyeTextures;
        }
        return;
    }
    if (RenderTexture* target = m_Description.targetTexture)
    {
        const int format = target->GetColorFormat();
        // HDR values would be clipped by a target that cannot hold them, so such a stack draws
        // elsewhere first. Filters alone do not force an intermediate for a target texture.
        if (m_HDR && !IsHDRRenderTextureFormat(format) && format != kRTFormatDefaultHDR)
            m_TargetType = kStackTargetIntermediate;
        else if (m_Deferred && target->GetAntiAliasing() > 1)
            m_TargetType = kStackTargetIntermediate;
        else
            m_TargetType = kStackTargetCameraTarget;
        return;
    }
    // Deferred is tested before the explicit buffers, so a deferred stack uses an intermediate
    // even when it has them. Forward cameras with explicit buffers draw into them directly,
    // filters or not.
    if (m_Deferred)
        m_TargetType = kStackTargetIntermediate;
    else if (m_Description.colorBufferCount > 0)
        m_TargetType = kStackTargetCameraTarget;
    else if (m_NeedsIntermediate || m_HDR)
        m_TargetType = kStackTargetIntermediate;
    else
        m_TargetType = kStackTargetBackBuffer;
}

// Creates the intermediate for both eyes on the first call and returns the one for the current
// eye. After a failure nothing is stored, so the next call tries again.
RenderTexture* CameraStackRenderingState::GetStereoIntermediate()
{
    const IVRModule* vr = GetVRModule();
    if (m_Intermediate == nullptr && vr != nullptr)
    {
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        const VREyeTextureDesc eye = vr->GetEyeTextureDesc();
        const Rectf viewport =
            m_FirstCamera != nullptr ? m_FirstCamera->GetNormalizedViewportRect() : Rectf{0, 0, 1, 1};
        RenderTextureDesc desc;
        // Scales the eye size by the viewport and rounds to the nearest pixel: 1001 wide at a
        // viewport width of 0.5 gives 501.
        desc.width = static_cast<int>(std::floor(static_cast<float>(eye.width) * viewport.width + 0.5f));
        desc.height = static_cast<int>(std::floor(static_cast<float>(eye.height) * viewport.height + 0.5f));
        if (pool == nullptr || desc.width <= 0 || desc.height <= 0)
            return nullptr;
        desc.depthFormat = kDepthFormat24;
        desc.colorFormat = GetCameraTargetFormat(m_HDR);
        desc.samples = m_MSAA ? GetQualityAntiAliasing() : 1;
        desc.flags &= ~kRTFlagSRGB;
        // Array eye textures get one array with a slice for each eye. Otherwise there are two
        // textures, and m_RightIntermediate being null is how the rest of the code tells the array
        // case apart.
        if (eye.dimension == 5)
        {
            desc.dimension = kTexDim2DArray;
            desc.volumeDepth = 2;
            m_Intermediate = pool->GetTempBuffer(desc);
        }
        else
        {
            m_Intermediate = pool->GetTempBuffer(desc);
            m_RightIntermediate = pool->GetTempBuffer(desc);
        }
    }
    return m_EyeIndex == 1 && m_RightIntermediate != nullptr ? m_RightIntermediate : m_Intermediate;
}

// Where the stack's cameras draw. Null means no texture: the back buffer, or explicit buffers,
// which Camera::SetActiveTargets then binds itself.
RenderTexture* CameraStackRenderingState::GetStackTarget()
{
    if (m_TargetType == kStackTargetCameraTarget)
        return m_Description.targetTexture;
    if (m_TargetType == kStackTargetStereoEyeTextures)
    {
        const IVRModule* vr = GetVRModule();
        return vr != nullptr ? vr->GetEyeTexture(m_EyeIndex) : nullptr;
    }
    if (m_TargetType == kStackTargetStereoIntermediate || m_TargetType == kStackTargetStereoResolve)
        return GetStereoIntermediate();
    if (m_TargetType != kStackTargetIntermediate)
        return nullptr;
    // After FinishIntermediateBefore the remaining cameras draw straight to the real target,
    // although the intermediate is held until the release.
    if (m_IntermediateFinished)
        return m_Description.targetTexture;
    if (m_Intermediate == nullptr)
    {
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        // The texture covers just the camera's pixel rectangle, so its origin is the viewport's
        // corner and not the screen's. An empty rectangle gets no texture.
        Camera* camera = m_CurrentCamera != nullptr ? m_CurrentCamera : m_FirstCamera;
        const RectInt pixels = camera != nullptr ? camera->GetPixelRect() : RectInt{0, 0, 0, 0};
        if (pool == nullptr || pixels.width <= 0 || pixels.height <= 0)
            return nullptr;
        RenderTextureDesc desc;
        desc.width = pixels.width;
        desc.height = pixels.height;
        desc.depthFormat = kDepthFormat24;
        desc.colorFormat = GetCameraTargetFormat(m_HDR);
        desc.samples = m_MSAA ? GetQualityAntiAliasing() : 1;
        desc.flags &= ~kRTFlagSRGB;
        // Without one the cameras draw to the screen and their filters skip (logged by the chain).
        m_Intermediate = pool->GetTempBuffer(desc);
    }
    return m_Intermediate;
}

// Where a camera's filtered result goes, as opposed to where it draws. It creates nothing, so it
// can return null if GetStackTarget was not called before. A set eyeFlag keeps the result in the
// intermediate even for the last camera.
RenderTexture* CameraStackRenderingState::GetStackFinalTarget(bool eyeFlag) const
{
    switch (m_TargetType)
    {
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetCameraTarget:
        // Explicit buffers: the texture owning colour buffer 0, for the last camera too (its
        // filters' result stays where the stack drew, never on the back buffer instead).
        if (m_Description.targetTexture == nullptr && m_CurrentCamera != nullptr)
            return m_CurrentCamera->GetCurrentTargetTexture();
        return m_Description.targetTexture;
    case kStackTargetIntermediate:
        if (m_IntermediateFinished)
            return m_Description.targetTexture;
        // Only the last camera carries the picture out to the real target; earlier results stay in
        // the intermediate for the next camera to draw over.
        if (!eyeFlag && m_CurrentCamera != nullptr && m_CurrentCamera == m_LastCamera)
            return m_CurrentCamera->GetTargetTexture();
        return m_Intermediate;
    default:
        break;
    }
    const IVRModule* vr = GetVRModule();
    RenderTexture* eyeTexture = vr != nullptr ? vr->GetEyeTexture(m_EyeIndex) : nullptr;
    RenderTexture* intermediate =
        m_EyeIndex == 1 && m_RightIntermediate != nullptr ? m_RightIntermediate : m_Intermediate;
    switch (m_TargetType)
    {
    // The result stays multisampled here, and EndCameraStack resolves it into the eye textures
    // later.
    case kStackTargetStereoResolve:
        return intermediate;
    case kStackTargetStereoEyeTextures:
        return eyeTexture;
    case kStackTargetStereoIntermediate:
    {
        // With one camera for each eye, both have to write out to their eye texture, not just the
        // last one in the stack.
        const bool eyeCamera =
            m_CurrentCamera != nullptr && (m_CurrentCamera == m_LeftEyeCamera || m_CurrentCamera == m_RightEyeCamera);
        if (eyeFlag || (!eyeCamera && m_CurrentCamera != m_LastCamera))
            return intermediate;
        return eyeTexture;
    }
    default:
        ErrorString(Format("Unknown camera stack stereo target type: %d.", m_TargetType).c_str());
        return nullptr;
    }
}

// Leaves the intermediate early when no later camera needs it. In a stack of A with filters
// followed by plain B and C, the call for A returns true: A's result goes to the back buffer and B
// and C draw there directly, which saves a final copy. HDR, multisampling, deferred, command
// buffers or a target texture rule this out.
bool CameraStackRenderingState::FinishIntermediateBefore(const Camera& camera)
{
    const Rectf& v = m_Description.viewport;
    // A full viewport: a camera's pixels land where they would have been copied (no offset).
    if (m_TargetType != kStackTargetIntermediate || m_IntermediateFinished || m_Intermediate == nullptr ||
        &camera == m_LastCamera || m_HDR || m_MSAA || m_Deferred || m_HasCommandBuffers ||
        m_Description.targetTexture != nullptr || v.x != 0.0f || v.y != 0.0f || v.width != 1.0f || v.height != 1.0f ||
        !ImageFilters::DeviceSupportsImageEffects())
        return false;
    const auto at = std::find(m_Cameras.begin(), m_Cameras.end(), camera.GetInstanceID());
    if (at == m_Cameras.end())
        return false;
    for (auto later = at + 1; later != m_Cameras.end(); ++later)
    {
        const Camera* next = ResolveCamera(*later);
        // A camera that clears nothing draws over the intermediate's depth.
        if (next == nullptr || next->HasImageFilters() || next->GetForceIntoRT() ||
            next->GetClearFlags() == kCameraClearNothing)
            return false;
    }
    // This flag is what redirects both GetStackTarget and GetStackFinalTarget from now on; only
    // Reset clears it.
    m_IntermediateFinished = true;
    return true;
}

RenderTexture* CameraStackRenderingState::GetStackFinalTargetForEvents() const
{
    // Relies on the stereo target types having the highest values of the enumeration.
    if (m_TargetType >= kStackTargetStereoIntermediate)
    {
        const IVRModule* vr = GetVRModule();
        return vr != nullptr ? vr->GetEyeTexture(m_EyeIndex) : nullptr;
    }
    if (m_TargetType == kStackTargetBackBuffer || m_CurrentCamera == nullptr)
        return nullptr;
    return m_CurrentCamera->GetTargetTexture();
}

// Returns one pooled texture for each type, made on the first request. Size, format and samples
// count only then: a later request for the same type gets the existing texture whatever it asks
// for. The active target is not pooled and is looked up afresh.
RenderTexture* CameraStackRenderingState::GetTemporaryBuiltinRenderTexture(int type, int width, int height,
                                                                           int depthFormat, int colorFormat,
                                                                           uint32_t creationFlags, int readWrite,
                                                                           int samples, int vrUsage)
{
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    if (type == kRTRefActiveTarget)
        return RenderTexture::GetActive(0);
    // The bit records that a type was asked for, not that it exists. A failed creation is thus
    // logged once and gives null until the textures are released. The type count must not exceed
    // 32, the width of the shifted value.
    const uint32_t bit = 1u << type;
    if ((m_BuiltinTempsAsked & bit) != 0)
        return m_BuiltinTemps[type];
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(width, height, depthFormat, colorFormat,
                                                                   creationFlags, readWrite, vrUsage, samples)
                                             : nullptr;
    if (texture == nullptr)
        WarningString(Format("Failed to create temporary builtin render texture (type %i size %ix%i color format %i "
                             "depth format %i)",
                             type, width, height, colorFormat, depthFormat)
                          .c_str());
    m_BuiltinTemps[type] = texture;
    m_BuiltinTempsAsked |= bit;
    return texture;
}

// Looks a target up without creating it. The camera target comes from the camera itself, the
// others from the stack being rendered, so outside a stack they are null.
RenderTexture* GetBuiltinRenderTarget(const Camera& camera, int index)
{
    if (index == kRTRefCameraTarget)
        return camera.GetCurrentTargetTexture();
    const RenderManager* manager = GetRenderManagerPtr();
    const CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentStackState() : nullptr;
    return stack != nullptr ? stack->GetBuiltinTemp(index) : nullptr;
}

RenderTexture* CameraStackRenderingState::GetBuiltinTemp(int type) const
{
    if (type == kRTRefActiveTarget)
        return RenderTexture::GetActive(0);
    return type >= 0 && type < kBuiltinRenderTextureTypeCount ? m_BuiltinTemps[type] : nullptr;
}

// Returns what is held to the pool and nulls the pointers, so a second call releases nothing
// twice. Clearing the mask lets the built-in textures be requested again.
void CameraStackRenderingState::ReleaseStackTextures()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (RenderTexture*& texture : m_BuiltinTemps)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    m_BuiltinTempsAsked = 0;
    for (RenderTexture** intermediate : {&m_Intermediate, &m_RightIntermediate})
    {
        if (*intermediate != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(*intermediate);
        *intermediate = nullptr;
    }
}

// Remembers the manager's camera and stack state and puts its own in place before the camera is
// set up. Scopes nest, so they must end in reverse order for the right state to come back.
CameraStackScope::CameraStackScope(Camera& camera)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
    {
        m_PreviousCamera = manager->GetCurrentCamera();
        m_PreviousState = manager->GetCurrentStackState();
        manager->SetCurrentCamera(&camera);
        manager->SetCurrentStackState(&m_State);
    }
    m_State.SetupForCamera(camera);
}

CameraStackScope::~CameraStackScope()
{
    // The textures are released while this state still exists, before the outer state becomes
    // current again.
    m_State.ReleaseStackTextures();
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        manager->SetCurrentCamera(m_PreviousCamera);
        manager->SetCurrentStackState(m_PreviousState);
    }
}

// Mode 2 without support for the packed format falls through to the half format, as does any other
// mode. The default format is used when HDR is off, in the tier or by argument, or when the half
// format is missing too.
int GetCameraTargetFormat(bool hdr)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (hdr && settings != nullptr && settings->GetCurrentTierSettings().useHDR)
    {
        const int mode = settings->GetCurrentTierSettings().hdrMode;
        if (mode == 1 && caps.supportsRenderTextureFormat[kRTFormatHalf])
            return kRTFormatHalf;
        if (mode == 2 && caps.supportsRenderTextureFormat[kRTFormatPackedFloat])
            return kRTFormatPackedFloat;
        if (caps.supportsRenderTextureFormat[kRTFormatHalf])
            return kRTFormatHalf;
    }
    return kRTFormatDefault;
}

int GetQualityAntiAliasing()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // A quality setting of 0 becomes 1, so the result can be used directly as a sample count;
    // values above 8 are cut to 8.
    return quality != nullptr ? std::clamp(quality->GetCurrent().antiAliasing, 1, 8) : 1;
}

void CameraStackRenderingState::EndCameraStack()
{
    // Only the stereo target types (3-5) have work here, and they need a VR module.
    IVRModule* vr = GetVRModule();
    if (m_TargetType <= kStackTargetBackBuffer || vr == nullptr)
        return;
    if (m_TargetType == kStackTargetStereoResolve)
    {
        RenderTexture* left = vr->GetEyeTexture(0);
        RenderTexture* right = vr->GetEyeTexture(1);
        if (m_Intermediate != nullptr && left != nullptr)
        {
            RenderTexture::SetActive(m_Intermediate);
            m_Intermediate->ResolveInto(*left);
        }
        const bool mirror = m_CurrentCamera != nullptr && m_CurrentCamera->GetStereoMirrorMode();
        // The right eye is skipped when it shares the left one's texture, when there is no second
        // intermediate, as with arrays, or when the camera mirrors one eye.
        if (m_RightIntermediate != nullptr && right != nullptr && right != left && !mirror)
        {
            RenderTexture::SetActive(m_RightIntermediate);
            m_RightIntermediate->ResolveInto(*right);
        }
    }
    // The module hears about the camera only after the resolves above have filled the eye
    // textures, and the stereo frame is ended last.
    if (m_CurrentCamera != nullptr)
        vr->CameraFinished(*m_CurrentCamera);
    vr->EndStereoFrame();
}
