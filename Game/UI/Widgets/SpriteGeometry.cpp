/*
 * Turns texture rectangles into lists of quads in the unit square: one quad, a nine-slice frame,
 * tiles, or the part left by a fill amount. The Add functions append to the caller's Quads and
 * keep no state, so the caller clears the list between sprites. Corners run top right, bottom
 * right, bottom left, top left, and positions and texture coordinates are cut by the same factors
 * so that the picture does not stretch. Half and full radial fills clip each half or quadrant
 * around its corner 2 with ClipRadially, then map it onto the sprite through AddSpritePart.
 */
#include "Game/UI/Widgets/SpriteGeometry.h"

#include <algorithm>
#include <cmath>

namespace Game::SpriteGeometry
{
using TarvoEngine::Rect;
using TarvoEngine::Vector2;

// Positions are lerped from the quad's corner 0 (top right in the unit square) to corner 2 (bottom
// left), so a row's x-from of 0.5 and x-to of 0 is the right half. The rows put each quadrant's
// clipping pivot (corner 2 after the quadrant's rotation) on the sprite's centre.
const float kRadial360Quadrants[4][4] = {
    {0.5f, 0.0f, 0.0f, 0.5f}, // top right
    {0.5f, 0.0f, 0.5f, 1.0f}, // bottom right
    {1.0f, 0.5f, 0.5f, 1.0f}, // bottom left
    {1.0f, 0.5f, 0.0f, 0.5f}, // top left
};

float ClampedLerp(float a, float b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}

float ClampFill(float fill)
{
    // std::clamp would hand a NaN back; stored by the widget, it would compare unequal to itself
    // and look like a change at every set.
    if (!std::isfinite(fill))
        return fill > 0.0f ? 1.0f : 0.0f; // an infinity still clamps; not a number counts as 0
    return std::clamp(fill, 0.0f, 1.0f);
}

// Keeps a wedge of fill times 90 degrees around corner 2. Plain, it opens from the edge between
// corners 2 and 1; inverted, from the edge between corners 2 and 3. Below a fill of 0.5 two
// corners coincide, so the quad is really a triangle.
bool ClipRadially(Corners& xy, Corners& uv, float fill, bool invert)
{
    // The negated test also stops a NaN. AddPartial passes values below 0 for parts the fill has
    // not reached.
    if (!(fill >= 0.001f))
        return false;
    if (!invert && fill > 0.999f)
        return true;
    float angle = std::clamp(fill, 0.0f, 1.0f);
    if (!invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    float fx = std::sin(angle);
    float fy = std::cos(angle);
    // The larger component is scaled to 1, which puts the ray's end on the border. A plain fill of
    // 0.25 gives 67.5 degrees, so fy becomes 0.383 / 0.924 = 0.414, and corners 0 and 3 meet 41.4%
    // of the way up from corner 2.
    if (fx > fy)
    {
        fy = fy * (1.0f / fx);
        fx = 1.0f;
        if (!invert)
        {
            xy[0].y = ClampedLerp(xy[2].y, xy[0].y, fy);
            xy[3].y = xy[0].y;
            uv[0].y = ClampedLerp(uv[2].y, uv[0].y, fy);
            uv[3].y = uv[0].y;
        }
    }
    else if (fy > fx)
    {
        fx = fx * (1.0f / fy);
        fy = 1.0f;
        if (invert)
        {
            xy[0].x = ClampedLerp(xy[2].x, xy[0].x, fx);
            xy[1].x = xy[0].x;
            uv[0].x = ClampedLerp(uv[2].x, uv[0].x, fx);
            uv[1].x = uv[0].x;
        }
    }
    else
    {
        fx = 1.0f;
        fy = 1.0f;
    }
    // Corner 0 may have moved above, but on the axis not read here, so these lerps still span the
    // uncut quad.
    if (invert)
    {
        xy[1].y = ClampedLerp(xy[2].y, xy[0].y, fy);
        uv[1].y = ClampedLerp(uv[2].y, uv[0].y, fy);
    }
    else
    {
        xy[3].x = ClampedLerp(xy[2].x, xy[0].x, fx);
        uv[3].x = ClampedLerp(uv[2].x, uv[0].x, fx);
    }
    return true;
}

// Exchanging x and y mirrors the quad, so an odd number of steps reverses its winding. On the unit
// quad corner 2 lands on (1, 1), (1, 0), (0, 0) and (0, 1) after 0 to 3 steps, which is how
// AddPartial places the pivot.
void RotateQuadCorners(Corners& v, int32_t steps)
{
    for (int32_t s = 0; s < steps; ++s)
    {
        const Corners old = v;
        v[0] = Vector2{old[3].y, old[3].x};
        v[1] = Vector2{old[0].y, old[0].x};
        v[2] = Vector2{old[1].y, old[1].x};
        v[3] = Vector2{old[2].y, old[2].x};
    }
}

void AddSimple(Quads& out, Rect outerUV, bool rotated)
{
    const Vector2 a{outerUV.get_xMin(), outerUV.get_yMin()};
    const Vector2 b{outerUV.get_xMax(), outerUV.get_yMax()};
    const Vector2 uvs[4] = {
        rotated ? Vector2{b.x, a.y} : Vector2{b.x, b.y}, rotated ? Vector2{a.x, a.y} : Vector2{b.x, a.y},
        rotated ? Vector2{a.x, b.y} : Vector2{a.x, a.y}, rotated ? Vector2{b.x, b.y} : Vector2{a.x, b.y}};
    out.Add(1.0f, 0.0f, uvs[0]);
    out.Add(1.0f, -1.0f, uvs[1]);
    out.Add(0.0f, -1.0f, uvs[2]);
    out.Add(0.0f, 0.0f, uvs[3]);
}

namespace
{
bool GeometrySameRect(const Rect& a, const Rect& b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}
} // namespace

void AddSliced(Quads& out, const SlicedFrame& f)
{
    if (GeometrySameRect(f.outerUV, f.innerUV))
    {
        AddSimple(out, f.outerUV, f.rotated);
        return;
    }
    Vector2 v[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, -1.0f}, {1.0f, -1.0f}};
    Vector2 t[4] = {};
    if (f.haveTexture)
    {
        const Rect& o = f.outerUV;
        const Rect& i = f.innerUV;
        const float p = f.pixelScale;
        // A border of 8 texels in a 64-texel texture is 0.125; on a widget 200 wide kx is 3.125,
        // so the border takes 0.04 of the width, which is 8 pixels at pixel scale 1.
        const float kx = std::max(0.0f, f.scaleX) / f.textureWidth;
        const float ky = std::max(0.0f, f.scaleY) / f.textureHeight;
        // The y values run downwards, so they are negative.
        const Vector2 tl{p * (i.get_xMin() - o.get_xMin()) / kx, p * (i.get_yMax() - o.get_yMax()) / ky};
        const Vector2 br{p * (o.get_xMax() - i.get_xMax()) / kx, p * (o.get_yMin() - i.get_yMin()) / ky};
        const bool rightPivot = f.pivot == Pivot::TopRight || f.pivot == Pivot::Right || f.pivot == Pivot::BottomRight;
        const bool bottomPivot =
            f.pivot == Pivot::BottomLeft || f.pivot == Pivot::Bottom || f.pivot == Pivot::BottomRight;
        // Borders too large for the widget spill over its edge. With 0.6 on both sides the stops
        // are 0, 0.6, 0.6 and 1.2, or -0.2, 0.4, 0.4 and 1 with a right pivot. The max keeps stop
        // 2 from passing stop 1, so the centre closes instead of turning over.
        v[0].x = rightPivot ? std::min(0.0f, 1.0f - (br.x + tl.x)) : 0.0f;
        v[1].x = v[0].x + tl.x;
        v[2].x = v[0].x + std::max(tl.x, 1.0f - br.x);
        v[3].x = v[0].x + std::max(tl.x + br.x, 1.0f);
        v[0].y = bottomPivot ? std::max(0.0f, -1.0f - (br.y + tl.y)) : 0.0f;
        v[1].y = v[0].y + tl.y;
        v[2].y = v[0].y + std::min(tl.y, -1.0f - br.y);
        v[3].y = v[0].y + std::min(tl.y + br.y, -1.0f);
        t[0] = Vector2{o.get_xMin(), o.get_yMax()};
        t[1] = Vector2{i.get_xMin(), i.get_yMax()};
        t[2] = Vector2{i.get_xMax(), i.get_yMin()};
        t[3] = Vector2{o.get_xMax(), o.get_yMin()};
    }
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            if (!f.fillCenter && x == 1 && y == 1)
                continue;
            out.Add(v[x + 1].x, v[y].y, Vector2{t[x + 1].x, t[y].y});
            out.Add(v[x + 1].x, v[y + 1].y, Vector2{t[x + 1].x, t[y + 1].y});
            out.Add(v[x].x, v[y + 1].y, Vector2{t[x].x, t[y + 1].y});
            out.Add(v[x].x, v[y].y, Vector2{t[x].x, t[y].y});
        }
}

Vector2 TileSize(Rect r, float scaleX, float scaleY, float pixelScale, bool& tooSmall)
{
    Vector2 tile{pixelScale * std::fabs(r.get_width() / scaleX), pixelScale * std::fabs(r.get_height() / scaleY)};
    tooSmall = !(tile.x >= 0.01f) || !(tile.y >= 0.01f);
    if (tooSmall)
        tile = Vector2{0.01f, 0.01f};
    return tile;
}

void AddTiled(Quads& out, Rect r, float textureWidth, float textureHeight, Vector2 tile)
{
    const Vector2 min{r.get_xMin() / textureWidth, r.get_yMin() / textureHeight};
    const Vector2 max{r.get_xMax() / textureWidth, r.get_yMax() / textureHeight};
    // A tile below the floor (a caller's slip) would loop without bound.
    const float w = tile.x >= 0.01f ? tile.x : 0.01f;
    const float h = tile.y >= 0.01f ? tile.y : 0.01f;
    float y = 0.0f;
    float y2;
    // Both loops run at least once, so a tile larger than the square still draws. With a width of
    // 0.4 the columns start at 0, 0.4 and 0.8; the last is cut at 1 and takes 0.2 / 0.4, half of
    // the texture range.
    do
    {
        y2 = y + h;
        float cy = max.y;
        float bottom = y2;
        if (y2 > 1.0f)
        {
            cy = min.y + (max.y - min.y) * (1.0f - y) / (y2 - y);
            bottom = 1.0f;
        }
        float x = 0.0f;
        float x2;
        do
        {
            x2 = x + w;
            float cx = max.x;
            float right = x2;
            if (x2 > 1.0f)
            {
                cx = min.x + (max.x - min.x) * (1.0f - x) / (x2 - x);
                right = 1.0f;
            }
            out.Add(right, -y, Vector2{cx, 1.0f - min.y});
            out.Add(right, -bottom, Vector2{cx, 1.0f - cy});
            out.Add(x, -bottom, Vector2{min.x, 1.0f - cy});
            out.Add(x, -y, Vector2{min.x, 1.0f - min.y});
            x = x2;
        } while (x2 < 1.0f);
        y = y2;
    } while (y2 < 1.0f);
}

namespace
{
const Corners kSpriteUnitQuad = {Vector2{0.0f, 0.0f}, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f}, Vector2{1.0f, 0.0f}};

// The corners of a part given in the unit square of q (positions) and s (texture coordinates),
// turning the same way as every other quad of the widget (clockwise with y up), whatever the order
// the quadrant's rotation left them in (a back-face-culling shader would drop the other way round).
void AddSpritePart(Quads& out, const Corners& q, const Corners& s, const Corners& a, const Corners& b)
{
    Corners xy, uv;
    for (int k = 0; k < 4; ++k)
    {
        xy[size_t(k)] =
            Vector2{ClampedLerp(q[0].x, q[2].x, a[size_t(k)].x), ClampedLerp(q[0].y, q[2].y, a[size_t(k)].y)};
        uv[size_t(k)] =
            Vector2{ClampedLerp(s[0].x, s[2].x, b[size_t(k)].x), ClampedLerp(s[0].y, s[2].y, b[size_t(k)].y)};
    }
    // Twice the signed area, -2 for the whole unit square in clockwise order. A positive sum means
    // the rotation and the mapping onto the half or quadrant left the part mirrored, so its
    // corners go out in reverse.
    float area = 0.0f;
    for (size_t k = 0; k < 4; ++k)
        area += xy[k].x * xy[(k + 1) % 4].y - xy[(k + 1) % 4].x * xy[k].y;
    const bool forward = area <= 0.0f;
    for (int n = 0; n < 4; ++n)
    {
        const size_t k = size_t(forward ? n : 3 - n);
        out.Add(xy[k].x, xy[k].y, uv[k]);
    }
}
} // namespace

// Plain straight fills keep the left or bottom part, inverted ones the right or top. At fill 0
// they still add a quad, without area, while the radial ones add nothing.
void AddPartial(Quads& out, Rect outerUV, FillDirection direction, float fill, bool invert)
{
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = -1.0f;
    float uMin = outerUV.get_xMin(), vMin = outerUV.get_yMin();
    float uMax = outerUV.get_xMax(), vMax = outerUV.get_yMax();
    const float f = ClampFill(fill);
    if (direction == FillDirection::Horizontal)
    {
        const float d = (uMax - uMin) * f;
        if (invert)
        {
            x0 = 1.0f - f;
            uMin = uMax - d;
        }
        else
        {
            x1 = f;
            uMax = uMin + d;
        }
    }
    else if (direction == FillDirection::Vertical)
    {
        const float d = (vMax - vMin) * f;
        if (invert)
        {
            y1 = -f;
            vMin = vMax - d;
        }
        else
        {
            y0 = -(1.0f - f);
            vMax = vMin + d;
        }
    }
    Corners q = {Vector2{x1, y0}, Vector2{x1, y1}, Vector2{x0, y1}, Vector2{x0, y0}};
    Corners s = {Vector2{uMax, vMax}, Vector2{uMax, vMin}, Vector2{uMin, vMin}, Vector2{uMin, vMax}};
    if (direction == FillDirection::Radial90)
    {
        if (!ClipRadially(q, s, f, invert))
            return;
    }
    else if (direction == FillDirection::Radial180)
    {
        // The pivot is the middle of the left edge; plain, the bottom half fills before the top.
        // At fill 0.75 the first half gets 1.5, which counts as full, and the second 0.5, which
        // cuts it along a diagonal.
        for (int i = 0; i < 2; ++i)
        {
            Corners a = kSpriteUnitQuad;
            Corners b = kSpriteUnitQuad;
            const int steps = invert ? i : 1 - i;
            RotateQuadCorners(a, steps);
            RotateQuadCorners(b, steps);
            const float lo = i == 1 ? (invert ? 0.5f : 1.0f) : (invert ? 1.0f : 0.5f);
            const float hi = i == 1 ? (invert ? 1.0f : 0.5f) : (invert ? 0.5f : 1.0f);
            for (int k : {1, 2})
            {
                a[k].y = ClampedLerp(lo, hi, a[k].y);
                b[k].y = ClampedLerp(lo, hi, b[k].y);
            }
            if (ClipRadially(a, b, 2.0f * f - static_cast<float>(i), i != 1))
                AddSpritePart(out, q, s, a, b);
        }
        return;
    }
    else if (direction == FillDirection::Radial360)
    {
        for (int i = 0; i < 4; ++i)
        {
            Corners a = kSpriteUnitQuad;
            Corners b = kSpriteUnitQuad;
            const int steps = invert ? i : 3 - i;
            RotateQuadCorners(a, steps);
            RotateQuadCorners(b, steps);
            const float* row = kRadial360Quadrants[invert ? 3 - i : i];
            for (int m = 0; m < 4; ++m)
            {
                a[m] = Vector2{ClampedLerp(row[0], row[1], a[m].x), ClampedLerp(row[2], row[3], a[m].y)};
                b[m] = Vector2{ClampedLerp(row[0], row[1], b[m].x), ClampedLerp(row[2], row[3], b[m].y)};
            }
            // Alternating the clip direction lets each quadrant start at the edge where the one
            // before it ended. At fill 0.6 the shares are 2.4, 1.4, 0.4 and -0.6: two full
            // quadrants, 36 degrees of the third and nothing of the fourth.
            const bool odd = i % 2 == 1;
            if (ClipRadially(a, b, 4.0f * f - static_cast<float>(i), !odd))
                AddSpritePart(out, q, s, a, b);
        }
        return;
    }
    for (int k = 0; k < 4; ++k)
        out.Add(q[k].x, q[k].y, s[k]);
}
} // namespace Game::SpriteGeometry
