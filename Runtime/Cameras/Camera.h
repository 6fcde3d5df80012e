#pragma once
// The camera component (class 20): one viewpoint's view and projection, the part of its target it
// covers, what it clears, which layers it sees and where its picture goes (the screen of a
// display, a render texture or explicit surfaces). Matrices are cached with dirty flags; a matrix
// set by a script stays explicit until reset. While enabled on an active game object the camera
// is in the render manager's lists. Culling, the render step and script rendering are in
// CameraRender.cpp. Main thread only.
#include "Runtime/Cameras/Shadows/ShadowMapCache.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Modules/ImageFilterHooks.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

#include <cstdint>

class CameraStackScope;
class GfxDevice;
class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class Texture;
struct CullResults;
struct SkyboxView;

enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// What a camera is for (bit values). A preview camera's script render skips the before-render step.
enum CameraType : int
{
    kCameraTypeGame = 1,
    kCameraTypePreview = 4,
};

// Render flags of the render step and the loops.
enum CameraRenderFlags : int
{
    kRenderFlagDisabledCamera = 1 << 0, // render even when disabled
    kRenderFlagSetupViewport = 1 << 2,  // set viewport and targets during set-up
    kRenderFlagKeepDeviceState = 1 << 4,
    kRenderFlagSkipCallbacks = 0x40, // no OnPreRender, OnPostRender or GUI layer
};

// Culling request flags.
enum CameraCullFlags : int
{
    kCullFlagDisabledCamera = 1 << 0,
    kCullFlagOcclusion = 1 << 1,
    kCullFlagLightsAndShadows = 1 << 2,
    kCullFlagStereo = 1 << 3,
};

// The points of a camera's render where the command buffers of its event lists run. The G-buffer,
// lighting, final-pass and reflection events belong to the deferred and light pre-pass loops,
// which do not exist here: their buffers never run.
enum CameraEvent : int
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
};

// Integer pixel rectangle of a float one: x and y floored after adding 0.5, the far edges
// truncated after adding 0.5; every value clamped to [0, 2^32 - 1] with NaN as 0 before the
// conversion (the far edges; the near ones may be negative).
RectInt RoundRectToPixels(const Rectf& rect);
// A float pixel size as an unsigned count: clamped to [0, 2^32 - 1], NaN as 0.
uint32_t ClampPixelSize(float value);

// Clears the rectangle of the active target (by scissor) for a clear type (CameraClearFlags):
// skybox clears depth and stencil when a sky will be drawn over the colour, everything without
// one; solid colour everything; depth only depth and stencil; nothing nothing. colorOnly keeps
// depth and stencil. Depth clears to 1, stencil to 0.
void ClearCameraTarget(uint32_t type, const ColorRGBAf& color, bool hasSkybox, bool colorOnly, const Rectf& rect);
// GL.ClearWithSkybox: the camera's sky drawn with its plain projection, after a depth clear when
// asked; nothing without a camera or a sky.
void ClearWithSkybox(bool clearDepth, const Camera* camera);

// The matrices a render sets up: the camera's view, projection and world position as it reports
// them when they are taken (dirty matrices rebuilt first).
struct CameraRenderingParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

class Camera : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Camera(MemLabel label);
    ~Camera() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static const char* GetTypeString() { return "Camera"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();
    static void CleanupClass();

    // ---- Matrices ----
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    // The inverses are cached beside the matrices and taken again only after those change.
    const Matrix4x4f& GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    CameraRenderingParams GetRenderMatrices() const;
    // The projection without an oblique near plane, its near plane moved to nearOverride.
    Matrix4x4f GetNonObliqueProjectionMatrix(float nearOverride) const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetClipToWorldMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    // The transform moved.
    void MarkViewDirty();
    bool IsViewImplicit() const { return m_ImplicitView; }
    bool IsProjectionImplicit() const { return m_ImplicitProjection; }
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    // Recomputes the view when due, stores the device projection x view and drops the
    // non-jittered projection (it holds for one frame).
    void UpdatePreviousViewProjection();
    // The projection supplied from outside without jitter while set, else the projection.
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const;
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    bool GetUseProjectionForTransparent() const { return m_UseProjectionForTransparent; }
    void SetUseProjectionForTransparent(bool on) { m_UseProjectionForTransparent = on; }

    // View, projection and non-oblique projection with their implicit flags, copied out and back
    // around a render that changes them; restoring marks every matrix dirty.
    struct MatrixState
    {
        Matrix4x4f view, projection, nonObliqueProjection;
        bool implicitView = true, implicitProjection = true, implicitNonOblique = true;
    };
    void SaveMatrixState(MatrixState& out) const;
    void RestoreMatrixState(const MatrixState& in);
    Vector3f GetPosition() const;

    // ---- Viewport and pixels ----
    // (0, 0, width, height) of the target in pixels.
    Rectf GetTargetRect(bool stereoAware) const;
    // The viewport in target pixels, clipped to the target.
    Rectf GetScreenViewportRect() const;
    RectInt GetPixelRect() const { return RoundRectToPixels(GetScreenViewportRect()); }
    // No stereo module exists: never.
    // Stereo: the VR module is there, renders stereo and the camera targets an eye; a camera with
    // a target texture only while it renders its eyes into it (or as a type 8 camera).
    bool GetStereoEnabled() const;
    // The eye's view and projection: the VR module's while stereo is on, else the stored ones.
    const Matrix4x4f& GetStereoViewMatrix(int eye) const;
    const Matrix4x4f& GetStereoProjectionMatrix(int eye) const;
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    bool IsValidToRender() const;

    // ---- Conversions ----
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& s) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v) const;
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    Ray ScreenPointToRay(const Vector3f& s) const;
    Vector3f ViewportToCameraPoint(const Vector3f& v) const;
    float GetFarPlaneWorldWidth() const;

    // ---- Settings ----
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera in the render manager when it is in its lists.
    void SetDepth(float depth);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool on);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    int GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int display) { m_TargetDisplay = display; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors need depth: bit 2 without bit 0 adds bit 0 (with a warning).
    void SetDepthTextureMode(int mode);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool on) { m_LayerCullSpherical = on; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    // Opaque sort of the render loops: 0 the device's choice, 1 front to back, 2 no depth sort.
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    // The transparency sort the loops use: the graphics settings' while the camera takes its sort
    // settings from them, else the camera's own (both copied from the settings at reset).
    int GetTransparencySortMode() const;
    Vector3f GetTransparencySortAxis() const;
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }
    bool GetSortSettingsFromGraphicsSettings() const { return m_SortSettingsFromGraphicsSettings; }
    void SetSortSettingsFromGraphicsSettings(bool on) { m_SortSettingsFromGraphicsSettings = on; }
    bool GetClearStencilAfterLighting() const { return m_ClearStencilAfterLighting; }
    void SetClearStencilAfterLighting(bool on) { m_ClearStencilAfterLighting = on; }
    bool GetTargetDepthOverride() const { return m_TargetDepthOverride; }
    void SetTargetDepthOverride(bool on) { m_TargetDepthOverride = on; }
    // The current target has an HDR colour format (set per render).
    bool GetUsingHDRTarget() const { return m_UsingHDRTarget; }
    void SetUsingHDRTarget(bool on) { m_UsingHDRTarget = on; }
    int GetCameraType() const { return m_CameraType; }
    void SetCameraType(int type) { m_CameraType = type; }
    bool GetHDR() const { return m_HDR; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    bool GetForceIntoRT() const { return m_ForceIntoRT; }

    // ---- Targets ----
    PPtr<RenderTexture> GetTargetTexturePPtr() const { return m_TargetTexture; }
    RenderTexture* GetTargetTexture() const;
    // Leaves and re-joins the render manager when in its lists (moves between on- and off-screen).
    void SetTargetTexture(RenderTexture* texture);
    // Explicit colour and depth surfaces (null colour: the back buffer); count 1-8.
    void SetTargetBuffers(const RenderSurfaceHandle* colors, int count, RenderSurfaceHandle depth);
    RenderSurfaceHandle GetTargetColorBuffer(int index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    // Targets using either surface go back to the back buffer (the surface is going away).
    void ForgetTargetSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

    // ---- Culling and rendering (CameraRender.cpp) ----
    // What the render step calls with the culling results once targets are set up.
    class PerformRenderFunction
    {
      public:
        virtual ~PerformRenderFunction() = default;
        virtual void operator()(Camera& camera, int renderingPath, CullResults& results) = 0;
    };
    // The render loops (the dispatcher over the culling result's scene): what the render step and
    // the eye render function draw with unless given another; one shared instance.
    class DefaultPerformRenderFunction : public PerformRenderFunction
    {
      public:
        void operator()(Camera& camera, int renderingPath, CullResults& results) override;
        static DefaultPerformRenderFunction& Get();
    };

    // What a stereo render draws each eye with (CameraStereo.cpp): the default renders the eye
    // through RenderCamera with the default render function; a null camera or null results draw
    // nothing.
    class PerformEyeRenderFunction
    {
      public:
        virtual ~PerformEyeRenderFunction() = default;
        virtual void operator()(Camera* camera, CullResults* results, uint32_t renderFlags) = 0;
    };
    class DefaultPerformEyeRenderFunction : public PerformEyeRenderFunction
    {
      public:
        void operator()(Camera* camera, CullResults* results, uint32_t renderFlags) override;
    };
    // One cull for both eyes: a stereo camera with implicit stereo matrices targeting both eyes, or
    // a mirror-mode camera.
    bool UsesCombinedStereoCulling() const;
    // A VR module reporting single-pass rendering, stereo on and the player's single-pass path.
    bool UsesSinglePassStereo() const;
    // The eyes a stereo render covers, [first, end): target eye bit 0 the left (0), bit 1 the
    // right (1); mirror mode eye 0 only.
    static void GetStereoEyeRange(int targetEye, bool mirrorMode, int& first, int& end);
    // The per-eye render: the eyes of the target eye (or eye 0 in mirror mode) culled once for both
    // or once each, then drawn by `function` with each eye's matrices between the module's begin
    // and end of the eye; the camera's matrices, viewport, aspect and target come back. Without a
    // VR module it stops after saving the matrix state and viewport (nothing is culled or drawn);
    // the stereo-into-target flag it raised stays set.
    void RenderStereo(int renderFlags, int cullFlags, PerformEyeRenderFunction* function);
    bool GetStereoIntoTarget() const { return m_StereoIntoTarget; }
    int GetTargetEye() const { return m_TargetEye; }
    void SetTargetEye(int eye) { m_TargetEye = eye; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    void SetStereoMirrorMode(bool on) { m_StereoMirrorMode = on; }

    // Render-manager culling: request flags = extraFlags | 4 (| 2 with occlusion culling).
    void Cull(CullResults& results, int extraFlags = 0);
    // The replacement is the request's (a shader and its tag ID), else the camera's own when its
    // shader resolves (its tag name made an ID at every cull).
    void CustomCull(int requestFlags, CullResults& results, Shader* replacement = nullptr, int32_t replacementTag = 0);
    void CalculateCullingParameters(CullResults& results) const;
    // `params` null: the matrices are taken at the set-up, after "OnPreRender"; the eye render
    // passes the eye's, taken before.
    void RenderCamera(CullResults& results, int renderFlags, PerformRenderFunction* function = nullptr,
                      const CameraRenderingParams* params = nullptr);
    // Script-driven: saves the device state, culls, renders with renderFlags | 1, restores.
    void Render(int renderFlags = kRenderFlagSetupViewport, PerformRenderFunction* function = nullptr);
    // The same with a replacement shader and tag name: every material slot draws with the
    // replacement's sub-shader whose tag value equals the material's (none: the slot is not drawn);
    // the script callbacks are skipped (flag 0x40), as are the OnRenderObject calls.
    void RenderWithReplacement(Shader* shader, const char* tag, int renderFlags = kRenderFlagSetupViewport);
    // The camera's own replacement, used by every cull while its shader is alive; 0 clears it.
    void SetReplacementShader(int32_t shaderInstanceID, const char* tag);
    int32_t GetReplacementShaderID() const { return m_ReplacementShader.GetInstanceID(); }
    void CleanupAfterRendering(CullResults* results);
    // The faces of the mask (bit f: face f, +X -X +Y -Y +Z -Z) rendered from the camera's position
    // into a readable cubemap of a drawable format or a cube render texture (CameraCubemap.cpp),
    // 90 degrees square, forward unless deferred; the camera's state comes back afterwards. False
    // (logged) for any other texture or when no temporary target can be had.
    bool RenderToCubemap(Texture* texture, uint32_t faceMask);
    void UpdateVelocity();
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // ---- Render set-up and clears ----
    void SetupRender(int renderFlags) { SetupRender(GetRenderMatrices(), renderFlags); }
    void SetupRender(const CameraRenderingParams& params, int renderFlags);
    void SetupViewport();
    // True when colour target 0 is the back buffer.
    bool SetActiveTargets();
    Rectf GetCameraViewportInTarget() const;
    void SetCameraShaderProps() { SetCameraShaderProps(GetRenderMatrices()); }
    void SetCameraShaderProps(const CameraRenderingParams& params);
    // "tarvo_CameraWorldClipPlanes0-5" from the device's current view and projection (after any
    // change of them while a camera renders, e.g. a shadow map's passes).
    static void UpdateCameraClipPlanes(GfxDevice& device);
    void Clear(bool colorOnly = false);
    // The enabled Skybox component's material, else the render settings' (FindSkyboxMaterial); null
    // when neither has a sky to draw.
    Material* GetSkyboxMaterial() const;
    // Where the sky is drawn around: the camera's position and perspective.
    SkyboxView GetSkyboxView() const;
    // The sky of a skybox clear, between the opaque and the transparent objects.
    void RenderSkybox();

    // ---- Depth textures (CameraDepthTextures.cpp) ----
    // "SOFTPARTICLES_ON" and the depth and depth-normals textures the camera's mode (and its path)
    // asks for, drawn from the culling results before the camera's own set-up.
    void UpdateDepthTextures(CullResults& results);
    void RenderDepthTexture(CullResults& results);
    void RenderDepthNormalsTexture(CullResults& results);
    // Both textures go back to the temporary pool.
    void ReleaseDepthTextures();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }

    // ---- Image filters (CameraImageEffects.cpp) ----
    // Inserted after the last filter whose execution order is not greater, so filters run in
    // ascending execution order and equal orders in joining order; a filter already listed (same
    // owner and function) moves.
    void AddImageFilter(const ImageFilter& filter);
    // Each running component of the game object registers its filters again (the image-filter
    // source): a camera added after its scripts hears them.
    void RegisterImageFiltersAgain();
    void RemoveImageFilter(const ImageFilter& filter);
    const dynamic_array<ImageFilter>& GetImageFilters(bool opaque) const { return m_ImageFilters[opaque ? 1 : 0]; }
    bool HasImageFilters() const { return !m_ImageFilters[0].empty() || !m_ImageFilters[1].empty(); }
    // The camera's target from its stack (a one-camera stack when none is current): an
    // intermediate texture that the last camera's normal chain puts on the final target when the
    // stack has filters, HDR or a deferred camera; the first camera of a stack that keeps colour
    // starts from the pixels already in the final target.
    void BeginImageEffectTarget();
    void PrimeIntermediateTarget();
    // The opaque chain (the dispatcher, after the skybox) and the normal one (after the render).
    void RenderOpaqueImageEffects();
    void RenderImageEffects();

    // Intermediate renderers only this camera culls and draws; cleared after it renders and when
    // it leaves the render manager.
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // The shadow maps of the current render, kept for its later loops; emptied after the render.
    ShadowMapCache& GetShadowCache() { return m_ShadowCache; }
    // Command buffers per camera event (CameraEvent); their execution state is reset after each
    // render, the buffers are released with the camera.
    CommandBufferEventLists& GetCommandBuffers() { return m_CommandBuffers; }
    bool HasCommandBuffers() const { return m_CommandBuffers.GetCommandBufferCount() > 0; }
    // The native render-event callbacks of `callbackEvent` (0 before the transparent objects, 1
    // before the opaque ones, 2 after the transparent ones), then the event's command buffers in
    // list order, each with its own save and restore of the device state. Draws get nodes in
    // `queue`; without one, in the render's scene queue (an empty queue outside a render).
    void RunCameraEvent(int event, RenderNodeQueue* queue = nullptr);
    typedef void (*RenderEventCallback)(Camera& camera, void* userData);
    void AddRenderEventCallback(int callbackEvent, RenderEventCallback callback, void* userData);
    void InvokeRenderEventCallbacks(int callbackEvent);

  private:
    friend struct CameraTestAccess;
    void MarkProjectionDirty();
    void CopySortSettingsFromGraphicsSettings();
    void UpdateViewIfNeeded() const;
    void RunAfterRender(int renderFlags);
    void RenderWithReplacementFunction(int renderFlags, PerformRenderFunction* function, Shader* replacement,
                                       int32_t replacementTag);
    // The LOD masks of this camera from the LOD group manager into the results (CameraLOD.cpp).
    void CalculateLODMasks(CullResults& results);
    bool IsInManager() const;

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonObliqueProjectionMatrix;
    mutable Matrix4x4f m_CullingMatrix;
    mutable Matrix4x4f m_CameraToWorldMatrix;
    mutable Matrix4x4f m_ClipToWorldMatrix;
    Matrix4x4f m_PreviousViewProjectionMatrix;
    Matrix4x4f m_NonJitteredProjectionMatrix;
    float m_FieldOfView = 60.0f;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffers[8] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceHandle m_TargetDepthBuffer = nullptr;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    PPtr<Shader> m_ReplacementShader;
    core::string m_ReplacementTag;
    uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    Rectf m_NormalizedViewPortRect;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float m_OrthographicSize = 5.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int32_t m_RenderingPath = -1;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    int32_t m_DepthTextureMode = 0;
    int32_t m_OpaqueSortMode = 0;
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int32_t m_CameraType = kCameraTypeGame;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;        // from the temporary pool while rendering
    RenderTexture* m_DepthNormalsTexture = nullptr; // likewise
    CameraStackScope* m_OwnStack = nullptr;         // while rendering outside any camera stack
    dynamic_array<ImageFilter> m_ImageFilters[2];   // normal, opaque
    IntermediateRendererList m_IntermediateRenderers;
    ShadowMapCache m_ShadowCache;
    CommandBufferEventLists m_CommandBuffers{kCameraCommandBufferEventCount};
    struct RenderEventCallbackEntry
    {
        RenderEventCallback function;
        void* userData;
        int32_t event;
    };
    dynamic_array<RenderEventCallbackEntry> m_RenderEventCallbacks{kMemRenderer};
    CullResults* m_RenderingResults = nullptr; // while the render step runs
    // Dirty: view, projection, world-to-clip, non-oblique projection.
    mutable bool m_DirtyView = true, m_DirtyProjection = true, m_DirtyWorldToClip = true, m_DirtyNonOblique = true;
    // Set whenever the matrix they invert is written (every drag ray would otherwise invert two).
    mutable bool m_DirtyCameraToWorld = true, m_DirtyClipToWorld = true;
    // Implicit (computed rather than set by a script).
    bool m_ImplicitView = true, m_ImplicitProjection = true, m_ImplicitNonOblique = true, m_ImplicitCulling = true,
         m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = true;
    bool m_AllowMSAA = true;
    bool m_ForceIntoRT = false;
    bool m_StereoMirrorMode = false;
    bool m_StereoIntoTarget = false;
    mutable Matrix4x4f m_StereoViewMatrices[2];
    mutable Matrix4x4f m_StereoProjectionMatrices[2];
    bool m_IsRendering = false;
    bool m_InRenderCall = false;
    bool m_IsCulling = false;
    bool m_SortSettingsFromGraphicsSettings = true;
    bool m_UseNonJitteredProjection = false;
    bool m_UseProjectionForTransparent = true;
    bool m_ClearStencilAfterLighting = false;
    bool m_TargetDepthOverride = false;
    bool m_UsingHDRTarget = false;
};

// Rows of the 3x3 view rotation of each cube face's render (faces +X, -X, +Y, -Y, +Z, -Z).
extern const float kCubeFaceViewBases[6][3][3];

// Every constructed camera (for render-texture and surface release).
const dynamic_array<Camera*>& GetCameraList();

// The scripting API's static per-camera hooks, run right after the "OnPreRender" and
// "OnPostRender" messages (never for an eye render, render flag 0x40). The pre-cull one runs
// through the global camera pre-cull callbacks. Installed by the bindings; null: nothing runs.
struct CameraScriptHooks
{
    void (*preRender)(Camera& camera) = nullptr;
    void (*postRender)(Camera& camera) = nullptr;
};
void SetCameraScriptHooks(const CameraScriptHooks& hooks);
const CameraScriptHooks& GetCameraScriptHooks();

void RegisterCameraComponentClass();
