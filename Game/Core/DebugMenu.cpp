/*
 * Draws an immediate-mode developer menu made of a tree of pages and lets it pause the game while
 * a page is shown. Update watches for the toggle input, and OnGUI draws the current page and
 * passes the page that Draw returns to ShowPage, where null means close. Entries answer a press
 * with an action that Draw turns into staying, going back or closing. The root page and the
 * page-removed event are static, so Awake must run before other code can add entries to the root.
 */
#include "Game/Core/DebugMenu.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayout.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DebugMenuEntry, "", "DebugMenuEntry") {}
QV_DEFINE_TYPE(Game::DebugMenuItem, "", "DebugMenuItem") {}
QV_DEFINE_NESTED_DELEGATE(Game::DebugMenuItemCallback, "", "Callback", Game::DebugMenuItem)
QV_DEFINE_TYPE(Game::DebugMenuIntItem, "", "DebugMenuIntItem") {}
QV_DEFINE_NESTED_DELEGATE(Game::DebugMenuIntItemCallback, "", "Callback", Game::DebugMenuIntItem)
QV_DEFINE_TYPE(Game::DebugMenuTextItem, "", "DebugMenuTextItem") {}
QV_DEFINE_NESTED_DELEGATE(Game::DebugMenuTextItemCallback, "", "Callback", Game::DebugMenuTextItem)
QV_DEFINE_NESTED_DELEGATE(Game::DebugMenuPageHandler, "", "Handler", Game::DebugMenuPage)
QV_DEFINE_TYPE(Game::DebugMenuPage, "", "DebugMenuPage") {}
// The methods are registered under text names, separate from the C++ names, so renaming a method
// here does not change the name it is looked up by.
QV_DEFINE_TYPE(Game::DebugMenu, "", "DebugMenu")
{
    t.Method<&DebugMenu::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&DebugMenu::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DebugMenu::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&DebugMenu::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&DebugMenu::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace DebugMenuDetail
{
qv::Ref<System::String> Literal(const char* text)
{
    return System::String::FromUtf8(text);
}
} // namespace DebugMenuDetail

// This getter and the four after it convert the same data field anew on each call and keep no
// result. The type asked for need not be the type stored, as long as the conversion exists.
int32_t DebugMenuEntry::GetDataInt() const
{
    return System::Convert::ToInt32(data);
}

float DebugMenuEntry::GetDataFloat() const
{
    return System::Convert::ToSingle(data);
}

bool DebugMenuEntry::GetDataBool() const
{
    return System::Convert::ToBoolean(data);
}

qv::Ref<System::String> DebugMenuEntry::GetDataString() const
{
    return System::Convert::ToString(data);
}

char16_t DebugMenuEntry::GetDataChar() const
{
    return System::Convert::ToChar(data);
}

DebugMenuAction DebugMenuItem::Press()
{
    // The local reference makes sure the delegate tested for null is the one invoked, and keeps it
    // alive if the callback replaces the field.
    qv::Ref<Callback> c = callback;
    return c.IsNull() ? DebugMenuAction::None : c->Invoke(this);
}

DebugMenuAction DebugMenuItem::Draw()
{
    return TarvoEngine::GUILayout::Button(name) ? Press() : DebugMenuAction::None;
}

// Applies the inputs in a fixed order: decrement, typed text, increment. Typed text that parses
// replaces the value, decrement included; text that does not parse, such as 12a, changes nothing.
int32_t DebugMenuIntItem::Apply(int32_t old, int32_t step, bool decrement, qv::Ref<System::String> typed,
                                bool increment)
{
    int32_t v = old;
    // The arithmetic is done unsigned because signed overflow is undefined in C++. At the ends of
    // the range the value wraps: the largest int plus 1 becomes the smallest.
    if (decrement)
        v = int32_t(uint32_t(v) - uint32_t(step));
    int32_t parsed = 0;
    if (!typed.IsNull() && System::Int32::TryParse(typed, parsed))
        v = parsed;
    if (increment)
        v = int32_t(uint32_t(v) + uint32_t(step));
    return v;
}

DebugMenuAction DebugMenuIntItem::Draw()
{
    using TarvoEngine::GUILayout;
    // The callback depends on the value before and after the whole row, so it runs at most once
    // per pass. The text field is built after the decrement and so shows the reduced number: 5
    // becomes 4, the field returns "4", and parsing it keeps 4.
    const int32_t old = value;
    GUILayout::BeginHorizontal();
    GUILayout::Box(name);
    const bool down = GUILayout::Button(DebugMenuDetail::Literal(Names::kDebugMenuDecrement));
    if (down)
        value = Apply(value, step, true, nullptr, false);
    qv::Ref<System::String> typed = GUILayout::TextField(System::Int32::ToString(value));
    value = Apply(value, step, false, typed, false);
    const bool up = GUILayout::Button(DebugMenuDetail::Literal(Names::kDebugMenuIncrement));
    if (up)
        value = Apply(value, step, false, nullptr, true);
    GUILayout::EndHorizontal();
    qv::Ref<Callback> c = callback;
    return value != old && !c.IsNull() ? c->Invoke(this) : DebugMenuAction::None;
}

DebugMenuAction DebugMenuTextItem::Press()
{
    qv::Ref<Callback> c = callback;
    return c.IsNull() ? DebugMenuAction::None : c->Invoke(this);
}

DebugMenuAction DebugMenuTextItem::Draw()
{
    using TarvoEngine::GUILayout;
    GUILayout::BeginHorizontal();
    DebugMenuAction action = DebugMenuAction::None;
    // The button is handled before the text field, so a callback run from here sees the text as it
    // stood before this pass's edit.
    if (GUILayout::Button(name))
        action = Press();
    qv::Ref<System::String> edited = GUILayout::TextField(text.IsNull() ? System::String::Empty() : text);
    if (!edited.IsNull())
        text = edited;
    GUILayout::EndHorizontal();
    return action;
}

// Only stores the link to the parent; the parent does not learn of the new page. GetOrAddPage does
// both halves, so a page created directly will not appear in its parent's list.
DebugMenuPage::DebugMenuPage(qv::Ref<System::String> pageName, qv::Ref<DebugMenuPage> parentPage) : DebugMenuPage()
{
    name = pageName;
    parent = parentPage;
    subpages = qv::New<DebugMenuPageList>();
    entries = qv::New<DebugMenuEntryList>();
}

// A missing menu is logged but does not stop the call: the stored page is returned as it is and
// may be null, so callers need their own test.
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

// Looks only at the direct subpages, not deeper ones, and compares the full name. GetOrAddPage
// relies on this to return the existing page instead of adding a second one with the same name.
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

// Names are unique within a page. The first entry keeps its place, and a later one with the same
// name is reported and not added.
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

void DebugMenuPage::RemoveItem(qv::Ref<DebugMenuEntry> entry)
{
    entries->Remove(entry);
}

void DebugMenuPage::ClearItems()
{
    entries->Clear();
}

void DebugMenuPage::Remove()
{
    if (parent.IsNull())
    {
        GameDebug::Assert(false, QV_STR(u"Developer menu: the root page cannot be removed"));
        return;
    }
    // The page leaves the parent's list before the event is raised, so handlers already see the
    // tree without it. DebugMenu listens in order to close when the removed page is the one on
    // screen.
    parent->subpages->Remove(this);
    qv::InvokeIfAny(S().PageRemoved, qv::Ref<DebugMenuPage>(this));
}

void DebugMenuPage::RaiseOpened()
{
    qv::InvokeIfAny(Opened, qv::Ref<DebugMenuPage>(this));
}

void DebugMenuPage::RaiseClosed()
{
    qv::InvokeIfAny(Closed, qv::Ref<DebugMenuPage>(this));
}

// Returns the page to show next: this page to stay, a subpage to descend, the parent to go back,
// or null to close. On the root the parent is null, so going back closes the menu. If several
// controls answer in one pass, the last one drawn decides.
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
    qv::Ref<DebugMenuPage> result = this;
    // Copies: a callback may change the page's lists while they are drawn.
    qv::Ref<qv::Array<qv::Ref<DebugMenuPage>>> pages = subpages->ToArray();
    for (const qv::Ref<DebugMenuPage>& page : *pages)
        if (GUILayout::Button(System::String::Concat(DebugMenuDetail::Literal(Names::kDebugMenuPagePrefix), page->name,
                                                     DebugMenuDetail::Literal(Names::kDebugMenuPageSuffix))))
            result = page;
    qv::Ref<qv::Array<qv::Ref<DebugMenuEntry>>> shown = entries->ToArray();
    for (const qv::Ref<DebugMenuEntry>& entry : *shown)
    {
        // None leaves the result alone, so an entry without a press does not undo a choice made by
        // an earlier one.
        const DebugMenuAction action = entry->Draw();
        if (action == DebugMenuAction::Close)
            result = nullptr;
        else if (action == DebugMenuAction::Back)
            result = parent;
    }
    if (GUILayout::Button(DebugMenuDetail::Literal(parent.IsNull() ? Names::kDebugMenuClose : Names::kDebugMenuBack)))
        result = parent;
    GUILayout::EndVertical();
    // Raised after the column is closed, so controls that a handler draws are not laid out inside
    // it.
    qv::InvokeIfAny(Drawn, qv::Ref<DebugMenuPage>(this));
    return result;
}

void DebugMenu::Create(qv::Ref<TarvoEngine::GameObject> host)
{
    if (get_Exists())
        host->AddComponent<DebugMenu>();
}

void DebugMenu::Awake()
{
    if (!get_Exists())
    {
        GameDebug::Assert(false, GraphRuntimeLiterals::DebugMenuMissing());
        TarvoEngine::Debug::LogError(GraphRuntimeLiterals::DebugMenuMissing());
    }
    // The field's current value serves as the fallback when no size has been stored yet.
    const int32_t stored =
        TarvoEngine::PlayerPrefs::GetInt(DebugMenuDetail::Literal(Names::kDebugMenuFontSizeKey), fontSize);
    if (stored < kMinFontSize || stored > kMaxFontSize)
    {
        TarvoEngine::Debug::LogWarning(
            System::String::Concat(QV_STR(u"Developer menu: the stored font size is outside 8..100 and 30 is used: "),
                                   System::Int32::ToString(stored)));
        fontSize = kDefaultFontSize;
    }
    else
        fontSize = stored;
    // The root has no parent, which gives it a close button instead of a back button and makes
    // Remove refuse it. It must be set before the font-size entry is added through get_Instance
    // below.
    DebugMenuPage::set_Instance(qv::New<DebugMenuPage>(GraphRuntimeLiterals::DebugMenuRootPage(), nullptr));
    DebugMenuPage::add_PageRemoved(qv::MakeDelegate<DebugMenuPageHandler, &DebugMenu::OnPageRemoved>(this));
    DebugMenuPage::get_Instance()->AddItem(qv::New<DebugMenuIntItem>(
        DebugMenuDetail::Literal(Names::kDebugMenuFontSizeItem),
        qv::MakeDelegate<DebugMenuIntItemCallback, &DebugMenu::OnFontSizeChanged>(this), fontSize, 1));
}

void DebugMenu::OnDestroy()
{
    // The event is static and outlives this component, so the handler added in Awake has to be
    // taken off again.
    DebugMenuPage::remove_PageRemoved(qv::MakeDelegate<DebugMenuPageHandler, &DebugMenu::OnPageRemoved>(this));
}

DebugMenuAction DebugMenu::OnFontSizeChanged(qv::Ref<DebugMenuIntItem> item)
{
    // The menu must stay readable: the size the preference keeps is the clamped one.
    int32_t size = item->get_Value();
    size = size < kMinFontSize ? kMinFontSize : size > kMaxFontSize ? kMaxFontSize : size;
    // Writing the clamped size back makes the entry show the size really in use, not the number
    // that was typed. The page is drawn with the new size from the next pass on.
    item->set_Value(size);
    fontSize = size;
    TarvoEngine::PlayerPrefs::SetInt(DebugMenuDetail::Literal(Names::kDebugMenuFontSizeKey), size);
    return DebugMenuAction::None;
}

void DebugMenu::SetPaused(bool paused)
{
    // Without a pause manager this does nothing, so the menu can still open and close in scenes
    // that have none.
    if (qv::Ref<PauseManager> pause = PauseManager::get_Instance(); !pause.IsNull())
        pause->SetPaused(paused, true);
}

void DebugMenu::Toggle()
{
    if (!currentPage.IsNull())
    {
        // A second reference keeps the page alive while its handlers run, even if one of them
        // clears currentPage.
        qv::Ref<DebugMenuPage> page = currentPage;
        page->RaiseClosed();
        currentPage = nullptr;
        SetPaused(false);
        return;
    }
    SetPaused(true);
    currentPage = DebugMenuPage::get_Instance();
    if (!currentPage.IsNull())
        currentPage->RaiseOpened();
}

void DebugMenu::Update()
{
    const int32_t platform = TarvoEngine::Application::get_platform();
    bool toggle = false;
    if (platform == 11 || platform == 8)
    {
        const int32_t touches = TarvoEngine::Input::get_touchCount();
        // Fires only on the change to exactly four touches: counts of 3, 4, 4 toggle once, at the
        // first 4. Holding the fingers down does not toggle again, but going to 5 and back to 4
        // does.
        toggle = previousTouchCount != 4 && touches == 4;
        previousTouchCount = touches;
    }
    else if (platform == 7 || platform == 2 || platform == 0 || platform == 1 || platform == 3 || platform == 5)
        toggle = TarvoEngine::Input::GetKeyDown(TarvoEngine::KeyCode::F1);
    if (toggle)
        Toggle();
}

// The old page's Closed event comes before the new page's Opened event, and currentPage already
// points to the new page when Opened runs. Moving between pages leaves the pause as it is; only a
// null page resumes the game. OnGUI calls this on every pass, so the early return keeps the events
// from repeating.
void DebugMenu::ShowPage(qv::Ref<DebugMenuPage> next)
{
    if (next == currentPage)
        return;
    if (!currentPage.IsNull())
        currentPage->RaiseClosed();
    currentPage = next;
    if (!next.IsNull())
        next->RaiseOpened();
    else
        SetPaused(false);
}

void DebugMenu::OnGUI()
{
    TarvoEngine::GUI::set_depth(guiDepth);
    if (currentPage.IsNull())
        return;
    ShowPage(currentPage->Draw(fontSize));
}

void DebugMenu::OnPageRemoved(qv::Ref<DebugMenuPage> page)
{
    // Removing a page that is not on screen needs no action. For the shown one the menu closes and
    // the game resumes, as the page is no longer part of the tree.
    if (page == currentPage)
    {
        currentPage = nullptr;
        SetPaused(false);
    }
}
} // namespace Game

#include "Game/Core/DebugMenu.api.inc"
