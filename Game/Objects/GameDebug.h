#pragma once
// The game's assertion channel, its debug lines, the telemetry entry point (which does nothing) and
// the shared math helpers. An assertion never stops its caller: what it does is up to the
// installed handlers (null: switched off).
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

#include <cmath>

namespace Game
{
struct GameAssertCallback final : qv::DelegateOf<void(bool, qv::Ref<System::String>)>
{
    QV_DELEGATE(GameAssertCallback, void(bool, qv::Ref<System::String>))
};
struct GameAssertWithContextCallback final
    : qv::DelegateOf<void(bool, qv::Ref<System::String>, qv::Ref<TarvoEngine::Object>)>
{
    QV_DELEGATE(GameAssertWithContextCallback, void(bool, qv::Ref<System::String>, qv::Ref<TarvoEngine::Object>))
};

#define GAME_DEBUG_STATICS(F)                                                                                          \
    F(public, qv::Ref<GameAssertCallback>, AssertHandler, )                                                            \
    F(public, qv::Ref<GameAssertWithContextCallback>, AssertWithContextHandler, )
class GameDebug final : public System::Object
{
    QV_CLASS(GameDebug, System::Object)
    QV_STATICS(GameDebug, GAME_DEBUG_STATICS)
  public:
    // The platform code on which the context assertion reports and debug lines show (the desktop
    // editor).
    static constexpr int32_t kContextAssertPlatform = 7;

    static void StaticConstructorBody(Statics& s);
    static void Assert(bool condition, qv::Ref<System::String> message);
    static void AssertWithContext(bool condition, qv::Ref<System::String> message,
                                  qv::Ref<TarvoEngine::Object> context);
    // An error with the message when the condition is false.
    static void DefaultAssert(bool condition, qv::Ref<System::String> message);
    // An error with the message and its object, on the editor's platform only.
    static void DefaultAssertWithContext(bool condition, qv::Ref<System::String> message,
                                         qv::Ref<TarvoEngine::Object> context);
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    static void Warn(qv::Ref<System::Object> message, qv::Ref<TarvoEngine::Object> context);

    // Debug lines show only in the editor's scene view: elsewhere the helpers below build none
    // (sliders ask for crosses every frame).
    static bool DrawsDebugLines();
    static void DrawCross(TarvoEngine::Vector3 position, float size, float duration);
    static void DrawAxes(TarvoEngine::Vector3 position, float length, TarvoEngine::Quaternion rotation);
    static void DrawBox(TarvoEngine::Vector3 position, TarvoEngine::Quaternion rotation, TarvoEngine::Vector3 min,
                        TarvoEngine::Vector3 max);
    // Scene or save data at fault: the assertion with "<text><object's name>", and the same text
    // as a warning on the object (the player's platform keeps assertions silent).
    static void AssertAndWarn(const char* text, qv::Ref<TarvoEngine::GameObject> named);
    // Scene or save data at fault: the context assertion (silent on the player's platform) and the
    // same message as a warning on the object, so the player's log shows it.
    static void AssertAndWarnWithContext(qv::Ref<System::String> message, qv::Ref<TarvoEngine::Object> context);
    // The same with "<text><the component's object name>" on that object.
    static void AssertAndWarnNaming(const qv::Ref<TarvoEngine::Component>& on, const char16_t* text);
    static void AssertAndWarnNaming(const qv::Ref<TarvoEngine::Component>& on, const char* text);
};
#undef GAME_DEBUG_STATICS

using AnalyticsParameters = System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<System::String>>;
struct AnalyticsRecorder final : qv::DelegateOf<void(qv::Ref<System::String>, qv::Ref<AnalyticsParameters>)>
{
    QV_DELEGATE(AnalyticsRecorder, void(qv::Ref<System::String>, qv::Ref<AnalyticsParameters>))
};

// Telemetry is not collected in this product: an event goes only to the recorder a test installs
// (none: nothing); the other entries are empty.
#define GAME_ANALYTICS_STUB_STATICS(F) F(public, qv::Ref<AnalyticsRecorder>, Recorder, )
class AnalyticsStub final : public System::Object
{
    QV_CLASS(AnalyticsStub, System::Object)
    QV_STATICS(AnalyticsStub, GAME_ANALYTICS_STUB_STATICS)
  public:
    using Parameters = AnalyticsParameters;
    static void LogEvent(qv::Ref<System::String> name, qv::Ref<Parameters> parameters);
    static void LogScreen(qv::Ref<System::String>) {}
    static void LogError(qv::Ref<System::String>, qv::Ref<System::String>) {}
};
#undef GAME_ANALYTICS_STUB_STATICS

class MathUtil final : public System::Object
{
    QV_CLASS(MathUtil, System::Object)
  public:
    static constexpr float kDefaultTolerance = 0.0001f;

    static bool ApproxEqual(float a, float b, float tolerance) { return tolerance >= std::fabs(a - b); }
    static bool ApproxEqualDefault(float a, float b) { return ApproxEqual(a, b, kDefaultTolerance); }
    static bool ApproxEqual(TarvoEngine::Vector3 a, TarvoEngine::Vector3 b, float tolerance);
    static bool ApproxEqual(TarvoEngine::Vector3 a, TarvoEngine::Vector3 b)
    {
        return ApproxEqual(a, b, kDefaultTolerance);
    }
    // q and -q are the same rotation.
    static bool ApproxEqual(TarvoEngine::Quaternion a, TarvoEngine::Quaternion b, float tolerance);
    static bool ApproxEqual(TarvoEngine::Quaternion a, TarvoEngine::Quaternion b)
    {
        return ApproxEqual(a, b, kDefaultTolerance);
    }
    // Signed degrees the rotation turns about the axis.
    static float TwistAngle(TarvoEngine::Quaternion rotation, TarvoEngine::Vector3 axis);
    // Where the segment meets the sphere: the far crossing first.
    static qv::Ref<System::Collections::Generic::List<TarvoEngine::Vector3>>
    LineSphereIntersections(TarvoEngine::Vector3 start, TarvoEngine::Vector3 end, TarvoEngine::Vector3 centre,
                            float radius);
    // Into [0, 360); a non-finite angle comes back as it is (the loops would never end).
    static float WrapAngle360(float degrees);
    // A power below 1 asserts and answers 0.
    static float EaseInOutPower(int32_t power, float t);
    // A zero-length segment answers its start.
    static TarvoEngine::Vector2 ClosestPointOnSegment(TarvoEngine::Vector2 start, TarvoEngine::Vector2 end,
                                                      TarvoEngine::Vector2 point);
    static TarvoEngine::Vector2 ToVector2(float x, float y) { return TarvoEngine::Vector2{x, y}; }
    // Box-Muller over the engine's generator; u1 is drawn from (0, 1] so that ln(u1) stays finite.
    static float RandomGaussian(float mean, float deviation);
    // The per-frame blend factor that covers what `rate` per frame covers at 30 frames per second.
    static float DampingFactor(float rate);
    static TarvoEngine::Vector3 Abs(TarvoEngine::Vector3 v)
    {
        return TarvoEngine::Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    }
    // A null box raises NullReferenceException.
    static bool BoxContains(qv::Ref<TarvoEngine::BoxCollider> box, TarvoEngine::Vector3 point);
    static float CosineEase(float t);
    static float SafeAcos(float x);
    // Finite and not (nearly) zero: a rotation a transform can take.
    static bool IsUsableRotation(TarvoEngine::Quaternion q)
    {
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
               q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-6f;
    }
};
} // namespace Game
