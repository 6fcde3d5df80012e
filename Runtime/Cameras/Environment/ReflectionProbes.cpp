/*
 * Renders the scene into cubemaps for reflection probes, blurs them into mip chains and chooses
 * which probes an object reflects. A refresh is split into requests, which the manager runs in
 * queue order through a shared hidden camera and pooled pairs of cube textures before copying the
 * result to the probe's own or target texture. Rebuild flattens the listed probes into parallel
 * arrays of bounds and data. The blend function reads these through a snapshot to pick up to two
 * probes for a render node, and the upload functions write the choice to the device's built-in
 * shader parameters.
 */
#include "Runtime/Cameras/Environment/ReflectionProbes.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/CubemapFilters.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Serialization/HideFlags.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
ReflectionProbeManager* g_ProbeManager = nullptr;
// Above zero while RenderFaces is inside RenderToCubemap; as a counter it stays balanced even if
// such renders nest.
int g_ProbeRenderDepth = 0;

constexpr uint32_t kAllFaces = 63;
constexpr int32_t kMinProbeResolution = 16;
constexpr int32_t kMaxProbeResolution = 2048;

// A missing texture gets multiplier 1, exponent 1 and no offset, and the intensity is ignored.
// Rebuild and UpdateProbeEntry pair this with the black cube, where scaling would change nothing.
Vector4f DecodeValuesOf(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    const TextureDecodeValues v = GetTextureDecodeValuesWithIntensity(
        texture->GetUsageMode(), texture->GetStoredColorSpace() == 1, GetActiveColorSpace(), intensity);
    return Vector4f(v.multiplier, v.exponent, v.offset, v.alphaFlag);
}

// Looks the texture up afresh from its ID, so one that has been destroyed shows up as null instead
// of a stale pointer. Zero and the IDs of objects of another class also give null.
const Texture* TextureOf(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObjectNoLoad(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(TypeOf<Texture>()) ? static_cast<const Texture*>(object)
                                                                         : nullptr;
}

float Volume(const AABB& box)
{
    // Extents are half sizes, hence the factor 2 * 2 * 2: extents (1, 2, 3) describe a 2 x 4 x 6
    // box, and 8 * 6 = 48.
    return 8.0f * box.m_Extent.x * box.m_Extent.y * box.m_Extent.z;
}

bool Contains(const AABB& outer, const AABB& inner)
{
    const Vector3f omin = outer.GetMin(), omax = outer.GetMax(), imin = inner.GetMin(), imax = inner.GetMax();
    // Shared faces count as inside, so two equal boxes contain each other and the order in which a
    // caller tests them decides.
    return imin.x >= omin.x && imin.y >= omin.y && imin.z >= omin.z && imax.x <= omax.x && imax.y <= omax.y &&
           imax.z <= omax.z;
}

// The volume two boxes share; negative when they do not overlap.
float OverlapVolume(const AABB& a, const AABB& b)
{
    const Vector3f amin = a.GetMin(), amax = a.GetMax(), bmin = b.GetMin(), bmax = b.GetMax();
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = std::max(amin[axis], bmin[axis]);
        const float hi = std::min(amax[axis], bmax[axis]);
        // Boxes that only touch have hi == lo and end with a volume of 0, which still counts as an
        // overlap for the caller; only a real gap on some axis returns -1.
        if (hi < lo)
            return -1.0f;
        volume *= hi - lo;
    }
    return volume;
}

// A cube render texture with a mip chain the filters fill themselves.
RenderTexture* MakeProbeCube(int format, int size, const char* name)
{
    // The manager keeps the result by instance ID and destroys it explicitly, in its destructor,
    // in RemoveProbe or in FinishProbe.
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetDefaults();
    texture->SetHideFlags(kHideFlagsHideAndDontSave);
    texture->SetName(name);
    RenderTextureDesc desc;
    desc.width = desc.height = size;
    desc.colorFormat = format;
    desc.depthFormat = kDepthFormatNone;
    desc.dimension = kTexDimCube;
    desc.flags = kRTFlagMipMap;
    texture->SetRenderTextureDesc(desc);
    texture->OnAfterLoad(4);
    texture->Create();
    return texture;
}

RenderTexture* RenderTextureOf(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObjectNoLoad(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

// A probe in the running for a node: its index into the snapshot arrays, and as weight the volume
// it shares with the node's bounds (a flat 1 for an override).
struct Candidate
{
    int index;
    float weight;
    int32_t importance;
};

void FillSlot(ReflectionProbeBlendSlot& slot, const AABB& bounds, const ReflectionProbeData& data)
{
    slot.boxCenter = bounds.m_Center;
    slot.boxExtents = bounds.m_Extent;
    slot.textureID = data.textureID;
    slot.hdr = data.hdr;
    const Vector3f p = data.localToWorld.GetPosition();
    // The w component doubles as the box-projection switch; BlendReflectionProbes later tests it
    // against 0 to decide whether the box may grow.
    slot.probePosition = Vector4f(p.x, p.y, p.z, data.boxProjection ? 1.0f : 0.0f);
}

void WriteProbeVector(GfxDevice& device, int slot, const Vector4f& v)
{
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    float* out = device.GetBuiltinParamValues().vectors[slot];
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

void WriteProbeCubeTexture(GfxDevice& device, int slot, TextureID id)
{
    if (slot < 0 || slot >= kBuiltinTextureParamCount)
        return;
    int32_t* out = device.GetBuiltinParamValues().textures[slot];
    // A texture parameter is stored as a pair, the ID followed by the dimension it is bound as.
    out[0] = id.m_ID;
    out[1] = kTexDimCube;
}

// Built-in parameter slots looked up by name, with index 0 and 1 for the two blended probes. They
// start at -1, which the write functions reject, so a parameter whose lookup leaves its output
// alone is skipped at upload.
struct ProbeSlots
{
    int hdr[2] = {-1, -1}, boxMax[2] = {-1, -1}, boxMin[2] = {-1, -1}, position[2] = {-1, -1}, texture[2] = {-1, -1};
    int sh[7] = {-1, -1, -1, -1, -1, -1, -1};
    ProbeSlots()
    {
        const char* const prefixes[2] = {"tarvo_SpecCube0", "tarvo_SpecCube1"};
        for (int i = 0; i < 2; ++i)
        {
            const core::string p(prefixes[i]);
            IsVectorParamName((p + "_HDR").c_str(), &hdr[i]);
            IsVectorParamName((p + "_BoxMax").c_str(), &boxMax[i]);
            IsVectorParamName((p + "_BoxMin").c_str(), &boxMin[i]);
            IsVectorParamName((p + "_ProbePosition").c_str(), &position[i]);
            IsTextureParamName(prefixes[i], &texture[i]);
        }
        const char* const names[7] = {"tarvo_SHAr", "tarvo_SHAg", "tarvo_SHAb", "tarvo_SHBr",
                                      "tarvo_SHBg", "tarvo_SHBb", "tarvo_SHC"};
        for (int i = 0; i < 7; ++i)
            IsVectorParamName(names[i], &sh[i]);
    }
};

const ProbeSlots& ProbeParamSlots()
{
    // Built on the first call, so the string lookups run once and not per upload.
    static const ProbeSlots slots;
    return slots;
}
} // namespace

// ---- Manager ----

ReflectionProbeManager::ReflectionProbeManager()
{
    // The default record has to hold a usable slot before any probe is listed, so even the empty
    // manager builds it.
    Rebuild();
}

ReflectionProbeManager::~ReflectionProbeManager()
{
    for (ReflectionProbe* probe : m_Probes)
    {
        // The records belong to the components and can outlive this manager, so their links to
        // what it destroys are cleared. A targetTexture is not the manager's to destroy and is
        // left alone.
        DestroyObjectByInstanceID(probe->realtimeTexture);
        probe->realtimeTexture = 0;
        probe->renderData = nullptr;
    }
    for (ProbeRenderData* data : m_RenderDataPool)
    {
        // Probes only borrow pool entries, so the cube pairs are destroyed here once, whether or
        // not they are still marked as in use.
        for (int32_t texture : data->textureInstanceIDs)
            DestroyObjectByInstanceID(texture);
        TARVO_DELETE(data, kMemRenderer);
    }
    Object* camera = m_ProbesCamera != 0 ? InstanceIDToObjectNoLoad(m_ProbesCamera) : nullptr;
    if (camera != nullptr && camera->IsDerivedFrom<GameObject>())
        DestroyGameObjectHierarchy(*static_cast<GameObject*>(camera));
}

void ReflectionProbeManager::SetDefaultReflection(int32_t cubemapInstanceID, float intensity)
{
    // Only stored here; the default slot picks up both values at the next Rebuild.
    m_DefaultReflection = cubemapInstanceID;
    m_DefaultIntensity = intensity;
}

Texture* ReflectionProbeManager::GetDefaultReflectionTexture(bool& isFallback) const
{
    Texture* texture = const_cast<Texture*>(TextureOf(m_DefaultReflection));
    isFallback = texture == nullptr;
    return texture;
}

// Recomputes the default slot and the flat arrays from scratch. This is the step that gives newly
// listed probes their index and drops removed ones from the arrays; pointers from an earlier
// GetSnapshot must not be used after it.
void ReflectionProbeManager::Rebuild()
{
    bool fallback = false;
    const Texture* cubemap = GetDefaultReflectionTexture(fallback);
    ReflectionProbeBlendSlot slot;
    slot.boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // An unbounded box, so any position lies inside it and the upload sends plus and minus
    // infinity as its corners. The zero w in probePosition below keeps box projection off for it.
    slot.boxExtents = Vector3f(inf, inf, inf);
    slot.textureID = cubemap != nullptr ? cubemap->GetTextureID() : GetBlackCubeTextureID();
    slot.hdr = DecodeValuesOf(cubemap, m_DefaultIntensity);
    slot.probePosition = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Both slots show the same cubemap, so the blend factor makes no difference to the default.
    m_DefaultData.probes[0] = m_DefaultData.probes[1] = slot;
    m_DefaultData.blend = 0.0f;

    // One entry per cubemap probe, in list order (other types get index 0 and no entry).
    m_ProbeBounds.clear();
    m_ProbeData.clear();
    m_ProbeBounds.reserve(m_Probes.size());
    m_ProbeData.reserve(m_Probes.size());
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->transform != nullptr)
            probe->transform->GetLocalToWorldMatrix(probe->localToWorld);
        if (probe->type != 0)
        {
            probe->index = 0;
            continue;
        }
        probe->index = static_cast<int32_t>(m_ProbeBounds.size());
        // Placeholders go in first, because UpdateProbeEntry writes by index and ignores an index
        // beyond the arrays.
        m_ProbeBounds.push_back(AABB::Zero());
        m_ProbeData.push_back(ReflectionProbeData());
        UpdateProbeEntry(*probe);
    }
}

// Reads the probe directly, so it needs no entry in the arrays. Unlike UpdateProbeEntry it gives a
// default TextureID for a missing texture instead of the black cube, and it leaves the slot's box
// fields at their defaults.
ReflectionProbeBlendSlot GetProbeDrawSlot(const ReflectionProbe& probe)
{
    ReflectionProbeBlendSlot slot;
    const Texture* texture = TextureOf(GetProbeTexture(probe));
    slot.textureID = texture != nullptr ? texture->GetTextureID() : TextureID();
    slot.hdr = DecodeValuesOf(texture, probe.intensity);
    const Vector3f p = probe.GetPosition();
    slot.probePosition = Vector4f(p.x, p.y, p.z, probe.boxProjection ? 1.0f : 0.0f);
    return slot;
}

void ReflectionProbeManager::UpdateProbeEntry(ReflectionProbe& probe)
{
    // A removed probe has index -1, and one that is added back keeps it until the next Rebuild
    // gives it an entry.
    if (probe.index < 0 || static_cast<size_t>(probe.index) >= m_ProbeData.size())
        return;
    m_ProbeBounds[probe.index] = GetProbeBounds(probe);
    ReflectionProbeData& data = m_ProbeData[probe.index];
    const Texture* texture = TextureOf(GetProbeTexture(probe));
    data.textureID = texture != nullptr ? texture->GetTextureID() : GetBlackCubeTextureID();
    data.hdr = DecodeValuesOf(texture, probe.intensity);
    data.boxOffset = probe.centerOffset;
    data.blendDistance = probe.blendDistance;
    data.localToWorld = probe.localToWorld;
    data.importance = probe.importance;
    data.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    data.boxProjection = probe.boxProjection ? 1 : 0;
    data.probeInstanceID = probe.instanceID;
}

ReflectionProbeSnapshot ReflectionProbeManager::GetSnapshot() const
{
    // Borrowed pointers, not a copy: they last until the next Rebuild, and while RenderFaces
    // blanks the textures for a one-bounce render, a snapshot shows the black cubes too.
    return ReflectionProbeSnapshot{m_ProbeBounds.data(), m_ProbeData.data(), static_cast<int>(m_ProbeData.size())};
}

void ReflectionProbeManager::AddProbe(ReflectionProbe& probe)
{
    // The list stores the address, so the record must stay in place until RemoveProbe. Adding it
    // twice has no further effect.
    if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end())
        m_Probes.push_back(&probe);
}

void ReflectionProbeManager::RemoveProbe(ReflectionProbe& probe)
{
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), &probe), m_Probes.end());
    probe.index = -1;
    // The cube pair goes back to the pool for a later probe with matching settings; it is not
    // destroyed.
    if (probe.renderData != nullptr)
        probe.renderData->free = true;
    probe.renderData = nullptr;
    DestroyObjectByInstanceID(probe.realtimeTexture);
    probe.realtimeTexture = 0;
    probe.rendered = false;
    // Its requests go below, so no refresh is under way: one that stayed marked would keep every
    // later unforced refresh out once the probe is back.
    probe.refreshInProgress = false;
    probe.pending = false;
    // Requests of a probe that left must not outlive it.
    m_ImmediateRequests.erase(std::remove_if(m_ImmediateRequests.begin(), m_ImmediateRequests.end(),
                                             [&](const ProbeRefreshRequest& r) { return r.probe == &probe; }),
                              m_ImmediateRequests.end());
    m_SlicedRequests.erase(std::remove_if(m_SlicedRequests.begin(), m_SlicedRequests.end(),
                                          [&](const ProbeRefreshRequest& r) { return r.probe == &probe; }),
                           m_SlicedRequests.end());
}

// Turns a refresh into queued work according to slicing. With 2, one request does everything in a
// single ProcessRequests call; with 1, six single-face renders, a blur and a finish take eight
// calls; otherwise one request renders all six faces and the refresh takes three. Sliced requests
// of other probes share the queue and add to the wait. The result is the current frame, or the
// earlier refresh's frame when an unforced call meets one still under way.
int32_t ReflectionProbeManager::ScheduleProbeRefresh(ReflectionProbe& probe, int32_t slicing, int32_t targetTexture,
                                                     bool force)
{
    const bool listed = std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
    if (!listed)
        WarningString("Attempting to update a disabled Reflection Probe. Action will be ignored.");
    if (probe.refreshInProgress && !force)
        return probe.lastRefreshFrame;
    probe.refreshInProgress = false;
    if (probe.renderData != nullptr)
        probe.renderData->free = true;
    // The old cube pair is given up, so the new refresh acquires one that fits the probe's current
    // format and resolution.
    probe.renderData = nullptr;
    probe.targetTexture = targetTexture;
    probe.pending = true;
    if (listed)
    {
        if (slicing == 2)
            QueueRequest({kProbeRequestEverything, &probe, kAllFaces});
        else
        {
            if (slicing == 1)
                for (int face = 0; face < 6; ++face)
                    QueueRequest({kProbeRequestRenderFaces, &probe, 1u << face});
            else
                QueueRequest({kProbeRequestRenderFaces, &probe, kAllFaces});
            // These follow the last face request because the blur reads the rendered faces and the
            // finish copies the blurred chain.
            QueueRequest({kProbeRequestConvolve, &probe, kAllFaces});
            QueueRequest({kProbeRequestFinish, &probe, kAllFaces});
            probe.refreshInProgress = true;
        }
    }
    TimeManager* time = GetTimeManagerPtr();
    probe.lastRefreshFrame = time != nullptr ? time->GetFrameCount() : 0;
    return probe.lastRefreshFrame;
}

void ReflectionProbeManager::ScheduleEveryFrameRefreshes()
{
    // Unforced, so a probe whose refresh is still queued is left to complete it instead of
    // starting again each frame.
    for (ReflectionProbe* probe : m_Probes)
        if (probe->mode == 1 && probe->refreshMode == 1)
            ScheduleProbeRefresh(*probe, probe->timeSlicing, 0, false);
}

void ReflectionProbeManager::QueueRequest(const ProbeRefreshRequest& request)
{
    // False while ProcessRequests runs, so a render that asks for another refresh cannot feed the
    // queues being worked through.
    if (!m_CanSchedule)
    {
        WarningFormat("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been "
                      "detected.",
                      request.probe->name.c_str());
        return;
    }
    if (request.type == kProbeRequestEverything)
    {
        // One full refresh per probe is enough; a second would render the same faces again in the
        // same ProcessRequests call.
        for (const ProbeRefreshRequest& queued : m_ImmediateRequests)
            if (queued.type == kProbeRequestEverything && queued.probe == request.probe)
                return;
        request.probe->refreshInProgress = true;
        m_ImmediateRequests.push_back(request);
        return;
    }
    m_SlicedRequests.push_back(request);
}

bool ReflectionProbeManager::ProcessRequests()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // With realtime probes switched off, the requests stay queued and run once the setting is on
    // again.
    m_RealtimeSetting = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    if (m_RealtimeSetting == 0)
        return false;
    m_CanSchedule = false;
    bool finished = false;
    // No realtime GI runs here, so its systems always count as up to date.
    dynamic_array<ProbeRefreshRequest> immediate{kMemDynamicArray};
    // Moved to a local list, so the member list is already empty when rendering starts and cannot
    // change under the loop.
    immediate.swap(m_ImmediateRequests);
    for (const ProbeRefreshRequest& request : immediate)
    {
        RunRequest(request);
        finished = true;
    }
    if (!m_SlicedRequests.empty())
    {
        // Only one sliced request runs per call, which is what spreads the cost over frames. The
        // copy is taken because pop_front destroys the element.
        const ProbeRefreshRequest request = m_SlicedRequests.front();
        m_SlicedRequests.pop_front();
        RunRequest(request);
        // A face or blur step on its own does not count as finished; only the request that
        // completes a probe does.
        finished = finished || request.type == kProbeRequestFinish;
    }
    m_CanSchedule = true;
    return finished;
}

void ReflectionProbeManager::RunRequest(const ProbeRefreshRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.type)
    {
    case kProbeRequestRenderFaces:
        RenderFaces(probe, request.faceMask);
        break;
    case kProbeRequestConvolve:
        Convolve(probe, false);
        break;
    case kProbeRequestFinish:
        // This call builds the rest of the mip chain. FinishProbe has to come after it, since it
        // copies the chain and gives the cube pair back.
        Convolve(probe, true);
        FinishProbe(probe);
        break;
    case kProbeRequestEverything:
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        // At least one pass is made, even with a bounce setting of 0 or without a settings object.
        const int bounces = std::max(settings != nullptr ? settings->m_ReflectionBounces : 1, 1);
        for (int bounce = 0; bounce < bounces; ++bounce)
        {
            RenderFaces(probe, kAllFaces);
            Convolve(probe, false);
            Convolve(probe, true);
        }
        // Outside the loop, because it releases the cube pair that the passes render into.
        FinishProbe(probe);
        break;
    }
    default:
        break;
    }
}

// Creates the camera object on first use, and again if it was destroyed, which shows when its
// instance ID no longer resolves. The camera is kept disabled and driven by RenderFaces. Null
// without a graphics device.
Camera* ReflectionProbeManager::GetProbesCamera()
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    Object* object = m_ProbesCamera != 0 ? InstanceIDToObjectNoLoad(m_ProbesCamera) : nullptr;
    GameObject* go =
        object != nullptr && object->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
    if (go == nullptr)
    {
        go = &CreateGameObjectWithHideFlags("Reflection Probes Camera", false, kHideFlagsHideAndDontSave,
                                            {"Transform", "Camera"});
        m_ProbesCamera = go->GetInstanceID();
        if (Camera* camera = go->QueryComponent<Camera>())
            camera->SetEnabled(false);
    }
    return go->QueryComponent<Camera>();
}

// Hands out a pooled cube pair marked as in use, or adds a new one. Reuse needs the same format,
// type, resolution and HDR flag, and whoever holds the pair must set `free` again for it to be
// reused. Either texture of a new pair can be null, so users check before drawing.
ProbeRenderData* ReflectionProbeManager::AcquireRenderData(const ReflectionProbe& probe)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    int format = device.GetDefaultRenderTextureFormat();
    if (probe.hdr)
    {
        const int hdrFormat = device.GetDefaultHDRRenderTextureFormat();
        // The HDR format is taken only if it indexes the caps table and is supported there;
        // otherwise an HDR probe falls back to the default format.
        if (hdrFormat >= 0 && hdrFormat < kRenderTextureFormatSlotCount &&
            GetGraphicsCaps().supportsRenderTextureFormat[hdrFormat])
            format = hdrFormat;
    }
    const int32_t resolution = GetProbeTextureResolution(probe);
    for (ProbeRenderData* data : m_RenderDataPool)
        if (data->free && data->format == format && data->type == probe.type && data->resolution == resolution &&
            data->hdr == probe.hdr)
        {
            data->free = false;
            return data;
        }
    ProbeRenderData* data = TARVO_NEW(ProbeRenderData, kMemRenderer)();
    data->format = format;
    data->type = probe.type;
    data->resolution = resolution;
    data->hdr = probe.hdr;
    data->free = false;
    char name[64];
    std::snprintf(name, sizeof name, "Reflection Probe Faces %d", static_cast<int>(m_RenderDataPool.size()));
    data->textures[0] = MakeProbeCube(format, resolution, name);
    std::snprintf(name, sizeof name, "Reflection Probe Blur %d", static_cast<int>(m_RenderDataPool.size()));
    data->textures[1] = MakeProbeCube(format, resolution, name);
    for (int i = 0; i < 2; ++i)
        data->textureInstanceIDs[i] = data->textures[i] != nullptr ? data->textures[i]->GetInstanceID() : 0;
    m_RenderDataPool.push_back(data);
    return data;
}

void ReflectionProbeManager::RenderFaces(ReflectionProbe& probe, uint32_t faceMask)
{
    // The pair is taken at the first face request and kept until FinishProbe, so time-sliced faces
    // gather in the same cube.
    if (probe.renderData == nullptr)
        probe.renderData = AcquireRenderData(probe);
    Camera* camera = GetProbesCamera();
    if (probe.renderData == nullptr || probe.renderData->textures[0] == nullptr || camera == nullptr)
        return;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool oneBounce = settings == nullptr || settings->m_ReflectionBounces == 1;
    // One bounce: probes do not see each other's reflections while they render.
    if (oneBounce)
        for (ReflectionProbeData& data : m_ProbeData)
            data.textureID = GetBlackCubeTextureID();
    if (Transform* transform = camera->GetGameObject().QueryTransform())
    {
        transform->SetPosition(probe.GetPosition());
        // The rotation is fixed, so turning the probe's object does not turn its cubemap.
        transform->SetRotation(Quaternionf::identity());
    }
    camera->SetOrthographic(false);
    camera->SetNear(probe.nearClip);
    camera->SetFar(probe.farClip);
    camera->SetClearFlags(static_cast<uint32_t>(probe.clearFlags));
    camera->SetCullingMask(probe.cullingMask);
    // The background as the probe stores it: 8-bit channels, opaque.
    auto quantize = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    // For example 0.5 * 255 = 127.5 rounds to 128, giving 128 / 255 = 0.502; a channel of 3.0 is
    // clamped to 1 first.
    camera->SetBackgroundColor(ColorRGBAf(quantize(probe.backgroundColor.r), quantize(probe.backgroundColor.g),
                                          quantize(probe.backgroundColor.b), 1.0f));
    camera->SetAspect(1.0f);
    QualitySettings* quality = GetQualitySettingsPtr();
    float* shadowDistance =
        quality != nullptr && !quality->GetLevelsForEdit().empty()
            ? &quality->GetLevelsForEdit()[static_cast<size_t>(quality->GetCurrentIndex())].shadowDistance
            : nullptr;
    const float savedShadowDistance = shadowDistance != nullptr ? *shadowDistance : 0.0f;
    // The override is written into the current quality level itself and must be put back right
    // after the render, or the level would keep the probe's value. The pointer is held across the
    // render, so the list of levels must not be reallocated meanwhile.
    if (shadowDistance != nullptr)
        *shadowDistance = probe.shadowDistance;
    ++g_ProbeRenderDepth;
    camera->RenderToCubemap(probe.renderData->textures[0], faceMask);
    --g_ProbeRenderDepth;
    if (shadowDistance != nullptr)
        *shadowDistance = savedShadowDistance;
    // Puts back the textures that were blanked before the render; until then the arrays show the
    // probes as black.
    if (oneBounce)
        Rebuild();
}

void ReflectionProbeManager::Convolve(ReflectionProbe& probe, bool finish)
{
    ProbeRenderData* data = probe.renderData;
    // The filters need both cubes and a mip chain to write into; without them the step is skipped
    // and the rendered faces stay as they are.
    if (data == nullptr || data->textures[0] == nullptr || data->textures[1] == nullptr ||
        !data->textures[0]->HasMipMap())
        return;
    // Level 1 is blurred by the earlier, unfinished step, so this one starts at level 2. The split
    // lets a sliced refresh spread the blur over two calls.
    if (finish)
        ConvolveCubemap(data->textures[0], data->textures[1], 1, kAllFaces, 2, -1, true);
    else
        ConvolveCubemap(data->textures[0], data->textures[1], 1, kAllFaces, 1, 1, false);
}

void ReflectionProbeManager::FinishProbe(ReflectionProbe& probe)
{
    if (ProbeRenderData* data = probe.renderData)
    {
        if (RenderTexture* source = data->textures[0])
        {
            // The copy reads each texel at its own level and place: point sampling reads what the
            // chain's trilinear filtering would there, at an eighth of the fetches.
            const int filter = source->GetFilterMode();
            source->SetFilterMode(0);
            RenderTexture* target = RenderTextureOf(probe.targetTexture);
            if (target != nullptr)
            {
                // Blending a cube with itself gives the same cube, so this is a plain copy of the
                // blurred chain.
                BlendCubemaps(source, source, *target, 1.0f);
                // GetProbeTexture prefers the target, so the probe's own texture is no longer
                // needed.
                DestroyObjectByInstanceID(probe.realtimeTexture);
                probe.realtimeTexture = 0;
            }
            else
            {
                // The probe's own texture is reused while it exists, so its instance ID stays the
                // same between refreshes.
                RenderTexture* own = RenderTextureOf(probe.realtimeTexture);
                if (own == nullptr)
                {
                    own = MakeProbeCube(data->format, data->resolution,
                                        probe.name.empty() ? "Reflection Probe RT" : probe.name.c_str());
                    probe.realtimeTexture = own != nullptr ? own->GetInstanceID() : 0;
                }
                if (own != nullptr)
                    BlendCubemaps(source, source, *own, 1.0f);
            }
            // The cube returns to the pool and may be blurred for another probe, so the temporary
            // point filter must not stay on it.
            source->SetFilterMode(filter);
        }
        // Released only after the copy, since another probe may take the pair from here on.
        data->free = true;
        probe.renderData = nullptr;
    }
    probe.rendered = true;
    probe.refreshInProgress = false;
    probe.pending = false;
    TimeManager* time = GetTimeManagerPtr();
    probe.lastRefreshFrame = time != nullptr ? time->GetFrameCount() : 0;
    // Makes the new texture visible in the arrays at once, without waiting for the next Rebuild.
    UpdateProbeEntry(probe);
}

// The order matters: scheduling first lets new requests start in the same call, and rebuilding
// before processing gives the renders current positions, bounds and default reflection.
void UpdateReflectionProbesForFrame()
{
    if (ReflectionProbeManager* probes = GetReflectionProbeManagerPtr())
    {
        probes->ScheduleEveryFrameRefreshes();
        probes->Rebuild();
        probes->ProcessRequests();
    }
}

ReflectionProbeManager* GetReflectionProbeManagerPtr()
{
    return g_ProbeManager;
}

void CreateReflectionProbeManager()
{
    if (g_ProbeManager == nullptr)
        g_ProbeManager = TARVO_NEW(ReflectionProbeManager, kMemDefault)();
}

void DestroyReflectionProbeManager()
{
    TARVO_DELETE(g_ProbeManager, kMemDefault);
    g_ProbeManager = nullptr;
}

int GetReflectionProbeRenderDepth()
{
    return g_ProbeRenderDepth;
}

// ---- Probe queries ----

int32_t GetProbeTexture(const ReflectionProbe& probe)
{
    switch (probe.mode)
    {
    case 2:
        return probe.customTexture;
    case 1:
        // A target texture wins while it exists. Otherwise the probe's own texture is used, but
        // only once a refresh has completed; until then 0 stands for no texture.
        if (TextureOf(probe.targetTexture) != nullptr)
            return probe.targetTexture;
        return probe.rendered ? probe.realtimeTexture : 0;
    case 0:
        return probe.bakedTexture;
    default:
        ErrorFormat("Unknown probe mode: %d", probe.mode);
        return 0;
    }
}

AABB GetProbeBounds(const ReflectionProbe& probe)
{
    // Negative sizes count by magnitude: size (10, -4, 6) gives extents (5, 2, 3). The offset is
    // added along the world axes, so rotating the object does not swing the box around it.
    const Vector3f size(std::fabs(probe.size.x), std::fabs(probe.size.y), std::fabs(probe.size.z));
    return AABB(probe.GetPosition() + probe.centerOffset, size * 0.5f);
}

int32_t GetProbeTextureResolution(const ReflectionProbe& probe)
{
    // With a target texture, targetResolution counts instead of the probe's own setting. Either is
    // clamped to 16..2048 with a warning: 10 becomes 16 and 4096 becomes 2048.
    const int32_t resolution = probe.targetTexture != 0 ? probe.targetResolution : probe.resolution;
    if (resolution < kMinProbeResolution)
    {
        WarningFormat("The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
                      "instead when baking the cubemap.",
                      kMinProbeResolution, probe.name.c_str());
        return kMinProbeResolution;
    }
    if (resolution > kMaxProbeResolution)
    {
        WarningFormat("The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
                      "instead when baking the cubemap.",
                      kMaxProbeResolution, probe.name.c_str());
        return kMaxProbeResolution;
    }
    return resolution;
}

// ---- Blend ----

void BlendReflectionProbes(const ReflectionProbeSnapshot& snapshot, const RenderNode& node,
                           const ReflectionProbeBlendRecord& defaultRecord, ReflectionProbeBlendRecord& out)
{
    // A usage of 0 takes the default record, 2 lets a lone probe fade into the default, and 3
    // gives the best probe full weight. Other values blend two probes with each other but show a
    // lone one fully.
    int usage = static_cast<int>((node.rendererFlags & kReflectionProbeUsageField) >> kReflectionProbeUsageShift);
    if (usage == 0)
    {
        out = defaultRecord;
        return;
    }
    const AABB& sample = node.probeSampleBounds;
    Candidate candidates[2];
    int count = 0;
    auto better = [&](const Candidate& a, const Candidate& b)
    {
        if (a.importance != b.importance)
            return a.importance > b.importance;
        // Squaring drops the sign, so weights within 1e-5 of each other count as equal and the
        // probe whose centre is nearer to the sample's wins.
        const float d = a.weight - b.weight;
        if (d * d > 1e-5f * 1e-5f)
            return a.weight > b.weight;
        const Vector3f ca = snapshot.bounds[a.index].m_Center - sample.m_Center;
        const Vector3f cb = snapshot.bounds[b.index].m_Center - sample.m_Center;
        return Dot(ca, ca) < Dot(cb, cb);
    };
    auto offer = [&](const Candidate& c)
    {
        // The best two, kept sorted.
        if (count < 2)
            candidates[count++] = c;
        else if (better(c, candidates[1]))
            candidates[1] = c;
        // A newcomer enters in second place and may then overtake the first. Importances 1, 3 and
        // 2 offered in turn leave {1}, {3, 1} and {3, 2}.
        if (count == 2 && better(candidates[1], candidates[0]))
            std::swap(candidates[0], candidates[1]);
    };
    const int overrideIndex = node.reflectionProbeOverride;
    if (overrideIndex >= 0 && overrideIndex < snapshot.count)
    {
        // The override is the only candidate, so slot 1 later gets the default; usage 3 gives it
        // full weight whatever the renderer flags said.
        offer({overrideIndex, 1.0f, node.reflectionProbeOverrideImportance});
        usage = 3;
    }
    else
    {
        for (int i = 0; i < snapshot.count; ++i)
        {
            const float overlap = OverlapVolume(snapshot.bounds[i], sample);
            if (overlap < 0.0f)
                continue;
            // The floor keeps weights above zero: a flat sample box has an overlap volume of 0 but
            // can still select a probe, and the sum of two weights cannot be 0.
            offer({i, std::max(overlap, 1e-5f), snapshot.data[i].importance});
        }
    }
    if (count == 0)
    {
        out = defaultRecord;
        return;
    }
    FillSlot(out.probes[0], snapshot.bounds[candidates[0].index], snapshot.data[candidates[0].index]);
    if (count > 1)
        FillSlot(out.probes[1], snapshot.bounds[candidates[1].index], snapshot.data[candidates[1].index]);
    else
        out.probes[1] = defaultRecord.probes[1];

    // The same floor as for the weights, so a flat sample inside a probe gives 1e-5 / 1e-5 = 1
    // instead of a division by zero.
    const float v = std::max(Volume(sample), 1e-5f);
    const float w0 = candidates[0].weight;
    if (usage == 3)
        out.blend = 1.0f;
    else if (count > 1)
    {
        // The blend is slot 0's share. Take a sample volume of 8, w0 = 4 and w1 = 2. A more
        // important first probe gets the part of the sample it covers, 4 / 8 = 0.5. If the second
        // box lies inside the first, the second keeps its own cover and the first gets the rest, 1
        // - 2 / 8 = 0.75. Boxes of equal importance where neither holds the other share by ratio,
        // 4 / (4 + 2) = 0.67.
        const float w1 = candidates[1].weight;
        const AABB& b0 = snapshot.bounds[candidates[0].index];
        const AABB& b1 = snapshot.bounds[candidates[1].index];
        if (candidates[1].importance < candidates[0].importance)
            out.blend = w0 / v;
        else if (Contains(b1, b0))
            out.blend = w0 / v;
        else if (Contains(b0, b1))
            out.blend = 1.0f - w1 / v;
        else
            out.blend = w0 / (w0 + w1);
    }
    else
        out.blend = usage == 2 ? std::clamp(w0 / v, 0.0f, 1.0f) : 1.0f;

    // Box-projected slots grow to hold the sample bounds.
    for (int s = 0; s < std::min(count, 2); ++s)
    {
        ReflectionProbeBlendSlot& slot = out.probes[s];
        if (slot.probePosition.w == 0.0f)
            continue;
        // On one axis, a box of 0..10 with a sample of 8..12 becomes 0..12, so centre 6 and extent
        // 6. The loop stops at count, which keeps out a default slot in second place; the
        // manager's has infinite extents, and the centre would become NaN.
        Vector3f lo = slot.boxCenter - slot.boxExtents, hi = slot.boxCenter + slot.boxExtents;
        const Vector3f slo = sample.GetMin(), shi = sample.GetMax();
        for (int axis = 0; axis < 3; ++axis)
        {
            lo[axis] = std::min(lo[axis], slo[axis]);
            hi[axis] = std::max(hi[axis], shi[axis]);
        }
        slot.boxCenter = (lo + hi) * 0.5f;
        slot.boxExtents = (hi - lo) * 0.5f;
    }
}

// ---- Device uploads ----

void ApplyProbeBlendToDevice(GfxDevice& device, const ReflectionProbeBlendRecord& record)
{
    const ProbeSlots& slots = ProbeParamSlots();
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeBlendSlot& s = record.probes[i];
        const Vector3f max = s.boxCenter + s.boxExtents, min = s.boxCenter - s.boxExtents;
        WriteProbeVector(device, slots.hdr[i], s.hdr);
        WriteProbeVector(device, slots.boxMax[i], Vector4f(max.x, max.y, max.z, 1.0f));
        // The w of the lower corner carries the blend, slot 0's share in the first vector and a
        // constant 1 in the second.
        WriteProbeVector(device, slots.boxMin[i], Vector4f(min.x, min.y, min.z, i == 0 ? record.blend : 1.0f));
        WriteProbeVector(device, slots.position[i], s.probePosition);
        WriteProbeCubeTexture(device, slots.texture[i], s.textureID);
    }
}

void ApplySHToDevice(GfxDevice& device, const SphericalHarmonicsL2& sh)
{
    // The values are matched by position with the seven names in ProbeSlots, so the two orders
    // have to agree.
    Vector4f values[7];
    sh.ToShaderConstants(values);
    for (int i = 0; i < 7; ++i)
        WriteProbeVector(device, ProbeParamSlots().sh[i], values[i]);
}
