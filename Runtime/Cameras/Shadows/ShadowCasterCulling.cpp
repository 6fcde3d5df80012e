/*
 * Works out which renderers can cast a shadow into a camera's view, light by light, and which
 * cascades a caster can reach. CullCameraShadowCasters drives the culling: BuildShadowCullSetup
 * limits the view to the shadow distance, AddShadowedLights makes a record per shadowed light, and
 * ScheduleCasterCulling starts that light's batches. CalculateShadowCasterPlanes stretches the
 * view towards the light, so that casters outside the view are kept too. The jobs read the shared
 * setup through a pointer, so it must not be rebuilt while they run. AssignCastersToCascades works
 * separately, on the caster nodes it is given.
 */
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CullingPlaneBatch.h"
#include "Runtime/Cameras/Shadows/ShadowMatrices.h"
#include "Runtime/Cameras/Shadows/ShadowSettings.h"
#include "Runtime/Core/Math/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int kMinimumCastersPerBatch = 4096;
// These match the plane order that ExtractFrustumPlanes writes: left, right, bottom, top, near,
// far.
constexpr int kNearPlane = 4, kFarPlane = 5;

// Clip-space centres of the six faces.
const Vector3f kFaceCentres[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0),  Vector3f(0, -1, 0),
                                  Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

Plane PlaneTimesMatrix(const Plane& p, const Matrix4x4f& m)
{
    // The plane as a row vector times the matrix: the same plane in m's source space.
    Vector3f n;
    for (int c = 0; c < 3; ++c)
        n[c] = p.normal.x * m.Get(0, c) + p.normal.y * m.Get(1, c) + p.normal.z * m.Get(2, c);
    // Row 3 of the matrix is not read, so it must be affine. The plane y >= 2 (normal (0, 1, 0),
    // distance -2) under a matrix that moves y up by 5 gets the distance 5 - 2 = 3, which is y >=
    // -3 in source space. The normal keeps the matrix's scale.
    const float d = p.normal.x * m.Get(0, 3) + p.normal.y * m.Get(1, 3) + p.normal.z * m.Get(2, 3) + p.distance;
    return Plane(n, d);
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

struct ShadowCasterTest
{
    // Borrowed from ShadowCullData; the job copies this struct but still reads the setup through
    // the pointer.
    const ShadowCullSetup* setup = nullptr;
    bool excludeLightmapped = false;
    uint32_t mask = 0xFFFFFFFFu;
    int lightType = kLightDirectional;
    bool volumeTests = false; // spot and point lights added after light culling
    // Filled for spot lights only, as the sphere is for point lights.
    Plane spotPlanes[6] = {};
    Sphere sphere = Sphere(Vector3f(0, 0, 0), 0);
};

namespace
{

// Reads entry.renderer without a null check, so PassesBaseCullTest, which rejects empty slots, has
// to come first.
bool IsShadowCaster(const SceneEntry& entry, const AABB& bounds, const ShadowCasterTest& test)
{
    if ((entry.flagsWord & kSceneEntryShadowCastingField) == 0)
        return false;
    if (test.excludeLightmapped && entry.renderer->GetTransformInfo().lightmapIndex != kNoLightmapIndex)
        return false;
    const uint32_t layer = entry.layer & 31u;
    if ((test.mask & (1u << layer)) == 0)
        return false;
    const ShadowCullSetup& s = *test.setup;
    const float d = s.layerCullDistances[layer];
    // The setup holds the camera's distances unprepared, so 0 has to be handled here as no limit.
    if (d == 0.0f)
        return true;
    if (s.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - s.cameraPosition) <= d * d;
    // Adding farPlaneOffset turns a depth from the camera into a plane distance. For a camera at z
    // = 10 looking along +z the offset is 10, so a limit of 50 gives the distance 60 and keeps
    // boxes that reach z <= 60.
    const Plane plane(s.shadowPlanes[kFarPlane].normal, d + s.farPlaneOffset);
    return IntersectAABBPlanes(bounds, &plane, 1);
}

bool PassesLightVolume(const SceneEntry& entry, const AABB& bounds, const ShadowCasterTest& test)
{
    if (!test.volumeTests)
        return true;
    if (test.lightType == kLightSpot)
    {
        if (!IntersectAABBPlanes(bounds, test.spotPlanes, 6))
            return false;
        const TransformInfo& info = entry.renderer->GetTransformInfo();
        // The second test moves the cone's planes into the renderer's own space. A rotated
        // object's world box is larger than the object, so its local box can reject what the world
        // box let through.
        Plane local[6];
        for (int i = 0; i < 6; ++i)
            local[i] = PlaneTimesMatrix(test.spotPlanes[i], info.worldMatrix);
        return IntersectAABBPlanes(info.localAABB, local, 6);
    }
    if (test.lightType == kLightPoint)
        return IntersectAABBSphere(bounds, test.sphere);
    return true;
}
} // namespace

// One light's culling work. The record keeps the block for reuse, and the batches hold their own
// bounds so that workers do not share a result.
struct ShadowCasterCullJob
{
    struct Batch
    {
        int list;
        int32_t start, count, kept;
        MinMaxAABB bounds;
    };
    ShadowedLight* light;
    ShadowCasterTest test;
    int batchCount;
    Batch batches[kCullListCount * kMaxJobsForBlocks];
};

namespace
{
void CullCasterBatchJob(void* data, unsigned index)
{
    ShadowCasterCullJob& job = *static_cast<ShadowCasterCullJob*>(data);
    ShadowCasterCullJob::Batch& batch = job.batches[index];
    const CullingParameters& parameters = job.light->parameters;
    const RendererCullList& list = parameters.rendererLists[batch.list];
    int32_t* out = job.light->casters[batch.list].indices + batch.start;
    const BatchPlanes planes(parameters);
    // With no prepared planes the frustum test is skipped, not failed.
    const bool testPlanes = planes.preparedCount > 0;
    int32_t kept = 0;
    batch.bounds.Init();
    const int32_t end = batch.start + batch.count;
    for (int32_t i = batch.start; i < end; ++i)
    {
        const SceneEntry& entry = list.entries[i];
        const AABB& bounds = list.bounds[i];
        if (testPlanes && !planes.Intersects(bounds))
            continue;
        // Passing true keeps shadows-only renderers, which the camera's own culling drops.
        if (!PassesBaseCullTest(entry, parameters, true) || !IsShadowCaster(entry, bounds, job.test) ||
            !PassesLightVolume(entry, bounds, job.test))
            continue;
        out[kept++] = i;
    }
    if (parameters.customCull != nullptr)
        parameters.customCull(list.entries, list.bounds, out, kept, parameters.customCullUserData);
    // The bounds are built after the custom callback, so they enclose just the casters that
    // remain.
    for (int32_t k = 0; k < kept; ++k)
    {
        const AABB& b = list.bounds[out[k]];
        batch.bounds.Encapsulate(b.m_Center - b.m_Extent);
        batch.bounds.Encapsulate(b.m_Center + b.m_Extent);
    }
    batch.kept = kept;
}

void CombineCasterBatches(void* data)
{
    ShadowCasterCullJob& job = *static_cast<ShadowCasterCullJob*>(data);
    ShadowedLight& light = *job.light;
    for (VisibleIndexList& list : light.casters)
        list.count = 0;
    for (int b = 0; b < job.batchCount; ++b)
    {
        const ShadowCasterCullJob::Batch& batch = job.batches[b];
        VisibleIndexList& list = light.casters[batch.list];
        // Packs the slices downwards as the scene combine does; the target can overlap the source.
        if (batch.start != list.count && batch.kept > 0)
            std::memmove(list.indices + list.count, list.indices + batch.start,
                         static_cast<size_t>(batch.kept) * sizeof(int32_t));
        list.count += batch.kept;
        // The bounds of an empty batch have taken in no box, so they must not be merged into the
        // light's.
        if (batch.kept > 0)
        {
            light.casterBounds.Encapsulate(batch.bounds.m_Min);
            light.casterBounds.Encapsulate(batch.bounds.m_Max);
        }
    }
}

// Schedules the batches of one light; nothing when every list is empty.
void ScheduleCasterCulling(ShadowedLight& light, const ShadowCasterTest& test)
{
    // Emptied here and filled by the combine step; they hold nothing useful until the light's
    // fence is done.
    light.casterBounds.Init();
    int64_t total = 0;
    for (int i = 0; i < kCullListCount; ++i)
    {
        VisibleIndexList& list = light.casters[i];
        const int32_t capacity = static_cast<int32_t>(light.parameters.rendererLists[i].count);
        if (list.capacity < capacity)
        {
            TARVO_FREE(kMemTempJobAlloc, list.indices);
            list.indices = static_cast<int32_t*>(TARVO_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * capacity));
            list.capacity = capacity;
        }
        list.count = 0;
        total += capacity;
    }
    // The lists are already at count 0 here, so a light without work reads as one without casters.
    if (total == 0 || light.parameters.renderingPath == 0)
        return;
    // Built with placement new because the job's members have constructors; ~ShadowCullData calls
    // the matching destructor by hand.
    if (light.job == nullptr)
        light.job = new (TARVO_MALLOC(kMemTempJobAlloc, sizeof(ShadowCasterCullJob))) ShadowCasterCullJob();
    ShadowCasterCullJob& job = *light.job;
    job.light = &light;
    // Copied by value, as the caller's test is a temporary that is gone before the batches run.
    job.test = test;
    job.batchCount = 0;
    for (int list = 0; list < kCullListCount; ++list)
    {
        const int count = static_cast<int>(light.parameters.rendererLists[list].count);
        if (count == 0)
            continue;
        BlockRange ranges[kMaxJobsForBlocks];
        const int rangeCount = ConfigureBlockRanges(ranges, count, kMinimumCastersPerBatch);
        for (int r = 0; r < rangeCount; ++r)
            job.batches[job.batchCount++] = {list, static_cast<int32_t>(ranges[r].start),
                                             static_cast<int32_t>(ranges[r].count), 0, MinMaxAABB()};
    }
    // The fence belongs to this light, so the batches of several lights can run side by side.
    ScheduleJobForEach(light.fence, &CullCasterBatchJob, &job, static_cast<unsigned>(job.batchCount),
                       &CombineCasterBatches, JobScheduleFlagsForWork(total, kMinimumCastersPerBatch));
}

ShadowCasterTest MakeCasterTest(const ShadowCullSetup& setup, const ActiveLight& active, bool shadowMaskModeIs1,
                                bool volumeTests)
{
    ShadowCasterTest test;
    test.setup = &setup;
    test.excludeLightmapped = ExcludeLightmappedCasters(*active.light, shadowMaskModeIs1);
    // A caster's layer has to be in both the light's and the camera's mask.
    test.mask = active.light->m_CullingMask & setup.cullingMask;
    test.lightType = active.light->m_Type;
    test.volumeTests = volumeTests;
    const SharedLightData& l = *active.light;
    if (l.m_Type == kLightSpot)
    {
        Matrix4x4f projection, zflip, view, worldToClip;
        // The cone is culled as a square pyramid: the spot angle is used as the field of view, at
        // an aspect of 1, out to the light's range.
        projection.SetPerspective(l.m_SpotAngle, 1.0f, 0.0001f, l.m_Range);
        // The perspective matrix looks along negative z while the light's space looks along
        // positive z, so z is flipped in between.
        zflip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        MultiplyMatrices4x4(zflip, l.worldToLight, view);
        MultiplyMatrices4x4(projection, view, worldToClip);
        ExtractFrustumPlanes(worldToClip, test.spotPlanes);
    }
    else if (l.m_Type == kLightPoint)
        test.sphere = Sphere(l.GetPosition(), l.m_Range);
    return test;
}

void SetCasterPlanes(ShadowedLight& record, const ShadowCullSetup& setup, const SharedLightData& light)
{
    const bool directional = light.m_Type == kLightDirectional;
    const Vector3f l = directional ? light.GetForward() : light.GetPosition();
    CullingParameters& p = record.parameters;
    // Mask 0x3F enables all six planes. Near corners stay put, while far corners are pulled in to
    // the shadow distance; with an orthographic view the scales are not used.
    p.cullingPlaneCount =
        CalculateShadowCasterPlanes(setup, setup.shadowPlanes, 0x3Fu, directional, l, 1.0f,
                                    setup.orthographic ? 1.0f : setup.shadowDistanceOverFar, p.cullingPlanes);
    // Mode 0 is neither planar nor spherical: IsShadowCaster applies the layer distances from the
    // setup instead.
    p.layerCullMode = 0;
    p.cullingMask = setup.cullingMask;
}
} // namespace

ShadowCullView MakeShadowCullView(const Camera& camera)
{
    ShadowCullView v;
    v.cameraToWorld = camera.GetCameraToWorldMatrix();
    v.worldToCamera = camera.GetWorldToCameraMatrix();
    v.worldToClip = camera.GetCullingMatrix();
    v.position = camera.GetPosition();
    const Vector3f back = v.cameraToWorld.GetAxisZ();
    const float length = Magnitude(back);
    // The camera's z axis points backwards, so dividing by -length both turns it round and
    // normalises it. An axis shorter than 0.00001 gives a zero direction instead of a division by
    // almost nothing.
    v.forward = length >= 0.00001f ? back / -length : Vector3f(0.0f, 0.0f, 0.0f);
    const RectInt pixels = camera.GetPixelRect();
    v.pixelWidth = static_cast<float>(pixels.width);
    v.pixelHeight = static_cast<float>(pixels.height);
    v.orthographic = camera.GetOrthographic();
    v.orthographicSize = camera.GetOrthographicSize();
    v.nearClip = camera.GetNear();
    v.farClip = camera.GetFar();
    v.fieldOfView = camera.GetFieldOfView();
    v.aspect = camera.GetAspect();
    // A pointer into the camera's data, not a copy; BuildShadowCullSetup copies the 32 values.
    v.layerCullDistances = camera.GetLayerCullDistances();
    v.layerCullSpherical = camera.GetLayerCullSpherical();
    v.cullingMask = camera.GetCullingMask();
    return v;
}

void BuildShadowCullSetup(const ShadowCullView& view, Shader* replacement, int32_t replacementTag,
                          const CullingParameters& parameters, int projection, ShadowCullSetup& s, float shadowDistance)
{
    // Resets the whole setup first, so nothing from an earlier view survives in fields that are
    // set conditionally below.
    s = ShadowCullSetup();
    s.cameraToWorld = view.cameraToWorld;
    s.cameraWorldToClip = view.worldToClip;
    s.worldToClip = parameters.worldToClip;
    s.cullingMask = view.cullingMask;
    s.cameraPosition = view.position;
    s.viewDirection = view.forward;
    s.pixelWidth = view.pixelWidth;
    s.pixelHeight = view.pixelHeight;
    s.pixelHeightInt = static_cast<int32_t>(view.pixelHeight);
    s.orthographic = view.orthographic;
    s.orthographicSize = view.orthographicSize;
    s.nearClip = view.nearClip;
    s.farClip = view.farClip;
    s.fieldOfView = view.fieldOfView;
    s.aspect = view.aspect;
    s.shadowDistance = shadowDistance;
    // A shadow distance of 150 with a far clip of 1000 gives 0.15, the factor that later pulls far
    // corners in.
    s.shadowDistanceOverFar = view.farClip > 0.0f ? shadowDistance / view.farClip : 0.0f;
    s.standardProjection.SetPerspective(view.fieldOfView, view.aspect, view.nearClip, view.farClip);

    // An oblique or custom perspective culls with the standard projection instead; an orthographic
    // view is never a perspective one and keeps its own matrix.
    s.cullWorldToClip = view.worldToClip;
    Matrix4x4f clipToWorld;
    Matrix4x4f::InvertGaussJordan(view.worldToClip, clipToWorld);
    // The near clip is a divisor below, hence the check.
    if (!view.orthographic && view.nearClip > 0.0f)
    {
        Vector3f corners[8];
        GetFrustumCornersFromMatrix(clipToWorld, corners);
        bool plain = true;
        for (int i = 0; i < 4 && plain; ++i)
        {
            // In a plain perspective, a near corner pushed away from the camera by far / near
            // lands on its far corner: with 0.3 and 300 the factor is 1000. The squared error may
            // be 0.01 of the squared edge length, which allows a miss of a tenth of the edge.
            const Vector3f expected = view.position + (corners[i] - view.position) * (view.farClip / view.nearClip);
            plain = SqrMagnitude(expected - corners[i + 4]) <= 0.01f * SqrMagnitude(corners[i + 4] - corners[i]);
        }
        if (!plain)
        {
            MultiplyMatrices4x4(s.standardProjection, view.worldToCamera, s.cullWorldToClip);
            // The inverse has to follow the replaced matrix, since the silhouette edges are built
            // from corners unprojected with it.
            Matrix4x4f::InvertGaussJordan(s.cullWorldToClip, clipToWorld);
        }
    }
    s.clipToWorld = clipToWorld;

    ExtractFrustumPlanes(s.cullWorldToClip, s.cameraPlanes);
    // Separates the camera's position from the depth in the far plane's distance, so a plane at
    // another depth is just offset + depth. With an offset of 10, a shadow distance of 150 puts
    // the shadow far plane at 160.
    s.farPlaneOffset = s.cameraPlanes[kFarPlane].distance - view.farClip;
    s.cameraPlanes[kFarPlane].distance = s.farPlaneOffset + view.farClip;
    std::copy(s.cameraPlanes, s.cameraPlanes + 6, s.shadowPlanes);
    s.shadowPlanes[kFarPlane].distance = s.farPlaneOffset + shadowDistance;

    if (projection == 1)
    {
        // Moves the sphere forward, and makes it smaller, the narrower the view is. A field of
        // view of 60 gives w = 0.667 * 0.4 = 0.267; at a shadow distance of 150 the centre lies 40
        // ahead and the radius is 110, so the sphere ends exactly at 150.
        const float w = view.orthographic ? 0.4f : std::clamp(1.0f - view.fieldOfView / 180.0f, 0.0f, 1.0f) * 0.4f;
        s.sphereCenter = view.position + view.forward * (w * shadowDistance);
        s.sphereRadius = (1.0f - w) * shadowDistance;
        s.useSphere = true;
    }
    else
    {
        // Large enough to act as no limit, while its square, 1e30, still fits in a float.
        s.sphereRadius = 1e15f;
        s.useSphere = false;
    }
    s.sphereRadiusSq = s.sphereRadius * s.sphereRadius;
    if (view.layerCullDistances != nullptr)
        std::copy(view.layerCullDistances, view.layerCullDistances + 32, s.layerCullDistances);
    s.layerCullSpherical = view.layerCullSpherical;
    s.replacementShader = replacement;
    s.replacementTag = replacementTag;
    // Kept as a pointer, so the parameters must outlive the setup.
    s.sceneParameters = &parameters;
}

void BuildShadowCullSetup(const Camera& camera, Shader* replacement, int32_t replacementTag,
                          const CullingParameters& parameters, int projection, ShadowCullSetup& setup,
                          float shadowDistance)
{
    BuildShadowCullSetup(MakeShadowCullView(camera), replacement, replacementTag, parameters, projection, setup,
                         shadowDistance);
}

// Bounds the space from which a caster can shadow the view. Planes that have the light on their
// inner side are kept; the others are dropped, since a caster beyond them may still throw its
// shadow inwards. Where a kept plane meets a dropped one, addEdge closes the gap with a plane
// through their shared edge and the light. Returns the number of planes written to out.
int CalculateShadowCasterPlanes(const ShadowCullSetup& setup, const Plane planes[6], unsigned enabledMask,
                                bool directional, const Vector3f& light, float nearScale, float farScale,
                                Plane out[CullingParameters::kMaxPlanes])
{
    bool lit[6], usable[6];
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        Plane p = planes[i];
        if (directional)
        {
            // Plane normals point inwards and the light vector is its direction of travel. For
            // light straight down, the bottom plane (0, 1, 0) gives -1 and is kept, as nothing
            // below the view can shadow it; the top plane gives 1 and is dropped.
            lit[i] = Dot(p.normal, light) < 0.0f;
            usable[i] = true;
        }
        else
        {
            const float s = p.GetDistanceToPoint(light);
            if (s <= -0.01f)
            {
                lit[i] = false;
                usable[i] = true;
            }
            else
            {
                // A light within 0.01 of the plane counts as inside it, but the plane is not used
                // for edges, where the result would be unstable. At s = -0.005 the plane also
                // moves out by 0.005, so the light lies on it.
                lit[i] = true;
                usable[i] = s >= 0.01f;
                if (s < 0.0f)
                    p.distance -= s;
            }
        }
        // The mask limits the output alone: lit and usable are needed for all six planes because
        // edges also look at a disabled neighbour.
        if ((enabledMask & (1u << i)) != 0 && lit[i] && count < CullingParameters::kMaxPlanes)
            out[count++] = p;
    }

    auto addEdge = [&](int a, int b, int third)
    {
        // Two planes on the same side of the light form no silhouette, so their edge needs no
        // plane.
        if (lit[a] == lit[b] || !usable[a] || !usable[b] || count >= CullingParameters::kMaxPlanes)
            return;
        Vector3f points[2];
        for (int e = 0; e < 2; ++e)
        {
            // Two face centres plus or minus a third give the ends of the shared edge. Left,
            // bottom and near give (-1, -1, -1) and (-1, -1, 1), the near and far corners at the
            // lower left.
            const Vector3f clip = kFaceCentres[a] + kFaceCentres[b] + kFaceCentres[third] * (e == 0 ? 1.0f : -1.0f);
            Vector3f p;
            setup.clipToWorld.PerspectiveMultiplyPoint3(clip, p);
            if (!setup.orthographic)
                p = setup.cameraPosition + (p - setup.cameraPosition) * (clip.z > 0.0f ? farScale : nearScale);
            points[e] = p;
        }
        const Vector3f edge = points[1] - points[0];
        Vector3f n = directional ? Cross(edge, light) : Cross(edge, light - points[0]);
        const float length = Magnitude(n);
        // An edge almost parallel to the light spans no plane. Written as a negation so that a NaN
        // length is refused too.
        if (!(length >= 0.001f))
            return;
        n = n / length;
        Plane plane(n, -Dot(n, points[0]));
        // The cross product may face either way; the normal is turned to agree with the two
        // neighbouring inward normals.
        if (Dot(n, planes[a].normal + planes[b].normal) < 0.0f)
            plane = Plane(-n, -plane.distance);
        out[count++] = plane;
    };
    // Side planes in ring order: left, bottom, right, top.
    constexpr int kRing[4] = {0, 2, 1, 3};
    // Neighbours in the ring share an edge that runs from near to far, so taking each plane with
    // the next covers the four such edges once.
    for (int r = 0; r < 4; ++r)
        if ((enabledMask & (1u << kRing[r])) != 0)
            addEdge(kRing[r], kRing[(r + 1) % 4], kNearPlane);
    // The edges round the near and far faces: those at left and right run vertically, so top is
    // the third face, and those at bottom and top run horizontally, so it is right.
    for (int cap : {kNearPlane, kFarPlane})
        if ((enabledMask & (1u << cap)) != 0)
            for (int side = 0; side < 4; ++side)
                addEdge(cap, side, side < 2 ? 3 : 1);
    return count;
}

bool LightTouchesShadowRange(const ShadowCullSetup& setup, const AABB& lightBox)
{
    // Without a sphere the far plane at the shadow distance is the only limit tested.
    if (!setup.useSphere)
        return IntersectAABBPlanes(lightBox, &setup.shadowPlanes[kFarPlane], 1);
    // A cheap first answer: a box whose centre is inside the sphere touches it.
    if (SqrMagnitude(lightBox.m_Center - setup.sphereCenter) <= setup.sphereRadiusSq)
        return true;
    return IntersectAABBSphere(lightBox, Sphere(setup.sphereCenter, setup.sphereRadius));
}

bool ExcludeLightmappedCasters(const SharedLightData& light, bool shadowMaskModeIs1)
{
    // A light that is not fully realtime excludes lightmapped casters in any mode; in shadow mask
    // mode, having a mask channel is enough.
    return (shadowMaskModeIs1 && light.m_BakingOutput.occlusionMaskChannel != -1) ||
           GetLightBakeUsage(light) != kLightBakeRealtime;
}

ShadowCullData::~ShadowCullData()
{
    // The jobs write into the arrays and records freed below.
    WaitForJobs();
    for (ShadowedLight* light : lights)
    {
        for (VisibleIndexList& list : light->casters)
            TARVO_FREE(kMemTempJobAlloc, list.indices);
        if (light->job != nullptr)
        {
            light->job->~ShadowCasterCullJob();
            TARVO_FREE(kMemTempJobAlloc, light->job);
        }
        // Memory and object are released separately because the record was made with placement
        // new.
        light->~ShadowedLight();
        TARVO_FREE(kMemTempJobAlloc, light);
    }
}

void ShadowCullData::WaitForJobs()
{
    for (ShadowedLight* light : lights)
        WaitForJobFence(light->fence);
}

void DestroyShadowCullData(ShadowCullData* data)
{
    if (data == nullptr)
        return;
    data->~ShadowCullData();
    TARVO_FREE(kMemTempJobAlloc, data);
}

ShadowCullData& AcquireShadowCullData(CullResults& results)
{
    if (results.shadows == nullptr)
        results.shadows = new (TARVO_MALLOC(kMemTempJobAlloc, sizeof(ShadowCullData))) ShadowCullData();
    // Earlier jobs still read the setup that the caller is about to rebuild.
    results.shadows->WaitForJobs();
    return *results.shadows;
}

// Handles the active lights from first up to, but not including, end, and returns the index of the
// first record it adds. Needs AcquireShadowCullData to have run. Of three lights whose second
// casts no shadow, the shadow indices become 0, -1 and 1 when the list was empty.
int AddShadowedLights(CullResults& results, int first, int end)
{
    ShadowCullData& data = *results.shadows;
    const int start = static_cast<int>(data.lights.size());
    for (int i = first; i < end; ++i)
    {
        ActiveLight& active = results.activeLights.lights[static_cast<size_t>(i)];
        active.shadowIndex = -1;
        if (!active.onScreen || !active.shadowsVisible || active.light->m_Shadows.m_Type == 0)
            continue;
        // Records are allocated one by one and stored as pointers, so they stay in place for
        // running jobs while the list grows.
        ShadowedLight* record = new (TARVO_MALLOC(kMemTempJobAlloc, sizeof(ShadowedLight))) ShadowedLight();
        record->lightIndex = i;
        // A full copy, because the caster planes replace the view's planes for each light.
        record->parameters = results.parameters;
        record->casterBounds.Init();
        active.shadowIndex = static_cast<int32_t>(data.lights.size());
        data.lights.push_back(record);
    }
    return start;
}

JobFence CullShadowCasters(int count, const CullingParameters& parameters, CullResults& results)
{
    ShadowCullData& data = *results.shadows;
    JobFence last;
    for (int i = 0; i < count && i < static_cast<int>(data.lights.size()); ++i)
    {
        ShadowedLight& record = *data.lights[static_cast<size_t>(i)];
        const ActiveLight& active = results.activeLights.lights[static_cast<size_t>(record.lightIndex)];
        SetCasterPlanes(record, data.setup, *active.light);
        ScheduleCasterCulling(record, MakeCasterTest(data.setup, active, parameters.shadowMaskModeIs1, false));
        // The result covers just the last light scheduled; waiting for all of them takes
        // ShadowCullData::WaitForJobs.
        last = record.fence;
    }
    return last;
}

void CullShadowCastersForLights(int first, int end, bool shadowMaskModeIs1, CullResults& results)
{
    ShadowCullData& data = *results.shadows;
    for (int i = first; i < end && i < static_cast<int>(data.lights.size()); ++i)
    {
        ShadowedLight& record = *data.lights[static_cast<size_t>(i)];
        const ActiveLight& active = results.activeLights.lights[static_cast<size_t>(record.lightIndex)];
        SetCasterPlanes(record, data.setup, *active.light);
        // Passes true so that spot and point lights also test casters against their cone or
        // sphere.
        ScheduleCasterCulling(record, MakeCasterTest(data.setup, active, shadowMaskModeIs1, true));
    }
}

void CullCameraShadowCasters(const Camera& camera, CullResults& results)
{
    if (!results.parameters.cullShadowCasters || !ShadowsEnabled(true))
        return;
    const QualitySetting& quality = GetQualitySettings().GetCurrent();
    // Shadows do not reach past the far clip, even when the quality setting asks for more.
    const float distance = std::min(camera.GetFar(), quality.shadowDistance);
    if (!std::isfinite(distance) || !IsFinite(camera.GetPosition()))
        return; // the lights are refused one by one at preparation
    ShadowCullData& data = AcquireShadowCullData(results);
    BuildShadowCullSetup(camera, results.replacementShader, results.replacementTag, results.parameters,
                         quality.shadowProjection, data.setup, distance);
    // Relies on the directional lights coming first in the active list.
    const int directional = results.activeLights.counts[kActiveDirectional];
    const int total = static_cast<int>(results.activeLights.lights.size());
    const int firstDirectional = AddShadowedLights(results, 0, directional);
    CullShadowCasters(static_cast<int>(data.lights.size()) - firstDirectional, results.parameters, results);
    // Local lights are added while the directional jobs may already be running.
    const int firstLocal = AddShadowedLights(results, directional, total);
    CullShadowCastersForLights(firstLocal, static_cast<int>(data.lights.size()), results.parameters.shadowMaskModeIs1,
                               results);
    // The caster lists are complete and readable once this returns.
    data.WaitForJobs();
}

void AssignCastersToCascades(ShadowCasterNode* casters, int casterCount, const ShadowCascade* cascades,
                             int cascadeCount, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                             const ShadowCullSetup& setup, int projection)
{
    // Bit k stands for cascade k, so four cascades give 0xF. Casters start in all of them, and the
    // tests below only take bits away.
    const uint32_t all = (1u << cascadeCount) - 1u;
    for (int i = 0; i < casterCount; ++i)
        casters[i].cascadeMask = all;
    const Vector3f lx = lightMatrix.GetAxisX(), ly = lightMatrix.GetAxisY();
    if (projection == 1)
        for (int k = 0; k < cascadeCount; ++k)
        {
            if (!cascades[k].valid)
                continue;
            // Only the light's x and y axes count: distance along the light does not matter, as a
            // caster far up the light can still reach the cascade.
            const float cx = Dot(cascades[k].sphereCenter, lx), cy = Dot(cascades[k].sphereCenter, ly);
            for (int i = 0; i < casterCount; ++i)
            {
                const AABB& b = *casters[i].worldAABB;
                const float dx = Dot(b.m_Center, lx) - cx, dy = Dot(b.m_Center, ly) - cy;
                // The box is treated as its bounding sphere. An extent of (1, 2, 2) has length 3,
                // so with a cascade radius of 10 the reach is 13; an offset of (12, 5) is exactly
                // 13 and is kept.
                const float reach = Magnitude(b.m_Extent) + cascades[k].sphereRadius;
                if (dx * dx + dy * dy > reach * reach)
                    casters[i].cascadeMask &= ~(1u << k);
            }
        }
    // A single cascade leaves nothing to tell apart, and both clip distances are divisors below.
    if (cascadeCount < 2 || !(setup.nearClip > 0.0f) || !(setup.farClip > 0.0f))
        return;
    for (int k = 0; k < cascadeCount; ++k)
    {
        const ShadowCascade& c = cascades[k];
        if (!c.valid)
            continue;
        // The view's planes cut to the cascade's depth range: casters nearer than its near plane or
        // beyond its far plane (seen along the light) cannot reach it.
        Plane planes[6];
        std::copy(setup.shadowPlanes, setup.shadowPlanes + 6, planes);
        // Moves both planes to the cascade's own depths. For a cascade from 20 to 50 with a near
        // clip of 0.3 and a shadow distance of 150, the near distance drops by 19.7 and the far
        // one by 100.
        planes[kNearPlane].distance -= c.nearDistance - setup.nearClip;
        planes[kFarPlane].distance += c.farDistance - setup.shadowDistance;
        unsigned enabled = (1u << kNearPlane) | (1u << kFarPlane);
        // The outer ends of the first and last cascade are not tested, which leaves them to the
        // culling of the whole shadow range.
        if (k == 0)
            enabled &= ~(1u << kNearPlane);
        if (k == cascadeCount - 1)
            enabled &= ~(1u << kFarPlane);
        Plane casterPlanes[CullingParameters::kMaxPlanes];
        // The scales bring the frustum corners to the cascade's depths as well: 20 / 0.3 = 66.7
        // for near corners and 50 / 1000 = 0.05 for far ones. With just near and far enabled, the
        // side planes and the edges between them are left out.
        const int planeCount =
            CalculateShadowCasterPlanes(setup, planes, enabled, true, lightDirection, c.nearDistance / setup.nearClip,
                                        c.farDistance / setup.farClip, casterPlanes);
        for (int i = 0; i < casterCount; ++i)
            if (!IntersectAABBPlanes(*casters[i].worldAABB, casterPlanes, planeCount))
                casters[i].cascadeMask &= ~(1u << k);
    }
}
