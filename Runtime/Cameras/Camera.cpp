/*
 * Implements the camera component: its stored settings, the view and projection matrices derived
 * from them, its render target and viewport, and the conversions between world, screen and
 * viewport points. Setters and transform changes raise dirty flags, and the matrix getters rebuild
 * a cached matrix when it is next asked for, so these const reads may write the caches. View,
 * projection and aspect are each either implicit, computed from other state, or set from outside
 * and kept until reset. A constructed camera joins a global list that it leaves in
 * ReleaseBeforeDestroy, while AddToManager and RemoveFromManager handle the separate RenderManager
 * lists.
 */
#include "Runtime/Cameras/Camera.h"

#include "Runtime/Cameras/BillboardParams.h"
#include "Runtime/Cameras/CameraStacks.h"
#include "Runtime/Cameras/Flares/FlareManager.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <algorithm>
#include <cmath>

namespace
{
// Created by the first CameraList call and deleted when the last camera leaves it in
// ReleaseBeforeDestroy, so it is null while no camera exists.
dynamic_array<Camera*>* g_CameraList = nullptr;

constexpr float kUnprojectEpsilon = 0.0000001f;
// As a float this rounds up to 2^32, so a value that passes the >= test in ClampPixelSize is at
// most 4294967040 and fits a uint32_t.
constexpr float kMaxPixel = 4294967295.0f;

dynamic_array<Camera*>& CameraList()
{
    if (g_CameraList == nullptr)
        g_CameraList = TARVO_NEW(dynamic_array<Camera*>, kMemCamera)(kMemDynamicArray);
    return *g_CameraList;
}

// The void pointer is turned back into a Component first and then cast down to Camera, so that the
// second cast can adjust the address if the base does not sit at offset zero.
void OnCameraTransformChanged(void* receiver, int, MessageData&)
{
    static_cast<Camera*>(static_cast<Component*>(receiver))->MarkViewDirty();
}

// Indices run down the columns, so 3, 7, 11 and 15 form the bottom row. When it is (0, 0, 0, 1), w
// stays 1 for every point and there is no perspective divide; a perspective matrix has -1 at index
// 11.
bool IsOrthographicMatrix(const Matrix4x4f& m)
{
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Row 3 of m applied to (p, 1).
float ClipW(const Matrix4x4f& m, const Vector3f& p)
{
    return m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
}

// Gives the four raw components without dividing by w. The arrays must not overlap, because out[0]
// is written before in[0] is read for the later rows.
void ApplyFull(const Matrix4x4f& m, const float in[4], float out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m.Get(r, 0) * in[0] + m.Get(r, 1) * in[1] + m.Get(r, 2) * in[2] + m.Get(r, 3) * in[3];
}
} // namespace

uint32_t ClampPixelSize(float value)
{
    // The cast to unsigned is undefined for NaN, for values of -1 or less and for values past the
    // type's range, so these are sorted out before it.
    if (!(value > 0.0f)) // NaN and negatives
        return 0;
    if (value >= kMaxPixel)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// Rounds the edges rather than the size, so rectangles that touch still touch in pixels. With x =
// 10.4 and width 5.2 the edges 10.4 and 15.6 become 10 and 16, a width of 6, and a neighbour
// starting at 15.6 starts at pixel 16.
RectInt RoundRectToPixels(const Rectf& rect)
{
    const float vx = rect.x + 0.5f, vy = rect.y + 0.5f;
    // floor(v) for v in range; NaN and out-of-range values clamp first.
    auto floorToInt = [](float v) -> int64_t
    {
        if (std::isnan(v))
            return 0;
        v = std::clamp(v, -kMaxPixel, kMaxPixel);
        return static_cast<int64_t>(std::floor(v));
    };
    // The edges are held in 64 bits because the clamped values reach about 2^32, beyond what an
    // int can hold.
    const int64_t x0 = floorToInt(vx), y0 = floorToInt(vy);
    const int64_t x1 = ClampPixelSize(rect.x + rect.width + 0.5f);
    const int64_t y1 = ClampPixelSize(rect.y + rect.height + 0.5f);
    RectInt out;
    out.x = static_cast<int>(x0);
    out.y = static_cast<int>(y0);
    out.width = static_cast<int>(x1 - x0);
    out.height = static_cast<int>(y1 - y0);
    return out;
}

// The viewport starts with zero size, which IsValidToRender rejects, until ResetDefaults or loaded
// data fills it in. The camera enters the global list here whether or not it is enabled, and the
// destructor does not take it out, so ReleaseBeforeDestroy has to run before the memory goes.
Camera::Camera(MemLabel label) : Behaviour(label)
{
    for (Matrix4x4f* m :
         {&m_WorldToCameraMatrix, &m_ProjectionMatrix, &m_WorldToClipMatrix, &m_NonObliqueProjectionMatrix,
          &m_CullingMatrix, &m_PreviousViewProjectionMatrix, &m_NonJitteredProjectionMatrix, &m_StereoViewMatrices[0],
          &m_StereoViewMatrices[1], &m_StereoProjectionMatrices[0], &m_StereoProjectionMatrices[1]})
        m->SetIdentity();
    CopySortSettingsFromGraphicsSettings();
    m_NormalizedViewPortRect = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    CameraList().push_back(this);
}

Camera::~Camera() = default;

void Camera::ResetDefaults()
{
    m_FieldOfView = 60.0f;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_NormalizedViewPortRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    m_OpaqueSortMode = 0;
    CopySortSettingsFromGraphicsSettings();
    m_SortSettingsFromGraphicsSettings = true;
    // The fields above are assigned directly and not through their setters, so the caches built
    // from them have to be marked by hand.
    m_DirtyView = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
}

// Takes a snapshot of the project-wide sorting. The two getters below read the live settings while
// m_SortSettingsFromGraphicsSettings is set, so the snapshot counts once that flag is off. Without
// a settings object it falls back to mode 0 and the axis (0, 0, 1).
void Camera::CopySortSettingsFromGraphicsSettings()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    m_TransparencySortMode = settings != nullptr ? settings->m_TransparencySortMode : 0;
    m_TransparencySortAxis = settings != nullptr ? settings->m_TransparencySortAxis : Vector3f(0.0f, 0.0f, 1.0f);
}

int Camera::GetTransparencySortMode() const
{
    if (!m_SortSettingsFromGraphicsSettings)
        return m_TransparencySortMode;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? settings->m_TransparencySortMode : 0;
}

Vector3f Camera::GetTransparencySortAxis() const
{
    if (!m_SortSettingsFromGraphicsSettings)
        return m_TransparencySortAxis;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? settings->m_TransparencySortAxis : Vector3f(0.0f, 0.0f, 1.0f);
}

// The near plane is corrected before the far plane, which is measured from it: a perspective
// camera with near 0 and far 0.005 ends with 0.01 and 0.02. An orthographic camera may keep a near
// plane at or below zero.
void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
    // A clear kind the camera does not know becomes the default (skybox).
    if (m_ClearFlags < kCameraClearSkybox || m_ClearFlags > kCameraClearNothing)
        m_ClearFlags = kCameraClearSkybox;
    MarkProjectionDirty();
}

// The order of the calls and the name strings, including those with spaces, describe the stored
// data, so changing either changes what existing data loads as. A transfer that remaps object
// references skips the plain values and visits just the target texture, besides what the base
// class transfers.
template <typename TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ClearFlags, "m_ClearFlags");
        transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
        transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
        transfer.Transfer(m_NearClip, "near clip plane");
        transfer.Transfer(m_FarClip, "far clip plane");
        transfer.Transfer(m_FieldOfView, "field of view");
        transfer.Transfer(m_Orthographic, "orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "orthographic size");
        transfer.Transfer(m_Depth, "m_Depth");
        // The mask is copied into a BitField and back so that the same lines serve both
        // directions: a writer leaves the copy as it was, a reader fills it.
        BitField mask;
        mask.m_Bits = m_CullingMask;
        transfer.Transfer(mask, "m_CullingMask");
        m_CullingMask = mask.m_Bits;
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    }
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
        int32_t eye = m_TargetEye;
        transfer.Transfer(eye, "m_TargetEye");
        m_TargetEye = eye;
        transfer.Transfer(m_HDR, "m_HDR");
        transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
        transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
        transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
        transfer.Align();
        transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
        transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
        transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    }
}

TARVO_IMPLEMENT_TRANSFERS(Camera)

// ---- Lists and life cycle ----

bool Camera::IsInManager() const
{
    return IsInUpdateLists();
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    // The aspect has to be settled before UpdatePreviousViewProjection below, which builds the
    // projection from it.
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position, zero velocity and the present matrices keeps a camera
    // that has just been enabled from showing movement left over from before.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    UpdatePreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    m_IntermediateRenderers.Clear(0);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::OnAfterLoad(uint32_t mode)
{
    Behaviour::OnAfterLoad(mode);
    // A change outside loading (a new depth or target) re-sorts the camera.
    if ((mode & 1u) == 0 && IsInManager())
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    // A camera that joins after its scripts hears their OnRenderImage.
    if ((mode & 4u) != 0)
        RegisterImageFiltersAgain();
    // Loading writes the fields without going through the setters, so every cached matrix may be
    // stale. The implicit aspect follows last because a loaded viewport or target can change it.
    m_DirtyView = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
    if (m_ImplicitAspect)
        ResetAspect();
}

// Lets go of what the camera owns and takes it out of the managers that know it, then runs the
// base class release and finally leaves the global list.
void Camera::ReleaseBeforeDestroy()
{
    m_CommandBuffers.RemoveAllCommandBuffers();
    TARVO_DELETE(m_OwnStack, kMemRenderer);
    m_OwnStack = nullptr;
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    CleanupAfterRendering(nullptr);
    if (LODGroupManager* lods = GetLODGroupManagerPtr())
        lods->RemoveCamera(this);
    if (FlareManager* flares = GetFlareManagerPtr())
        flares->RemoveCamera(*this);
    Behaviour::ReleaseBeforeDestroy();
    dynamic_array<Camera*>& list = CameraList();
    auto it = std::find(list.begin(), list.end(), this);
    // The last entry fills the gap, which makes removal cheap but means that the list does not
    // keep creation order.
    if (it != list.end())
    {
        *it = list.back();
        list.pop_back();
    }
    // The local reference is dead after this delete, as is a reference obtained earlier from
    // GetCameraList; the next CameraList call makes a fresh list.
    if (list.empty())
    {
        TARVO_DELETE(g_CameraList, kMemCamera);
        g_CameraList = nullptr;
    }
}

// ---- Matrices ----

Vector3f Camera::GetPosition() const
{
    // This is the transform's position, also when a view matrix was set from outside.
    // GetRenderMatrices instead takes the position from the inverse view, so the two can differ.
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Rebuilds the view from the transform's position and rotation, leaving scale out. A view set from
// outside is never overwritten here, because m_ImplicitView is then false.
void Camera::UpdateViewIfNeeded() const
{
    if (!m_DirtyView || !m_ImplicitView)
        return;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    Matrix4x4f view;
    if (transform != nullptr)
        view.SetInverseTR(transform->GetPosition(), transform->GetRotation());
    else
        view.SetIdentity();
    // View space looks down -z while the transform looks along +z, so z is negated last: for an
    // unrotated camera at the origin, the point (0, 0, 5) ends up at (0, 0, -5).
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    MultiplyMatrices4x4(flip, view, m_WorldToCameraMatrix);
    m_DirtyView = false;
    m_DirtyCameraToWorld = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    UpdateViewIfNeeded();
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetCameraToWorldMatrix() const
{
    // The view has to be fetched before the flag is tested, since rebuilding it is one of the
    // things that raise m_DirtyCameraToWorld.
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    if (m_DirtyCameraToWorld)
    {
        Matrix4x4f::InvertGaussJordan(view, m_CameraToWorldMatrix);
        m_DirtyCameraToWorld = false;
    }
    return m_CameraToWorldMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        // The orthographic size is half the height: size 5 with aspect 2 covers -10 to 10 across
        // and -5 to 5 upward.
        if (m_Orthographic)
            m_ProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                        -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_ProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_ProjectionMatrix;
}

CameraRenderingParams Camera::GetRenderMatrices() const
{
    CameraRenderingParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    params.position = GetCameraToWorldMatrix().GetPosition();
    return params;
}

// Returns a copy of the non-oblique projection with its near plane moved to nearOverride and its
// opening angles unchanged. The cached matrix keeps the camera's own near plane. The far plane is
// read from m_FarClip, also when the matrix came from SetProjectionMatrix, and must differ from
// nearOverride.
Matrix4x4f Camera::GetNonObliqueProjectionMatrix(float nearOverride) const
{
    if (m_DirtyNonOblique && m_ImplicitNonOblique)
    {
        if (m_Orthographic)
            m_NonObliqueProjectionMatrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                                  -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_NonObliqueProjectionMatrix.SetPerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyNonOblique = false;
    }
    Matrix4x4f m = m_NonObliqueProjectionMatrix;
    const float far = m_FarClip;
    // Without perspective the sides do not depend on the near distance, so changing the two depth
    // terms is enough.
    if (IsOrthographicMatrix(m))
    {
        m[10] = -2.0f / (far - nearOverride);
        m[14] = -(far + nearOverride) / (far - nearOverride);
        return m;
    }
    const float n = m_NearClip, n2 = nearOverride;
    // Solves the matrix for the window it was built from: m[0] is 2n / width and m[8] is (right +
    // left) / width. With n = 0.3, m[0] = 1 and m[8] = 0, the width is 0.6 and the sides are -0.3
    // and 0.3.
    const float w = 2.0f * n / m[0];
    float right = w * (m[8] + 1.0f) / 2.0f;
    float left = right - w;
    const float h = 2.0f * n / m[5];
    float top = h * (m[9] + 1.0f) / 2.0f;
    float bottom = top - h;
    // The window grows in step with the distance, which keeps the angles. Moving near from 0.3 to
    // 0.6 doubles the sides to -0.6 and 0.6, and out[0] = 1.2 / 1.2 is again 1.
    const float scale = n2 / n;
    left *= scale;
    right *= scale;
    top *= scale;
    bottom *= scale;
    Matrix4x4f out;
    out.SetZero();
    out[0] = 2.0f * n2 / (right - left);
    out[8] = (right + left) / (right - left);
    out[5] = 2.0f * n2 / (top - bottom);
    out[9] = (top + bottom) / (top - bottom);
    out[10] = -(far + n2) / (far - n2);
    out[14] = -2.0f * far * n2 / (far - n2);
    out[11] = -1.0f;
    return out;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Both conditions are taken before the getters below run, because those clear m_DirtyView and
    // m_DirtyProjection.
    const bool viewChanges = m_DirtyView && m_ImplicitView;
    const bool projectionChanges = m_DirtyProjection && m_ImplicitProjection;
    if (m_DirtyWorldToClip || viewChanges || projectionChanges)
    {
        // The projection stands on the left, so a point passes through the view first.
        MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrix(), m_WorldToClipMatrix);
        m_DirtyWorldToClip = false;
        m_DirtyClipToWorld = true;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetClipToWorldMatrix() const
{
    // Fetching the forward matrix first matters: its rebuild is what raises m_DirtyClipToWorld.
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    if (m_DirtyClipToWorld)
    {
        Matrix4x4f::InvertGaussJordan(worldToClip, m_ClipToWorldMatrix);
        m_DirtyClipToWorld = false;
    }
    return m_ClipToWorldMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // While implicit, the matrix is copied again on every call, so a reference held from an
    // earlier call changes along with it.
    if (m_ImplicitCulling)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

// From here on transform changes have no effect on the view until ResetWorldToCameraMatrix. The
// inverse and the combined matrix are marked because UpdateViewIfNeeded, which would otherwise
// mark the inverse, now returns early.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitView = false;
    m_DirtyWorldToClip = m_DirtyCameraToWorld = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitView = true;
    m_DirtyView = m_DirtyWorldToClip = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // With zeros in these two places clip depth does not depend on x or y, so the near plane is
    // not tilted and the matrix can serve as the non-oblique one too. For a tilted matrix the
    // earlier non-oblique projection stays in use.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonOblique = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = m_ImplicitNonOblique = true;
    MarkProjectionDirty();
}

void Camera::MarkViewDirty()
{
    // The combined matrix needs its own flag: reading the view clears m_DirtyView, and a later
    // GetWorldToClipMatrix would otherwise miss the change.
    m_DirtyView = m_DirtyWorldToClip = true;
}

void Camera::MarkProjectionDirty()
{
    m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
}

// Records the current view and projection for comparison with a later frame, in the graphics
// device's conventions when a device exists. It also ends the use of a matrix given to
// SetNonJitteredProjectionMatrix, which therefore has to be set again after this call.
void Camera::UpdatePreviousViewProjection()
{
    Matrix4x4f projection = GetProjectionMatrix();
    if (IsGfxDeviceCreated())
        GetGfxDevice().CalculateDeviceProjection(projection, false, false);
    MultiplyMatrices4x4(projection, GetWorldToCameraMatrix(), m_PreviousViewProjectionMatrix);
    m_UseNonJitteredProjection = false;
}

const Matrix4x4f& Camera::GetNonJitteredProjectionMatrix() const
{
    return m_UseNonJitteredProjection ? m_NonJitteredProjectionMatrix : GetProjectionMatrix();
}

void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    m_NonJitteredProjectionMatrix = matrix;
    m_UseNonJitteredProjection = true;
}

// View and projection go through their getters so that stale caches are not saved. The non-oblique
// matrix is copied as it is, since RestoreMatrixState marks it for rebuilding if it is implicit.
// Aspect and culling matrix are not part of the state.
void Camera::SaveMatrixState(MatrixState& out) const
{
    out.view = GetWorldToCameraMatrix();
    out.projection = GetProjectionMatrix();
    out.nonObliqueProjection = m_NonObliqueProjectionMatrix;
    out.implicitView = m_ImplicitView;
    out.implicitProjection = m_ImplicitProjection;
    out.implicitNonOblique = m_ImplicitNonOblique;
}

void Camera::RestoreMatrixState(const MatrixState& in)
{
    m_WorldToCameraMatrix = in.view;
    m_ProjectionMatrix = in.projection;
    m_NonObliqueProjectionMatrix = in.nonObliqueProjection;
    m_ImplicitView = in.implicitView;
    m_ImplicitProjection = in.implicitProjection;
    m_ImplicitNonOblique = in.implicitNonOblique;
    // Implicit matrices are rebuilt from the present transform and settings on the next read,
    // while those set from outside keep the restored values, because their getters ignore the
    // flag.
    m_DirtyView = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyNonOblique = true;
    // Needed for a view set from outside, where UpdateViewIfNeeded returns before it would raise
    // this flag.
    m_DirtyCameraToWorld = true;
}

// ---- Viewport ----

Rectf Camera::GetTargetRect(bool) const
{
    if (RenderTexture* texture = GetTargetTexture())
        return Rectf{0.0f, 0.0f, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())};
    // The first colour buffer decides the size when there is no target texture. An empty slot or
    // the back buffer means the screen, and without a screen manager the rectangle is empty.
    RenderSurfaceHandle color = m_TargetColorBuffers[0];
    if (color == nullptr || color->backBuffer)
    {
        // One display: every display index renders at the screen's size.
        const ScreenManager* screen = GetScreenManagerPtr();
        if (screen == nullptr)
            return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        return Rectf{0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight())};
    }
    return Rectf{0.0f, 0.0f, static_cast<float>(color->width), static_cast<float>(color->height)};
}

// Scales the normalized viewport to the target and cuts off what lies outside. On a target 1920
// wide, x = 0.5 with width 1 spans 960 to 2880 and is cut to a width of 960. No overlap gives a
// size of zero, not a negative one.
Rectf Camera::GetScreenViewportRect() const
{
    const Rectf t = GetTargetRect(GetStereoEnabled());
    const Rectf& v = m_NormalizedViewPortRect;
    const Rectf r{t.x + t.width * v.x, t.y + t.height * v.y, t.width * v.width, t.height * v.height};
    Rectf out;
    out.x = std::max(r.x, t.x);
    out.y = std::max(r.y, t.y);
    out.width = std::max(0.0f, std::min(r.x + r.width, t.x + t.width) - out.x);
    out.height = std::max(0.0f, std::min(r.y + r.height, t.y + t.height) - out.y);
    return out;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

// The given aspect survives later viewport and target changes, since their code calls ResetAspect
// only while m_ImplicitAspect is set.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionDirty();
    m_ImplicitAspect = false;
}

// Takes the aspect from the clipped viewport, for example 960 / 540 = 1.78, or 1 when the height
// is zero. It also turns the implicit mode back on, which is why callers that merely want a
// refresh test m_ImplicitAspect first.
void Camera::ResetAspect()
{
    const Rectf r = GetScreenViewportRect();
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    MarkProjectionDirty();
    m_ImplicitAspect = true;
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // Written as a negated conjunction so that a NaN in one of these values fails its comparison
    // and the camera is rejected.
    if (!(v.width > 0.00001f && v.height > 0.00001f && v.x < 1.0f && v.x + v.width > 0.0f && v.y < 1.0f &&
          v.y + v.height > 0.0f && m_FarClip > m_NearClip))
        return false;
    // A near plane at or behind the camera is allowed here, while a perspective projection needs
    // it in front.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 0.000001f;
}

// ---- Conversions ----

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    const RectInt rect = GetPixelRect();
    const Matrix4x4f& m = GetWorldToClipMatrix();
    const float w = ClipW(m, p);
    // A point in the camera's plane has w near zero and no place on the screen. Points behind the
    // camera have a negative w, pass this test and come out with a negative z.
    if (std::fabs(w) <= kUnprojectEpsilon)
    {
        if (ok != nullptr)
            *ok = false;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float clip[4];
    ApplyFull(m, in, clip);
    const Matrix4x4f c = GetCameraToWorldMatrix();
    Vector3f out;
    // Maps -1..1 to the pixel rectangle: with x = 0 and width 800, a clip[0] / w of 0 lands on
    // 400.
    out.x = static_cast<float>(rect.x) + (clip[0] / w + 1.0f) * static_cast<float>(rect.width) * 0.5f;
    out.y = static_cast<float>(rect.y) + (clip[1] / w + 1.0f) * static_cast<float>(rect.height) * 0.5f;
    // The z axis of the camera-to-world matrix points backward, hence the minus. The result is the
    // distance along the view in world units and not clip depth, which is what ScreenToWorldPoint
    // expects back.
    out.z = -Dot(p - c.GetPosition(), c.GetAxisZ());
    if (ok != nullptr)
        *ok = true;
    return out;
}

namespace
{
// A screen point's pixel unprojected through an inverse world-to-clip matrix, a pixel rectangle and
// a camera-to-world matrix the caller takes once: the world point q there, its offset d from the
// camera and that offset's depth along the view. False when the point cannot be unprojected.
struct Unprojected
{
    Vector3f q, d, forward;
    float depth;
    // Selects how PointAtDistance moves the point: along the line through the camera, or parallel
    // to the view direction.
    bool perspective;
};
bool UnprojectPixel(const Matrix4x4f& inverse, const RectInt& rect, const Matrix4x4f& c, float x, float y,
                    Unprojected& out)
{
    // Maps the pixel rectangle to -1..1, so its width and height must not be zero. The depth 0.95
    // merely picks some point on the pixel's line, since PointAtDistance moves it to the wanted
    // distance afterwards.
    const float in[4] = {(x - static_cast<float>(rect.x)) * 2.0f / static_cast<float>(rect.width) - 1.0f,
                         (y - static_cast<float>(rect.y)) * 2.0f / static_cast<float>(rect.height) - 1.0f, 0.95f, 1.0f};
    float q4[4];
    ApplyFull(inverse, in, q4);
    const float w = q4[3];
    if (std::fabs(w) <= kUnprojectEpsilon)
        return false;
    out.q = Vector3f(q4[0] / w, q4[1] / w, q4[2] / w);
    out.forward = -c.GetAxisZ();
    out.d = out.q - c.GetPosition();
    out.depth = Dot(out.d, out.forward);
    // PointAtDistance divides by this depth, so a point level with the camera cannot be used.
    if (std::fabs(out.depth) < 0.000001f)
        return false;
    // A bottom row of exactly (0, 0, 0, 1) in the inverse means that w is constant, as under an
    // orthographic projection.
    out.perspective = !(inverse.Get(3, 0) == 0.0f && inverse.Get(3, 1) == 0.0f && inverse.Get(3, 2) == 0.0f &&
                        inverse.Get(3, 3) == 1.0f);
    return true;
}

// The point of an unprojected pixel at distance z before the camera.
Vector3f PointAtDistance(const Unprojected& u, const Matrix4x4f& c, float z)
{
    // All pixel lines meet at the camera, so the offset is scaled: an offset of depth 4 asked for
    // at distance 10 is multiplied by 2.5. Without perspective the point slides along the view
    // instead, from depth 95 back by 85 to reach 10.
    if (u.perspective)
        return c.GetPosition() + u.d * (z / u.depth);
    return u.q - u.forward * (u.depth - z);
}

// A screen point (pixel and distance) unprojected; (0, 0, 0) when it cannot be.
Vector3f UnprojectScreenPoint(const Matrix4x4f& inverse, const RectInt& rect, const Matrix4x4f& c, const Vector3f& s)
{
    Unprojected u;
    if (!UnprojectPixel(inverse, rect, c, s.x, s.y, u))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return PointAtDistance(u, c, s.z);
}
} // namespace

// The z of the argument is a distance along the view direction, not along the pixel's own line, so
// equal z values give points on a plane parallel to the screen.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& s) const
{
    const RectInt rect = GetPixelRect();
    return UnprojectScreenPoint(GetClipToWorldMatrix(), rect, GetCameraToWorldMatrix(), s);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetScreenViewportRect();
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

// A point in the camera's plane is not reported here: WorldToScreenPoint then gives (0, 0, 0),
// which is converted like any other pixel.
Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(p));
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect();
    return ScreenToWorldPoint(Vector3f(r.x + v.x * r.width, r.y + v.y * r.height, v.z));
}

// The ray starts on the near plane, not at the camera, and its direction has unit length.
Ray Camera::ScreenPointToRay(const Vector3f& s) const
{
    const RectInt rect = GetPixelRect();
    const Matrix4x4f& inverse = GetClipToWorldMatrix();
    const Matrix4x4f& cameraToWorld = GetCameraToWorldMatrix();
    // Both ends of the ray from one unprojection of the pixel: they differ only in distance.
    Unprojected u;
    const bool unprojected = UnprojectPixel(inverse, rect, cameraToWorld, s.x, s.y, u);
    const Vector3f q0 = unprojected ? PointAtDistance(u, cameraToWorld, m_NearClip) : Vector3f(0.0f, 0.0f, 0.0f);
    // A point the view cannot unproject: a ray from the camera along +z.
    if (q0 == Vector3f(0.0f, 0.0f, 0.0f))
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    // Orthographic rays are parallel, so the pixel decides the start and the camera alone the
    // direction.
    if (m_Orthographic)
        return Ray(q0, NormalizeOrZero(-cameraToWorld.GetAxisZ()));
    // A second point 1000 units farther along the view fixes the direction; with near 0.3 the two
    // distances are 0.3 and 1000.3.
    const Vector3f q1 = PointAtDistance(u, cameraToWorld, m_NearClip + 1000.0f);
    if (q1 == Vector3f(0.0f, 0.0f, 0.0f))
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(q0, NormalizeOrZero(q1 - q0));
}

// Undoes the projection alone, so the result is relative to the camera and not in world space. The
// inverse is computed on every call, and v.z is passed through unchanged as the result's z.
Vector3f Camera::ViewportToCameraPoint(const Vector3f& v) const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGaussJordan(GetProjectionMatrix(), inverse);
    const float in[4] = {2.0f * v.x - 1.0f, 2.0f * v.y - 1.0f, 2.0f * ((v.z - m_NearClip) / m_FarClip) - 1.0f, 1.0f};
    float out[4];
    ApplyFull(inverse, in, out);
    if (std::fabs(out[3]) <= kUnprojectEpsilon)
        return Vector3f(0.0f, 0.0f, v.z);
    return Vector3f(out[0] / out[3], out[1] / out[3], v.z);
}

// Measures between the two lower corners of the viewport at the far distance. An orthographic
// camera of size 5 and aspect 2 gives 20 whatever the far plane is.
float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf r = GetScreenViewportRect();
    return Magnitude(ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip)) -
                     ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip)));
}

// ---- Settings ----

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // Adding the camera again lets the manager place it by its new depth. The test keeps a camera
    // that is not in the lists from being added by a mere change of depth.
    if (IsInManager())
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
}

// This setter and the ones below store the value without the limits that CheckConsistency applies.
void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool on)
{
    m_Orthographic = on;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetDepthTextureMode(int mode)
{
    // Bit 4 asks for motion vectors and bit 1 for depth: a mode of 4 is stored as 5 with a
    // warning, while 5 passes silently.
    if ((mode & 4) != 0 && (mode & 1) == 0)
    {
        WarningStringObject("Motion vectors require depth texture. Adding this flag to depthTexureMode",
                            GetInstanceID());
        mode |= 1;
    }
    m_DepthTextureMode = mode;
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    // Reads 32 values whatever the caller passes, one for each layer, so a shorter array must not
    // be given.
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

// ---- Targets ----

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Dereference();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    // The same texture again keeps the camera's place in the lists (its size may have changed).
    if (texture != nullptr && m_TargetTexture.GetInstanceID() == texture->GetInstanceID())
    {
        if (m_ImplicitAspect)
            ResetAspect();
        return;
    }
    // Membership is read once, before the removal, and decides both steps. The camera is out of
    // the manager's lists while its target changes and goes back in with the new one; a null
    // texture takes this path too and clears the target.
    const bool inManager = IsInManager();
    RenderManager* manager = GetRenderManagerPtr();
    if (inManager && manager != nullptr)
        manager->RemoveCamera(this);
    m_TargetTexture = PPtr<RenderTexture>(texture);
    if (inManager && manager != nullptr)
        manager->AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
}

// The count is held to 1..8, so colors must point to at least one handle even when the count is 0.
// Slots beyond the count are cleared so that handles from an earlier, longer set do not linger.
void Camera::SetTargetBuffers(const RenderSurfaceHandle* colors, int count, RenderSurfaceHandle depth)
{
    count = std::clamp(count, 1, 8);
    std::fill(std::begin(m_TargetColorBuffers), std::end(m_TargetColorBuffers), nullptr);
    std::copy(colors, colors + count, m_TargetColorBuffers);
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    if (m_ImplicitAspect)
        ResetAspect();
}

// One match is enough to drop the whole set, colours and depth together. Null handles are never
// counted as a match, so a camera without target buffers returns early. Afterwards the empty first
// slot makes GetTargetRect use the screen unless a target texture is set.
void Camera::ForgetTargetSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    bool uses = false;
    for (int i = 0; i < m_TargetColorBufferCount; ++i)
        uses = uses || (m_TargetColorBuffers[i] != nullptr && m_TargetColorBuffers[i] == color);
    uses = uses || (m_TargetDepthBuffer != nullptr && (m_TargetDepthBuffer == depth || m_TargetDepthBuffer == color));
    if (!uses)
        return;
    std::fill(std::begin(m_TargetColorBuffers), std::end(m_TargetColorBuffers), nullptr);
    m_TargetColorBufferCount = 1;
    m_TargetDepthBuffer = nullptr;
    // A disabled camera, or one whose target texture owned the surfaces, is switched silently.
    if (GetTargetTexture() == nullptr && GetEnabled())
        ErrorStringObject("Releasing render texture whose render buffer is set as Camera's target buffer with "
                          "Camera.SetTargetBuffers!",
                          GetInstanceID());
}

// Hands out the live list, including cameras that are not enabled. It changes as cameras are
// created and released, so the reference should not be kept across either.
const dynamic_array<Camera*>& GetCameraList()
{
    return CameraList();
}

void Camera::InitializeClass()
{
    // This callback is what makes an implicit view follow the transform: without it m_DirtyView
    // would stay clear after a move.
    GetMessageHandler().RegisterMessageCallback(TypeOf<Camera>(), kOnTransformChanged, &OnCameraTransformChanged,
                                                nullptr);
    // Data stored under the older field name is read into the field that Transfer calls
    // "orthographic".
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    InitializeBillboardModule();
}

// The camera list needs no clean-up here because it is deleted along with its last entry.
void Camera::CleanupClass() {}

// Registers Camera as a class derived from Behaviour and hands over InitializeClass and
// CleanupClass as its start-up and shutdown hooks.
void RegisterCameraComponentClass()
{
    CompleteNativeClass({&TypeContainer<Camera>::rtti, TypeOf<Behaviour>(), "Camera", "", 20, sizeof(Camera),
                         &ProduceObjectOfClass<Camera>, false, true, &Camera::InitializeClass, nullptr,
                         &Camera::CleanupClass});
}
