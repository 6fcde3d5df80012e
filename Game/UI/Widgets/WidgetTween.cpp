/*
 * Moves a factor between 0 and 1 at a signed rate, shapes it and hands the result to OnUpdate. The
 * sign of amountPerDelta is the direction: Play, Toggle and BeginRun set it and enable the
 * component, then Update advances the factor and Sample applies the easing method and the curve.
 * The started flag ties the delay to a run; while it is clear, the next Update stamps a new start
 * time.
 */
#include "Game/UI/Widgets/WidgetTween.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <numbers>

QV_DEFINE_ENUM(Game::TweenMethod, "", "TweenMethod", qv::g_Int32Type,
               {{0, "Linear"}, {1, "EaseIn"}, {2, "EaseOut"}, {3, "EaseInOut"}, {4, "BounceIn"}, {5, "BounceOut"}})
QV_DEFINE_ENUM(Game::TweenStyle, "", "TweenStyle", qv::g_Int32Type, {{0, "Once"}, {1, "Loop"}, {2, "PingPong"}})
QV_DEFINE_NESTED_DELEGATE(Game::WidgetTween::FinishedCallback, "", "FinishedCallback", Game::WidgetTween)
QV_DEFINE_ABSTRACT_TYPE(Game::WidgetTween, "", "WidgetTween")
{
    t.Method<&WidgetTween::get_AmountPerDelta>("get_AmountPerDelta");
    t.Method<&WidgetTween::get_Factor>("get_Factor");
    t.Method<&WidgetTween::get_Direction>("get_Direction");
    t.Method<&WidgetTween::Sample>("Sample");
    t.Method<&WidgetTween::Play>("Play");
    t.Method<&WidgetTween::ResetFactor>("ResetFactor");
    t.Method<&WidgetTween::Toggle>("Toggle");
    t.Method<&WidgetTween::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetTween::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WidgetTween::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&WidgetTween::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Mathf;

// Slope 1 between both keys makes a straight line, so the eased value passes through unchanged.
// Each call builds a new curve, so editing one tween's curve leaves the others alone.
qv::Ref<TarvoEngine::AnimationCurve> WidgetTween::DefaultCurve()
{
    qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = qv::Array<TarvoEngine::Keyframe>::New(2);
    keys->Data()[0] = TarvoEngine::Keyframe(0.0f, 0.0f, 0.0f, 1.0f);
    keys->Data()[1] = TarvoEngine::Keyframe(1.0f, 1.0f, 1.0f, 0.0f);
    return qv::New<TarvoEngine::AnimationCurve>(keys);
}

float WidgetTween::get_AmountPerDelta()
{
    // A NaN never equals the cache, so keeping it would recompute on every call and lose the
    // direction. The recomputed rate is positive; callers therefore read it first and apply their
    // sign afterwards. A duration of 0.25 gives 4 per second.
    const float d = std::isfinite(duration) ? duration : 0.0f;
    if (!(d == durationCache))
    {
        durationCache = d;
        const float perSecond = d > 0.0f ? std::fabs(1.0f / d) : 1000.0f;
        // A duration so short that its inverse overflows is as quick as 0.
        amountPerDelta = std::isfinite(perSecond) ? perSecond : 1000.0f;
    }
    return amountPerDelta;
}

// Four parabolas of the same steepness that meet at 1. After first reaching 1 near x = 0.364, the
// value dips to 0.75, 0.9375 and 0.984375, and it ends at 1.
float WidgetTween::Bounce(float x)
{
    if (x < 0.363636f)
        return 7.5625f * x * x;
    if (x < 0.727272f)
    {
        x -= 0.545454f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 0.90909f)
    {
        x -= 0.818181f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 0.9545454f;
    return 7.5625f * x * x + 0.984375f;
}

void WidgetTween::Sample(float f, bool isFinished)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    float v = Mathf::Clamp01(f);
    switch (method)
    {
    case TweenMethod::EaseIn:
        // Halfway, 0.5 becomes about 0.293, and about 0.086 with steeperCurves.
        v = 1.0f - std::sin(0.5f * kPi * (1.0f - v));
        if (steeperCurves)
            v *= v;
        break;
    case TweenMethod::EaseOut:
        v = std::sin(0.5f * kPi * v);
        if (steeperCurves)
            v = 1.0f - (1.0f - v) * (1.0f - v);
        break;
    case TweenMethod::EaseInOut:
        // At 0.25 this gives about 0.091. The steeper form works on the distance from the middle,
        // keeping both halves symmetric, and gives about 0.017.
        v = v - std::sin(2.0f * kPi * v) / (2.0f * kPi);
        if (steeperCurves)
        {
            const float w = 2.0f * v - 1.0f;
            const float s = w < 0.0f ? -1.0f : (w > 0.0f ? 1.0f : 0.0f);
            const float u = 1.0f - std::fabs(w);
            v = s * (1.0f - u * u) * 0.5f + 0.5f;
        }
        break;
    case TweenMethod::BounceIn:
        // The rebounds come late in the run, below 1; the mirrored case that follows has them at
        // the start, above 0.
        v = Bounce(v);
        break;
    case TweenMethod::BounceOut:
        v = 1.0f - Bounce(1.0f - v);
        break;
    default:
        break;
    }
    // The curve's result is not clamped, so OnUpdate can receive values outside 0..1.
    if (!animationCurve.IsNull())
        v = animationCurve->Evaluate(v);
    OnUpdate(v, isFinished);
}

void WidgetTween::Play(bool forward)
{
    amountPerDelta = std::fabs(get_AmountPerDelta());
    if (!forward)
        amountPerDelta = -amountPerDelta;
    // Enabled before the step, because Update may finish the run and disable the component again.
    // The factor is kept, so a reversal in mid-run continues from where it is.
    set_enabled(true);
    Update();
}

void WidgetTween::ResetFactor()
{
    started = false;
    // Returns to the end the current direction starts from and shows it at once; the delay will
    // apply again.
    factor = amountPerDelta < 0.0f ? 1.0f : 0.0f;
    Sample(factor, false);
}

void WidgetTween::Toggle()
{
    // At 0 the run always goes forward, whatever the old sign; anywhere above 0 it turns round.
    amountPerDelta = factor > 0.0f ? -get_AmountPerDelta() : std::fabs(get_AmountPerDelta());
    set_enabled(true);
}

void WidgetTween::BeginRun(float newDuration)
{
    started = false;
    duration = newDuration;
    factor = 0.0f;
    // The new duration must be stored before this. With an unchanged duration the cached rate may
    // still be negative from a backward run, hence the absolute value.
    amountPerDelta = std::fabs(get_AmountPerDelta());
    style = TweenStyle::Once;
    animationCurve = DefaultCurve();
    // Drops the listeners of an earlier run, so callers attach their own after this call.
    eventReceiver = nullptr;
    callWhenFinished = nullptr;
    onFinished = nullptr;
    set_enabled(true);
}

void WidgetTween::FinishAtOnce()
{
    // Shows the end value without invoking the finish callbacks.
    Sample(1.0f, true);
    set_enabled(false);
}

bool WidgetTween::ValuesUsable(bool finite)
{
    if (finite)
        return true;
    if (!reportedBadValue)
    {
        reportedBadValue = true;
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::TweenValueNotFinite(),
                                               SceneUtil::GetHierarchyName(get_gameObject())),
                        qv::Ref<TarvoEngine::Object>(this));
    }
    return false;
}

void WidgetTween::Start()
{
    Update();
}

void WidgetTween::OnDisable()
{
    started = false;
}

void WidgetTween::Update()
{
    const float delta = ignoreTimeScale ? UpdateRealTimeDelta() : TarvoEngine::Time::get_deltaTime();
    const float time = ignoreTimeScale ? get_RealTime() : TarvoEngine::Time::get_time();
    if (!started)
    {
        started = true;
        // Stamped by the first Update of a run, on the same clock that supplies delta, so delay
        // and progress both follow or both ignore the time scale.
        startTime = time + delay;
    }
    if (time < startTime)
        return;
    factor += get_AmountPerDelta() * delta;
    const float frac = factor - std::floor(factor);
    if (style == TweenStyle::PingPong)
    {
        // Overshoot is reflected: 1.1 becomes 0.9 and -0.1 becomes 0.1, with the rate reversed.
        // Taking only the fraction keeps even a very long frame within 0..1.
        if (factor > 1.0f)
        {
            amountPerDelta = -amountPerDelta;
            factor = 1.0f - frac;
        }
        else if (factor < 0.0f)
        {
            factor = -factor;
            amountPerDelta = -amountPerDelta;
            factor -= std::floor(factor);
        }
    }
    else if (style == TweenStyle::Loop && factor > 1.0f)
        factor = frac;

    // Only a Once run can finish, and only after passing an end: a factor of exactly 1 is sampled
    // here and finishes on a later step.
    if (style != TweenStyle::Once || (factor >= 0.0f && factor <= 1.0f))
    {
        Sample(factor, false);
        return;
    }
    // Clamping lands exactly on 0 or 1, which the equality tests at the end rely on, and the final
    // value is applied before any callback runs.
    factor = Mathf::Clamp01(factor);
    Sample(factor, true);
    if (!onFinished.IsNull())
        onFinished->Invoke(this);
    if (qv::IsLive(eventReceiver.get()) && !System::String::IsNullOrEmpty(callWhenFinished))
        eventReceiver->SendMessage(callWhenFinished, this, TarvoEngine::SendMessageOptions::DontRequireReceiver);
    // Tested after the callbacks, since one may have reversed or restarted the tween; it then
    // stays enabled.
    if ((factor == 1.0f && amountPerDelta > 0.0f) || (factor == 0.0f && amountPerDelta < 0.0f))
        set_enabled(false);
}
} // namespace Game
