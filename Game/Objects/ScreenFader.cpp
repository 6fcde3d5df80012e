#include "Game/Objects/ScreenFader.h"

#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_DELEGATE(Game::FadeCompleteCallback, "", "FadeCompleteCallback")
QV_DEFINE_TYPE(Game::ScreenFader, "", "ScreenFader")
{
    t.Method<&ScreenFader::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&ScreenFader::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&ScreenFader::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ScreenFader::FadeTo>("FadeTo");
}

namespace Game
{
void ScreenFader::Awake()
{
    if (S().s_Instance.IsNull())
        S().s_Instance = this;
}

void ScreenFader::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void ScreenFader::FadeTo(TarvoEngine::Color colour, float seconds, bool fadeAudio,
                         qv::Ref<FadeCompleteCallback> callback)
{
    m_From = m_Current;
    m_To = colour;
    m_Duration = seconds > 0 ? seconds : 0;
    m_Elapsed = 0;
    m_FadeAudio = fadeAudio;
    m_Callback = callback;
    m_Fading = true;
    if (m_Duration == 0)
        Update();
}

void ScreenFader::Update()
{
    if (!m_Fading)
        return;
    if (m_Duration > 0)
        m_Elapsed += TarvoEngine::Time::get_deltaTime();
    float t = m_Duration > 0 ? m_Elapsed / m_Duration : 1;
    if (t >= 1)
    {
        m_Current = m_To;
        m_Fading = false;
        qv::Ref<FadeCompleteCallback> done = m_Callback;
        m_Callback = nullptr;
        // The callback may start the next fade.
        if (!done.IsNull())
            done->Invoke();
        return;
    }
    m_Current = TarvoEngine::Color{m_From.r + (m_To.r - m_From.r) * t, m_From.g + (m_To.g - m_From.g) * t,
                                   m_From.b + (m_To.b - m_From.b) * t, m_From.a + (m_To.a - m_From.a) * t};
}
} // namespace Game

namespace Game
{
// Least form until its owner completes it.
void ScreenFader::EnsureInstance()
{
    if (!S().s_Instance.IsNull())
        return;
    qv::Ref<TarvoEngine::GameObject> host = TarvoEngine::GameObject::Create(QV_STR(u"ScreenFader"));
    TarvoEngine::Object::DontDestroyOnLoad(host);
    host->AddComponent<ScreenFader>();
}
} // namespace Game
