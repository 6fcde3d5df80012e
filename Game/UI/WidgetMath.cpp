/*
 * Computes values for UI widgets and keeps no state between calls; results are returned, and
 * DampVelocity also changes the velocity it is given. The absolute and relative widget bounds
 * share one walk over the widgets, which maps corners into the wanted space, and one step that
 * boxes the extremes. Damping and springs first turn the frame time into whole milliseconds, so
 * they agree on how long a frame is. The hit distance goes from world corners to screen points and
 * then to single edges.
 */
#include "Game/UI/WidgetMath.h"

#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/Widget.h"
#include "Managed/TarvoEngine/Application.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::WidgetMath, "", "WidgetMath") {}

namespace Game
{
using TarvoEngine::Bounds;
using TarvoEngine::Color;
using TarvoEngine::Mathf;
using TarvoEngine::Quaternion;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
// The group separator of ToBinaryText.
constexpr char16_t kBinaryGroupSeparator = u' ';

// Platforms whose texel centres sit half a pixel off.
bool HasHalfPixelOffset()
{
    const int32_t p = TarvoEngine::Application::get_platform();
    return p == 2 || p == 5 || p == 7 || p == 10;
}

// Whole milliseconds of the frame, at most 1000.
int32_t FrameMilliseconds(float deltaTime)
{
    // A frame of 0.0167 s gives 17. One under half a millisecond gives 0, and the springs then
    // leave their value where it is. The cap also limits the spring loops to 1000 turns.
    return Mathf::RoundToInt(std::fmin(deltaTime, 1.0f) * 1000.0f);
}
} // namespace

// Brings an index into 0..count - 1 for a count above 0: with count 5, -3 gives 0 and 7 gives 4.
int32_t WidgetMath::ClampToCount(int32_t value, int32_t count)
{
    if (value < 0)
        return 0;
    return value < count ? value : count - 1;
}

int32_t WidgetMath::WrapToCount(int32_t value, int32_t count)
{
    // Also keeps a zero divisor away from the remainder below.
    if (count <= 0)
        return 0;
    const int32_t r = value % count;
    // The C++ remainder takes the sign of the value, so -1 with count 5 leaves -1 and becomes 4,
    // while -5 leaves 0 and stays 0.
    return r < 0 ? r + count : r;
}

float WidgetMath::WrapDegrees(float angle)
{
    // The remainder of an infinity would be NaN, so such an angle leaves before it.
    if (!std::isfinite(angle))
        return angle;
    // By remainder, so that a huge angle never loops for long.
    if (angle > 180.0f || angle < -180.0f)
    {
        // The remainder keeps its sign and lies within one turn of 0, so a single correction is
        // enough: 270 becomes -90, -190 becomes 170 and 540 becomes 180.
        angle = std::fmod(angle, 360.0f);
        if (angle > 180.0f)
            angle -= 360.0f;
        else if (angle < -180.0f)
            angle += 360.0f;
    }
    return angle;
}

float WidgetMath::Fraction(float value)
{
    // Floor rounds downwards, so a negative value counts up from the integer below it: -0.25 gives
    // 0.75.
    return value - std::floor(value);
}

int32_t WidgetMath::HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return 15;
}

char16_t WidgetMath::HexDigitChar(int32_t value)
{
    // A value too large for one digit shows as F: 10 gives A, 200 gives F.
    if (value >= 16)
        return u'F';
    if (value >= 10)
        return char16_t(u'A' + (value - 10));
    return char16_t(u'0' + value);
}

qv::Ref<System::String> WidgetMath::ToHex24(int32_t value)
{
    char16_t digits[6];
    // Only the low 24 bits count, so 0x12ABCDEF gives ABCDEF. Leading zeros stay: 255 gives
    // 0000FF.
    const uint32_t v = uint32_t(value) & 0xFFFFFFu;
    for (int i = 0; i < 6; ++i)
        digits[i] = HexDigitChar(int32_t((v >> (20 - 4 * i)) & 0xFu));
    return System::String::FromUtf16(digits, 6);
}

int32_t WidgetMath::ColorToInt(Color colour)
{
    // Channels must lie in 0..1, so that each rounded value fits its eight bits and does not reach
    // into the neighbouring channel.
    auto byte = [](float channel) { return uint32_t(Mathf::RoundToInt(channel * 255.0f)); };
    // Opaque red packs to 0xFF0000FF, a negative number once it is an int32_t. Shifting in
    // unsigned arithmetic keeps the top bit well defined.
    const uint32_t packed = (byte(colour.r) << 24) | (byte(colour.g) << 16) | (byte(colour.b) << 8) | byte(colour.a);
    return int32_t(packed);
}

Color WidgetMath::IntToColor(int32_t value)
{
    constexpr float kInverse255 = 0.003921569f;
    // Unsigned, so a negative result of ColorToInt splits into the same four bytes it was packed
    // from.
    const uint32_t v = uint32_t(value);
    return Color{float((v >> 24) & 0xFF) * kInverse255, float((v >> 16) & 0xFF) * kInverse255,
                 float((v >> 8) & 0xFF) * kInverse255, float(v & 0xFF) * kInverse255};
}

qv::Ref<System::String> WidgetMath::ToBinaryText(int32_t value, int32_t bitCount)
{
    std::u16string text;
    const uint32_t v = uint32_t(value);
    // The cap keeps the shift below 32, the width of the value, beyond which it is undefined. A
    // bitCount of 0 or less gives an empty text.
    for (int32_t position = std::min(bitCount, 32); position > 0; --position)
    {
        // The separator comes before its bit even at the start of the text: value 5 with bitCount
        // 8 gives a space and then 00000101.
        if (position == 24 || position == 16 || position == 8)
            text += kBinaryGroupSeparator;
        text += (v >> (position - 1)) & 1u ? u'1' : u'0';
    }
    return System::String::FromUtf16(text);
}

Rect WidgetMath::PixelsToUv(Rect rect, int32_t width, int32_t height)
{
    // Avoids dividing by zero; the rectangle then comes back still in pixels.
    if (width == 0 || height == 0)
        return rect;
    const float w = float(width), h = float(height);
    // Pixel rows count from the top and texture coordinates from the bottom, so the two y edges
    // change places: on a texture 100 high, rows 10 to 30 become 0.7 to 0.9.
    return Rect::MinMaxRect(rect.get_xMin() / w, 1.0f - rect.get_yMax() / h, rect.get_xMax() / w,
                            1.0f - rect.get_yMin() / h);
}

Rect WidgetMath::UvToPixels(Rect rect, int32_t width, int32_t height, bool round)
{
    const float w = float(width), h = float(height);
    float xMin = rect.get_xMin() * w, xMax = rect.get_xMax() * w;
    // The same flip the other way: 0.7 to 0.9 of a height of 100 gives rows 10 to 30.
    float yMin = h * (1.0f - rect.get_yMax()), yMax = h * (1.0f - rect.get_yMin());
    if (round)
    {
        xMin = Mathf::Round(xMin);
        xMax = Mathf::Round(xMax);
        yMin = Mathf::Round(yMin);
        yMax = Mathf::Round(yMax);
    }
    return Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

Rect WidgetMath::RoundRect(Rect rect)
{
    // Rounds edges, not position and size, so two rectangles that share an edge still share it
    // afterwards.
    return Rect::MinMaxRect(Mathf::Round(rect.get_xMin()), Mathf::Round(rect.get_yMin()), Mathf::Round(rect.get_xMax()),
                            Mathf::Round(rect.get_yMax()));
}

Rect WidgetMath::RoundUvRect(Rect rect, int32_t width, int32_t height)
{
    // Goes to pixels and back so that the edges fall on whole pixels: at width 64, 0.26 is 16.64
    // pixels, rounds to 17 and returns as 0.265625.
    return PixelsToUv(RoundRect(UvToPixels(rect, width, height, true)), width, height);
}

Vector3 WidgetMath::HalfPixelOffset(Vector3 position)
{
    if (HasHalfPixelOffset())
    {
        position.x -= 0.5f;
        position.y += 0.5f;
    }
    return position;
}

Vector3 WidgetMath::HalfPixelOffset(Vector3 position, Vector2 size)
{
    if (HasHalfPixelOffset())
    {
        // Each axis is judged by its own rounded size, and only an even one shifts: 64 by 33 moves
        // in x alone.
        if (Mathf::RoundToInt(size.x) % 2 == 0)
            position.x -= 0.5f;
        if (Mathf::RoundToInt(size.y) % 2 == 0)
            position.y += 0.5f;
    }
    return position;
}

Vector2 WidgetMath::ConstrainOffset(Vector2 minContent, Vector2 maxContent, Vector2 minArea, Vector2 maxArea)
{
    const Vector2 contentSize{maxContent.x - minContent.x, maxContent.y - minContent.y};
    const Vector2 areaSize{maxArea.x - minArea.x, maxArea.y - minArea.y};
    // Content larger than the area cannot fit, so the area grows by the excess on both sides. Area
    // 0..10 with content 3..17 becomes -4..14; the offset is then -3 and the content lands on
    // 0..14, still covering the original area.
    if (contentSize.x > areaSize.x)
    {
        const float diff = contentSize.x - areaSize.x;
        minArea.x -= diff;
        maxArea.x += diff;
    }
    if (contentSize.y > areaSize.y)
    {
        const float diff = contentSize.y - areaSize.y;
        minArea.y -= diff;
        maxArea.y += diff;
    }
    // The area is now at least as large as the content, so at most one of the two corrections on
    // an axis applies.
    Vector2 offset{0, 0};
    if (minContent.x < minArea.x)
        offset.x += minArea.x - minContent.x;
    if (maxContent.x > maxArea.x)
        offset.x -= maxContent.x - maxArea.x;
    if (minContent.y < minArea.y)
        offset.y += minArea.y - minContent.y;
    if (maxContent.y > maxArea.y)
        offset.y -= maxContent.y - maxArea.y;
    return offset;
}

qv::Ref<qv::Array<Vector3>> WidgetMath::WidgetCorners(qv::Ref<Widget> widget)
{
    const Vector2 s = widget->get_RelativeSize();
    const Vector2 o = widget->get_PivotOffset();
    // Left, top, right, bottom.
    const TarvoEngine::Vector4 b = widget->get_RelativePadding();
    // The pivot offset leads from the transform to the top left corner, in widget sizes. With size
    // 2 by 1, offset (-0.5, 0.5) and no padding, x runs from -1 to 1 and y from -0.5 to 0.5.
    const float x0 = s.x * o.x - b.x;
    const float x1 = s.x * o.x + s.x + b.z;
    const float y1 = s.y * o.y + b.y;
    const float y0 = s.y * o.y - s.y - b.w;
    qv::Ref<TarvoEngine::Transform> t = widget->get_CachedTransform();
    // The corners go round the rectangle in order, because DistanceToQuad takes neighbours in the
    // array as edges.
    qv::Ref<qv::Array<Vector3>> corners = qv::Array<Vector3>::New(4);
    (*corners)[0] = t->TransformPoint(Vector3{x0, y1, 0});
    (*corners)[1] = t->TransformPoint(Vector3{x0, y0, 0});
    (*corners)[2] = t->TransformPoint(Vector3{x1, y0, 0});
    (*corners)[3] = t->TransformPoint(Vector3{x1, y1, 0});
    return corners;
}

namespace
{
// The min and max of the widgets' rectangle corners under `content`, each corner mapped through its
// widget's transform and then `toSpace` (null: world space). False when there is no widget.
bool WidgetExtents(const qv::Ref<TarvoEngine::Transform>& content, const TarvoEngine::Matrix4x4* toSpace, Vector3& min,
                   Vector3& max)
{
    qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = content->get_gameObject()->GetComponentsInChildren<Widget>();
    // Min and max are not written in this case, so a caller must test the result before it reads
    // them.
    if (widgets->Length() == 0)
        return false;
    constexpr float kBig = 3.4028235e38f;
    // Reversed extremes, so that the first corner replaces both.
    min = Vector3{kBig, kBig, kBig};
    max = Vector3{-kBig, -kBig, -kBig};
    for (int32_t i = 0; i < widgets->Length(); ++i)
    {
        const qv::Ref<Widget>& w = (*widgets)[i];
        const Vector2 s = w->get_RelativeSize();
        const Vector2 o = w->get_PivotOffset();
        // The centre of the rectangle relative to the transform. Padding is not counted here,
        // unlike in WidgetCorners.
        const Vector2 c{s.x * (o.x + 0.5f), s.y * (o.y - 0.5f)};
        const Vector2 h{s.x * 0.5f, s.y * 0.5f};
        qv::Ref<TarvoEngine::Transform> t = w->get_CachedTransform();
        const Vector3 local[4] = {
            {c.x - h.x, c.y - h.y, 0}, {c.x - h.x, c.y + h.y, 0}, {c.x + h.x, c.y - h.y, 0}, {c.x + h.x, c.y + h.y, 0}};
        // A rotated widget can have its extreme at any corner, so two opposite ones would not be
        // enough.
        for (const Vector3& p : local)
        {
            Vector3 v = t->TransformPoint(p);
            if (toSpace != nullptr)
                v = toSpace->MultiplyPoint3x4(v);
            min = Vector3::Min(min, v);
            max = Vector3::Max(max, v);
        }
    }
    return true;
}

Bounds BoundsFromMinMax(Vector3 min, Vector3 max)
{
    // Starts as a point at min; a box started at the origin would always include the origin.
    Bounds b{min, Vector3{0, 0, 0}};
    b.Encapsulate(max);
    return b;
}
} // namespace

Bounds WidgetMath::AbsoluteWidgetBounds(qv::Ref<TarvoEngine::Transform> transform)
{
    Vector3 min, max;
    if (!WidgetExtents(transform, nullptr, min, max))
        return Bounds{transform->get_position(), Vector3{0, 0, 0}};
    return BoundsFromMinMax(min, max);
}

TarvoEngine::Rect WidgetMath::LocalWidgetRect(qv::Ref<Widget> widget)
{
    qv::Ref<TarvoEngine::Transform> t = widget->get_CachedTransform();
    const TarvoEngine::Vector3 p = t->get_localPosition();
    const TarvoEngine::Vector3 s = t->get_localScale();
    const TarvoEngine::Vector2 size = widget->get_RelativeSize();
    const TarvoEngine::Vector2 pivot = widget->get_PivotOffset();
    const float width = s.x * size.x;
    const float height = s.y * size.y;
    // Position (100, 50), a scaled size of 40 by 20 and pivot offset (-0.5, 0.5) give x 80 and y
    // 40. Rotation is not taken into account.
    return TarvoEngine::Rect{p.x + pivot.x * width, p.y + (pivot.y - 1.0f) * height, width, height};
}

Bounds WidgetMath::RelativeWidgetBounds(qv::Ref<TarvoEngine::Transform> root, qv::Ref<TarvoEngine::Transform> content)
{
    // Applied to world positions, so content does not have to lie below root in the hierarchy.
    const TarvoEngine::Matrix4x4 toRoot = root->get_worldToLocalMatrix();
    Vector3 min, max;
    if (!WidgetExtents(content, &toRoot, min, max))
        return Bounds{Vector3{0, 0, 0}, Vector3{0, 0, 0}};
    return BoundsFromMinMax(min, max);
}

Bounds WidgetMath::RelativeInnerBounds(qv::Ref<TarvoEngine::Transform> root, qv::Ref<SpriteWidget> sprite)
{
    qv::Ref<TarvoEngine::Transform> t = sprite->get_CachedTransform();
    if (sprite->get_Type() != SpriteType::Sliced)
        return RelativeWidgetBounds(root, t);
    const Vector2 s = sprite->get_RelativeSize();
    const Vector2 o = sprite->get_PivotOffset();
    const Vector2 c{s.x * (o.x + 0.5f), s.y * (o.y - 0.5f)};
    const Vector2 h{s.x * 0.5f, s.y * 0.5f};
    const Vector3 k = t->get_localScale();
    // Left, bottom, right, top in pixels; a zero scale leaves a side as it is.
    const TarvoEngine::Vector4 b = sprite->get_Border();
    // The rectangle is in the widget's own units, which the local scale enlarges, so the border is
    // divided by it: 8 pixels at scale 100 take off 0.08.
    const float left = k.x != 0.0f ? b.x / k.x : b.x;
    const float right = k.x != 0.0f ? b.z / k.x : b.z;
    const float bottom = k.y != 0.0f ? b.y / k.y : b.y;
    const float top = k.y != 0.0f ? b.w / k.y : b.w;
    const float x0 = c.x - h.x + left, x1 = c.x + h.x - right;
    const float y0 = c.y - h.y + bottom, y1 = c.y + h.y - top;
    const TarvoEngine::Matrix4x4 toRoot = root->get_worldToLocalMatrix();
    auto map = [&](float x, float y) { return toRoot.MultiplyPoint3x4(t->TransformPoint(Vector3{x, y, 0})); };
    // Maps all four inner corners, since the sprite may be turned relative to root; the box then
    // encloses the turned rectangle.
    Bounds bounds{map(x0, y0), Vector3{0, 0, 0}};
    bounds.Encapsulate(map(x0, y1));
    bounds.Encapsulate(map(x1, y1));
    bounds.Encapsulate(map(x1, y0));
    return bounds;
}

Vector3 WidgetMath::DampVelocity(Vector3& velocity, float strength, float deltaTime)
{
    // With strength 9, 16 ms and velocity 100, d is 0.991, t about 0.865 and sum about 14.9: the
    // call returns about 89.4 and leaves a velocity of about 86.5.
    const float d = 1.0f - strength * 0.001f;
    const int32_t ms = FrameMilliseconds(deltaTime);
    // (t - 1) / ln d is the sum of the per-millisecond factors in closed form. No time, no travel;
    // no damping (d = 1) travels the whole time, full damping (d <= 0) stops at once.
    const float t = d <= 0.0f ? 0.0f : std::pow(d, float(ms));
    // The special cases are tested before the logarithm, as d = 1 would give 0 / 0.
    const float sum = ms == 0 || d <= 0.0f ? 0.0f : d == 1.0f ? float(ms) : (t - 1.0f) / std::log(d);
    // Needs the velocity from the start of the frame, so it comes before the damped one is stored.
    const Vector3 travelled{velocity.x * sum, velocity.y * sum, velocity.z * sum};
    velocity = Vector3{velocity.x * t, velocity.y * t, velocity.z * t};
    return Vector3{travelled.x * 0.06f, travelled.y * 0.06f, travelled.z * 0.06f};
}

Vector2 WidgetMath::DampVelocity(Vector2& velocity, float strength, float deltaTime)
{
    // Works on a copy with z 0, whose damped x and y are then written back to the caller's
    // velocity.
    Vector3 v{velocity.x, velocity.y, 0};
    const Vector3 travelled = DampVelocity(v, strength, deltaTime);
    velocity = Vector2{v.x, v.y};
    return Vector2{travelled.x, travelled.y};
}

float WidgetMath::SpringFactor(float strength, float deltaTime)
{
    const int32_t ms = FrameMilliseconds(deltaTime);
    const float step = strength * 0.001f;
    float f = 0.0f;
    // Each step closes the same share of the remaining gap, giving 1 - (1 - step)^ms: strength 10
    // over 16 ms gives about 0.149. Two frames of 8 ms reach the same point as one of 16.
    for (int32_t i = 0; i < ms; ++i)
        f = Mathf::Lerp(f, 1.0f, step);
    return f;
}

float WidgetMath::SpringTowards(float from, float to, float strength, float deltaTime)
{
    const int32_t ms = FrameMilliseconds(deltaTime);
    const float step = strength * 0.001f;
    // Runs the steps on the value itself: from 0 to 100 at strength 10, 16 ms lead to about 14.9.
    for (int32_t i = 0; i < ms; ++i)
        from = Mathf::Lerp(from, to, step);
    return from;
}

Vector2 WidgetMath::SpringTowards(Vector2 from, Vector2 to, float strength, float deltaTime)
{
    // One factor serves both components, so the point stays on the straight line to its target.
    return Vector2::Lerp(from, to, SpringFactor(strength, deltaTime));
}

Vector3 WidgetMath::SpringTowards(Vector3 from, Vector3 to, float strength, float deltaTime)
{
    return Vector3::Lerp(from, to, SpringFactor(strength, deltaTime));
}

Quaternion WidgetMath::SpringTowards(Quaternion from, Quaternion to, float strength, float deltaTime)
{
    // The factor is the share of the turn made in this frame, so rotations ease at the same rate
    // as positions.
    return Quaternion::Slerp(from, to, SpringFactor(strength, deltaTime));
}

float WidgetMath::StepAngleTowards(float from, float to, float maxStep)
{
    // Wrapping the difference picks the shorter way round: from 170 to -170 is 20 degrees
    // forwards, not 340 back.
    float diff = WrapDegrees(to - from);
    if (std::fabs(diff) > maxStep)
        diff = maxStep * Mathf::Sign(diff);
    // The sum is not wrapped: from 178 towards -170 with maxStep 5 gives 183.
    return from + diff;
}

float WidgetMath::DistanceToSegment(Vector2 point, Vector2 start, Vector2 end)
{
    const Vector2 ab{end.x - start.x, end.y - start.y};
    const Vector2 ap{point.x - start.x, point.y - start.y};
    auto length = [](float x, float y) { return std::sqrt(x * x + y * y); };
    const float l = ab.x * ab.x + ab.y * ab.y;
    // Start and end coincide, so there is no direction to project on and the division below would
    // be by zero.
    if (l == 0.0f)
        return length(ap.x, ap.y);
    // The position of the nearest point on the endless line, 0 at start and 1 at end. For point
    // (3, 4) and a segment from (0, 0) to (10, 0) it is 0.3, and the distance is 4.
    const float t = (ap.x * ab.x + ap.y * ab.y) / l;
    if (t < 0.0f)
        return length(ap.x, ap.y);
    if (t > 1.0f)
        return length(point.x - end.x, point.y - end.y);
    return length(point.x - (start.x + ab.x * t), point.y - (start.y + ab.y * t));
}

float WidgetMath::DistanceToQuad(qv::Ref<qv::Array<Vector2>> screenCorners, Vector2 point)
{
    const qv::Array<Vector2>& c = *screenCorners;
    if (c.Length() < 4)
        qv::ThrowIndexOutOfRange();
    bool inside = false;
    // Counts the edges that a ray from the point towards larger x crosses; an odd count means
    // inside. The first turn pairs corner 0 with itself and changes nothing, the other four take
    // the real edges.
    for (int32_t i = 0, j = 4; i < 5; j = i++)
    {
        const Vector2 a = c[i % 4];
        const Vector2 b = c[j % 4];
        // The first test passes only when a.y and b.y differ, so the division never meets a zero.
        if ((a.y > point.y) != (b.y > point.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    float best = DistanceToSegment(point, c[0], c[1]);
    // The remainder joins the last corner to the first and closes the outline.
    for (int32_t i = 1; i < 4; ++i)
        best = std::fmin(best, DistanceToSegment(point, c[i], c[(i + 1) % 4]));
    return best;
}

float WidgetMath::DistanceToQuad(qv::Ref<qv::Array<Vector3>> worldCorners, Vector2 point,
                                 qv::Ref<TarvoEngine::Camera> camera)
{
    const qv::Array<Vector3>& w = *worldCorners;
    if (w.Length() < 4)
        qv::ThrowIndexOutOfRange();
    qv::Ref<qv::Array<Vector2>> screen = qv::Array<Vector2>::New(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // Only the screen x and y are kept, so point has to be in the same screen coordinates.
        const Vector3 p = camera->WorldToScreenPoint(w[i]);
        (*screen)[i] = Vector2{p.x, p.y};
    }
    return DistanceToQuad(screen, point);
}
} // namespace Game
