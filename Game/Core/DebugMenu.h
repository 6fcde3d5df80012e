#pragma once
// The developer menu: an immediate-mode tree of pages and entries (buttons, integer spinners, text
// fields with a button) that any script extends at run time. The component opens it on a fresh
// four-finger touch or F1, pauses the game while it is open and draws the current page in its GUI
// pass; the page tree lives in static storage (the root made by the component's Awake).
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
    // The data by the class library's general conversion: without data 0, 0.0, false, the empty
    // string and the zero character; data that does not convert raises as the conversion does.
    int32_t GetDataInt() const;
    float GetDataFloat() const;
    bool GetDataBool() const;
    qv::Ref<System::String> GetDataString() const;
    char16_t GetDataChar() const;
    // Inside the current page's layout; what the menu does next.
    virtual DebugMenuAction Draw() = 0;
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
    DebugMenuAction Draw() override;
};
#undef GAME_DEBUG_MENU_ITEM_FIELDS

class DebugMenuIntItem;
struct DebugMenuIntItemCallback final : qv::DelegateOf<DebugMenuAction(qv::Ref<DebugMenuIntItem>)>
{
    QV_DELEGATE(DebugMenuIntItemCallback, DebugMenuAction(qv::Ref<DebugMenuIntItem>))
};
#define GAME_DEBUG_MENU_INT_ITEM_FIELDS(F)                                                                             \
    F(private_nonserialized, qv::Ref<DebugMenuIntItemCallback>, callback, )                                            \
    F(private_nonserialized, int32_t, value, )                                                                         \
    F(private_nonserialized, int32_t, step, )
// An integer spinner: a decrement button, the value as text, an increment button; a change calls
// back. Text that is no decimal integer keeps the value.
class DebugMenuIntItem final : public DebugMenuEntry
{
    QV_CLASS(DebugMenuIntItem, DebugMenuEntry)
    QV_FIELDS(DebugMenuIntItem, GAME_DEBUG_MENU_INT_ITEM_FIELDS)
  public:
    using Callback = DebugMenuIntItemCallback;
    DebugMenuIntItem(qv::Ref<System::String> itemName, qv::Ref<Callback> itemCallback, int32_t itemValue,
                     int32_t itemStep)
        : DebugMenuIntItem()
    {
        name = itemName;
        callback = itemCallback;
        value = itemValue;
        step = itemStep;
    }
    int32_t get_Value() const { return value; }
    void set_Value(int32_t v) { value = v; }
    int32_t get_Step() const { return step; }
    qv::Ref<Callback> get_Callback() const { return callback; }
    DebugMenuAction Draw() override;
    // The value the spinner's controls make of the old one (wrapping like managed arithmetic).
    static int32_t Apply(int32_t old, int32_t step, bool decrement, qv::Ref<System::String> typed, bool increment);
};
#undef GAME_DEBUG_MENU_INT_ITEM_FIELDS

class DebugMenuTextItem;
struct DebugMenuTextItemCallback final : qv::DelegateOf<DebugMenuAction(qv::Ref<DebugMenuTextItem>)>
{
    QV_DELEGATE(DebugMenuTextItemCallback, DebugMenuAction(qv::Ref<DebugMenuTextItem>))
};
#define GAME_DEBUG_MENU_TEXT_ITEM_FIELDS(F)                                                                            \
    F(private_nonserialized, qv::Ref<System::String>, text, )                                                          \
    F(private_nonserialized, qv::Ref<DebugMenuTextItemCallback>, callback, )
// A button and a text field that edits the text the button's callback reads.
class DebugMenuTextItem final : public DebugMenuEntry
{
    QV_CLASS(DebugMenuTextItem, DebugMenuEntry)
    QV_FIELDS(DebugMenuTextItem, GAME_DEBUG_MENU_TEXT_ITEM_FIELDS)
  public:
    using Callback = DebugMenuTextItemCallback;
    DebugMenuTextItem(qv::Ref<System::String> itemName, qv::Ref<System::String> itemText,
                      qv::Ref<Callback> itemCallback)
        : DebugMenuTextItem()
    {
        name = itemName;
        text = itemText;
        callback = itemCallback;
    }
    qv::Ref<System::String> get_Text() const { return text; }
    void set_Text(qv::Ref<System::String> t) { text = t; }
    // The button's action (None without a callback).
    DebugMenuAction Press();
    DebugMenuAction Draw() override;
};
#undef GAME_DEBUG_MENU_TEXT_ITEM_FIELDS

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
    F(private_nonserialized, qv::Ref<DebugMenuPageHandler>, Opened, )                                                  \
    F(private_nonserialized, qv::Ref<DebugMenuPageHandler>, Closed, )                                                  \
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
    void RemoveItem(qv::Ref<DebugMenuEntry> entry);
    void ClearItems();
    // Detaches the page from its parent and raises PageRemoved; the root is asserted and stays.
    void Remove();
    void RaiseOpened();
    void RaiseClosed();
    // Inside the menu's GUI pass: the page's column at that font size (name, subpage buttons,
    // entries, the closing button), then the Drawn event. Answers the page to show next: a subpage
    // pressed, the parent for Back or the closing button (null at the root), null for Close.
    qv::Ref<DebugMenuPage> Draw(int32_t fontSize);
};
#undef GAME_DEBUG_MENU_PAGE_FIELDS

#define GAME_DEBUG_MENU_FIELDS(F)                                                                                      \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, currentPage, )                                                    \
    F(private_nonserialized, int32_t, previousTouchCount, )                                                            \
    F(private_nonserialized, int32_t, fontSize, kDefaultFontSize)                                                      \
    F(private_nonserialized, int32_t, guiDepth, -100)
// The menu component: its Awake makes the root page.
class DebugMenu final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DebugMenu, TarvoEngine::GameBehaviour)
  public:
    static constexpr int32_t kDefaultFontSize = 30;
    static constexpr int32_t kMinFontSize = 8;
    static constexpr int32_t kMaxFontSize = 100;
    QV_FIELDS(DebugMenu, GAME_DEBUG_MENU_FIELDS)
    QV_API_Game_DebugMenu public :
        // With the switch on, a menu on the host; nothing otherwise.
        static void
        Create(qv::Ref<TarvoEngine::GameObject> host);
    // The switch of the whole menu (on unless turned off before the menu is made).
    static void set_Exists(bool value) { S().s_Exists = value; }
    // The root page (DebugMenuPage::get_Instance).
    static qv::Ref<DebugMenuPage> get_Instance() { return DebugMenuPage::get_Instance(); }
    // A stored font size outside 8..100 is logged and the default is used.
    void Awake();
    // The menu starts closed.
    void Start() { currentPage = nullptr; }
    void Update();
    void OnGUI();
    void OnDestroy();
    // Opens (pausing) or closes (unpausing) the menu.
    void Toggle();
    qv::Ref<DebugMenuPage> get_CurrentPage() const { return currentPage; }
    int32_t get_FontSize() const { return fontSize; }
    bool get_IsOpen() const { return !currentPage.IsNull(); }
    // Takes the page the current page's draw answered.
    void ShowPage(qv::Ref<DebugMenuPage> next);

  private:
    DebugMenuAction OnFontSizeChanged(qv::Ref<DebugMenuIntItem> item);
    void OnPageRemoved(qv::Ref<DebugMenuPage> page);
    static void SetPaused(bool paused);
};
#undef GAME_DEBUG_MENU_FIELDS
} // namespace Game
