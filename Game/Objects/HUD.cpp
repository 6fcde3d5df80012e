#include "Game/Objects/HUD.h"

#include "Platform/Qorvex/Reflection.h"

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
} // namespace Game

#include "Game/Camera/Goggles.h"

namespace Game
{
// Least form until its owner completes it.
void HUD::ShowGogglesButton(bool show)
{
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    if (!goggles.IsNull() && !LensButtons.IsNull())
    {
        const int32_t b = goggles->SymbolIndex() + 1;
        if (b >= 0 && b < LensButtons->get_Count())
        {
            for (int32_t i = 0; i < LensButtons->get_Count(); ++i)
                if (qv::IsLive(LensButtons->get_Item(i).get()))
                    LensButtons->get_Item(i)->SetActive(false);
            if (qv::IsLive(LensButtons->get_Item(b).get()))
                LensButtons->get_Item(b)->SetActive(true);
        }
    }
    if (qv::IsLive(GogglesButton.get()))
        GogglesButton->SetActive(show);
}
} // namespace Game
