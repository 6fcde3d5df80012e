/*
 * Routes assertions through two replaceable static handlers, draws debug lines on one platform,
 * passes analytics events to an optional recorder and supplies stateless math helpers. Assert and
 * AssertWithContext call whatever handler is installed, and the defaults log an error when the
 * condition is false. The AssertAndWarn family builds one message and sends it down both the
 * assertion and the warning channel, so the warning still appears when assertions are switched
 * off. SetEnabled installs or clears both handlers together.
 */
#include "Game/Objects/GameDebug.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cfloat>
#include <cmath>

QV_DEFINE_DELEGATE(Game::GameAssertCallback, "", "GameAssertCallback")
QV_DEFINE_DELEGATE(Game::GameAssertWithContextCallback, "", "GameAssertWithContextCallback")
QV_DEFINE_TYPE(Game::GameDebug, "", "GameDebug")
{
    t.Method<&GameDebug::DefaultAssert>("DefaultAssert");
    t.Method<&GameDebug::DefaultAssertWithContext>("DefaultAssertWithContext");
}
QV_DEFINE_DELEGATE(Game::AnalyticsRecorder, "", "AnalyticsRecorder")
QV_DEFINE_TYPE(Game::AnalyticsStub, "", "AnalyticsStub") {}
QV_DEFINE_TYPE(Game::MathUtil, "", "MathUtil") {}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// Writes to the statics it is handed, so SetEnabled(true) can reuse it. Doing so puts both
// defaults back and replaces any custom handler installed before.
void GameDebug::StaticConstructorBody(Statics& s)
{
    s.AssertHandler = qv::MakeDelegate<GameAssertCallback, &GameDebug::DefaultAssert>();
    s.AssertWithContextHandler =
        qv::MakeDelegate<GameAssertWithContextCallback, &GameDebug::DefaultAssertWithContext>();
}

void AnalyticsStub::LogEvent(qv::Ref<System::String> name, qv::Ref<Parameters> parameters)
{
    if (qv::Ref<AnalyticsRecorder> recorder = S().Recorder)
        recorder->Invoke(name, parameters);
}

void GameDebug::Assert(bool condition, qv::Ref<System::String> message)
{
    // The local reference makes the test and the call use the same handler, and keeps it alive
    // even if it clears the static while running.
    qv::Ref<GameAssertCallback> handler = S().AssertHandler;
    if (handler)
        handler->Invoke(condition, message);
}

void GameDebug::AssertWithContext(bool condition, qv::Ref<System::String> message, qv::Ref<TarvoEngine::Object> context)
{
    qv::Ref<GameAssertWithContextCallback> handler = S().AssertWithContextHandler;
    if (handler)
        handler->Invoke(condition, message, context);
}

void GameDebug::DefaultAssert(bool condition, qv::Ref<System::String> message)
{
    if (!condition)
        TarvoEngine::Debug::LogError(message);
}

void GameDebug::DefaultAssertWithContext(bool condition, qv::Ref<System::String> message,
                                         qv::Ref<TarvoEngine::Object> context)
{
    if (!condition && TarvoEngine::Application::get_platform() == kContextAssertPlatform)
        TarvoEngine::Debug::LogError(message, context);
}

void GameDebug::SetEnabled(bool enabled)
{
    Statics& s = S();
    if (enabled)
        StaticConstructorBody(s);
    else
    {
        s.AssertHandler = nullptr;
        s.AssertWithContextHandler = nullptr;
    }
}

bool GameDebug::IsEnabled()
{
    // Looks at the plain handler only, which is enough after SetEnabled because that changes both.
    // A context handler assigned on its own does not show here.
    return !S().AssertHandler.IsNull();
}

void GameDebug::Warn(qv::Ref<System::Object> message, qv::Ref<TarvoEngine::Object> context)
{
    TarvoEngine::Debug::LogWarning(message, context);
}

void GameDebug::AssertAndWarn(const char* text, qv::Ref<TarvoEngine::GameObject> named)
{
    // An object that is null or destroyed is not asked for its name, so the message still goes out
    // without one.
    qv::Ref<System::String> name = qv::IsLive(named.get()) ? named->get_name() : nullptr;
    qv::Ref<System::String> message = System::String::Concat(System::String::FromUtf8(text), name);
    Assert(false, message);
    Warn(message, named);
}

void GameDebug::AssertAndWarnWithContext(qv::Ref<System::String> message, qv::Ref<TarvoEngine::Object> context)
{
    AssertWithContext(false, message, context);
    Warn(message, context);
}

void GameDebug::AssertAndWarnNaming(const qv::Ref<TarvoEngine::Component>& on, const char16_t* text)
{
    // Unlike AssertAndWarn, this has no liveness test: the component and its object must both
    // exist, as the name is read from them.
    qv::Ref<TarvoEngine::GameObject> go = on->get_gameObject();
    AssertAndWarnWithContext(
        System::String::Concat(System::String::FromUtf16(std::u16string_view(text)), go->get_name()), go);
}

void GameDebug::AssertAndWarnNaming(const qv::Ref<TarvoEngine::Component>& on, const char* text)
{
    qv::Ref<TarvoEngine::GameObject> go = on->get_gameObject();
    AssertAndWarnWithContext(System::String::Concat(System::String::FromUtf8(text), go->get_name()), go);
}

bool GameDebug::DrawsDebugLines()
{
    return TarvoEngine::Application::get_platform() == kContextAssertPlatform;
}

void GameDebug::DrawCross(Vector3 position, float size, float duration)
{
    if (!DrawsDebugLines())
        return;
    // Half the size goes to each side, so a size of 2 draws lines from -1 to +1 around the
    // position: red on x, green on y, blue on z.
    const float h = size * 0.5f;
    TarvoEngine::Debug::DrawLine(position - Vector3{h, 0, 0}, position + Vector3{h, 0, 0},
                                 TarvoEngine::Color{1, 0, 0, 1}, duration);
    TarvoEngine::Debug::DrawLine(position - Vector3{0, h, 0}, position + Vector3{0, h, 0},
                                 TarvoEngine::Color{0, 1, 0, 1}, duration);
    TarvoEngine::Debug::DrawLine(position - Vector3{0, 0, h}, position + Vector3{0, 0, h},
                                 TarvoEngine::Color{0, 0, 1, 1}, duration);
}

void GameDebug::DrawAxes(Vector3 position, float length, Quaternion rotation)
{
    if (!DrawsDebugLines())
        return;
    // The unit axes are turned by the rotation before scaling, so the lines show the rotated
    // frame, in the same colours as DrawCross.
    TarvoEngine::Debug::DrawLine(position, position + length * (rotation * Vector3::get_right()),
                                 TarvoEngine::Color{1, 0, 0, 1});
    TarvoEngine::Debug::DrawLine(position, position + length * (rotation * Vector3::get_up()),
                                 TarvoEngine::Color{0, 1, 0, 1});
    TarvoEngine::Debug::DrawLine(position, position + length * (rotation * Vector3::get_forward()),
                                 TarvoEngine::Color{0, 0, 1, 1});
}

void GameDebug::DrawBox(Vector3 position, Quaternion rotation, Vector3 min, Vector3 max)
{
    if (!DrawsDebugLines())
        return;
    // Corner i takes max on axis k when bit k of i is set; an edge joins corners one bit apart.
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] =
            position + rotation * Vector3{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    // Starting only from the corner whose bit is clear draws each edge once: corner 0 joins 1, 2
    // and 4, corner 7 starts none, and the total is 12 lines.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if ((i & bit) == 0)
                TarvoEngine::Debug::DrawLine(corners[i], corners[i | bit]);
}

bool MathUtil::ApproxEqual(Vector3 a, Vector3 b, float tolerance)
{
    // The tolerance holds per axis and not for the distance: with 0.1, an offset of 0.09 on all
    // three axes passes although its length is about 0.16.
    return ApproxEqual(a.x, b.x, tolerance) && ApproxEqual(a.y, b.y, tolerance) && ApproxEqual(a.z, b.z, tolerance);
}

bool MathUtil::ApproxEqual(Quaternion a, Quaternion b, float tolerance)
{
    const auto same = [tolerance](Quaternion p, Quaternion q)
    {
        return ApproxEqual(p.x, q.x, tolerance) && ApproxEqual(p.y, q.y, tolerance) &&
               ApproxEqual(p.z, q.z, tolerance) && ApproxEqual(p.w, q.w, tolerance);
    };
    // The second test negates all four components of b, because comparing the raw numbers alone
    // would call two equal rotations different when their signs are opposite.
    return same(a, b) || same(a, Quaternion{-b.x, -b.y, -b.z, -b.w});
}

float MathUtil::TwistAngle(Quaternion rotation, Vector3 axis)
{
    // The axis must have unit length. A reference nearly parallel to it would make the cross
    // product vanish, so a steep axis (y beyond 0.7 either way) uses right instead of up.
    const Vector3 reference = std::fabs(axis.y) > 0.7f ? Vector3::get_right() : Vector3::get_up();
    const Vector3 p = Vector3::Normalize(Vector3::Cross(axis, reference));
    const Vector3 v = rotation * p;
    // Removing the part of v along the axis leaves only the turn around it, so any tilt of the
    // axis itself does not enter the angle.
    const Vector3 q = Vector3::Normalize(v - axis * Vector3::Dot(v, axis));
    const float angle = Vector3::Angle(p, q);
    // Vector3::Angle has no sign. Cross(axis, p) is the direction in which a positive turn moves
    // p, so a q pointing away from it means a negative turn.
    return Vector3::Dot(q, Vector3::Cross(axis, p)) < 0 ? -angle : angle;
}

qv::Ref<System::Collections::Generic::List<Vector3>> MathUtil::LineSphereIntersections(Vector3 start, Vector3 end,
                                                                                       Vector3 centre, float radius)
{
    auto points = qv::New<System::Collections::Generic::List<Vector3>>();
    const Vector3 d = end - start;
    const Vector3 f = start - centre;
    const float a = Vector3::Dot(d, d);
    const float b = 2 * Vector3::Dot(d, f);
    const float c = Vector3::Dot(f, f) - radius * radius;
    // Puts start + d * t into the sphere's equation, giving a quadratic in t. From x = 0 to 10
    // with a sphere of radius 2 at x = 5, a is 100, b is -100, c is 21 and disc is 1600. The roots
    // are 0.7 and 0.3, so the points are x = 7, then x = 3.
    const float disc = b * b - 4 * a * c;
    if (disc < 0)
        return points;
    if (disc < TarvoEngine::Mathf::S().Epsilon)
    {
        points->Add(start + d * (-b / (2 * a)));
        return points;
    }
    const float s = std::sqrt(disc);
    // t runs from 0 at start to 1 at end, so crossings on the line beyond either end are dropped
    // and the list may hold two, one or no points.
    for (float t : {(s - b) / (2 * a), (-b - s) / (2 * a)})
        if (t >= 0 && t <= 1)
            points->Add(start + d * t);
    return points;
}

float MathUtil::WrapAngle360(float degrees)
{
    if (!std::isfinite(degrees))
        return degrees;
    // The remainder is exact, where subtracting 360 again and again from a large angle would round
    // (or never change it at all).
    float r = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input: -30 stays -30 and becomes 330 here, while 750 has already
    // become 30.
    if (r < 0)
        r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which lies outside the range,
    // so it is brought back to 0.
    if (r >= 360.0f)
        r -= 360.0f;
    return r;
}

float MathUtil::EaseInOutPower(int32_t power, float t)
{
    if (power < 1)
    {
        GameDebug::Assert(false, QV_STR(u"EaseInOutPower needs a power of 1 or more"));
        return 0;
    }
    const float x = 2 * t;
    if (x < 1)
        return 0.5f * std::pow(x, static_cast<float>(power));
    // The second half mirrors the first around (0.5, 0.5). x - 2 is negative there, so an even
    // power loses the sign and s restores it: power 2 at t = 0.75 gives -0.5 * (0.25 - 2) = 0.875.
    const float s = (power % 2 == 1) ? 1.0f : -1.0f;
    return s * 0.5f * (std::pow(x - 2, static_cast<float>(power)) + 2 * s);
}

Vector2 MathUtil::ClosestPointOnSegment(Vector2 start, Vector2 end, Vector2 point)
{
    const Vector2 d = end - start;
    const float lengthSq = Vector2::Dot(d, d);
    // Written as a negated test so that a NaN length also answers start instead of reaching the
    // division.
    if (!(lengthSq > 0))
        return start;
    // Clamping keeps the answer on the segment: from (0,0) to (10,0), the point (13,4) gives 1.3,
    // which becomes 1 and so the end.
    const float t = TarvoEngine::Mathf::Clamp(Vector2::Dot(point - start, d) / lengthSq, 0.0f, 1.0f);
    return start + d * t;
}

float MathUtil::RandomGaussian(float mean, float deviation)
{
    // The floor also bounds the result, to about 13.2 deviations from the mean.
    const float u1 = std::fmax(TarvoEngine::Random::get_value(), FLT_MIN);
    const float u2 = TarvoEngine::Random::get_value();
    return mean + deviation * std::sqrt(-2.0f * std::log(u1)) * std::sin(2.0f * u2 * TarvoEngine::Mathf::PI);
}

float MathUtil::DampingFactor(float rate)
{
    // The exponent is the frame's length in thirtieths of a second. With a rate of 0.2 at 60
    // frames per second it is 0.5, giving about 0.106 per frame, and two such frames together
    // cover 0.2.
    return 1 - std::pow(TarvoEngine::Mathf::Clamp01(1 - rate), TarvoEngine::Time::get_deltaTime() * 30);
}

bool MathUtil::BoxContains(qv::Ref<TarvoEngine::BoxCollider> box, Vector3 point)
{
    if (!box)
        qv::ThrowNullReference();
    // Compared in the box's own space, where its size and centre are given, so the transform's
    // rotation and scale need no further handling. The strict test leaves points on a face
    // outside.
    const Vector3 local = Abs(box->get_transform()->InverseTransformPoint(point) - box->get_center());
    const Vector3 half = box->get_size() * 0.5f;
    return local.x < half.x && local.y < half.y && local.z < half.z;
}

float MathUtil::CosineEase(float t)
{
    // Goes from 0 at t = 0 to 1 at t = 1 with flat ends. t is not clamped, so beyond 1 the value
    // falls again and is 0 at t = 2.
    return (1 - std::cos(t * TarvoEngine::Mathf::PI)) * 0.5f;
}

float MathUtil::SafeAcos(float x)
{
    // Rounding can push a dot product of unit vectors slightly past 1, where acos would give NaN.
    return std::acos(TarvoEngine::Mathf::Clamp(x, -1.0f, 1.0f));
}
} // namespace Game
