/*
 * Splits an interpolation into timing, which the interpolator owns, and typed values, which each
 * concrete node owns. The base class holds the steps as templates, and the classes generated from
 * the table pass their start, end and current to them by reference. Begin stores the ends and sets
 * up the interpolator, Update turns its fraction into a new current, and Stop and Resume repeat
 * the value without moving it. Begin has to run first, because it is what fills the stored values.
 */
#pragma once
// The interpolation nodes under "Actions/Math/Interpolation": Begin starts the node's interpolator
// and outputs the Start Value, the driven Update moves "Output Value" from the start to the end
// value by the interpolator's fraction, Stop and Resume act on the interpolator only. The four
// output links are the interpolator's flags of the last call. The eighteen classes are one
// definition over the value type, the interpolation and whether the Smooth socket exists
// (GAME_INTERPOLATION_NODE_ROWS, one row each).
#include "Game/VisualScripting/Runtime/Interpolator.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
// The integer rule: s + t * (e - s) in float, e - s in wrapping 32-bit arithmetic, truncated toward
// zero (a result beyond the 32-bit range or NaN raises OverflowException).
inline int32_t InterpolateInt(int32_t s, int32_t e, float t)
{
    // From 0 to 10 at t = 0.25 the float result is 2.5 and the output 2; from 0 to -10 it is -2.5
    // and the output -2, since truncation drops the fraction on both sides of zero. The sum is
    // computed in float and widened to double only for the truncation.
    return NodeMath::TruncateToInt(double(float(s) + t * float(NodeMath::WrapSub(e, s))));
}
inline TarvoEngine::Rect InterpolateRect(TarvoEngine::Rect s, TarvoEngine::Rect e, float t)
{
    using TarvoEngine::Mathf;
    // Position and size move independently by the same fraction: x from 0 to 10 and width from 100
    // to 50 give x = 5 and width = 75 at t = 0.5.
    return TarvoEngine::Rect{Mathf::Lerp(s.get_x(), e.get_x(), t), Mathf::Lerp(s.get_y(), e.get_y(), t),
                             Mathf::Lerp(s.get_width(), e.get_width(), t),
                             Mathf::Lerp(s.get_height(), e.get_height(), t)};
}

// What every interpolation node shares: the interpolator (made with the node) and whether Begin ran.
#define GAME_INTERPOLATION_NODE_FIELDS(F)                                                                              \
    F(protected, qv::Ref<Interpolator>, interpolator, )                                                                \
    F(protected, bool, begun, )
// Base of the generated nodes. It has no value type, so start, end and current live in the derived
// classes and reach the helpers as references.
class InterpolationNode : public LogicNode
{
    QV_CLASS(InterpolationNode, LogicNode)
    QV_FIELDS(InterpolationNode, GAME_INTERPOLATION_NODE_FIELDS)
  public:
    // The getters and helpers below dereference the interpolator without a null test, so it has to
    // exist before any of them is called.
    void Constructor() { interpolator = qv::New<Interpolator>(); }
    // The four getters forward to the interpolator and keep no copy, so they show its state at the
    // moment they are read.
    bool get_Started() const { return interpolator->Started; }
    bool get_Stopped() const { return interpolator->Stopped; }
    bool get_Interpolating() const { return interpolator->Interpolating; }
    bool get_Finished() const { return interpolator->Finished; }

  protected:
    // The start and end values arrive as copies, so writing the reference parameters cannot change
    // them halfway through.
    template <class T>
    void BeginWith(int32_t loopType, bool smooth, int32_t loopCount, float time, float loopDelay, T startValue,
                   T endValue, T& start, T& end, T& current, T& outputValue)
    {
        // Setup takes its arguments in a different order from the sockets. Numbers and bools
        // convert to each other silently, so a swapped pair would still compile; check the order
        // against Setup when changing either side.
        interpolator->Setup(loopType, smooth, loopCount, time, loopDelay);
        start = startValue;
        current = startValue;
        end = endValue;
        // From here on Stop and Resume report current instead of the Start Value socket. Nothing
        // in these classes sets the flag back, so a second Begin simply overwrites the stored
        // values.
        begun = true;
        // The output holds the start value right away, without waiting for the first Update.
        outputValue = startValue;
    }
    template <class T> void StopWith(const T& startValue, const T& current, T& outputValue)
    {
        interpolator->Stop();
        // Before any Begin, current holds nothing useful, so the socket's value is passed through.
        // Afterwards the socket is ignored: with a float run from 0 to 10 stopped at fraction
        // 0.25, the output is 2.5 even if the Start Value now reads 7.
        outputValue = begun ? current : startValue;
    }
    template <class T> void ResumeWith(const T& startValue, const T& current, T& outputValue)
    {
        interpolator->Resume();
        // The same choice as in StopWith, so resuming does not make the output jump; movement
        // continues with the next Update.
        outputValue = begun ? current : startValue;
    }
    // The interpolation function is a parameter, so one body serves every value type. The returned
    // bool is the interpolator's own answer, passed on by the node's Update.
    template <class T, class Interpolate>
    bool UpdateWith(const T& start, const T& end, T& current, T& outputValue, Interpolate interpolate)
    {
        float t = 0.0f;
        const bool ok = interpolator->Update(t);
        // Each value is computed from the fixed start and end, not from the previous current, so
        // rounding does not build up from step to step. When the interpolator returns false, t is
        // not used and current keeps its last value.
        if (ok)
            current = interpolate(start, end, t);
        // Written in both cases, so a call that made no step still outputs the last value.
        outputValue = current;
        return ok;
    }
};
#undef GAME_INTERPOLATION_NODE_FIELDS

// The input sockets of the two forms, in socket order; Stop and Resume read only the Start Value.
#define GAME_INTERPOLATION_SOCKETS_PLAIN                                                                               \
    Value startValue, [[maybe_unused]] Value endValue, [[maybe_unused]] float time, [[maybe_unused]] int32_t loopType, \
        [[maybe_unused]] float loopDelay, [[maybe_unused]] int32_t loopCount, Value &outputValue
// The smooth socket sits between loopDelay and loopCount, so loopCount is one place later than in
// the plain form.
#define GAME_INTERPOLATION_SOCKETS_SMOOTH                                                                              \
    Value startValue, [[maybe_unused]] Value endValue, [[maybe_unused]] float time, [[maybe_unused]] int32_t loopType, \
        [[maybe_unused]] float loopDelay, [[maybe_unused]] bool smooth, [[maybe_unused]] int32_t loopCount,            \
        Value &outputValue
// Token pasting with the row's form selects one of these two macros. The plain form has no
// parameter called smooth, so it must pass the literal false to compile.
#define GAME_INTERPOLATION_SMOOTH_PLAIN false
#define GAME_INTERPOLATION_SMOOTH_SMOOTH smooth

// These are copies taken by Begin, so sockets that change during a run do not affect it. Value is
// the alias each class declares, and it must come before this list is expanded.
#define GAME_INTERPOLATION_VALUE_FIELDS(F)                                                                             \
    F(private, Value, start, )                                                                                         \
    F(private, Value, end, )                                                                                           \
    F(private, Value, current, )
// Form picks both the parameter list and the smooth argument, so it must be exactly PLAIN or
// SMOOTH. Stop and Resume take the full list although they read only the start value, which keeps
// the three entry points identical in signature. Update takes no inputs, only the output, and
// works from the stored values. The lambda lets a row give a plain function name, even an
// overloaded one, since the overload is chosen at the call inside it.
#define GAME_DECLARE_INTERPOLATION_NODE_(Name, Friendly, T, Interpolate, Form)                                         \
    class Name final : public InterpolationNode                                                                        \
    {                                                                                                                  \
        QV_CLASS(Name, InterpolationNode)                                                                              \
      public:                                                                                                          \
        using Value = T;                                                                                               \
        QV_FIELDS(Name, GAME_INTERPOLATION_VALUE_FIELDS)                                                               \
      public:                                                                                                          \
        void Begin(GAME_INTERPOLATION_SOCKETS_##Form)                                                                  \
        {                                                                                                              \
            BeginWith(loopType, GAME_INTERPOLATION_SMOOTH_##Form, loopCount, time, loopDelay, startValue, endValue,    \
                      start, end, current, outputValue);                                                               \
        }                                                                                                              \
        void Stop(GAME_INTERPOLATION_SOCKETS_##Form) { StopWith(startValue, current, outputValue); }                   \
        void Resume(GAME_INTERPOLATION_SOCKETS_##Form) { ResumeWith(startValue, current, outputValue); }               \
        bool Update(Value& outputValue)                                                                                \
        {                                                                                                              \
            return UpdateWith(start, end, current, outputValue,                                                        \
                              [](const Value& s, const Value& e, float t) { return Interpolate(s, e, t); });           \
        }                                                                                                              \
    };

// Class, friendly name (also the metadata name), value type, interpolation of start to end at t,
// and the form (SMOOTH: the Smooth socket and eased fractions on request).
// clang-format off
#define GAME_INTERPOLATION_NODE_ROWS(X) \
    X(InterpolateColorLinearNode, "Interpolate Color Linear", TarvoEngine::Color, TarvoEngine::Color::Lerp, PLAIN) \
    X(InterpolateColorLinearSmoothNode, "Interpolate Color Linear (Smooth)", TarvoEngine::Color, TarvoEngine::Color::Lerp, SMOOTH) \
    X(InterpolateFloatLinearNode, "Interpolate Float Linear", float, TarvoEngine::Mathf::Lerp, PLAIN) \
    X(InterpolateFloatLinearSmoothNode, "Interpolate Float Linear (Smooth)", float, TarvoEngine::Mathf::Lerp, SMOOTH) \
    X(InterpolateIntLinearNode, "Interpolate Int Linear", int32_t, InterpolateInt, PLAIN) \
    X(InterpolateIntLinearSmoothNode, "Interpolate Int Linear (Smooth)", int32_t, InterpolateInt, SMOOTH) \
    X(InterpolateQuaternionLinearNode, "Interpolate Quaternion Linear", TarvoEngine::Quaternion, TarvoEngine::Quaternion::Lerp, PLAIN) \
    X(InterpolateQuaternionLinearSmoothNode, "Interpolate Quaternion Linear (Smooth)", TarvoEngine::Quaternion, TarvoEngine::Quaternion::Lerp, SMOOTH) \
    X(InterpolateQuaternionSlerpNode, "Interpolate Quaternion Slerp", TarvoEngine::Quaternion, TarvoEngine::Quaternion::Slerp, PLAIN) \
    X(InterpolateQuaternionSlerpSmoothNode, "Interpolate Quaternion Slerp (Smooth)", TarvoEngine::Quaternion, TarvoEngine::Quaternion::Slerp, SMOOTH) \
    X(InterpolateRectLinearNode, "Interpolate Rect Linear", TarvoEngine::Rect, InterpolateRect, PLAIN) \
    X(InterpolateRectLinearSmoothNode, "Interpolate Rect Linear (Smooth)", TarvoEngine::Rect, InterpolateRect, SMOOTH) \
    X(InterpolateVector2LinearNode, "Interpolate Vector2 Linear", TarvoEngine::Vector2, TarvoEngine::Vector2::Lerp, PLAIN) \
    X(InterpolateVector2LinearSmoothNode, "Interpolate Vector2 Linear (Smooth)", TarvoEngine::Vector2, TarvoEngine::Vector2::Lerp, SMOOTH) \
    X(InterpolateVector3LinearNode, "Interpolate Vector3 Linear", TarvoEngine::Vector3, TarvoEngine::Vector3::Lerp, PLAIN) \
    X(InterpolateVector3LinearSmoothNode, "Interpolate Vector3 Linear (Smooth)", TarvoEngine::Vector3, TarvoEngine::Vector3::Lerp, SMOOTH) \
    X(InterpolateVector4LinearNode, "Interpolate Vector4 Linear", TarvoEngine::Vector4, TarvoEngine::Vector4::Lerp, PLAIN) \
    X(InterpolateVector4LinearSmoothNode, "Interpolate Vector4 Linear (Smooth)", TarvoEngine::Vector4, TarvoEngine::Vector4::Lerp, SMOOTH)
// clang-format on

GAME_INTERPOLATION_NODE_ROWS(GAME_DECLARE_INTERPOLATION_NODE_)
#undef GAME_DECLARE_INTERPOLATION_NODE_

inline constexpr const char kInterpolationNodePath[] = "Actions/Math/Interpolation";
} // namespace Game
