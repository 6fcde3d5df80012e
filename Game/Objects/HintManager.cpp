/*
 * Keeps a list of offered hint entries, makes the one with the highest priority current and
 * reveals its hints one by one on a countdown. A HintSource registers at Start and later offers or
 * withdraws itself; the manager then asks it through GetHintInfo and stores the answer in an
 * entry. Adding or removing an entry runs SelectCurrent, which restarts the countdown; Update runs
 * it down and brings up the hint button, and ShowHint displays the revealed hint and starts the
 * wait for the next. These paths share the current entry, the timer and the hint index, which is
 * -1 while nothing is revealed.
 */
#include "Game/Objects/HintManager.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/DebugMenu.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/UI/TextManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayout.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <climits>
#include <string>

QV_DEFINE_TYPE(Game::HintInfo, "", "HintInfo") {}
QV_DEFINE_INTERFACE(Game::HintProvider, "", "HintProvider")
{
    t.Method<&HintProvider::GetHintInfo>("GetHintInfo",
                                         qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract);
}
QV_DEFINE_TYPE(Game::HintEntry, "", "HintEntry") {}
QV_DEFINE_TYPE(Game::HintManagerState, "", "HintManagerState") {}
QV_DEFINE_TYPE(Game::HintManager, "", "HintManager")
{
    t.Method<&HintManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&HintManager::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&HintManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&HintManager::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&HintManager::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&HintManager::Register>("Register");
    t.Method<&HintManager::Unregister>("Unregister");
    t.Method<&HintManager::AddAvailable>("AddAvailable");
    t.Method<&HintManager::RemoveAvailable>("RemoveAvailable");
    t.Method<&HintManager::ClearAvailable>("ClearAvailable");
    t.Method<&HintManager::RefreshProvider>("RefreshProvider");
    t.Method<&HintManager::SelectCurrent>("SelectCurrent");
    t.Method<&HintManager::ShowHint>("ShowHint");
    t.Method<&HintManager::SetHintButtonEnabled>("SetHintButtonEnabled");
    t.Method<&HintManager::GetSortedAvailable>("GetSortedAvailable");
}
QV_DEFINE_TYPE(Game::HintSourceState, "", "HintSourceState") {}
QV_DEFINE_TYPE(Game::HintSource, "", "HintSource")
{
    t.Interface<HintProvider>();
    t.FieldAttr("Active", &SaveableAttribute::s_Type);
    t.Method<&HintSource::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&HintSource::SetHintAvailable>("SetHintAvailable");
    t.Method<&HintSource::GetHintInfo>("GetHintInfo", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&HintSource::set_Active>("set_Active");
}

namespace Game
{
namespace
{
namespace L = GraphRuntimeLiterals;

qv::Ref<System::String> HintText(const std::string& s)
{
    return System::String::FromUtf8("HintManager: " + s);
}
// Display time of the one-time notice from Update; a hint the player opens gets kHintSeconds.
constexpr float kFirstHintSeconds = 8.0f;
constexpr float kHintSeconds = 5.0f;

// An entry can outlive its provider component, so liveness is tested before the name is read.
std::string NameOf(const qv::Ref<TarvoEngine::Component>& c)
{
    return qv::IsLive(c.get()) ? c->get_name()->ToUtf8() : std::string("<destroyed>");
}
} // namespace

// The array is indexed by an entry's delay level: level 0 waits 30 seconds, level 1 waits 60 and
// level 2 waits 120. Each call builds a new array, so OnShortDelays, which overwrites elements in
// place, cannot change what a later call returns.
qv::Ref<qv::Array<float>> HintManager::DefaultDelays()
{
    qv::Ref<qv::Array<float>> delays = qv::Array<float>::New(3);
    delays->Data()[0] = 30.0f;
    delays->Data()[1] = 60.0f;
    delays->Data()[2] = 120.0f;
    return delays;
}

void HintManager::Awake()
{
    S().s_Instance = this;
}

void HintManager::Start()
{
    if (!DebugMenu::get_Exists() || DebugMenu::get_Instance().IsNull())
        return;
    DebugPage = DebugMenu::get_Instance()->GetOrAddPage(L::HintMenuRoot())->GetOrAddPage(L::HintMenuPage());
    // A manager of a later scene finds its items on the page already.
    if (DebugPage->FindItem(L::HintMenuShortDelays()).IsNull())
        DebugPage->AddItem(qv::New<DebugMenuItem>(
            L::HintMenuShortDelays(), qv::MakeDelegate<DebugMenuItem::Callback, &HintManager::OnShortDelays>()));
    if (DebugPage->FindItem(L::HintMenuListHints()).IsNull())
        DebugPage->AddItem(qv::New<DebugMenuItem>(
            L::HintMenuListHints(), qv::MakeDelegate<DebugMenuItem::Callback, &HintManager::OnListHints>()));
    if (DebugPage->FindItem(L::HintMenuOverlay()).IsNull())
        DebugPage->AddItem(qv::New<DebugMenuItem>(
            L::HintMenuOverlay(), qv::MakeDelegate<DebugMenuItem::Callback, &HintManager::OnToggleOverlay>()));
}

// The page is taken out of the menu only while the menu exists and the page still hangs under a
// parent.
void HintManager::OnDestroy()
{
    if (!DebugPage.IsNull() && DebugMenu::get_Exists() && !DebugPage->get_Parent().IsNull())
        DebugPage->get_Parent()->get_Subpages()->Remove(DebugPage);
    DebugPage = nullptr;
    // A newer manager may have taken the slot in its own Awake before this one is destroyed;
    // clearing it without the test would leave that manager unreachable.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

// Bound without an object, like the other two menu callbacks, and looks the manager up when
// chosen. An item left on the page by an earlier manager therefore acts on the present one.
DebugMenuAction HintManager::OnShortDelays(qv::Ref<DebugMenuItem>)
{
    qv::Ref<HintManager> m = get_Instance();
    if (!qv::IsLive(m.get()))
        return DebugMenuAction::None;
    if (!m->Delays.IsNull())
        for (int32_t i = 0; i < m->Delays->Length(); ++i)
            m->Delays->Data()[i] = 1.0f;
    // Only a running countdown is shortened. After a reveal Update leaves the timer at -1, and
    // raising it here would bring the next hint before the player has opened this one.
    if (m->Timer > 0)
        m->Timer = 1.0f;
    return DebugMenuAction::None;
}

DebugMenuAction HintManager::OnListHints(qv::Ref<DebugMenuItem>)
{
    qv::Ref<HintManager> m = get_Instance();
    if (!qv::IsLive(m.get()))
        return DebugMenuAction::None;
    TarvoEngine::Debug::Log(L::HintListHeading());
    // Lists the entries in the order they were offered, not by priority; the overlay shows the
    // sorted view.
    for (int32_t i = 0; i < m->Available->get_Count(); ++i)
        TarvoEngine::Debug::Log(System::String::FromUtf8(NameOf(m->Available->get_Item(i)->Provider)));
    return DebugMenuAction::None;
}

// The flag is static and so belongs to no single manager.
DebugMenuAction HintManager::OnToggleOverlay(qv::Ref<DebugMenuItem>)
{
    S().ShowDebugOverlay = !S().ShowDebugOverlay;
    return DebugMenuAction::Close;
}

void HintManager::OnGUI()
{
    using namespace TarvoEngine;
    if (!S().ShowDebugOverlay || Current.IsNull())
        return;
    qv::Ref<GUISkin> skin = GUI::get_skin();
    if (!skin.IsNull() && !skin->get_label().IsNull())
        skin->get_label()->set_fontSize(13);
    qv::Ref<GUILayoutOptionArray> wide = GUILayoutOptionArray::New(1);
    (*wide)[0] = GUILayout::ExpandWidth(true);
    GUILayout::BeginVertical();
    // The GUI colour is shared drawing state, so it is put back at the end; otherwise later GUI
    // code would draw in green.
    const Color before = GUI::get_color();
    GUI::set_color(Color::get_white());
    // The white lines are all hints of the current entry, including those not revealed to the
    // player yet.
    if (!Current->Hints.IsNull())
        for (int32_t i = 0; i < Current->Hints->get_Count(); ++i)
            GUILayout::Label(TextManager::Localize(Current->Hints->get_Item(i)), wide);
    GUILayout::Space(10);
    GUI::set_color(Color::get_green());
    GUILayout::Label(L::HintOverlayHeading(), wide);
    qv::Ref<HintEntryList> sorted = GetSortedAvailable();
    for (int32_t i = 0; i < sorted->get_Count(); ++i)
        GUILayout::Label(System::String::FromUtf8(NameOf(sorted->get_Item(i)->Provider)), wide);
    GUI::set_color(before);
    GUILayout::EndVertical();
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

// Removes one occurrence per call, so a provider registered twice stays listed after the first
// call. An unknown provider is ignored, and entries already offered stay in Available.
void HintManager::Unregister(qv::Ref<TarvoEngine::Component> provider)
{
    for (int32_t i = 0; i < Registered->get_Count(); ++i)
        if (Registered->get_Item(i) == provider)
        {
            Registered->RemoveAt(i);
            return;
        }
}

qv::Ref<HintInfo> HintManager::Ask(qv::Ref<TarvoEngine::Component> provider)
{
    // A component and the provider interface are unrelated base types, so only the object's
    // run-time type can tell whether it answers hint questions.
    auto* answering = dynamic_cast<HintProvider*>(provider.get());
    if (answering == nullptr)
        qv::ThrowInvalidCast(provider->GetClass(), &HintProvider::s_Type);
    // The question starts with Filled false. A provider that has nothing to offer leaves it so,
    // and that is the only sign of an empty answer.
    qv::Ref<HintInfo> info = qv::New<HintInfo>();
    answering->GetHintInfo(info);
    // This only reports the unfilled answer; the three callers test Filled again before they use
    // the result.
    GameDebug::AssertWithContext(info->Filled, System::String::Concat(L::HintNotFilled(), provider->get_name()),
                                 provider);
    return info;
}

void HintManager::AddAvailable(qv::Ref<TarvoEngine::Component> provider)
{
    qv::Ref<HintInfo> info = Ask(provider);
    if (!info->Filled)
        return;
    qv::Ref<HintEntry> entry = qv::New<HintEntry>();
    entry->Provider = provider;
    // The entry refers to the same list object as the answer, while the level and priority are
    // plain copies. A new level or priority in the provider therefore reaches the entry only
    // through RefreshProvider.
    entry->Hints = info->Hints;
    entry->DelayLevel = info->DelayLevel;
    entry->Priority = info->Priority;
    Available->Add(entry);
    // Selection starts over even if the new entry does not win. With a priority 5 entry at index
    // 1, adding one of priority 1 selects the first again, but its index returns to -1 and its
    // delay starts from the beginning.
    Current = nullptr;
    SelectCurrent();
}

void HintManager::RemoveEntryAt(int32_t index)
{
    Available->RemoveAt(index);
    Current = nullptr;
    // Needed for the last entry: with an empty list SelectCurrent picks nothing and leaves the
    // index as it was.
    HintIndex = -1;
    SelectCurrent();
}

void HintManager::RemoveAvailable(qv::Ref<TarvoEngine::Component> provider)
{
    for (int32_t i = 0; i < Available->get_Count(); ++i)
        if (Available->get_Item(i)->Provider == provider)
        {
            RemoveEntryAt(i);
            return;
        }
}

// The HUD is not touched here. The next Update finds no current entry and calls SelectCurrent,
// which hides the button.
void HintManager::ClearAvailable()
{
    Available->Clear();
    Current = nullptr;
    HintIndex = -1;
}

void HintManager::RefreshProvider(qv::Ref<TarvoEngine::Component> provider)
{
    for (int32_t i = 0; i < Available->get_Count(); ++i)
    {
        qv::Ref<HintEntry> entry = Available->get_Item(i);
        if (!(entry->Provider == provider))
            continue;
        qv::Ref<HintInfo> info = Ask(provider);
        // An entry without hints could never be revealed: it goes as a withdrawal would.
        if (!info->Filled)
        {
            RemoveEntryAt(i);
            return;
        }
        entry->Hints = info->Hints;
        entry->DelayLevel = info->DelayLevel;
        entry->Priority = info->Priority;
        // The index and timer belong to the current entry alone, so refreshing another one leaves
        // the countdown running. A changed priority is not weighed here; it counts at the next
        // SelectCurrent.
        if (entry == Current)
        {
            HintIndex = -1;
            Timer = DelayFor(entry->DelayLevel);
            HideHintButton();
        }
        return;
    }
}

// A level outside the array is warned about and moved to the nearest valid one: with three delays,
// level 5 uses element 2 and level -1 uses element 0.
float HintManager::DelayFor(int32_t level)
{
    const int32_t count = Delays.IsNull() ? 0 : Delays->Length();
    if (level >= 0 && level < count)
        return Delays->Data()[level];
    GameDebug::Warn(HintText("delay level " + std::to_string(level) + " outside the " + std::to_string(count) +
                             " delays of " + get_gameObject()->get_name()->ToUtf8()),
                    get_gameObject());
    // The clamp below needs at least one element, as its upper bound would otherwise be -1. A
    // delay of 0 also means that Update does not count, so no hint is revealed.
    if (count == 0)
        return 0;
    return Delays->Data()[std::clamp(level, 0, count - 1)];
}

void HintManager::HideHintButton()
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        return;
    HUD::SetFlashing(hud->HintFlashTarget, false);
    hud->SetHintButtonVisible(false);
}

// Hints count as on unless a slot with options says otherwise, so a scene without a live progress
// object still shows them.
bool HintManager::HintsOptionOn()
{
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    if (!qv::IsLive(progress.get()))
        return true;
    qv::Ref<SlotRecord> slot = progress->get_CurrentSlot();
    // A record read from a file may lack its options: the defaults hold.
    return slot.IsNull() || slot->options.IsNull() || slot->options->get_HintsEnabled();
}

void HintManager::SelectCurrent()
{
    if (Available->get_Count() > 0)
    {
        qv::Ref<HintEntry> best;
        // One below the smallest priority an entry can hold, so the first entry is taken whatever
        // its value. The 64-bit type keeps the subtraction from overflowing.
        int64_t bestPriority = int64_t(INT32_MIN) - 1;
        for (int32_t i = 0; i < Available->get_Count(); ++i)
        {
            qv::Ref<HintEntry> entry = Available->get_Item(i);
            // On equal priorities the later entry wins: 2, 5, 5 selects the third.
            // GetSortedAvailable breaks ties the same way, so its first element is the entry
            // chosen here.
            if (entry->Priority >= bestPriority)
            {
                best = entry;
                bestPriority = entry->Priority;
            }
        }
        Current = best;
        HintIndex = -1;
        Timer = DelayFor(Current->DelayLevel);
    }
    // Runs for an empty list too, so the button disappears together with the last entry.
    HideHintButton();
}

void HintManager::Update()
{
    // Covers a cleared list and a load that matched no current entry; with an empty list this
    // repeats on each call.
    if (Current.IsNull())
        SelectCurrent();
    // A timer at or below 0 is stopped, not due. It moves again once a selection, a refresh of the
    // current entry or ShowHint sets it.
    if (Current.IsNull() || !(Timer > 0))
        return;
    Timer -= TarvoEngine::Time::get_deltaTime();
    // A timer that lands exactly on 0 has run out too: only a positive one counts down, so it would
    // never be looked at again.
    if (Timer > 0)
        return;
    const int32_t count = Current->Hints.IsNull() ? 0 : Current->Hints->get_Count();
    // The last hint is already out. The timer stays at or below 0, so this entry reveals nothing
    // more.
    if (HintIndex + 1 >= count)
        return;
    HintIndex += 1;
    // Stops the countdown until the player opens the hint, since ShowHint is what starts the wait
    // for the next one.
    Timer = -1;
    // With the option off the index still advances, but the button stays hidden and the sound is
    // not played.
    const bool on = HintsOptionOn();
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
    {
        hud->SetHintButtonVisible(on);
        HUD::SetFlashing(hud->HintFlashTarget, on);
    }
    if (on && !HintSound.IsNull())
        SoundPool::PlayClip(HintSound, nullptr, 1.0f);
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    qv::Ref<SlotRecord> slot = qv::IsLive(progress.get()) ? progress->get_CurrentSlot() : nullptr;
    // The notice about the first hint is remembered in the slot record, so without a slot it is
    // not shown.
    if (slot.IsNull() || slot->oneShotShown)
        return;
    if (qv::Ref<ScreenTextDisplay> display = ScreenTextDisplay::get_Instance(); qv::IsLive(display.get()))
        display->Show(L::HintFirstKey(), nullptr, kFirstHintSeconds);
    slot->oneShotShown = true;
}

void HintManager::ShowHint()
{
    if (Current.IsNull())
        return;
    const int32_t count = Current->Hints.IsNull() ? 0 : Current->Hints->get_Count();
    // Nothing is revealed yet (or the list shrank under the index): there is no hint to read.
    if (HintIndex < 0 || HintIndex >= count)
        return;
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        HUD::SetFlashing(hud->HintFlashTarget, false);
    // The next hint comes after half the usual delay: a level of 60 seconds gives 30. Opening the
    // same hint again starts this wait anew.
    Timer = DelayFor(Current->DelayLevel) * 0.5f;
    // The counter is one-based: index 1 of three hints shows 2, the separator and 3.
    qv::Ref<System::String> counter = System::String::FromUtf8(
        std::to_string(HintIndex + 1) + L::HintCounterSeparator()->ToUtf8() + std::to_string(count));
    if (qv::Ref<ScreenTextDisplay> display = ScreenTextDisplay::get_Instance(); qv::IsLive(display.get()))
        display->Show(Current->Hints->get_Item(HintIndex), counter, kHintSeconds);
}

void HintManager::SetHintButtonEnabled(bool on)
{
    m_HintButtonEnabled = on;
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        return;
    // Switching the option on brings the button back only if a hint is already revealed.
    hud->SetHintButtonVisible(on && HintIndex != -1);
    HUD::SetFlashing(hud->HintFlashTarget, false);
}

// Repeatedly moves the best remaining entry from a copy to the result, so Available keeps its
// order. Entries A 3, B 5 and C 5 come out as C, B, A.
qv::Ref<HintEntryList> HintManager::GetSortedAvailable()
{
    qv::Ref<HintEntryList> copy = qv::New<HintEntryList>();
    for (int32_t i = 0; i < Available->get_Count(); ++i)
        copy->Add(Available->get_Item(i));
    qv::Ref<HintEntryList> sorted = qv::New<HintEntryList>();
    while (copy->get_Count() > 0)
    {
        int32_t best = -1;
        for (int32_t i = 0; i < copy->get_Count(); ++i)
            if (best < 0 || copy->get_Item(i)->Priority >= copy->get_Item(best)->Priority)
                best = i;
        // Holds because the outer loop runs only while the copy has entries, and the first one is
        // taken unconditionally.
        GameDebug::Assert(best >= 0, HintText("no entry left to sort"));
        sorted->Add(copy->get_Item(best));
        copy->RemoveAt(best);
    }
    return sorted;
}

qv::Ref<SavedState> HintManager::CreateState()
{
    return qv::New<HintManagerState>();
}

void HintManager::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<HintManagerState> s = qv::As<HintManagerState>(record);
    if (s.IsNull())
        return;
    s->AvailableNames = qv::New<HintTextList>();
    bool currentListed = false;
    for (int32_t i = 0; i < Available->get_Count(); ++i)
    {
        qv::Ref<HintEntry> entry = Available->get_Item(i);
        // A destroyed provider has no name to save, so its entry is left out of the record.
        if (!qv::IsLive(entry->Provider.get()))
            continue;
        s->AvailableNames->Add(entry->Provider->get_name());
        currentListed = currentListed || entry == Current;
    }
    // The name is written only if the current entry made it into the list above; this also keeps a
    // null Current or a destroyed provider from being read.
    s->CurrentName = currentListed ? Current->Provider->get_name() : nullptr;
    s->HintIndex = HintIndex;
}

void HintManager::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<HintManagerState> s = qv::As<HintManagerState>(record);
    if (s.IsNull())
        return;
    Available->Clear();
    // If no restored entry matches the saved name this stays null, and the next Update selects by
    // priority.
    Current = nullptr;
    if (!s->AvailableNames.IsNull())
        for (int32_t n = 0; n < s->AvailableNames->get_Count(); ++n)
        {
            qv::Ref<System::String> name = s->AvailableNames->get_Item(n);
            if (name.IsNull())
                continue;
            qv::Ref<TarvoEngine::GameObject> found = TarvoEngine::GameObject::Find(name);
            if (!qv::IsLive(found.get()))
                continue;
            // Providers are matched by name alone, so they must have registered before the load,
            // and those that share a name cannot be told apart.
            for (int32_t i = 0; i < Registered->get_Count(); ++i)
            {
                qv::Ref<TarvoEngine::Component> provider = Registered->get_Item(i);
                if (!qv::IsLive(provider.get()) || !System::String::Equals(provider->get_name(), found->get_name()))
                    continue;
                // The record holds names only; hints, delay level and priority come from the
                // provider as it is now.
                qv::Ref<HintInfo> info = Ask(provider);
                if (!info->Filled)
                    continue;
                qv::Ref<HintEntry> entry = qv::New<HintEntry>();
                entry->Provider = provider;
                entry->Hints = info->Hints;
                entry->DelayLevel = info->DelayLevel;
                entry->Priority = info->Priority;
                Available->Add(entry);
                if (System::String::Equals(name, s->CurrentName))
                    Current = entry;
            }
        }
    // The file is outside data: the index must name a hint of the restored entry.
    const int32_t last = Current.IsNull() || Current->Hints.IsNull() ? -1 : Current->Hints->get_Count() - 1;
    // With two hints in the restored entry a saved index of 4 becomes 1; with no current entry the
    // only value left is -1.
    HintIndex = std::clamp(s->HintIndex, -1, last);
    if (HintIndex != s->HintIndex)
        GameDebug::Warn(HintText("the saved hint index " + std::to_string(s->HintIndex) + " of " +
                                 get_gameObject()->get_name()->ToUtf8() + " is kept within -1.." +
                                 std::to_string(last)),
                        get_gameObject());
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        hud->SetHintButtonVisible(HintIndex != -1 && HintsOptionOn());
}

// Needs the manager's Awake to have run. A source that finds no live manager here is not
// registered, and LoadState could not restore its entry.
void HintSource::Start()
{
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    if (qv::IsLive(manager.get()))
        manager->Register(this);
}

// The request is not remembered: without a live manager it has no effect later either.
void HintSource::SetHintAvailable(bool available)
{
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    if (!qv::IsLive(manager.get()))
        return;
    if (available)
        manager->AddAvailable(this);
    else
        manager->RemoveAvailable(this);
}

// Returning with the question untouched is how a source says that it has no hints.
void HintSource::GetHintInfo(qv::Ref<HintInfo> info)
{
    if (Hints.IsNull() || Hints->get_Count() == 0)
        return;
    GameDebug::Assert(!info->Filled, QV_STR(u"HintSource: the hint request was already filled"));
    info->Filled = true;
    info->Hints = Hints;
    // Priority is not set and stays at the zero of a new question, so entries from these sources
    // tie and the one offered last becomes current.
    info->DelayLevel = HintDelayLevel;
}

qv::Ref<SavedState> HintSource::CreateState()
{
    return qv::New<HintSourceState>();
}

void HintSource::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<HintSourceState> s = qv::As<HintSourceState>(record);
    if (s.IsNull())
        return;
    s->Active = Active;
    s->Enabled = get_enabled();
}

void HintSource::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<HintSourceState> s = qv::As<HintSourceState>(record);
    if (s.IsNull())
        return;
    // Sets the field without calling set_Active. The list of offered entries is restored by the
    // manager from its own record.
    Active = s->Active;
    set_enabled(s->Enabled);
}
} // namespace Game
