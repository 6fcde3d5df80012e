#pragma once
// Culling groups: sets of bounding spheres owned by scripts, each group bound to one camera. On
// every cull of a camera (CullGroups, from Camera::CustomCull before scene culling) the spheres of
// all registered groups are tested on jobs: groups bound to the culled camera get their visible bit
// from the culling planes, every group with distance bands gets its band from the reference point,
// and groups bound elsewhere lose their visible bit. The changes then go to the bound groups'
// scripts, two SendEvents calls per group: first the changed spheres that are visible, then the
// other changed ones. Main thread only, apart from the jobs, which write only state bytes.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"

#include <cstdint>

struct CullingParameters;

// One visibility or distance-band change of one sphere.
struct CullingGroupEvent
{
    int32_t index;
    uint8_t prevState;
    uint8_t thisState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "scripts read the events as a packed array of 8-byte records");

// State byte: bit 7 visible to the bound camera, bits 0-6 the distance band (0 the nearest).
constexpr uint8_t kCullingGroupVisibleBit = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;
constexpr int kCullingGroupMaxBands = 127;

struct CullingGroupSphere
{
    float x, y, z, radius;
};
static_assert(sizeof(CullingGroupSphere) == 16, "spheres are read as four floats");

constexpr int64_t kNoManagedCullingGroup = -1;

class CullingGroup
{
  public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Registers (appends to the global list) or unregisters (the last group takes the slot).
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return listIndex >= 0; }

    // The caller keeps `spheres` alive (and unmoved) while the group uses it; `count` spheres are
    // read. Both state arrays are resized to the count (new spheres start at 0). Refuses (false,
    // nothing changed) a count above `capacity` or below 0, and spheres with a non-finite centre or
    // radius among the first `count`.
    bool SetSpheres(const CullingGroupSphere* spheres, int32_t count, int32_t capacity);
    // Refuses (false, nothing changed) more than 127 thresholds or a non-finite one.
    bool SetBandThresholds(const float* thresholds, int32_t count);
    // Refuses a non-finite point.
    bool SetReferencePoint(const Vector3f& point);
    void SetReferenceTransform(int32_t transformInstanceID) { referenceTransform = transformInstanceID; }
    void SetTargetCamera(int32_t cameraInstanceID) { targetCamera = cameraInstanceID; }
    void SetKeepVisibilityBeyondLastBand(bool keep) { keepVisibilityBeyondLastBand = keep ? 1 : 0; }
    int32_t GetBandCount() const { return static_cast<int32_t>(bandThresholds.size() / 4); }
    // The world position of the reference transform when it resolves, else the reference point.
    Vector3f GetReferencePosition() const;

    // Opaque to the engine: the scripting layer's handle of the managed group (-1: none).
    int64_t managedObject = kNoManagedCullingGroup;
    int32_t listIndex = -1;
    int32_t targetCamera = 0;
    const CullingGroupSphere* spheres = nullptr;
    uint32_t sphereCount = 0;
    dynamic_array<uint8_t> states{kMemCulling};
    dynamic_array<uint8_t> reportedStates{kMemCulling};
    Vector3f referencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t referenceTransform = 0;
    // Each threshold four times, so that four spheres compare at once.
    dynamic_array<float> bandThresholds{kMemCulling};
    uint8_t keepVisibilityBeyondLastBand = 1;
    // Set while SendEvents runs for this group; a Dispose then only marks it.
    bool delivering = false;
    bool disposeRequested = false;
};

// Made and freed under the "Culling" label. Destroying unregisters the group; destroying one whose
// events are being delivered only marks it, and delivery frees it when it ends. Null does nothing.
CullingGroup* CreateCullingGroup();
void DestroyCullingGroup(CullingGroup* group);

// The registered groups in list order (empty before the first group).
const dynamic_array<CullingGroup*>& GetCullingGroups();

// What delivers one pass of events to the group's script (installed by the scripting bindings;
// without it nothing is delivered).
using CullingGroupSendEventsFunction = void (*)(CullingGroup& group, const CullingGroupEvent* events, int32_t count);
void SetCullingGroupSendEvents(CullingGroupSendEventsFunction function);

// Tests every registered group's spheres for the culled camera (on jobs, after `dependsOn`), waits
// for them, then delivers the changes of the groups bound to that camera.
void CullGroups(const CullingParameters& parameters, int32_t cameraInstanceID, const JobFence& dependsOn);
// The sphere pass alone for `count` spheres (the jobs' body): 0 clear, 1 visibility, 2 bands,
// 3 bands then visibility; bands with `beyondLastBandInvisible` drop the visible bit past the last one.
void CullSphereRange(int kind, const CullingParameters& parameters, const CullingGroupSphere* spheres, uint8_t* states,
                     int count, const Vector3f& reference, const float* thresholds, int bandCount,
                     bool beyondLastBandInvisible);
