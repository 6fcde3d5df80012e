/*
 * Builds the matrices that shadow maps are drawn with and sampled by. For directional lights the
 * view frustum is cut into slices, each slice is bounded in the light's axes, either by a sphere
 * or by its overlap with the receiver box, and the result is snapped to whole texels and placed in
 * an atlas cell. Cascades and spot lights share MakeShadowMatrix for the step from clip space to
 * texture space. Nothing is kept between calls. A skipped cascade leaves its worldToShadow entry
 * alone, so SetNoShadowMatrices has to fill that array before the fit.
 */
#include "Runtime/Cameras/Shadows/ShadowMatrices.h"

#include "Runtime/Core/Math/Geometry/FrustumGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// Products act on column vectors, so Multiply(a, b) applies b first.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// The light's frame looks along +z but the projections expect a view looking along -z, hence this
// mirror in front of the cascade and spot views.
Matrix4x4f ZFlip()
{
    Matrix4x4f m;
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    return m;
}

// Clips segment a-b to the inside (distance >= 0) of every plane; true with the kept part.
bool ClipSegment(const Vector3f& a, const Vector3f& b, const Plane* planes, int count, Vector3f& outA, Vector3f& outB)
{
    // t0 and t1 bound the kept stretch. With da = -1 and db = 3 the segment enters at t0 = -1 /
    // (-1 - 3) = 0.25. The two signs differ wherever a division is reached, so the divisor is not
    // zero. A segment that only touches a plane is kept, with both ends equal.
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < count; ++i)
    {
        const float da = planes[i].GetDistanceToPoint(a), db = planes[i].GetDistanceToPoint(b);
        if (da < 0.0f && db < 0.0f)
            return false;
        if (da < 0.0f)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0.0f)
            t1 = std::min(t1, da / (da - db));
        if (t0 > t1)
            return false;
    }
    outA = Lerp(a, b, t0);
    outB = Lerp(a, b, t1);
    return true;
}

// Both tables rely on corners 0-3 running round the near quad and on corner i + 4 ending the same
// side edge as corner i. Another numbering would turn edges into diagonals.
constexpr int kSliceEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Faces of a slice by three of their corners.
constexpr int kSliceFaces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 3, 7}, {1, 2, 6}, {0, 1, 5}, {3, 2, 6}};
} // namespace

void SetNoShadowMatrices(Matrix4x4f worldToShadow[kMaxShadowCascades], bool reversedZ)
{
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        worldToShadow[i].SetZero();
        if (reversedZ)
            worldToShadow[i].Get(2, 3) = 1.0f;
    }
}

Matrix4x4f MakeShadowMatrix(const Matrix4x4f& projection, const Matrix4x4f& view, bool reversedZ)
{
    Matrix4x4f p = projection;
    // The bias maps clip z from -1..1 to 0..1. Negating the depth row first makes -1 land on 1 and
    // 1 on 0. This works on a copy, so the projection used for drawing is not flipped.
    if (reversedZ)
        for (int c = 0; c < 4; ++c)
            p.Get(2, c) = -p.Get(2, c);
    Matrix4x4f bias;
    bias.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    bias.SetPosition(Vector3f(0.5f, 0.5f, 0.5f));
    return Multiply(bias, Multiply(p, view));
}

// For shadow distance D the sphere is centred w * D ahead of the camera with radius (1 - w) * D. A
// point on the corner ray at depth s * D lies on it when k * s^2 - 2 * w * s + 2 * w - 1 = 0, and
// the larger root is returned. With a square 60 degree view and a distant far plane, w is 0.267, k
// is 1.667 and the factor about 0.71.
float StableFitDistanceFactor(const Matrix4x4f& clipToCamera, bool orthographic, float fieldOfView, float farClip)
{
    Vector3f corner;
    if (!clipToCamera.PerspectiveMultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f), corner) || !(farClip > 0.0f))
        return 1.0f;
    const float k = SqrMagnitude(corner) / (farClip * farClip);
    const float w = orthographic ? 0.4f : std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f) * 0.4f;
    if (!(k > 0.0f))
        return 1.0f;
    return (w + std::sqrt(std::max(0.0f, w * w + k * (1.0f - 2.0f * w)))) / k;
}

int ClipSliceToBox(const Vector3f corners[8], const MinMaxAABB& box, Vector3f* out)
{
    // The slice's faces oriented inwards through its centre.
    Vector3f centre(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 8; ++i)
        centre = centre + corners[i] * 0.125f;
    Plane slice[6];
    int sliceCount = 0;
    for (const auto& f : kSliceFaces)
    {
        Vector3f n = Cross(corners[f[1]] - corners[f[0]], corners[f[2]] - corners[f[0]]);
        if (SqrMagnitude(n) <= 1e-20f)
            continue; // a degenerate face bounds nothing
        n = Normalize(n);
        Plane p(n, -Dot(n, corners[f[0]]));
        // The corner order gives no consistent winding, so the centre, which lies inside the
        // convex slice, decides the sign. ClipSegment needs the inside to be positive.
        if (p.GetDistanceToPoint(centre) < 0.0f)
            p = Plane(-n, -p.distance);
        slice[sliceCount++] = p;
    }
    const Plane boxPlanes[6] = {
        Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
        Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
        Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z),
    };
    // Index bit 0 picks x, bit 1 y and bit 2 z, so each box edge below joins two corners whose
    // indices differ in one bit.
    Vector3f boxCorners[8];
    for (int i = 0; i < 8; ++i)
        boxCorners[i] = Vector3f((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                                 (i & 4) ? box.m_Max.z : box.m_Min.z);
    constexpr int kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // Every corner of the intersection of two convex solids ends an edge of one clipped to the other.
    int count = 0;
    // Twenty-four edges with two points each fill at most the 48 places. Shared corners come out
    // several times, which does no harm to a bounding box. Both passes are needed: a box strictly
    // inside the slice is missed by the slice's edges and found only through its own.
    Vector3f a, b;
    for (const auto& e : kSliceEdges)
        if (ClipSegment(corners[e[0]], corners[e[1]], boxPlanes, 6, a, b))
        {
            out[count++] = a;
            out[count++] = b;
        }
    for (const auto& e : kBoxEdges)
        if (ClipSegment(boxCorners[e[0]], boxCorners[e[1]], slice, sliceCount, a, b))
        {
            out[count++] = a;
            out[count++] = b;
        }
    return count;
}

int FitDirectionalCascades(const DirectionalShadowFitSetup& setup, ShadowCascade cascades[kMaxShadowCascades],
                           Matrix4x4f worldToShadow[kMaxShadowCascades])
{
    const bool stable = setup.projection == 1;
    const int count = setup.splits.count;
    const float nearClip = setup.nearClip, farClip = setup.farClip;
    const float a =
        stable ? StableFitDistanceFactor(setup.clipToCamera, setup.orthographic, setup.fieldOfView, farClip) : 1.0f;
    // t is the shadowed part of the near-to-far range. With near 0.3, far 1000, distance 50 and a
    // = 1 it is 49.7 / 999.7, about 0.05.
    const float t = (setup.shadowDistance * a - nearClip) / (farClip - nearClip);

    Vector3f worldCorners[8], cameraCorners[8];
    GetFrustumCornersFromMatrix(setup.clipToWorld, worldCorners);
    GetFrustumCornersFromMatrix(setup.clipToCamera, cameraCorners);

    // The light frame's origin: behind the casters along the light.
    const Vector3f casterCentre = setup.casterBounds.GetCenter();
    const float casterHalfDiagonal = Magnitude(setup.casterBounds.m_Max - setup.casterBounds.m_Min) * 0.5f;
    // With orthonormal axes this origin cancels out when the cascade centre is rebuilt below; it
    // only keeps the light-space coordinates relative to the casters.
    const Vector3f origin = casterCentre - setup.lightZ * (1.2f * casterHalfDiagonal);
    auto toLight = [&](const Vector3f& p)
    {
        const Vector3f d = p - origin;
        return Vector3f(Dot(d, setup.lightX), Dot(d, setup.lightY), Dot(d, setup.lightZ));
    };

    const ShadowCascadeGrid& grid = setup.grid;
    int valid = 0;
    for (int k = 0; k < count; ++k)
    {
        ShadowCascade& c = cascades[k];
        c = ShadowCascade();
        c.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
        // Written as a negation so that NaN is skipped too. The cascade then keeps valid = false
        // and the placeholder projection.
        if (!(t > 0.00001f))
            continue;
        // Split fractions are relative to the shadowed part, so t rescales them to the clip range:
        // a fraction of 0.25 with the numbers above ends at 0.3 + 49.7 * 0.25, about 12.7.
        const float f0 = t * setup.splits.fractions[k], f1 = t * setup.splits.fractions[k + 1];
        c.nearDistance = nearClip + (farClip - nearClip) * f0;
        c.farDistance = nearClip + (farClip - nearClip) * f1;

        MinMaxAABB lightBox;
        lightBox.Init();
        if (stable)
        {
            // The sphere is measured in camera space, so its radius does not change as the camera
            // moves or turns, and neither does the map's extent. Only the centre is taken to world
            // space.
            Vector3f slice[8], centre;
            float radius = 0.0f;
            SplitFrustumCorners(cameraCorners, slice, f0, f1);
            FrustumSliceBoundingSphere(slice, centre, radius);
            c.farDistance = std::min(setup.shadowDistance, radius + std::fabs(centre.z));
            c.sphereCenter = setup.cameraToWorld.MultiplyPoint3(centre);
            c.sphereRadius = radius;
            const Vector3f l = toLight(c.sphereCenter);
            lightBox = MinMaxAABB(l - Vector3f(radius, radius, radius), l + Vector3f(radius, radius, radius));
        }
        else
        {
            Vector3f slice[8];
            SplitFrustumCorners(worldCorners, slice, f0, f1);
            FrustumSliceBoundingSphere(slice, c.sphereCenter, c.sphereRadius);
            Vector3f clipped[48];
            // Only the part of the slice that holds receivers is fitted, which spends the texels
            // where they are read. On a miss the distances and sphere are already written, but the
            // cascade stays invalid.
            const int n = ClipSliceToBox(slice, setup.receiverBounds, clipped);
            if (n == 0)
                continue;
            for (int i = 0; i < n; ++i)
                lightBox.Encapsulate(toLight(clipped[i]));
        }

        float width = lightBox.m_Max.x - lightBox.m_Min.x, height = lightBox.m_Max.y - lightBox.m_Min.y;
        // Cascades sharing an atlas get ten texels of margin, five a side, which also absorbs the
        // snapping shift. The texel size must be taken after this widening, or the snap would use
        // a different grid from the map's.
        if (count > 1)
        {
            width += width / static_cast<float>(grid.cellWidth) * 10.0f;
            height += height / static_cast<float>(grid.cellHeight) * 10.0f;
        }
        c.texelSizeX = width / static_cast<float>(grid.cellWidth);
        c.texelSizeY = height / static_cast<float>(grid.cellHeight);
        const Vector3f lc = lightBox.GetCenter();
        Vector3f centre = origin + setup.lightX * lc.x + setup.lightY * lc.y + setup.lightZ * lc.z;
        // Whole texels only, so a moving view does not make the shadow edges crawl.
        if (c.texelSizeX > 0.0f && c.texelSizeY > 0.0f)
        {
            // The remainder is taken of the world position along the axes, not of the position
            // relative to origin, because origin moves with the casters. With a texel of 0.5, 7.3
            // becomes 7.0.
            const double rx = std::fmod(static_cast<double>(Dot(centre, setup.lightX)), double(c.texelSizeX));
            const double ry = std::fmod(static_cast<double>(Dot(centre, setup.lightY)), double(c.texelSizeY));
            centre = centre - setup.lightX * static_cast<float>(rx) - setup.lightY * static_cast<float>(ry);
        }
        const float halfDepth = (lightBox.m_Max.z - lightBox.m_Min.z) * 0.5f;
        Matrix4x4f frame;
        // For halfDepth 10 the eye sits 12 before the centre, so the box spans depths 2 to 22
        // between planes at 1 and 23. A nearPlaneOffset of 3 moves the near plane back to -29,
        // taking in casters nearer the light; negative offsets count as 0.
        frame.SetPositionAndBasis(centre - setup.lightZ * (1.2f * halfDepth), setup.lightX, setup.lightY, setup.lightZ);
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffineTransform(frame, inverse);
        c.view = Multiply(ZFlip(), inverse);
        c.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f,
                              0.1f * halfDepth - 10.0f * std::max(setup.nearPlaneOffset, 0.0f), 2.3f * halfDepth);
        c.shadowMatrix = MakeShadowMatrix(c.projection, c.view, setup.reversedZ);
        // Cells fill row by row: in a 2 x 2 grid cascade 3 is scaled by 0.5 and moved by (0.5,
        // 0.5). Depth is untouched, and c.shadowMatrix stays without the cell transform.
        const int column = k % grid.columns, row = k / grid.columns;
        Matrix4x4f atlas;
        atlas.SetScale(Vector3f(1.0f / float(grid.columns), 1.0f / float(grid.rows), 1.0f));
        atlas.SetPosition(Vector3f(float(column) / float(grid.columns), float(row) / float(grid.rows), 0.0f));
        worldToShadow[k] = Multiply(atlas, c.shadowMatrix);
        c.valid = true;
        ++valid;
    }
    return valid;
}

// The light's own value wins when larger: range 5 gives at least 0.05, and ranges from 10 up give
// at least 0.1.
float PointShadowNearPlane(float lightNearPlane, float range)
{
    return std::max(lightNearPlane, std::min(0.1f, 0.01f * range));
}

float SpotShadowNearPlane(float lightNearPlane, float range)
{
    return std::max(lightNearPlane, std::min(0.01f * range, 0.1f));
}

void CalculatePointShadowFaces(const Vector3f& position, float range, float lightNearPlane, Matrix4x4f views[6],
                               Matrix4x4f& projection)
{
    // Rows right, up, back; face f looks along -back.
    static const Vector3f kFaces[6][3] = {
        {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
        {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
    };
    // Moving the light to the origin has to come before the rotation. The faces look along +x, -x,
    // +y, -y, +z and -z in turn, and 90 degrees at aspect 1 makes them meet without gaps.
    Matrix4x4f translate;
    translate.SetTranslate(-position);
    for (int f = 0; f < 6; ++f)
    {
        Matrix4x4f rotation;
        rotation.SetBasisTransposed(kFaces[f][0], kFaces[f][1], kFaces[f][2]);
        views[f] = Multiply(rotation, translate);
    }
    projection.SetPerspective(90.0f, 1.0f, PointShadowNearPlane(lightNearPlane, range), 1.01f * range);
}

void CalculateSpotShadowMatrices(const Matrix4x4f& worldToLight, float spotAngle, float range, float lightNearPlane,
                                 bool reversedZ, Matrix4x4f& view, Matrix4x4f& projection, Matrix4x4f& worldToShadow)
{
    view = Multiply(ZFlip(), worldToLight);
    // The full spot angle is the field of view of a square map, so the cone's circle touches the
    // map's edges.
    projection.SetPerspective(spotAngle, 1.0f, SpotShadowNearPlane(lightNearPlane, range), range);
    worldToShadow = MakeShadowMatrix(projection, view, reversedZ);
}
