#include "Game/Core/DebugMenu.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DebugMenuEntry, "", "DebugMenuEntry") {}
QV_DEFINE_TYPE(Game::DebugMenuItem, "", "DebugMenuItem") {}
QV_DEFINE_NESTED_DELEGATE(Game::DebugMenuItemCallback, "", "Callback", Game::DebugMenuItem)
QV_DEFINE_TYPE(Game::DebugMenuPage, "", "DebugMenuPage") {}
QV_DEFINE_TYPE(Game::DebugMenu, "", "DebugMenu")
{
    t.Method<&DebugMenu::Awake>("Awake", qv::kMethodAttrPrivate);
}

namespace Game
{
DebugMenuAction DebugMenuItem::Press()
{
    qv::Ref<Callback> c = callback;
    return c.IsNull() ? DebugMenuAction::None : c->Invoke(this);
}

DebugMenuPage::DebugMenuPage(qv::Ref<System::String> pageName, qv::Ref<DebugMenuPage> parentPage) : DebugMenuPage()
{
    name = pageName;
    parent = parentPage;
    subpages = qv::New<DebugMenuPageList>();
    entries = qv::New<DebugMenuEntryList>();
}

qv::Ref<DebugMenuPage> DebugMenuPage::get_Instance()
{
    if (!DebugMenu::get_Exists())
        TarvoEngine::Debug::LogError(GraphRuntimeLiterals::DebugMenuMissing());
    return S().s_Instance;
}

qv::Ref<DebugMenuPage> DebugMenuPage::GetOrAddPage(qv::Ref<System::String> pageName)
{
    qv::Ref<DebugMenuPage> page = FindPage(pageName);
    if (page.IsNull())
    {
        page = qv::New<DebugMenuPage>(pageName, this);
        subpages->Add(page);
    }
    return page;
}

qv::Ref<DebugMenuPage> DebugMenuPage::FindPage(qv::Ref<System::String> pageName)
{
    for (int32_t i = 0; i < subpages->get_Count(); ++i)
        if (qv::StringEquals(subpages->get_Item(i)->name, pageName))
            return subpages->get_Item(i);
    return nullptr;
}

qv::Ref<DebugMenuEntry> DebugMenuPage::FindItem(qv::Ref<System::String> entryName)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (qv::StringEquals(entries->get_Item(i)->get_Name(), entryName))
            return entries->get_Item(i);
    return nullptr;
}

void DebugMenuPage::AddItem(qv::Ref<DebugMenuEntry> entry)
{
    if (!FindItem(entry->get_Name()).IsNull())
    {
        GameDebug::Assert(false,
                          System::String::Concat(GraphRuntimeLiterals::DebugMenuDuplicateEntry(), entry->get_Name()));
        return;
    }
    entries->Add(entry);
}

void DebugMenu::Create(qv::Ref<TarvoEngine::GameObject> host)
{
    if (get_Exists())
        host->AddComponent<DebugMenu>();
}

void DebugMenu::Awake()
{
    DebugMenuPage::set_Instance(qv::New<DebugMenuPage>(GraphRuntimeLiterals::DebugMenuRootPage(), nullptr));
}
} // namespace Game

#include "Game/Core/DebugMenu.api.inc"
