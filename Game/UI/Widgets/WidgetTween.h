#pragma once
// The base of the widget layer's tweens: it owns the timing (start delay, duration, direction,
// once / loop / ping-pong, easing and a curve after it) and hands each frame's eased factor (0..1)
// to the subclass's OnUpdate, which applies it to its property. It runs on real time by default,
// so a tween moves while the game's time scale is 0. A Once tween ends at the end it heads for:
// the callback, then the message to the receiver, then it disables itself. Durations from scene
// data that are not finite count as 0 (the quickest tween), so the factor is never NaN.
#include "Game/Objects/RealTimeBehaviour.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Exception.h"

#include <limits>

namespace Game
{
enum class TweenMethod : int32_t
{
    Linear = 0,
    EaseIn = 1,
    EaseOut = 2,
    EaseInOut = 3,
    BounceIn = 4,
    BounceOut = 5,
};
enum class TweenStyle : int32_t
{
    Once = 0,
    Loop = 1,
    PingPong = 2,
};
} // namespace Game
QV_ENUM(Game::TweenMethod, "", "TweenMethod")
QV_ENUM(Game::TweenStyle, "", "TweenStyle")

namespace Game
{
class WidgetTween;
struct WidgetTweenFinished final : qv::DelegateOf<void(qv::Ref<WidgetTween>)>
{
    QV_DELEGATE(WidgetTweenFinished, void(qv::Ref<WidgetTween>))
};

#define GAME_WIDGET_TWEEN_FIELDS(F)                                                                                    \
    F(public, qv::Ref<WidgetTweenFinished>, onFinished, )                                                              \
    F(public, TweenMethod, method, TweenMethod::Linear)                                                                \
    F(public, TweenStyle, style, TweenStyle::Once)                                                                     \
    F(public, qv::Ref<TarvoEngine::AnimationCurve>, animationCurve, DefaultCurve())                                    \
    F(public, bool, ignoreTimeScale, true)                                                                             \
    F(public, float, delay, )                                                                                          \
    F(public, float, duration, 1.0f)                                                                                   \
    F(public, bool, steeperCurves, )                                                                                   \
    F(public, int32_t, group, )                                                                                        \
    F(public, qv::Ref<TarvoEngine::GameObject>, eventReceiver, )                                                       \
    F(public, qv::Ref<System::String>, callWhenFinished, )                                                             \
    F(protected_nonserialized, bool, started, )                                                                        \
    F(protected_nonserialized, float, startTime, )                                                                     \
    F(protected_nonserialized, float, durationCache, std::numeric_limits<float>::quiet_NaN())                          \
    F(protected_nonserialized, float, amountPerDelta, 1.0f)                                                            \
    F(protected_nonserialized, float, factor, )                                                                        \
    F(protected_nonserialized, bool, reportedBadValue, )
class WidgetTween : public RealTimeBehaviour
{
    QV_CLASS(WidgetTween, RealTimeBehaviour)
    QV_FIELDS(WidgetTween, GAME_WIDGET_TWEEN_FIELDS)
  public:
    using FinishedCallback = WidgetTweenFinished;

    // The factor change per second (its sign the direction), recomputed when the duration changed
    // (and on the first call, so a tween authored with duration 0 is quick from its first frame):
    // |1 / duration|, or 1000 for a duration of 0 or less (the direction becomes forward).
    float get_AmountPerDelta();
    float get_Factor() const { return factor; }
    // -1 going back, 1 going forward.
    int32_t get_Direction() const { return amountPerDelta < 0.0f ? -1 : 1; }

    // Eases the factor (clamped to 0..1), applies the curve and hands it to OnUpdate.
    void Sample(float f, bool isFinished);
    // Enables the tween heading forward or back and runs one Update at once.
    void Play(bool forward);
    // Back to the start of the current direction; the delay is measured again.
    void ResetFactor();
    // Reverses a tween that has moved, starts one that has not; enables it.
    void Toggle();

    void Start();
    void Update();
    // Real time is measured from here: a tween enabled again does not make up for the time it was
    // off in its first frame.
    void OnEnable() { ResetRealTime(); }
    // The delay counts again after the next enable.
    void OnDisable();

    // The subclass applies the eased factor to its property.
    virtual void OnUpdate(float factor, bool isFinished) = 0;

    // The tween of type T on the object (added when missing) set for a new forward run of `duration`
    // from factor 0: once, the identity curve, no finish callback, receiver or message, enabled. The
    // caller sets its from and to.
    template <class T> static qv::Ref<T> Begin(qv::Ref<TarvoEngine::GameObject> gameObject, float duration)
    {
        if (gameObject.IsNull())
            qv::ThrowNullReference();
        qv::Ref<T> tween = gameObject->GetComponent<T>();
        if (!qv::IsLive(tween.get()))
            tween = gameObject->AddComponent<T>();
        tween->BeginRun(duration);
        return tween;
    }

    // The bounce easing: four parabolas of coefficient 7.5625.
    static float Bounce(float x);
    // Two keys, (0, 0) leaving with slope 1 and (1, 1) arriving with slope 1: the identity.
    static qv::Ref<TarvoEngine::AnimationCurve> DefaultCurve();

  protected:
    // Begin's reset of the run.
    void BeginRun(float newDuration);
    // A Begin with a duration of 0 or less: at the end at once, disabled, without finish reports.
    void FinishAtOnce();
    // False, with one warning naming the object (the first time), when scene data gave the tween a
    // start or end value that is not finite: such a tween writes nothing.
    bool ValuesUsable(bool finite);
};
#undef GAME_WIDGET_TWEEN_FIELDS
} // namespace Game
