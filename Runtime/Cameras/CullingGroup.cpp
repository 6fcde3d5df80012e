/*
 * Keeps a list of registered sphere groups, tests their spheres on jobs during a cull and reports
 * changed states to scripts. CullGroups gathers what the jobs need into records, cuts the spheres
 * into ranges, waits for the jobs, then passes groups bound to the culled camera to DeliverEvents.
 * The jobs write only the current state bytes; delivery compares those with the reported bytes and
 * brings the latter up to date. The list has no lock, so registration, setters and culling must
 * share one thread. A group destroyed during its own delivery is freed when that delivery ends.
 */
#include "Runtime/Cameras/CullingGroup.h"

#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Holds plain pointers and owns none of the groups, so a group has to leave the list before it is
// freed.
dynamic_array<CullingGroup*>* g_CullingGroups = nullptr;
CullingGroupSendEventsFunction g_SendEvents = nullptr;

void CreateCullingGroupList(void*)
{
    // Both the registrar and SetEnabled can get here; an existing list is kept, together with the
    // groups in it.
    if (g_CullingGroups == nullptr)
        g_CullingGroups = TARVO_NEW(dynamic_array<CullingGroup*>, kMemCulling)(kMemDynamicArray);
}

void DestroyCullingGroupList(void*)
{
    TARVO_DELETE(g_CullingGroups, kMemCulling);
    g_CullingGroups = nullptr;
}

const StaticInitRegistrar s_CullingGroupListInit(&CreateCullingGroupList, &DestroyCullingGroupList);

bool IsFinite(float v)
{
    return std::isfinite(v);
}

// The destructor does not unregister, so the group is taken off the list first; otherwise the next
// cull would follow a dangling pointer.
void FreeGroup(CullingGroup* group)
{
    group->SetEnabled(false);
    TARVO_DELETE(group, kMemCulling);
}

// Fewer spheres than this are not given a job of their own.
constexpr int kMinimumSpheresPerJob = 256;

// What the jobs need of one group, gathered on the calling thread so that no job touches the
// CullingGroup or resolves its reference transform. The pointers borrow the group's arrays, which
// must not be resized before the jobs' fence has been waited for.
struct GroupJobRecord
{
    int kind; // 0 clear, 1 visibility, 2 bands, 3 bands then visibility
    const CullingGroupSphere* spheres;
    uint8_t* states;
    Vector3f reference;
    const float* thresholds;
    int bandCount;
    bool beyondLastBandInvisible;
};

// A run of consecutive spheres in one group, where `group` indexes CullGroupsJobData::groups.
// Ranges do not overlap, so two jobs never write the same state byte.
struct SphereRange
{
    uint32_t group;
    uint32_t start;
    uint32_t count;
};

struct CullGroupsJobData
{
    const CullingParameters* parameters = nullptr;
    dynamic_array<GroupJobRecord> groups{kMemTempJobAlloc};
    dynamic_array<SphereRange> ranges{kMemTempJobAlloc};
    dynamic_array<uint32_t> firstRange{kMemTempJobAlloc}; // per job, plus the end
};

// Handles the ranges from firstRange[job] up to, but not including, firstRange[job + 1]: several
// small groups or a slice of a large one. Spheres and states are shifted by the same start, which
// keeps each byte paired with its sphere.
void CullGroupsJob(void* data, unsigned job)
{
    const auto& d = *static_cast<const CullGroupsJobData*>(data);
    for (uint32_t r = d.firstRange[job]; r < d.firstRange[job + 1]; ++r)
    {
        const SphereRange& range = d.ranges[r];
        const GroupJobRecord& g = d.groups[range.group];
        CullSphereRange(g.kind, *d.parameters, g.spheres + range.start, g.states + range.start,
                        static_cast<int>(range.count), g.reference, g.thresholds, g.bandCount,
                        g.beyondLastBandInvisible);
    }
}

// One pass of a group's delivery: the changed spheres whose state is (pass 0) or is not (pass 1)
// visible. Sizes are read again: the script may change the group between passes.
void DeliverPass(CullingGroup& group, bool visible)
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    events.reserve(group.sphereCount);
    const size_t count =
        std::min<size_t>(group.sphereCount, std::min(group.states.size(), group.reportedStates.size()));
    const uint8_t* states = group.states.data();
    uint8_t* reported = group.reportedStates.data();
    for (size_t i = 0; i < count; ++i)
    {
        // Eight unchanged spheres at a time: most culls change few.
        if ((i & 7) == 0 && i + 8 <= count)
        {
            // Equal blocks hold no event for either pass. i gains 7 here and 1 in the loop header,
            // so it lands on the next multiple of 8; a tail shorter than 8 is compared byte by
            // byte.
            uint64_t a, b;
            std::memcpy(&a, states + i, 8);
            std::memcpy(&b, reported + i, 8);
            if (a == b)
            {
                i += 7;
                continue;
            }
        }
        const uint8_t state = states[i];
        if (state == reported[i] || ((state & kCullingGroupVisibleBit) != 0) != visible)
            continue;
        // The old byte goes into the event before it is overwritten. With reported 0x00 and state
        // 0x81, the visible pass sends 0x00 to 0x81 and stores 0x81, so the second pass finds the
        // bytes equal and does not send the sphere again.
        events.push_back({static_cast<int32_t>(i), reported[i], state, {0, 0}});
        reported[i] = state;
    }
    // Called even when there are no events. It comes after the loop because the script may call
    // SetSpheres, which resizes the arrays behind `states` and `reported`.
    if (g_SendEvents != nullptr)
        g_SendEvents(group, events.data(), static_cast<int32_t>(events.size()));
}

// The flag makes DestroyCullingGroup postpone the freeing while this function still uses the
// group. A dispose in the first pass cancels the second, and the group may be gone on return.
void DeliverEvents(CullingGroup& group)
{
    group.delivering = true;
    DeliverPass(group, true);
    if (!group.disposeRequested)
        DeliverPass(group, false);
    group.delivering = false;
    if (group.disposeRequested)
        FreeGroup(&group);
}
} // namespace

CullingGroup::CullingGroup() = default;

CullingGroup::~CullingGroup() = default;

void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    if (g_CullingGroups == nullptr)
        CreateCullingGroupList(nullptr); // a program without the engine's start-up
    dynamic_array<CullingGroup*>& list = *g_CullingGroups;
    if (enabled)
    {
        listIndex = static_cast<int32_t>(list.size());
        list.push_back(this);
        return;
    }
    // Removal in constant time: the last group moves into the freed slot and learns its new index.
    // When this group is itself the last, it is written over itself, so listIndex may become -1
    // only after these steps.
    CullingGroup* last = list.back();
    list[static_cast<size_t>(listIndex)] = last;
    last->listIndex = listIndex;
    list.pop_back();
    listIndex = -1;
}

bool CullingGroup::SetSpheres(const CullingGroupSphere* newSpheres, int32_t count, int32_t capacity)
{
    if (count < 0 || count > capacity || (count > 0 && newSpheres == nullptr))
    {
        WarningString("CullingGroup: the sphere count must lie between 0 and the array's length.");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const CullingGroupSphere& s = newSpheres[i];
        if (!IsFinite(s.x) || !IsFinite(s.y) || !IsFinite(s.z) || !IsFinite(s.radius))
        {
            WarningFormat("CullingGroup: bounding sphere %d has a non-finite centre or radius; the spheres were "
                          "not set.",
                          i);
            return false;
        }
    }
    // Only the pointer is kept, not the spheres. All checks are done by now, so a refused call has
    // left the former spheres and states in place.
    spheres = count > 0 ? newSpheres : nullptr;
    sphereCount = static_cast<uint32_t>(count);
    states.resize_initialized(sphereCount, 0);
    reportedStates.resize_initialized(sphereCount, 0);
    return true;
}

bool CullingGroup::SetBandThresholds(const float* thresholds, int32_t count)
{
    if (count < 0 || count > kCullingGroupMaxBands || (count > 0 && thresholds == nullptr))
    {
        WarningString("CullingGroup: between 0 and 127 bounding distances are allowed.");
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        if (!IsFinite(thresholds[i]))
        {
            WarningFormat("CullingGroup: bounding distance %d is not finite; the distances were not set.", i);
            return false;
        }
    // GetBandCount divides the size by 4 and CullSpheres reads every fourth entry, so the three
    // places must agree on the four copies.
    bandThresholds.resize_uninitialized(static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i)
        std::fill_n(bandThresholds.begin() + i * 4, 4, thresholds[i]);
    return true;
}

bool CullingGroup::SetReferencePoint(const Vector3f& point)
{
    if (!IsFinite(point.x) || !IsFinite(point.y) || !IsFinite(point.z))
    {
        WarningString("CullingGroup: the distance reference point is not finite; it was not set.");
        return false;
    }
    referencePoint = point;
    return true;
}

// The ID is looked up on each call, so a moving transform is followed, and one that is gone or of
// another type falls back to the fixed point.
Vector3f CullingGroup::GetReferencePosition() const
{
    if (referenceTransform != 0)
        if (Object* o = InstanceIDToObjectNoLoad(referenceTransform); o != nullptr && o->IsDerivedFrom<Transform>())
            return static_cast<Transform*>(o)->GetPosition();
    return referencePoint;
}

CullingGroup* CreateCullingGroup()
{
    return TARVO_NEW(CullingGroup, kMemCulling)();
}

void DestroyCullingGroup(CullingGroup* group)
{
    if (group == nullptr)
        return;
    if (group->delivering)
    {
        // Unregistered at once, but freed by DeliverEvents. A repeated call does no harm: the
        // group is already disabled and the flag already set.
        group->SetEnabled(false);
        group->disposeRequested = true;
        return;
    }
    FreeGroup(group);
}

const dynamic_array<CullingGroup*>& GetCullingGroups()
{
    static const dynamic_array<CullingGroup*> s_None(kMemCulling);
    return g_CullingGroups != nullptr ? *g_CullingGroups : s_None;
}

void SetCullingGroupSendEvents(CullingGroupSendEventsFunction function)
{
    g_SendEvents = function;
}

namespace
{
// One pass per sphere: the band (kBands), then the planes (kVisibility), then the beyond-last rule.
template <bool kBands, bool kVisibility>
void CullSpheres(const CullingParameters& parameters, const CullingGroupSphere* spheres, uint8_t* states, int count,
                 const Vector3f& reference, const float* thresholds, int bandCount, bool beyondLastBandInvisible)
{
    const Plane* planes = parameters.cullingPlanes;
    const int planeCount = std::min(parameters.cullingPlaneCount, CullingParameters::kMaxPlanes);
    for (int i = 0; i < count; ++i)
    {
        const CullingGroupSphere& s = spheres[i];
        uint8_t state = states[i];
        if constexpr (kBands)
        {
            const float dx = s.x - reference.x, dy = s.y - reference.y, dz = s.z - reference.z;
            // Squared distance less squared radius, with no square root, is what the thresholds
            // are compared with. At distance 5 and radius 3 it is 25 - 9 = 16; thresholds 9 and
            // 100 give band 1, as only the first is exceeded. The band is a count from 0 to
            // bandCount, and at most 127 thresholds keep it clear of bit 7.
            const float d = dx * dx + dy * dy + dz * dz - s.radius * s.radius;
            int band = 0;
            for (int b = 0; b < bandCount; ++b)
                band += d > thresholds[b * 4] ? 1 : 0;
            // Replaces the whole byte, so the former visible bit is dropped too; with bands alone
            // the sphere ends up not visible.
            state = static_cast<uint8_t>(band);
        }
        if constexpr (kVisibility)
        {
            // Every plane, without an early exit: no branch to mispredict on scattered spheres.
            bool inside = true;
            // A sphere passes a plane while its centre is no more than one radius behind it: a
            // signed distance of -2 with radius 3 passes, -4 does not.
            for (int p = 0; p < planeCount; ++p)
                inside &= planes[p].normal.x * s.x + planes[p].normal.y * s.y + planes[p].normal.z * s.z +
                              planes[p].distance >=
                          -s.radius;
            state = inside ? static_cast<uint8_t>(state | kCullingGroupVisibleBit)
                           : static_cast<uint8_t>(state & ~kCullingGroupVisibleBit);
        }
        // The band equals bandCount only when every threshold is exceeded. This has to follow the
        // plane test, which would set the bit again.
        if (kBands && beyondLastBandInvisible && (state & kCullingGroupBandMask) >= bandCount)
            state &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
        states[i] = state;
    }
}
} // namespace

void CullSphereRange(int kind, const CullingParameters& parameters, const CullingGroupSphere* spheres, uint8_t* states,
                     int count, const Vector3f& reference, const float* thresholds, int bandCount,
                     bool beyondLastBandInvisible)
{
    // Choosing the template here, once per range, keeps the test of the kind out of the sphere
    // loop. Kinds 0 and 1 leave the band bits as they were.
    switch (kind)
    {
    case 0:
        for (int i = 0; i < count; ++i)
            states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
        return;
    case 1:
        CullSpheres<false, true>(parameters, spheres, states, count, reference, thresholds, bandCount, false);
        return;
    case 2:
        CullSpheres<true, false>(parameters, spheres, states, count, reference, thresholds, bandCount,
                                 beyondLastBandInvisible);
        return;
    default:
        CullSpheres<true, true>(parameters, spheres, states, count, reference, thresholds, bandCount,
                                beyondLastBandInvisible);
        return;
    }
}

void CullGroups(const CullingParameters& parameters, int32_t cameraInstanceID, const JobFence& dependsOn)
{
    if (g_CullingGroups == nullptr || g_CullingGroups->empty())
        return;
    CullGroupsJobData data;
    data.parameters = &parameters;
    uint64_t total = 0;
    for (CullingGroup* group : *g_CullingGroups)
    {
        const bool bound = group->targetCamera == cameraInstanceID;
        const int bands = group->GetBandCount();
        // A bound group gets 3 with bands and 1 without; any other group gets 2 with bands and 0
        // without, which clears visibility left from an earlier target.
        GroupJobRecord record{bands > 0 ? (bound ? 3 : 2) : (bound ? 1 : 0),
                              group->spheres,
                              group->states.data(),
                              bands > 0 ? group->GetReferencePosition() : Vector3f(0, 0, 0),
                              group->bandThresholds.data(),
                              bands,
                              group->keepVisibilityBeyondLastBand == 0};
        data.groups.push_back(record);
        total += std::min<size_t>(group->sphereCount, group->states.size());
    }
    if (total > 0)
    {
        const int sphereTotal = static_cast<int>(std::min<uint64_t>(total, INT32_MAX));
        // At least one job, because the next line divides by this number.
        const int jobs = std::max(1, CalculateJobCountForBlocks(sphereTotal, kMinimumSpheresPerJob));
        // Rounded up so that the ranges fit the jobs. Groups of 300 and 500 spheres on 2 jobs give
        // 400 each: job 0 takes all of the first group and 100 of the second, job 1 the other 400,
        // and firstRange becomes 0, 2, 3.
        const uint64_t perJob = (total + static_cast<uint64_t>(jobs) - 1) / static_cast<uint64_t>(jobs);
        // Every group's spheres cut into consecutive ranges filling the jobs in group order.
        uint64_t room = perJob;
        data.firstRange.push_back(0);
        for (size_t g = 0; g < data.groups.size(); ++g)
        {
            uint64_t left = std::min<size_t>((*g_CullingGroups)[g]->sphereCount, (*g_CullingGroups)[g]->states.size());
            uint64_t start = 0;
            while (left > 0)
            {
                const uint64_t take = std::min(left, room);
                data.ranges.push_back(
                    {static_cast<uint32_t>(g), static_cast<uint32_t>(start), static_cast<uint32_t>(take)});
                start += take;
                left -= take;
                room -= take;
                if (room == 0)
                {
                    data.firstRange.push_back(static_cast<uint32_t>(data.ranges.size()));
                    room = perJob;
                }
            }
        }
        // Closes a last job that was not filled; a job that was exactly filled has already pushed
        // its end.
        if (data.firstRange.back() != data.ranges.size())
            data.firstRange.push_back(static_cast<uint32_t>(data.ranges.size()));
        JobFence fence;
        // The number of jobs comes from firstRange, since rounding up can leave fewer than `jobs`:
        // 5 spheres for 4 jobs make 2, 2 and 1.
        ScheduleJobForEachDepends(fence, &CullGroupsJob, &data, static_cast<unsigned>(data.firstRange.size() - 1),
                                  dependsOn, nullptr);
        // `data` lives on this stack frame and delivery reads the state bytes, so the jobs must be
        // finished before going on.
        WaitForJobFence(fence);
    }
    // The list is read again after each group: a script may enable or disable groups.
    for (size_t i = 0; i < g_CullingGroups->size(); ++i)
    {
        CullingGroup* group = (*g_CullingGroups)[i];
        if (group->targetCamera == cameraInstanceID)
            DeliverEvents(*group);
    }
}
