/*
 * Runs one screen fade per session and logs its progress; the mode that Start reads decides
 * whether overlay, audio or time scale is varied. Update counts its own calls and starts the fade
 * on the tenth, and the fader reports back through static callbacks that log with the same helper
 * as the steps. The fader is fetched from its singleton at each use, so a missing one ends the
 * work early instead of leaving a stale reference.
 */
#include "Game/Graphs/Check/FaderCheck.h"

#include "Game/Objects/ScreenFader.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>

QV_DEFINE_TYPE(Game::FaderCheck, "", "FaderCheck")
{
    t.Method<&FaderCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&FaderCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&FaderCheck::OnCovered>("OnCovered", qv::kMethodAttrPrivate);
    t.Method<&FaderCheck::OnCleared>("OnCleared", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void LogFaderStep(const char* what)
{
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    char text[160];
    // A coverage of -1.000 means there was no fader to ask.
    std::snprintf(text, sizeof text, "fader: %s at frame %d, coverage %.3f, volume %.3f", what,
                  TarvoEngine::Time::get_frameCount(), fader ? static_cast<double>(fader->get_Progress()) : -1.0,
                  static_cast<double>(TarvoEngine::AudioListener::get_volume()));
    GraphRuntime::LogInfo(System::String::FromUtf8(text));
}
} // namespace

void FaderCheck::Start()
{
    m_Mode = TarvoEngine::PlayerPrefs::GetInt(QV_STR(u"FaderCheck.mode"), 0);
    ScreenFader::EnsureInstance();
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    if (!fader)
    {
        GraphRuntime::LogInfo(QV_STR(u"fader: none"));
        return;
    }
    if (m_Mode == 0)
        fader->SetOverlay(fader->FadeTexture, TarvoEngine::Vector2{256.0f, 192.0f});
    if (m_Mode == 1)
        TarvoEngine::AudioListener::set_volume(0.8f);
}

void FaderCheck::Update()
{
    // Counts calls of this script, while the log prints the engine's frame count, so the two
    // numbers can differ. Calls without a fader count too: if none exists on the tenth, the fade
    // is not tried later.
    ++m_Frame;
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    if (!fader)
        return;
    if (m_Frame == 10)
    {
        // Set before FadeTo, so the fade starts with the clock already stopped.
        if (m_Mode == 2)
            TarvoEngine::Time::set_timeScale(0.0f);
        fader->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &FaderCheck::OnCovered>(), m_Mode == 1,
                      TarvoEngine::Color{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
        LogFaderStep("fade to black");
    }
    if (m_Mode == 1 && m_Frame == 80)
    {
        fader->FadeClear(qv::MakeDelegate<ScreenFader::Callback, &FaderCheck::OnCleared>(), true, 0.5f);
        LogFaderStep("fade clear");
    }
    if (m_Mode == 2 && m_Frame == 40)
        LogFaderStep("frozen");
}

void FaderCheck::OnCovered()
{
    LogFaderStep("covered");
}

void FaderCheck::OnCleared()
{
    LogFaderStep("cleared");
}
} // namespace Game
