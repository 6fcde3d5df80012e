/*
 * Builds the list of lights a camera renders with: directional lights first, then spot and point
 * lights on screen, then those fading out just beyond the view. CullLightRecords filters the
 * lights and runs CullLightRange over the local ones in parallel, which leaves a state, fade and
 * screen rectangle per light; a serial pass then turns these into records in list order. Every
 * record is made by Append or copied with a Retain of its own, so each entry holds one reference
 * that Clear gives back. Screen rectangles come from a quick corner projection, with polygon
 * clipping as the fallback.
 */
#include "Runtime/Cameras/Lights/LightCulling.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/Light.h"

#include <algorithm>
#include <cmath>

// ---- Active-light list ----

void ActiveLights::Clear()
{
    // Each entry owns one reference to its light data, so these are released before the entries go
    // away.
    for (ActiveLight& l : lights)
        if (l.light != nullptr)
            l.light->Release();
    lights.clear();
    for (int32_t& c : counts)
        c = 0;
    hasMainLight = directionalShadows = directionalShadowMask = localShadowMask = false;
}

// `other` must be a different list, because this one is emptied before the copy.
void ActiveLights::CopyFrom(const ActiveLights& other)
{
    Clear();
    lights = other.lights;
    // The array copy duplicates only the pointers; each copied entry needs a reference of its own
    // for Clear to release later.
    for (ActiveLight& l : lights)
        if (l.light != nullptr)
            l.light->Retain();
    std::copy(std::begin(other.counts), std::end(other.counts), std::begin(counts));
    hasMainLight = other.hasMainLight;
    directionalShadows = other.directionalShadows;
    directionalShadowMask = other.directionalShadowMask;
    localShadowMask = other.localShadowMask;
}

// Fills the fields that depend on the light alone; the caller sets visibility, fade, rectangles
// and bounds. The returned reference points into the array, so finish with it before the next
// append, which may move the records.
ActiveLight& ActiveLights::Append(SharedLightData& data)
{
    data.Retain();
    ActiveLight& l = lights.emplace_back();
    l.light = &data;
    l.probeOcclusionIndex = data.m_BakingOutput.probeOcclusionLightIndex;
    l.occlusionMaskChannel = data.m_BakingOutput.occlusionMaskChannel;
    l.lightmappingMask = GetLightmappingMask(data);
    l.bakeUsage = GetLightBakeUsage(data);
    l.cullingMask = data.m_CullingMask;
    l.cookiePresent = data.cookiePresent;
    l.cookie = data.cookieInfo;
    l.renderMode = data.m_RenderMode;
    l.type = data.m_Type;
    l.position = data.GetPosition();
    l.range = data.GetEffectiveRange();
    l.importance = GetLightImportance(data);
    return l;
}

namespace
{
constexpr int kMinimumLightsPerJob = 16;

// A spot or point light with its culling sphere: centre in x, y, z and radius in w.
struct LocalLight
{
    SharedLightData* light;
    Vector4f sphere;
};

// Shared by all ranges of the job. The output arrays are parallel to `lights`, and a range writes
// only the indices it covers, so no locking is needed.
struct LightCullJob
{
    const LightCullingSetup* setup;
    const LocalLight* lights;
    BlockRange ranges[kMaxJobsForBlocks];
    int rangeCount;
    // Per light: 0 dropped, 1 visible, 2 fading; its fade and rectangle.
    uint8_t* state;
    // Written only for states 1 and 2, so check the state before reading a fade.
    float* fades;
    Rectf* rects;
    // 1 where `rects` holds a usable rectangle, 0 where the light has none.
    uint8_t* rectMasks;
};

// Sorts lights by how far the sphere's centre lies behind the planes. With radius 10, a distance
// of 4 is visible, 15 fades with 1 - (15 - 10) / 10 = 0.5, and 20 or more is dropped. The fade
// starts at 1 where the sphere just leaves the view, so a light does not pop as it crosses the
// edge.
void CullLightRange(void* data, unsigned index)
{
    LightCullJob& job = *static_cast<LightCullJob*>(data);
    const BlockRange& range = job.ranges[index];
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const LocalLight& l = job.lights[i];
        const Vector3f center(l.sphere.x, l.sphere.y, l.sphere.z);
        const float radius = l.sphere.w;
        const float distance = PointDepthBehindPlanes(center, job.setup->planes, job.setup->planeCount);
        job.state[i] = 0;
        job.rectMasks[i] = 0;
        job.rects[i] = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        if (distance < radius)
        {
            job.state[i] = 1;
            job.fades[i] = 1.0f;
            if (CalculateLightScreenRect(*job.setup, *l.light, job.rects[i]))
                job.rectMasks[i] = 1;
        }
        else if (distance < 2.0f * radius)
        {
            job.state[i] = 2;
            job.fades[i] = 1.0f - (distance - radius) / radius;
        }
    }
}

// Signed distance of `p` in front of the camera along its forward axis; negative behind it.
float DepthAlong(const LightCullingSetup& setup, const Vector3f& p)
{
    return Dot(setup.cameraForward, p) - Dot(setup.cameraForward, setup.cameraPosition);
}

// Needs r.light and r.onScreen set beforehand: the first supplies the shape, the second enters the
// shadow test and may be cleared here. Any type other than point is treated as a spot pyramid.
void FillLocalRecord(const LightCullingSetup& setup, ActiveLight& r, const Vector4f& sphere)
{
    const SharedLightData& d = *r.light;
    r.sphere = sphere;
    const Vector3f center(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    const float depth = DepthAlong(setup, center);
    float nearest;
    if (d.m_Type == kLightPoint)
    {
        r.bounds = AABB(center, Vector3f(radius, radius, radius));
        // The factors 1.001 and 0.999 widen both tests slightly, so a light that only just touches
        // a plane counts as crossing it. With near 0.3 and radius 10, depth 13 gives 13 - 12.7 =
        // 0.3, which is within 0.3003 and crosses; depth 14 gives 1.3 and does not.
        r.crossesNearPlane = setup.nearDistance * 1.001f >= depth - 1.27f * radius;
        r.crossesFarPlane = setup.farDistance * 0.999f <= depth + 1.27f * radius;
        nearest = depth - radius;
    }
    else
    {
        Vector3f points[5];
        CalculatePyramidCorners(d.lightToWorld, d.m_Range, d.spotCotangent, points);
        // The depth range and the box both start from the apex, points[0], and grow over the four
        // base corners.
        float lo = DepthAlong(setup, points[0]), hi = lo;
        MinMaxAABB box(points[0], points[0]);
        for (int i = 1; i < 5; ++i)
        {
            const float z = DepthAlong(setup, points[i]);
            lo = std::min(lo, z);
            hi = std::max(hi, z);
            box.Encapsulate(points[i]);
        }
        r.crossesNearPlane = setup.nearDistance * 1.001f >= lo;
        r.crossesFarPlane = setup.farDistance * 0.999f <= hi;
        // The pyramid and the sphere both enclose the light, so the larger of their near depths is
        // the tighter bound. With lo = 2, depth 10 and radius 6 the result is 4.
        nearest = std::max(lo, depth - radius);
        // A spot light that starts beyond the far distance loses its on-screen flag and
        // rectangles, but its record keeps its place in the list and in the counts. This has to
        // precede the shadow test, which reads onScreen.
        if (nearest > setup.farDistance)
        {
            r.onScreen = false;
            r.screenRects[0] = r.screenRects[1] = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        }
        r.bounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
    }
    // Shadows need a light that starts within the shadow distance, a shadow distance beyond the
    // near plane, an on-screen record and a shadow type. Fading lights come in with onScreen false
    // and so never pass.
    r.shadowsVisible = nearest < setup.shadowDistance && setup.shadowDistance > setup.nearDistance && r.onScreen &&
                       d.m_Shadows.m_Type != 0;
}

// Puts the most important light first and the rest in input order. Must run while `out` is still
// empty, since the directional count is taken from the size of the whole list.
void BuildDirectionalRecords(SharedLightData* const* lights, int count, ActiveLights& out)
{
    const int main = FindMostImportantLight(lights, count);
    auto add = [&](SharedLightData& d)
    {
        ActiveLight& r = out.Append(d);
        // A directional light reaches everywhere, hence the infinite extent and, below, the
        // full-screen rectangles.
        r.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(INFINITY, INFINITY, INFINITY));
        r.screenRects[0] = r.screenRects[1] = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
        r.onScreen = r.shadowsVisible = true;
        r.shadowIndex = -1;
        r.fade = 1.0f;
        r.offScreen = false;
        if (d.m_Shadows.m_Type != 0)
            out.directionalShadows = true;
        if (r.lightmappingMask & kLightmappingMaskShadowMask)
            out.directionalShadowMask = true;
    };
    if (main >= 0)
    {
        add(*lights[main]);
        out.hasMainLight = true;
    }
    for (int i = 0; i < count; ++i)
        if (i != main)
            add(*lights[i]);
    out.counts[kActiveDirectional] = static_cast<int32_t>(out.lights.size());
}
} // namespace

namespace
{
// Clip-space x and y bounds cut to the screen's square.
void ClampToClipSquare(MinMaxAABB& bounds)
{
    // Bounds wholly outside the square come out inverted: x from 1.5 to 2 becomes 1.5 to 1.
    // CalculateLightScreenRect relies on this to reject them.
    bounds.m_Min.x = std::fmax(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::fmax(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::fmin(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::fmin(bounds.m_Max.y, 1.0f);
}

// The clip-space bounds of points none of which the plane clips, as clipping polygons of them
// would give: false when a point projects to no finite place (the clipping path then decides).
bool ProjectUnclippedPoints(const Vector3f* points, int count, const Plane& plane, const Matrix4x4f& m,
                            MinMaxAABB& bounds)
{
    // Negating the comparison makes a NaN distance fail too, which sends the volume to the
    // clipping path.
    for (int i = 0; i < count; ++i)
        if (!(plane.GetDistanceToPoint(points[i]) >= 0.0f))
            return false;
    for (int i = 0; i < count; ++i)
    {
        Vector3f p;
        m.PerspectiveMultiplyPoint3(points[i], p);
        if (!(std::isfinite(p.x) && std::isfinite(p.y)))
            return false;
        bounds.Encapsulate(p);
    }
    ClampToClipSquare(bounds);
    return true;
}

// ProjectUnclippedPoints of the corners of the cube of centre c and half size r (corner i at
// c + (i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r)), but only x and y, four corners a lane
// group: each lane's products and sums are taken in the order the per-point formulas take them,
// and the bounds gathered corner by corner, so every value is the one they give.
bool ProjectUnclippedCube(const Vector3f& c, float r, const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    // Written as c + -r to match the per-point corner formula.
    const float x0 = c.x + -r, x1 = c.x + r, y0 = c.y + -r, y1 = c.y + r;
    // Corners 0-3 (low z) and 4-7 (high z): x alternates, y in pairs.
    const float4 xs(x0, x1, x0, x1), ys(y0, y0, y1, y1);
    const float4 zs[2] = {float4(c.z + -r), float4(c.z + r)};
    // One coordinate of (a, b, c, d) . (corner, 1) for both groups.
    const auto dot = [&](float a, float b, float cz, float d, float4 out[2])
    {
        // The x and y terms are the same for both z groups, so they are summed once. Float
        // addition is not associative: regrouping these sums could change the last bits of the
        // result.
        const float4 xy = float4(a) * xs + float4(b) * ys;
        for (int g = 0; g < 2; ++g)
            out[g] = xy + float4(cz) * zs[g] + float4(d);
    };
    float4 distance[2];
    dot(plane.normal.x, plane.normal.y, plane.normal.z, plane.distance, distance);
    const float4 zero(0.0f);
    // Each mask has one bit per corner, so 0xF after the AND means that all eight corners are on
    // the plane's front side. A NaN distance compares false and fails.
    if ((LaneMask(CompareGreaterEqual(distance[0], zero)) & LaneMask(CompareGreaterEqual(distance[1], zero))) != 0xF)
        return false;
    // The matrix is stored by columns, so each row is read with a stride of 4. The z row is
    // skipped because only x and y are gathered.
    const float* m = matrix.m_Data;
    float4 px[2], py[2], pw[2];
    dot(m[0], m[4], m[8], m[12], px);
    dot(m[1], m[5], m[9], m[13], py);
    dot(m[3], m[7], m[11], m[15], pw);
    float u[8], v[8];
    uint32_t finite = 0;
    for (int g = 0; g < 2; ++g)
    {
        // PerspectiveMultiplyPoint3: a point of no w (|w| <= 1e-7) projects to the origin.
        const float4 divides = BitOr(CompareGreater(pw[g], float4(1e-7f)), CompareGreater(float4(-1e-7f), pw[g]));
        // All lanes divide, and the select then discards the quotients whose w is too close to
        // zero, so an infinity or NaN from those lanes goes no further.
        const float4 ug = Select(zero, px[g] / pw[g], divides), vg = Select(zero, py[g] / pw[g], divides);
        // A finite value less itself is 0; an infinite or NaN one gives NaN.
        finite |= (LaneMask(CompareEqual(ug - ug, zero)) & LaneMask(CompareEqual(vg - vg, zero))) << (4 * g);
        ug.Store(u + 4 * g);
        vg.Store(v + 4 * g);
    }
    // Group 0 fills bits 0-3 and group 1 bits 4-7; one corner without a finite projection rejects
    // the whole cube.
    if (finite != 0xFF)
        return false;
    for (int i = 0; i < 8; ++i)
    {
        bounds.m_Min.x = bounds.m_Min.x < u[i] ? bounds.m_Min.x : u[i];
        bounds.m_Min.y = bounds.m_Min.y < v[i] ? bounds.m_Min.y : v[i];
        bounds.m_Max.x = bounds.m_Max.x > u[i] ? bounds.m_Max.x : u[i];
        bounds.m_Max.y = bounds.m_Max.y > v[i] ? bounds.m_Max.y : v[i];
    }
    ClampToClipSquare(bounds);
    return true;
}

// The near plane moved slightly forward, with its front side facing away from the camera. The
// shift grows with the light's range and with the near point's coordinate along the view axis, as
// float rounding error does: range 10 and a coordinate of 90 give 0.01.
Plane ScreenRectClipPlane(const LightCullingSetup& setup, const SharedLightData& light)
{
    const Vector3f nearPoint = setup.cameraPosition + setup.cameraForward * setup.nearDistance;
    const float e = Dot(setup.cameraForward, nearPoint);
    const Vector3f planePoint = nearPoint + setup.cameraForward * (0.0001f * (light.m_Range + std::fabs(e)));
    return Plane(setup.cameraForward, -Dot(setup.cameraForward, planePoint));
}
} // namespace

namespace
{
// The clip-space bounds of a point light's cube or a spot light's pyramid (`pyramid`: its corners)
// through clipping every face by the plane: for volumes the plane cuts.
[[gnu::noinline]] void ClipVolumeBounds(const LightCullingSetup& setup, const SharedLightData& light,
                                        const Vector3f* pyramid, const Plane& plane, MinMaxAABB& bounds)
{
    // Room for the larger case: a cube has 6 faces of 4 corners, a pyramid takes 4 + 4 * 3 = 16.
    Vector3f vertices[24];
    int counts[6];
    int polygons = 0;
    if (light.m_Type == kLightPoint)
    {
        const Vector3f c = light.GetPosition();
        const float r = light.m_Range;
        Vector3f corner[8];
        for (int i = 0; i < 8; ++i)
            corner[i] = c + Vector3f(i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r);
        // Corners are listed around each face, neighbours differing in one index bit, so every
        // polygon is a proper outline. The faces are low z, high z, low y, high y, low x and high
        // x.
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                vertices[f * 4 + k] = corner[kFaces[f][k]];
            counts[f] = 4;
        }
        polygons = 6;
    }
    else
    {
        const Vector3f* p = pyramid;
        int v = 0;
        for (int k = 1; k <= 4; ++k)
            vertices[v++] = p[k];
        counts[0] = 4;
        // Each side joins the apex to two neighbouring base corners; the modulo closes the ring,
        // so the last side uses corners 4 and 1.
        for (int k = 0; k < 4; ++k)
        {
            vertices[v++] = p[0];
            vertices[v++] = p[1 + k];
            vertices[v++] = p[1 + (k + 1) % 4];
            counts[1 + k] = 3;
        }
        polygons = 5;
    }
    // Starts afresh, because a failed ProjectUnclippedPoints may already have added some corners.
    bounds.Init();
    ClipAndProjectPolygonBounds(vertices, counts, polygons, plane, setup.worldToClip, bounds);
}
} // namespace

// Gives the light's rectangle in viewport units from 0 to 1. On false `out` is all zero: the type
// is neither point nor spot, or nothing of the volume is left on screen.
bool CalculateLightScreenRect(const LightCullingSetup& setup, const SharedLightData& light, Rectf& out)
{
    out = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    if (light.m_Type != kLightPoint && light.m_Type != kLightSpot)
        return false;
    const Plane plane = ScreenRectClipPlane(setup, light);
    MinMaxAABB bounds;
    bounds.Init();
    // A volume wholly in front of the plane: its faces' clipped polygons are its corners.
    if (light.m_Type == kLightPoint)
    {
        if (!ProjectUnclippedCube(light.GetPosition(), light.m_Range, plane, setup.worldToClip, bounds))
            ClipVolumeBounds(setup, light, nullptr, plane, bounds);
    }
    else
    {
        Vector3f p[5];
        CalculatePyramidCorners(light.lightToWorld, light.m_Range, light.spotCotangent, p);
        if (!ProjectUnclippedPoints(p, 5, plane, setup.worldToClip, bounds))
            ClipVolumeBounds(setup, light, p, plane, bounds);
    }
    // Rejects empty, inverted and NaN bounds alike, including those that clipping left untouched
    // after Init.
    if (!(bounds.m_Min.x < bounds.m_Max.x && bounds.m_Min.y < bounds.m_Max.y))
        return false;
    // Maps clip space -1..1 to 0..1: x from -0.5 to 1 gives a left edge of 0.25 and a width of
    // 0.75.
    out = Rectf{(bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f,
                (bounds.m_Max.x - bounds.m_Min.x) * 0.5f, (bounds.m_Max.y - bounds.m_Min.y) * 0.5f};
    return true;
}

// Adds one light to a contribution list, and returns whether it did. A light without a screen
// rectangle is left out, whereas CullLightRecords keeps its own such lights as fading ones.
bool AppendContributedLight(const LightCullingSetup& setup, SharedLightData& light, const Vector4f& sphere,
                            ActiveLights& out)
{
    // The sphere first: most contributed lights fail it, and their records are not read.
    if (!(PointDepthBehindPlanes(Vector3f(sphere.x, sphere.y, sphere.z), setup.planes, setup.planeCount) < sphere.w))
        return false;
    if (light.m_Type != kLightSpot && light.m_Type != kLightPoint)
        return false;
    Rectf rect;
    if (!CalculateLightScreenRect(setup, light, rect))
        return false;
    ActiveLight& r = out.Append(light);
    // Set before FillLocalRecord, which reads onScreen and may clear it and the rectangles.
    r.onScreen = true;
    r.fade = 1.0f;
    r.screenRects[0] = rect;
    FillLocalRecord(setup, r, sphere);
    return true;
}

// Replaces the contents of `out`. The order is directional, on-screen spot, on-screen point,
// fading spot, fading point, and `counts` gives the length of each section, so records must be
// appended in exactly this order. The pointers in `lights` must not be null.
void CullLightRecords(const LightCullingSetup& setup, SharedLightData* const* lights, int count, ActiveLights& out)
{
    out.Clear();
    dynamic_array<SharedLightData*> directional(kMemTempAlloc);
    dynamic_array<LocalLight> local(kMemTempJobAlloc);
    for (int i = 0; i < count; ++i)
    {
        SharedLightData& d = *lights[i];
        if (!IsLightRenderable(d, setup.cullingMask))
            continue;
        if (d.m_Type == kLightDirectional)
            directional.push_back(&d);
        else if (d.m_Type == kLightSpot || d.m_Type == kLightPoint)
            local.push_back(LocalLight{&d, LightCullingSphere(d)});
        else
            ErrorStringObject("Unsupported light type", d.ReportInstanceID());
    }
    BuildDirectionalRecords(directional.data(), static_cast<int>(directional.size()), out);
    // Contributed spot lights, then point lights, kept apart until their place in the order.
    ActiveLights contributed[2];
    // The index t means the same in `types`, `contributed` and `fading`: 0 for spot, 1 for point.
    const int32_t types[2] = {kLightSpot, kLightPoint};
    for (int t = 0; t < 2; ++t)
    {
        LightCullingContribution contribution{&setup, types[t], &contributed[t], 0};
        GetGlobalCallbacks().cullingExtension.Invoke(&contribution);
    }
    const int localCount = static_cast<int>(local.size());
    // The local counts are still zero from Clear, so leaving here yields a complete list of
    // directional lights.
    if (localCount == 0 && contributed[0].lights.empty() && contributed[1].lights.empty())
        return;

    dynamic_array<uint8_t> state(localCount, kMemTempJobAlloc), masks(localCount, kMemTempJobAlloc);
    dynamic_array<float> fades(localCount, kMemTempJobAlloc);
    dynamic_array<Rectf> rects(localCount, kMemTempJobAlloc);
    if (localCount > 0)
    {
        LightCullJob job;
        job.setup = &setup;
        job.lights = local.data();
        job.state = state.data();
        job.fades = fades.data();
        job.rects = rects.data();
        job.rectMasks = masks.data();
        job.rangeCount = ConfigureBlockRanges(job.ranges, localCount, kMinimumLightsPerJob);
        JobFence fence;
        ScheduleJobForEach(fence, &CullLightRange, &job, static_cast<unsigned>(job.rangeCount), nullptr,
                           JobScheduleFlagsForWork(localCount, kMinimumLightsPerJob));
        // The job struct lives in this block and its results are read below, so the work must
        // finish here.
        WaitForJobFence(fence);
    }

    // On-screen records per type, then the fading ones; a visible light without a rectangle fades
    // with fade 1 after every on-screen light.
    dynamic_array<int> fading[2] = {dynamic_array<int>(kMemTempAlloc), dynamic_array<int>(kMemTempAlloc)};
    for (int t = 0; t < 2; ++t)
    {
        int on = 0;
        for (int i = 0; i < localCount; ++i)
        {
            if (local[i].light->m_Type != types[t] || state[i] == 0)
                continue;
            // Such a light passed the sphere test but covers no area of the screen.
            if (state[i] == 1 && masks[i] == 0)
            {
                state[i] = 2;
                fades[i] = 1.0f;
            }
            if (state[i] == 2)
            {
                fading[t].push_back(i);
                continue;
            }
            ActiveLight& r = out.Append(*local[i].light);
            r.onScreen = true;
            r.fade = 1.0f;
            r.screenRects[0] = rects[i];
            FillLocalRecord(setup, r, local[i].sphere);
            ++on;
            if (r.lightmappingMask & kLightmappingMaskShadowMask)
                out.localShadowMask = true;
        }
        // The records move over with their references.
        for (const ActiveLight& c : contributed[t].lights)
        {
            // Records without a light are skipped and not counted, so the section length stays
            // equal to the number of records added.
            if (c.light == nullptr)
                continue;
            // The push copies only the pointer, and out.Clear releases once per entry, so this
            // entry needs its own reference.
            c.light->Retain();
            out.lights.push_back(c);
            ++on;
            if (c.lightmappingMask & kLightmappingMaskShadowMask)
                out.localShadowMask = true;
        }
        out.counts[t == 0 ? kActiveSpotOnScreen : kActivePointOnScreen] = on;
    }
    // A separate loop, because the fading sections follow the on-screen sections of both types.
    // The localShadowMask flag is left alone and reflects on-screen lights only.
    for (int t = 0; t < 2; ++t)
    {
        for (int i : fading[t])
        {
            ActiveLight& r = out.Append(*local[i].light);
            r.onScreen = false;
            r.offScreen = true;
            r.fade = fades[i];
            FillLocalRecord(setup, r, local[i].sphere);
        }
        out.counts[t == 0 ? kActiveSpotOffScreen : kActivePointOffScreen] = static_cast<int32_t>(fading[t].size());
    }
}

// Gathers the records of all listed lights without filtering; CullLightRecords does the rejecting.
// The const_cast is there because records are retained through non-const pointers.
void CullLights(const LightCullingSetup& setup, ActiveLights& out)
{
    dynamic_array<SharedLightData*> records(kMemTempAlloc);
    GetLightList().ForEach([&](Light& light)
                           { records.push_back(const_cast<SharedLightData*>(&light.GetLightData())); });
    CullLightRecords(setup, records.data(), static_cast<int>(records.size()), out);
}

// Picks the main light with the same importance function as the culling, but without a camera: the
// mask passed has all bits set. Returns null when no directional light qualifies.
Light* FindMainDirectionalLight(bool onlyRenderable)
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    dynamic_array<const SharedLightData*> records(kMemTempAlloc);
    GetLightList().ForEach(
        [&](Light& light)
        {
            const SharedLightData& d = light.GetLightData();
            if (d.m_Type != kLightDirectional || (onlyRenderable && !IsLightRenderable(d, 0xFFFFFFFFu)))
                return;
            // Both arrays grow together, so the index found among the records also names the
            // light.
            lights.push_back(&light);
            records.push_back(&d);
        });
    const int best = FindMostImportantLight(records.data(), static_cast<int>(records.size()));
    return best >= 0 ? lights[best] : nullptr;
}
