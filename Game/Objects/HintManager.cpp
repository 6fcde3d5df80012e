#include "Game/Objects/HintManager.h"

#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::HintInfo, "", "HintInfo") {}
QV_DEFINE_INTERFACE(Game::HintProvider, "", "HintProvider")
{
    t.Method<&HintProvider::GetHintInfo>("GetHintInfo",
                                         qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract);
}
QV_DEFINE_TYPE(Game::HintEntry, "", "HintEntry") {}
QV_DEFINE_TYPE(Game::HintManager, "", "HintManager")
{
    t.Method<&HintManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&HintManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&HintManager::SetHintButtonEnabled>("SetHintButtonEnabled");
}

namespace Game
{
namespace
{
qv::Ref<System::String> NotFilledText()
{
    return QV_STR(u"HintManager: a provider offered no hints: ");
}
} // namespace

void HintManager::Awake()
{
    S().s_Instance = this;
}

void HintManager::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void HintManager::Register(qv::Ref<TarvoEngine::Component> provider)
{
    bool known = false;
    for (int32_t i = 0; i < Registered->get_Count() && !known; ++i)
        known = Registered->get_Item(i) == provider;
    GameDebug::Assert(!known, System::String::Concat(QV_STR(u"HintManager: a provider registered twice with "),
                                                     get_gameObject()->get_name()));
    Registered->Add(provider);
}

qv::Ref<HintInfo> HintManager::Ask(qv::Ref<TarvoEngine::Component> provider)
{
    auto* answering = dynamic_cast<HintProvider*>(provider.get());
    if (answering == nullptr)
        qv::ThrowInvalidCast(provider->GetClass(), &HintProvider::s_Type);
    qv::Ref<HintInfo> info = qv::New<HintInfo>();
    answering->GetHintInfo(info);
    GameDebug::AssertWithContext(info->Filled, System::String::Concat(NotFilledText(), provider->get_name()), provider);
    return info;
}

void HintManager::AddAvailable(qv::Ref<TarvoEngine::Component> provider)
{
    qv::Ref<HintInfo> info = Ask(provider);
    if (!info->Filled)
        return;
    qv::Ref<HintEntry> entry = qv::New<HintEntry>();
    entry->Provider = provider;
    entry->Hints = info->Hints;
    entry->DelayLevel = info->DelayLevel;
    entry->Priority = info->Priority;
    Available->Add(entry);
}

void HintManager::RemoveAvailable(qv::Ref<TarvoEngine::Component> provider)
{
    for (int32_t i = 0; i < Available->get_Count(); ++i)
        if (Available->get_Item(i)->Provider == provider)
        {
            Available->RemoveAt(i);
            return;
        }
}

void HintManager::RefreshProvider(qv::Ref<TarvoEngine::Component> provider)
{
    for (int32_t i = 0; i < Available->get_Count(); ++i)
    {
        qv::Ref<HintEntry> entry = Available->get_Item(i);
        if (!(entry->Provider == provider))
            continue;
        qv::Ref<HintInfo> info = Ask(provider);
        entry->Hints = info->Hints;
        entry->DelayLevel = info->DelayLevel;
        entry->Priority = info->Priority;
        return;
    }
}
} // namespace Game
