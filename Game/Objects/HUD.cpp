#include "Game/Objects/HUD.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::HUD::Callback, "", "Callback", Game::HUD)
QV_DEFINE_TYPE(Game::HUD, "", "HUD")
{
    t.Method<&HUD::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&HUD::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&HUD::ShowMessage>("ShowMessage");
}

namespace Game
{
void HUD::Awake()
{
    if (S().s_Instance == nullptr)
        S().s_Instance = this;
}

void HUD::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void HUD::ShowMessage(qv::Ref<System::String> text, qv::Ref<System::Object>, int32_t, float)
{
    m_MessageText = text;
}

// Least form until its owner completes it.
void HUD::SetHintButtonVisible(bool visible)
{
    if (qv::IsLive(HintButton.get()))
        HintButton->SetActive(visible);
}

void HUD::SetFlashing(qv::Ref<TarvoEngine::GameObject>, bool) {}

void HUD::ShowTextBox(qv::Ref<System::String> title, qv::Ref<System::String> detail)
{
    m_TextBoxTitle = title;
    m_TextBoxDetail = detail;
}
} // namespace Game
