#pragma once
// Camera stacks: consecutive enabled cameras of a render-manager list that draw into the same place
// (viewport, target texture or buffers, display) share one decision where their pixels go, the
// stack's target type: straight into the back buffer (2), into the cameras' own target (1), or
// into one intermediate texture (0) that the last camera's image filters (or a plain copy) put on
// the final target (or an earlier camera's filters, when the later cameras need no more of it).
// Stereo stacks (a VR module renders stereo) draw through an intermediate (3), straight into the
// module's eye textures (4), or through multisampled eye intermediates resolved into them at the
// stack's end (5). The render manager builds the stacks of each list every frame
// and keeps the state of the stack it renders current; a camera rendered outside a walk (a script
// render, a test) gets a one-camera stack of its own. No VR module ships: without one
// descriptions are never stereo and types 3-5 do not occur. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/ImmediateDrawing.h"

#include <cstdint>
#include <vector>

class Camera;
class RenderTexture;

struct CameraTargetDescription
{
    Rectf viewport;
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceHandle colorBuffers[8] = {};
    RenderSurfaceHandle depthBuffer = nullptr;
    int32_t targetDisplay = 0;
    int32_t colorBufferCount = 0; // those that are not the back buffer; not compared
    bool stereo = false;

    // Exact comparison of the viewport values, the target, the buffers, the display and stereo.
    bool operator==(const CameraTargetDescription& other) const;
    bool operator!=(const CameraTargetDescription& other) const { return !(*this == other); }
};

CameraTargetDescription DescribeCameraTarget(const Camera& camera);

struct CameraStack
{
    std::vector<int32_t> cameras; // instance IDs in list order
    CameraTargetDescription description;
    bool needsIntermediate = false; // a camera has image filters or forces a texture
    bool hdr = false;               // a camera wants HDR and the tier allows it
    bool deferred = false;
    bool msaa = false; // a camera allows it, the path is forward and the quality level multisamples
    bool hasCommandBuffers = false;
};

// The enabled cameras of the list that resolve, grouped: a camera joins its predecessor's stack
// when their descriptions are equal.
void BuildCameraStacks(const dynamic_array<int32_t>& cameraIDs, std::vector<CameraStack>& stacks);

enum CameraStackTargetType : int
{
    kStackTargetIntermediate = 0,
    kStackTargetCameraTarget = 1,
    kStackTargetBackBuffer = 2,
    kStackTargetStereoIntermediate = 3,
    kStackTargetStereoEyeTextures = 4,
    kStackTargetStereoResolve = 5,
};

class CameraStackRenderingState
{
  public:
    CameraStackRenderingState() = default;
    ~CameraStackRenderingState() { ReleaseStackTextures(); }
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;

    // Forgets the stack (its intermediate must have been released).
    void Reset();
    void Setup(const CameraStack& stack, bool firstStack);
    // A one-camera stack; the camera's current target becomes the stack's target.
    void SetupForCamera(Camera& camera);
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

    // Where the stack's cameras render (null: the back buffer); the intermediate is taken from the
    // temporary pool on first use, of the current camera's pixel size.
    RenderTexture* GetStackTarget();
    // Where image filters read (eye flag set) or write their final image (clear).
    RenderTexture* GetStackFinalTarget(bool eyeFlag) const;
    // Called by `camera` before its image filters run: when no later camera of the stack needs
    // more of the intermediate than its colour (each clears depth, runs no filters and forces no
    // texture; the stack is plain: one full viewport, no HDR, multisampling, deferred path or
    // command buffers), the filters write the final target and the later cameras draw there, so
    // the image is not copied back into the intermediate and out again. True when it switched.
    bool FinishIntermediateBefore(const Camera& camera);
    RenderTexture* GetStackFinalTargetForEvents() const;
    // The stack's temporary built-in texture of `type` (0..19) for the render loops: type 1 is the
    // active render texture, never cached; a type asked for before gives what it gave then (the
    // sizes and formats of later requests are not compared); otherwise one from the pool (width
    // or height -1: the camera's pixel size), kept even when the pool gives none (warned once).
    RenderTexture* GetTemporaryBuiltinRenderTexture(int type, int width, int height, int depthFormat, int colorFormat,
                                                    uint32_t creationFlags, int readWrite, int samples, int vrUsage);
    // What the cache holds for the type (null when none); type 1 the active render texture.
    RenderTexture* GetBuiltinTemp(int type) const;
    // The intermediate and the temporary built-in textures go back to the pool.
    void ReleaseStackTextures();
    // After the stack's last camera: stereo stacks resolve their eye intermediates (type 5) and
    // tell the VR module the camera finished and the frame's stereo rendering ended. Without a
    // module no stack is stereo: nothing.
    void EndCameraStack();
    // The eye whose textures are current (0 left, 1 right).
    void SetEyeIndex(int eye) { m_EyeIndex = eye == 1 ? 1 : 0; }
    int GetEyeIndex() const { return m_EyeIndex; }
    // The stack's cameras that target one eye (m_TargetEye 1 or 2): its last one and, when it is
    // stereo, the camera before it for the other eye.
    Camera* GetLeftEyeCamera() const { return m_LeftEyeCamera; }
    Camera* GetRightEyeCamera() const { return m_RightEyeCamera; }

    int GetTargetType() const { return m_TargetType; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    Camera* GetFirstCamera() const { return m_FirstCamera; }
    Camera* GetLastCamera() const { return m_LastCamera; }
    RenderTexture* GetIntermediate() const { return m_Intermediate; }
    bool IsFirstStack() const { return m_FirstStack; }

  private:
    void ChooseTargetType();
    void ChooseEyeCameras(const CameraStack& stack);
    RenderTexture* GetStereoIntermediate();

    RenderTexture* m_Intermediate = nullptr;
    RenderTexture* m_RightIntermediate = nullptr; // stereo 2D eyes: the right eye's own
    Camera* m_LeftEyeCamera = nullptr;
    Camera* m_RightEyeCamera = nullptr;
    int m_EyeIndex = 0;
    RenderTexture* m_BuiltinTemps[kBuiltinRenderTextureTypeCount] = {};
    uint32_t m_BuiltinTempsAsked = 0; // a bit per type: cached, possibly as none
    int m_TargetType = kStackTargetBackBuffer;
    Camera* m_CurrentCamera = nullptr;
    Camera* m_FirstCamera = nullptr;
    Camera* m_LastCamera = nullptr;
    CameraTargetDescription m_Description;
    bool m_NeedsIntermediate = false;
    bool m_HDR = false;
    bool m_Deferred = false;
    bool m_MSAA = false;
    bool m_FirstStack = false;
    bool m_HasCommandBuffers = false;
    bool m_IntermediateFinished = false; // the stack's targets are its final target from now on
    std::vector<int32_t> m_Cameras;      // the stack's cameras in order (Setup only)
};

// A one-camera stack made current for its lifetime; the render manager's earlier camera and stack
// state come back at its end.
class CameraStackScope
{
  public:
    explicit CameraStackScope(Camera& camera);
    ~CameraStackScope();
    CameraStackScope(const CameraStackScope&) = delete;
    CameraStackScope& operator=(const CameraStackScope&) = delete;

  private:
    CameraStackRenderingState m_State;
    Camera* m_PreviousCamera = nullptr;
    CameraStackRenderingState* m_PreviousState = nullptr;
};

// A command buffer's built-in target `index` while `camera` renders: 2 the camera's current target
// texture; otherwise the current stack's temporary built-in texture of the type (1 the active
// render texture); null outside a stack.
RenderTexture* GetBuiltinRenderTarget(const Camera& camera, int index);

// The camera target's colour format: HDR formats when asked and the tier allows, else the default.
int GetCameraTargetFormat(bool hdr);
// The samples of the current quality level, 1 without multisampling.
int GetQualityAntiAliasing();
