#pragma once
// The developer menu in least form: the switch, the component that makes the root page, the page
// tree and button entries, and a page's draw (its group and title, then its Drawn event), through
// which a script draws extra lines on its page. Scripts register their pages and items already.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
class DebugMenuPage;
class DebugMenu;
} // namespace Game
#include "Game/Core/DebugMenu.api.h"

namespace Game
{
#define GAME_DEBUG_MENU_ENTRY_FIELDS(F)                                                                                \
    F(protected_nonserialized, qv::Ref<System::String>, name, )                                                        \
    F(protected_nonserialized, qv::Ref<System::Object>, data, )
// An entry of a page: its name is its caption and its key within the page.
class DebugMenuEntry : public System::Object
{
    QV_CLASS(DebugMenuEntry, System::Object)
    QV_FIELDS(DebugMenuEntry, GAME_DEBUG_MENU_ENTRY_FIELDS)
  public:
    qv::Ref<System::String> get_Name() const { return name; }
    qv::Ref<System::Object> get_Data() const { return data; }
};
#undef GAME_DEBUG_MENU_ENTRY_FIELDS

class DebugMenuItem;
struct DebugMenuItemCallback final : qv::DelegateOf<DebugMenuAction(qv::Ref<DebugMenuItem>)>
{
    QV_DELEGATE(DebugMenuItemCallback, DebugMenuAction(qv::Ref<DebugMenuItem>))
};

#define GAME_DEBUG_MENU_ITEM_FIELDS(F) F(private_nonserialized, qv::Ref<DebugMenuItemCallback>, callback, )
// A button; a null callback does nothing.
class DebugMenuItem final : public DebugMenuEntry
{
    QV_CLASS(DebugMenuItem, DebugMenuEntry)
    QV_FIELDS(DebugMenuItem, GAME_DEBUG_MENU_ITEM_FIELDS)
  public:
    using Callback = DebugMenuItemCallback;
    DebugMenuItem(qv::Ref<System::String> itemName, qv::Ref<Callback> itemCallback,
                  qv::Ref<System::Object> itemData = nullptr)
        : DebugMenuItem()
    {
        name = itemName;
        data = itemData;
        callback = itemCallback;
    }
    qv::Ref<Callback> get_Callback() const { return callback; }
    // What pressing the button does (None without a callback).
    DebugMenuAction Press();
};
#undef GAME_DEBUG_MENU_ITEM_FIELDS

// What a page's events call, with the page.
struct DebugMenuPageHandler final : qv::DelegateOf<void(qv::Ref<DebugMenuPage>)>
{
    QV_DELEGATE(DebugMenuPageHandler, void(qv::Ref<DebugMenuPage>))
};

using DebugMenuPageList = System::Collections::Generic::List<qv::Ref<DebugMenuPage>>;
using DebugMenuEntryList = System::Collections::Generic::List<qv::Ref<DebugMenuEntry>>;
#define GAME_DEBUG_MENU_PAGE_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<System::String>, name, )                                                          \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, parent, )                                                         \
    F(private_nonserialized, qv::Ref<DebugMenuPageList>, subpages, )                                                   \
    F(private_nonserialized, qv::Ref<DebugMenuEntryList>, entries, )                                                   \
    F(private_nonserialized, qv::Ref<DebugMenuPageHandler>, Drawn, )
class DebugMenuPage final : public System::Object
{
    QV_CLASS(DebugMenuPage, System::Object)
    QV_FIELDS(DebugMenuPage, GAME_DEBUG_MENU_PAGE_FIELDS)
    QV_API_Game_DebugMenuPage public : using Handler = DebugMenuPageHandler;
    DebugMenuPage(qv::Ref<System::String> pageName, qv::Ref<DebugMenuPage> parentPage);

    // The root page; with the switch off an error is logged and the root (null when no menu was
    // made) is still answered.
    static qv::Ref<DebugMenuPage> get_Instance();
    static void set_Instance(qv::Ref<DebugMenuPage> page) { S().s_Instance = page; }

    qv::Ref<System::String> get_Name() const { return name; }
    qv::Ref<DebugMenuPage> get_Parent() const { return parent; }
    qv::Ref<DebugMenuPageList> get_Subpages() const { return subpages; }
    qv::Ref<DebugMenuEntryList> get_Entries() const { return entries; }
    // The subpage of exactly that name, or a new one appended.
    qv::Ref<DebugMenuPage> GetOrAddPage(qv::Ref<System::String> pageName);
    qv::Ref<DebugMenuPage> FindPage(qv::Ref<System::String> pageName);
    qv::Ref<DebugMenuEntry> FindItem(qv::Ref<System::String> entryName);
    // A second entry of an equal name is dropped with a failed assertion naming it.
    void AddItem(qv::Ref<DebugMenuEntry> entry);
    // Inside the menu's GUI pass: the page's column at that font size with its name on top, then the
    // Drawn event with the page. Answers the page to show next (this one).
    qv::Ref<DebugMenuPage> Draw(int32_t fontSize);
};
#undef GAME_DEBUG_MENU_PAGE_FIELDS

// The menu component: its Awake makes the root page.
class DebugMenu final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DebugMenu, TarvoEngine::GameBehaviour)
    QV_API_Game_DebugMenu public :
        // With the switch on, a menu on the host; nothing otherwise.
        static void
        Create(qv::Ref<TarvoEngine::GameObject> host);
    // The switch of the whole menu (on unless turned off before the menu is made).
    static void set_Exists(bool value) { S().s_Exists = value; }
    // The root page (DebugMenuPage::get_Instance).
    static qv::Ref<DebugMenuPage> get_Instance() { return DebugMenuPage::get_Instance(); }
    void Awake();
};
} // namespace Game
