#include "Game/Core/DebugMenu.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayout.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DebugMenuEntry, "", "DebugMenuEntry") {}
QV_DEFINE_TYPE(Game::DebugMenuItem, "", "DebugMenuItem") {}
QV_DEFINE_NESTED_DELEGATE(Game::DebugMenuItemCallback, "", "Callback", Game::DebugMenuItem)
QV_DEFINE_NESTED_DELEGATE(Game::DebugMenuPageHandler, "", "Handler", Game::DebugMenuPage)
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

qv::Ref<DebugMenuPage> DebugMenuPage::Draw(int32_t fontSize)
{
    using namespace TarvoEngine;
    qv::Ref<GUIStyle> column = qv::New<GUIStyle>();
    column->set_fontSize(fontSize);
    // The size stays on the skin: every control of the menu's pass reads it there.
    qv::Ref<GUISkin> skin = GUI::get_skin();
    for (const qv::Ref<GUIStyle>& style :
         {skin->get_box(), skin->get_button(), skin->get_label(), skin->get_textField(), skin->get_textArea()})
        if (!style.IsNull())
            style->set_fontSize(fontSize);
    qv::Ref<GUILayoutOptionArray> options = GUILayoutOptionArray::New(1);
    (*options)[0] = GUILayout::MinWidth(200);
    GUILayout::BeginVertical(System::String::Empty(), column, options);
    GUILayout::Box(name);
    GUILayout::EndVertical();
    qv::InvokeIfAny(Drawn, qv::Ref<DebugMenuPage>(this));
    return this;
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
