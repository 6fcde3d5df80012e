#pragma once
// Colour and float tweens: value records that know their duration, their clock (scaled or unscaled
// frame time) and how to apply a progress in [0, 1] to their target event, and a runner that runs
// one tween at a time as a coroutine on a host behaviour (an inactive host jumps to the end).
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Events.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/Qorvex/Iterator.h"
#include "Platform/Qorvex/Reflection.h"

#include <concepts>
#include <cstdint>

namespace TarvoEngine::UI
{
// What a tween record offers its runner.
template <class T>
concept ITweenTarget = requires(T t, float progress)
{
    t.ApplyProgress(progress);
    {
        t.UsesUnscaledTime()
        } -> std::convertible_to<bool>;
    {
        t.GetSeconds()
        } -> std::convertible_to<float>;
    {
        t.HasTarget()
        } -> std::convertible_to<bool>;
};

class ColorTweenEvent final : public TarvoEngine::Events::TarvoEventOf<TarvoEngine::Color>
{
    QV_CLASS(ColorTweenEvent, TarvoEngine::Events::TarvoEventOf<TarvoEngine::Color>)
  public:
    ColorTweenEvent() = default;
};

class FloatTweenEvent final : public TarvoEngine::Events::TarvoEventOf<float>
{
    QV_CLASS(FloatTweenEvent, TarvoEngine::Events::TarvoEventOf<float>)
  public:
    FloatTweenEvent() = default;
};

enum class ColorTweenMode : int32_t
{
    All = 0,
    RGBOnly = 1,
    AlphaOnly = 2,
};
} // namespace TarvoEngine::UI
QV_ENUM(TarvoEngine::UI::ColorTweenMode, "TarvoEngine.UI", "ColorTweenMode")

namespace TarvoEngine::UI
{
struct ColorTween
{
    QV_STRUCT(ColorTween)
    qv::Ref<ColorTweenEvent> m_Target;
    TarvoEngine::Color m_FromColor;
    TarvoEngine::Color m_ToColor;
    ColorTweenMode m_Mode;
    float m_Seconds;
    bool m_UnscaledTime;

    TarvoEngine::Color get_fromColor() const { return m_FromColor; }
    void set_fromColor(TarvoEngine::Color value) { m_FromColor = value; }
    TarvoEngine::Color get_toColor() const { return m_ToColor; }
    void set_toColor(TarvoEngine::Color value) { m_ToColor = value; }
    ColorTweenMode get_mode() const { return m_Mode; }
    void set_mode(ColorTweenMode value) { m_Mode = value; }
    float get_seconds() const { return m_Seconds; }
    void set_seconds(float value) { m_Seconds = value; }
    bool get_unscaledTime() const { return m_UnscaledTime; }
    void set_unscaledTime(bool value) { m_UnscaledTime = value; }

    // The colour at the progress (clamped) invoked on the target; RGBOnly keeps the start alpha,
    // AlphaOnly the start red, green and blue. Nothing without a target.
    void ApplyProgress(float progress);
    bool UsesUnscaledTime() const { return m_UnscaledTime; }
    float GetSeconds() const { return m_Seconds; }
    bool HasTarget() const { return !m_Target.IsNull(); }
    void AddChangedListener(qv::Ref<ColorTweenEvent::Action> callback);
};

struct FloatTween
{
    QV_STRUCT(FloatTween)
    qv::Ref<FloatTweenEvent> m_Target;
    float m_FromValue;
    float m_ToValue;
    float m_Seconds;
    bool m_UnscaledTime;

    float get_fromValue() const { return m_FromValue; }
    void set_fromValue(float value) { m_FromValue = value; }
    float get_toValue() const { return m_ToValue; }
    void set_toValue(float value) { m_ToValue = value; }
    float get_seconds() const { return m_Seconds; }
    void set_seconds(float value) { m_Seconds = value; }
    bool get_unscaledTime() const { return m_UnscaledTime; }
    void set_unscaledTime(bool value) { m_UnscaledTime = value; }

    void ApplyProgress(float progress);
    bool UsesUnscaledTime() const { return m_UnscaledTime; }
    float GetSeconds() const { return m_Seconds; }
    bool HasTarget() const { return !m_Target.IsNull(); }
    void AddChangedListener(qv::Ref<FloatTweenEvent::Action> callback);
};

extern qv::TypeInfo g_TweenCoroutineRunnerDef;

// Runs at most one tween of type T at a time on its host.
template <ITweenTarget T> class TweenCoroutineRunner final : public System::Object
{
  public:
    using Self = TweenCoroutineRunner;
    using Super = System::Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<TweenCoroutineRunner>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
        t.Field("m_Host", &TweenCoroutineRunner::m_Host, qv::kFieldAttrPrivate);
        t.Field("m_Running", &TweenCoroutineRunner::m_Running, qv::kFieldAttrPrivate);
    }
    explicit TweenCoroutineRunner(qv::Uninit u) : Object(u) {}
    TweenCoroutineRunner() = default;

    void Attach(qv::Ref<TarvoEngine::GameBehaviour> host) { m_Host = host; }
    // Stops the running tween first; an inactive host applies the end value at once.
    void StartTween(T tween)
    {
        if (m_Host == nullptr)
        {
            TarvoEngine::Debug::LogWarning(System::String::FromUtf8(Literals::kTweenRunnerNotAttached));
            return;
        }
        StopTween();
        if (!m_Host->get_gameObject()->get_activeInHierarchy())
        {
            tween.ApplyProgress(1.0f);
            return;
        }
        m_Running = RunTween(tween);
        m_Host->StartCoroutine(m_Running);
    }
    void StopTween()
    {
        if (m_Running.IsNull())
            return;
        m_Host->StopCoroutine(m_Running);
        m_Running = nullptr;
    }
    qv::Ref<System::Collections::IEnumerator> GetRunning() const { return m_Running; }

    // One step a frame: the progress of the time passed so far, then exactly 1 on the step after
    // the duration has passed (at once for a duration of 0 or less); no step without a target.
    static qv::Ref<System::Collections::IEnumerator> RunTween(T tween)
    {
        if (!tween.HasTarget())
            co_return;
        float elapsed = 0.0f;
        while (elapsed < tween.GetSeconds())
        {
            elapsed += tween.UsesUnscaledTime() ? TarvoEngine::Time::get_unscaledDeltaTime()
                                                : TarvoEngine::Time::get_deltaTime();
            tween.ApplyProgress(TarvoEngine::Mathf::Clamp01(elapsed / tween.GetSeconds()));
            qv::Ref<System::Object> nextFrame;
            co_yield nextFrame;
        }
        tween.ApplyProgress(1.0f);
    }

  private:
    qv::Ref<TarvoEngine::GameBehaviour> m_Host;
    qv::Ref<System::Collections::IEnumerator> m_Running;
};

template <ITweenTarget T>
qv::TypeInfo TweenCoroutineRunner<T>::s_Type{
    "TweenCoroutineRunner`1",
    "TarvoEngine.UI",
    &System::Object::s_Type,
    uint32_t(sizeof(TweenCoroutineRunner<T>)),
    qv::kTypeInflated,
    qv::kTypeAttrPublic,
    qv::kElemGenericInst,
    nullptr,
    nullptr,
    &qv::DescribeThunk<TweenCoroutineRunner<T>, &TweenCoroutineRunner<T>::QvDescribe>,
    &qv::ConstructDefault<TweenCoroutineRunner<T>>,
    &qv::ConstructUninit<TweenCoroutineRunner<T>>,
    nullptr,
    nullptr,
    &g_TweenCoroutineRunnerDef};
} // namespace TarvoEngine::UI
