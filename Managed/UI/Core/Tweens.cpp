/*
 * Turns a progress value into a colour or a float and passes it to the listeners of the tween's
 * event. The event is created when the first listener is added, and without one applying progress
 * does nothing. The type descriptions register the tweens' private fields by name.
 */
#include "Managed/UI/Core/Tweens.h"

QV_DEFINE_TYPE(TarvoEngine::UI::ColorTweenEvent, "TarvoEngine.UI", "ColorTweenEvent") {}
QV_DEFINE_TYPE(TarvoEngine::UI::FloatTweenEvent, "TarvoEngine.UI", "FloatTweenEvent") {}
// ApplyProgress has no branch for All, which leaves the four blended channels as they are.
QV_DEFINE_ENUM(TarvoEngine::UI::ColorTweenMode, "TarvoEngine.UI", "ColorTweenMode", qv::g_Int32Type,
               {{0, "All"}, {1, "RGBOnly"}, {2, "AlphaOnly"}})
QV_DEFINE_STRUCT(TarvoEngine::UI::ColorTween, "TarvoEngine.UI", "ColorTween", qv::kTypeAttrPublic)
{
    using C = TarvoEngine::UI::ColorTween;
    t.Field("m_Target", &C::m_Target, qv::kFieldAttrPrivate);
    t.Field("m_FromColor", &C::m_FromColor, qv::kFieldAttrPrivate);
    t.Field("m_ToColor", &C::m_ToColor, qv::kFieldAttrPrivate);
    t.Field("m_Mode", &C::m_Mode, qv::kFieldAttrPrivate);
    t.Field("m_Seconds", &C::m_Seconds, qv::kFieldAttrPrivate);
    t.Field("m_UnscaledTime", &C::m_UnscaledTime, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::UI::FloatTween, "TarvoEngine.UI", "FloatTween", qv::kTypeAttrPublic)
{
    using F = TarvoEngine::UI::FloatTween;
    t.Field("m_Target", &F::m_Target, qv::kFieldAttrPrivate);
    t.Field("m_FromValue", &F::m_FromValue, qv::kFieldAttrPrivate);
    t.Field("m_ToValue", &F::m_ToValue, qv::kFieldAttrPrivate);
    t.Field("m_Seconds", &F::m_Seconds, qv::kFieldAttrPrivate);
    t.Field("m_UnscaledTime", &F::m_UnscaledTime, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
qv::TypeInfo g_TweenCoroutineRunnerDef("TweenCoroutineRunner`1", "TarvoEngine.UI", &System::Object::s_Type, 16,
                                       qv::kTypeGenericDef, qv::kTypeAttrPublic, qv::kElemClass, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr);

void ColorTween::ApplyProgress(float progress)
{
    if (m_Target.IsNull())
        return;
    TarvoEngine::Color c = TarvoEngine::Color::Lerp(m_FromColor, m_ToColor, progress);
    // The blend covers all four channels, then the excluded ones go back to the start colour. From
    // (0, 0, 0, 0.2) to (1, 1, 1, 1) at 0.5, RGBOnly sends (0.5, 0.5, 0.5, 0.2) and AlphaOnly
    // sends (0, 0, 0, 0.6).
    if (m_Mode == ColorTweenMode::RGBOnly)
        c.a = m_FromColor.a;
    else if (m_Mode == ColorTweenMode::AlphaOnly)
    {
        c.r = m_FromColor.r;
        c.g = m_FromColor.g;
        c.b = m_FromColor.b;
    }
    m_Target->Invoke(c);
}

void ColorTween::AddChangedListener(qv::Ref<ColorTweenEvent::Action> callback)
{
    // Created once; later callbacks join the same event.
    if (m_Target.IsNull())
        m_Target = qv::New<ColorTweenEvent>();
    m_Target->AddListener(callback);
}

void FloatTween::ApplyProgress(float progress)
{
    if (m_Target.IsNull())
        return;
    // From 10 to 20 at 0.25, listeners receive 12.5.
    m_Target->Invoke(TarvoEngine::Mathf::Lerp(m_FromValue, m_ToValue, progress));
}

void FloatTween::AddChangedListener(qv::Ref<FloatTweenEvent::Action> callback)
{
    if (m_Target.IsNull())
        m_Target = qv::New<FloatTweenEvent>();
    m_Target->AddListener(callback);
}
} // namespace TarvoEngine::UI
