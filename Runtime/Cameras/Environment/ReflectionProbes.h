#pragma once
// Reflection probes: the manager of the scene's default reflection (written by the render settings)
// and of the enabled probes, the flat per-probe arrays the render loops blend from, the two-probe
// blend per object, time-sliced refresh requests and the uploads of probe and SH values to the
// device. Probe components (ReflectionProbeComponent.h) join the list while enabled; without one
// every object gets the default reflection. A realtime refresh renders the probe's faces with a hidden camera
// into a pooled cube pair, convolves its mip chain and copies the result into the probe's own
// texture (or its target). Main thread only; the blend reads a snapshot and may run on draw jobs.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <deque>

class Camera;
class GfxDevice;
class RenderTexture;
class SphericalHarmonicsL2;
class Texture;
struct RenderNode;
struct ProbeRenderData;

class Transform;

// What the manager reads of a probe (the component holds one and lists it).
struct ReflectionProbe
{
    int32_t instanceID = 0;
    core::string name;
    bool enabled = true;
    int32_t type = 0;        // 0 cubemap, 1 flat orthographic view
    int32_t mode = 0;        // 0 baked, 1 realtime, 2 custom
    int32_t refreshMode = 0; // 1 every frame
    int32_t timeSlicing = 0; // 0 all faces at once, 1 one face per frame, 2 none
    int32_t resolution = 128;
    int32_t importance = 1;
    float nearClip = 0.3f, farClip = 1000.0f, shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t clearFlags = 1; // the camera's clear kinds: 1 skybox, 2 solid colour
    ColorRGBAf backgroundColor = ColorRGBAf(0.192157f, 0.301961f, 0.474510f, 0.0f);
    Vector3f size = Vector3f(10.0f, 10.0f, 10.0f);
    Vector3f centerOffset = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Transform* transform = nullptr; // when set, localToWorld is read from it at every rebuild
    float intensity = 1.0f;
    float blendDistance = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    int32_t bakedTexture = 0, customTexture = 0, targetTexture = 0;
    int32_t realtimeTexture = 0; // owned by the manager once made
    ProbeRenderData* renderData = nullptr;
    int32_t targetResolution = 0; // the target texture's size when one is set
    int32_t lastRefreshFrame = 0;
    int32_t index = -1;
    bool refreshInProgress = false;
    bool pending = false;
    bool rendered = false;

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
};

// One probe's data in the flat arrays.
struct ReflectionProbeData
{
    TextureID textureID;
    Vector4f hdr = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector3f boxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    float blendDistance = 0.0f;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    int32_t importance = 0;
    int32_t textureInstanceID = 0;
    uint8_t boxProjection = 0;
    int32_t probeInstanceID = 0;
};

// What a drawn object receives: two probes and the weight of the first.
struct ReflectionProbeBlendSlot
{
    Vector3f boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boxExtents = Vector3f(0.0f, 0.0f, 0.0f);
    TextureID textureID;
    Vector4f hdr = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector4f probePosition = Vector4f(0.0f, 0.0f, 0.0f, 0.0f); // w 1 with box projection
};
struct ReflectionProbeBlendRecord
{
    ReflectionProbeBlendSlot probes[2];
    float blend = 0.0f;
};

// The arrays a culling result copies for the loops.
struct ReflectionProbeSnapshot
{
    const AABB* bounds = nullptr;
    const ReflectionProbeData* data = nullptr;
    int count = 0;
};

enum ProbeRefreshRequestType : int32_t
{
    kProbeRequestRenderFaces = 0,
    kProbeRequestConvolve = 1,
    kProbeRequestFinish = 2,
    kProbeRequestEverything = 3,
};

// A pooled pair of cube render textures with mips for one configuration: the rendered faces and
// the convolution's partner.
struct ProbeRenderData
{
    int32_t format = 0;
    int32_t type = 0;
    int32_t resolution = 0;
    bool hdr = false;
    bool free = true;
    RenderTexture* textures[2] = {nullptr, nullptr};
    // Theirs, for the manager's destruction: the player destroys every object before it.
    int32_t textureInstanceIDs[2] = {0, 0};
};

struct ProbeRefreshRequest
{
    int32_t type;
    ReflectionProbe* probe;
    uint32_t faceMask; // 63 all faces
};

class ReflectionProbeManager
{
  public:
    ReflectionProbeManager();
    ~ReflectionProbeManager();
    ReflectionProbeManager(const ReflectionProbeManager&) = delete;
    ReflectionProbeManager& operator=(const ReflectionProbeManager&) = delete;

    void SetDefaultReflection(int32_t cubemapInstanceID, float intensity);
    int32_t GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    // The default reflection cubemap when it resolves, else null with isFallback set (the device's
    // default cube texture is drawn then).
    Texture* GetDefaultReflectionTexture(bool& isFallback) const;

    // The flat arrays and the default record, from the default reflection and the type-0 probes.
    void Rebuild();
    const ReflectionProbeBlendRecord& GetDefaultData() const { return m_DefaultData; }
    ReflectionProbeSnapshot GetSnapshot() const;

    // Enabled probes join and leave the list.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Queues a probe's refresh; answers its last refresh frame.
    int32_t ScheduleProbeRefresh(ReflectionProbe& probe, int32_t slicing, int32_t targetTexture, bool force);
    void ScheduleEveryFrameRefreshes();
    // The immediate requests, then one sliced request; nothing while the current quality level
    // switches realtime probes off. True when a probe finished.
    bool ProcessRequests();
    size_t GetImmediateRequestCount() const { return m_ImmediateRequests.size(); }
    size_t GetSlicedRequestCount() const { return m_SlicedRequests.size(); }
    int32_t GetRealtimeSetting() const { return m_RealtimeSetting; }
    size_t GetRenderDataPoolSize() const { return m_RenderDataPool.size(); }
    // The hidden camera that renders the probes (made on first use), null without a device.
    Camera* GetProbesCamera();

  private:
    void QueueRequest(const ProbeRefreshRequest& request);
    void RunRequest(const ProbeRefreshRequest& request);
    void FinishProbe(ReflectionProbe& probe);
    void UpdateProbeEntry(ReflectionProbe& probe);
    ProbeRenderData* AcquireRenderData(const ReflectionProbe& probe);
    void RenderFaces(ReflectionProbe& probe, uint32_t faceMask);
    void Convolve(ReflectionProbe& probe, bool finish);

    int32_t m_DefaultReflection = 0;
    float m_DefaultIntensity = 1.0f;
    dynamic_array<ReflectionProbe*> m_Probes{kMemDynamicArray};
    int32_t m_RealtimeSetting = -1;
    dynamic_array<ProbeRefreshRequest> m_ImmediateRequests{kMemDynamicArray};
    std::deque<ProbeRefreshRequest> m_SlicedRequests;
    dynamic_array<AABB> m_ProbeBounds{kMemRenderer};
    dynamic_array<ReflectionProbeData> m_ProbeData{kMemRenderer};
    bool m_CanSchedule = true;
    ReflectionProbeBlendRecord m_DefaultData;
    dynamic_array<ProbeRenderData*> m_RenderDataPool{kMemRenderer};
    int32_t m_ProbesCamera = 0; // the game object's instance ID
};

// The one manager, made and destroyed by the render settings' class start-up and clean-up.
ReflectionProbeManager* GetReflectionProbeManagerPtr();
// The probes' work of a frame, run by the frame's render step after the off-screen cameras: the
// every-frame probes scheduled, the probe list rebuilt, the queued requests run. Nothing without
// a manager.
void UpdateReflectionProbesForFrame();
void CreateReflectionProbeManager();
void DestroyReflectionProbeManager();

// Probe renders in progress (the sky is then lit by no sun).
int GetReflectionProbeRenderDepth();

// The texture a probe samples: custom (mode 2), the target or its rendered texture (mode 1), baked
// (mode 0); another mode logs "Unknown probe mode: %d" and gives 0.
int32_t GetProbeTexture(const ReflectionProbe& probe);
AABB GetProbeBounds(const ReflectionProbe& probe);
// The probe drawn on its own: its texture (ID 0 when it does not resolve), decode values and
// position (w 1 with box projection); the box is left to the caller.
ReflectionProbeBlendSlot GetProbeDrawSlot(const ReflectionProbe& probe);
// The size of a probe's render textures: the target's, else the probe's, kept in [16, 2048] with a
// warning naming the probe.
int32_t GetProbeTextureResolution(const ReflectionProbe& probe);

// The record of a node: the default for probe usage 0 or without an overlapping probe; else the
// two most important overlapping probes and the weight of the first.
void BlendReflectionProbes(const ReflectionProbeSnapshot& snapshot, const RenderNode& node,
                           const ReflectionProbeBlendRecord& defaultRecord, ReflectionProbeBlendRecord& out);

// tarvo_SpecCube0/1 values and textures, and the seven SH vectors, into the device's built-ins.
void ApplyProbeBlendToDevice(GfxDevice& device, const ReflectionProbeBlendRecord& record);
void ApplySHToDevice(GfxDevice& device, const SphericalHarmonicsL2& sh);
