#pragma once
// Stateless numeric helpers of the game's UI widget layer: colours and hexadecimal digits, pixel and
// texture-coordinate rectangles, the half-pixel offset of some platforms, widget bounds and corners,
// frame-rate independent springs (1 ms steps) and the distance from a screen point to a widget's
// quadrilateral (touch hit tests).
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Array.h"

namespace Game
{
class Widget;
class SpriteWidget;

class WidgetMath final : public System::Object
{
    QV_CLASS(WidgetMath, System::Object)
  public:
    // Numbers and colours.
    static float Blend(float from, float to, float factor) { return from * (1.0f - factor) + to * factor; }
    static int32_t ClampToCount(int32_t value, int32_t count);
    // 0 for a count of 0 or below; negative values wrap from the top.
    static int32_t WrapToCount(int32_t value, int32_t count);
    // Into -180..180 by whole turns (180 and -180 stay); a non-finite angle comes back as it is.
    static float WrapDegrees(float angle);
    static float Fraction(float value);
    // Any character that is no hexadecimal digit counts as 15.
    static int32_t HexDigitValue(char16_t c);
    static char16_t HexDigitChar(int32_t value);
    static qv::Ref<System::String> ToHex24(int32_t value);
    // RGBA, red in the top byte; each channel x 255 rounded to the nearest integer.
    static int32_t ColorToInt(TarvoEngine::Color colour);
    static TarvoEngine::Color IntToColor(int32_t value);
    static TarvoEngine::Color HexToColor(uint32_t value) { return IntToColor(int32_t(value)); }
    // Bits bitCount..1, most significant first, the group separator before positions 24, 16 and 8.
    static qv::Ref<System::String> ToBinaryText(int32_t value, int32_t bitCount);

    // Rectangles and pixels (width and height: the texture's size in pixels).
    static TarvoEngine::Rect PixelsToUv(TarvoEngine::Rect rect, int32_t width, int32_t height);
    static TarvoEngine::Rect UvToPixels(TarvoEngine::Rect rect, int32_t width, int32_t height, bool round);
    static TarvoEngine::Rect RoundRect(TarvoEngine::Rect rect);
    static TarvoEngine::Rect RoundUvRect(TarvoEngine::Rect rect, int32_t width, int32_t height);
    static TarvoEngine::Vector3 HalfPixelOffset(TarvoEngine::Vector3 position);
    static TarvoEngine::Vector3 HalfPixelOffset(TarvoEngine::Vector3 position, TarvoEngine::Vector2 size);
    // The offset that moves the content rectangle inside the area.
    static TarvoEngine::Vector2 ConstrainOffset(TarvoEngine::Vector2 minContent, TarvoEngine::Vector2 maxContent,
                                                TarvoEngine::Vector2 minArea, TarvoEngine::Vector2 maxArea);

    // Widget geometry.
    // World corners (x0, y1), (x0, y0), (x1, y0), (x1, y1) of the widget padded by its relative padding.
    static qv::Ref<qv::Array<TarvoEngine::Vector3>> WidgetCorners(qv::Ref<Widget> widget);
    // A zero-size box at the transform's position when it holds no widget.
    static TarvoEngine::Bounds AbsoluteWidgetBounds(qv::Ref<TarvoEngine::Transform> transform);
    // In root's local space; a zero box at the origin when content holds no widget.
    static TarvoEngine::Bounds RelativeWidgetBounds(qv::Ref<TarvoEngine::Transform> root,
                                                    qv::Ref<TarvoEngine::Transform> content);
    static TarvoEngine::Bounds RelativeWidgetBounds(qv::Ref<TarvoEngine::Transform> transform)
    {
        return RelativeWidgetBounds(transform, transform);
    }
    // The widget's rectangle in its parent's space, from its local position and scale, relative size
    // and pivot offset (y grows upwards from the bottom edge).
    static TarvoEngine::Rect LocalWidgetRect(qv::Ref<Widget> widget);
    // A sliced sprite's rectangle shrunk by its border; any other sprite's whole widget bounds.
    static TarvoEngine::Bounds RelativeInnerBounds(qv::Ref<TarvoEngine::Transform> root, qv::Ref<SpriteWidget> sprite);

    // Springs and distances. A delta time above 1 second counts as 1 second.
    // The distance travelled this frame; the velocity is damped in place (closed form).
    static TarvoEngine::Vector3 DampVelocity(TarvoEngine::Vector3& velocity, float strength, float deltaTime);
    static TarvoEngine::Vector2 DampVelocity(TarvoEngine::Vector2& velocity, float strength, float deltaTime);
    static float SpringFactor(float strength, float deltaTime);
    static float SpringTowards(float from, float to, float strength, float deltaTime);
    static TarvoEngine::Vector2 SpringTowards(TarvoEngine::Vector2 from, TarvoEngine::Vector2 to, float strength,
                                              float deltaTime);
    static TarvoEngine::Vector3 SpringTowards(TarvoEngine::Vector3 from, TarvoEngine::Vector3 to, float strength,
                                              float deltaTime);
    static TarvoEngine::Quaternion SpringTowards(TarvoEngine::Quaternion from, TarvoEngine::Quaternion to,
                                                 float strength, float deltaTime);
    // Begin of the spring components (SpringPosition, SpringPanel): the object's spring of that
    // class (added when it has none) aimed at the position with the strength, its callback
    // cleared; a disabled one starts a new run (threshold 0) and is enabled, an enabled one only
    // retargets.
    template <class Spring>
    static qv::Ref<Spring> BeginSpring(qv::Ref<TarvoEngine::GameObject> go, TarvoEngine::Vector3 position,
                                       float strength)
    {
        if (!qv::IsLive(go.get()))
            qv::ThrowNullReference();
        qv::Ref<Spring> spring = go->GetComponent<Spring>();
        if (!qv::IsLive(spring.get()))
            spring = go->AddComponent<Spring>();
        spring->target = position;
        spring->strength = strength;
        spring->onFinished = nullptr;
        if (!spring->get_enabled())
        {
            spring->threshold = 0.0f;
            spring->set_enabled(true);
        }
        return spring;
    }
    static float StepAngleTowards(float from, float to, float maxStep);
    static float DistanceToSegment(TarvoEngine::Vector2 point, TarvoEngine::Vector2 start, TarvoEngine::Vector2 end);
    // 0 inside the quadrilateral, else the distance to its nearest edge. Fewer than four corners raise
    // IndexOutOfRangeException.
    static float DistanceToQuad(qv::Ref<qv::Array<TarvoEngine::Vector2>> screenCorners, TarvoEngine::Vector2 point);
    static float DistanceToQuad(qv::Ref<qv::Array<TarvoEngine::Vector3>> worldCorners, TarvoEngine::Vector2 point,
                                qv::Ref<TarvoEngine::Camera> camera);
};
} // namespace Game
