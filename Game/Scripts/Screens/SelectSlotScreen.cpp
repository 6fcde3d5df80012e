/*
 * Shows the slots of GameProgress in pages of rows and passes the chosen one to the menu. Show
 * resets the state of the visit and starts a load through Reinitialise; Update then polls the
 * store, redraws the rows while slots are pending or after a refresh, and raises an alert when
 * loading stalls. Rows stand for positions among the used slots, k = page * 3 + row, not for slot
 * numbers, and RefreshRows and SelectRow have to agree on that mapping. The alert flags and
 * needsRefresh carry state from one frame to the next.
 */
#include "Game/Scripts/Screens/SelectSlotScreen.h"

#include "Game/Core/Cloud/CloudSave.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/Widget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::SelectSlotScreen, "", "SelectSlotScreen")
{
    t.Method<&SelectSlotScreen::Show>("Show");
    t.Method<&SelectSlotScreen::FirstPage>("FirstPage");
    t.Method<&SelectSlotScreen::NextPage>("NextPage");
    t.Method<&SelectSlotScreen::PreviousPage>("PreviousPage");
    t.Method<&SelectSlotScreen::SelectRow0>("SelectRow0");
    t.Method<&SelectSlotScreen::SelectRow1>("SelectRow1");
    t.Method<&SelectSlotScreen::SelectRow2>("SelectRow2");
    t.Method<&SelectSlotScreen::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SelectSlotScreen::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&SelectSlotScreen::OnApplicationPause>("OnApplicationPause", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
namespace
{
constexpr char16_t kNoRows[] = u"SelectSlotScreen: no slot rows";
constexpr char kNoRow[] = "SelectSlotScreen: missing row ";
constexpr char kNoLabel[] = "SelectSlotScreen: no label in row ";

} // namespace

bool SelectSlotScreen::ShowsWaitingText()
{
    // Waiting ends when no slot needs a reload, or when the stall branch in Update sets
    // stopWaitingText, which then holds until the next Show. While this is true, SelectRow ignores
    // presses.
    return GameProgress::get_Instance()->AnyReloadNeeded() && !stopWaitingText;
}

void SelectSlotScreen::Start()
{
    if (qv::IsLive(hiddenAtStart.get()))
        SceneUtil::SetActiveRecursively(hiddenAtStart, false);
}

void SelectSlotScreen::Show(qv::Ref<MainMenu> mainMenu)
{
    menu = mainMenu;
    page = 0;
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    progress->DeselectSlot();
    CloudSave::ResetDownloadPass();
    // Reset before the first rows: the reload may finish at once and raise the unreadable alert.
    waitTimer = 0;
    stopWaitingText = false;
    unreadableAlertShown = false;
    firstRefreshSinceShow = true;
    progress->Reinitialise(false);
    // The baseline for the stall check is taken after Reinitialise, so slots that settle within
    // that call don't count as later progress.
    settledAtLastCheck = progress->CountSettledSlots();
    // This also turns on any page buttons and rows below this object, so RefreshRows has to follow
    // it to hide those that don't apply.
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    RefreshRows();
    // Keeps Update redrawing until the store is ready, including the one pass that first finds it
    // ready.
    needsRefresh = !progress->get_Ready();
}

void SelectSlotScreen::RefreshRows()
{
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    const int32_t used = progress->UsedSlotCount();
    if (qv::IsLive(previousButton.get()))
        SceneUtil::SetActiveRecursively(previousButton, page > 0);
    // With 7 used slots, pages 0 and 1 give 3 and 6, so the button shows; page 2 gives 9 and hides
    // it.
    if (qv::IsLive(nextButton.get()))
        SceneUtil::SetActiveRecursively(nextButton, page * kRowsPerPage + kRowsPerPage < used);
    const bool rows = !slotRows.IsNull();
    GameDebug::Assert(rows, qv::Ref<System::String>(QV_STR(kNoRows)));
    if (!rows)
    {
        GameDebug::Warn(QV_STR(kNoRows), this);
        return;
    }
    const bool waiting = ShowsWaitingText();
    for (int32_t r = 0; r < kRowsPerPage; ++r)
    {
        const int32_t k = page * kRowsPerPage + r;
        qv::Ref<TarvoEngine::GameObject> row = r < slotRows->Length() ? slotRows->Data()[r] : nullptr;
        const bool exists = qv::IsLive(row.get());
        GameDebug::Assert(exists, System::String::FromUtf8(kNoRow + std::to_string(r)));
        if (!exists)
            continue;
        // An earlier pass may have disabled this widget on behalf of the row below, so it is
        // enabled again first. Rows run in ascending order, so when row r disables the widget of
        // row r - 1 further down, this line has already run for that row and the change lasts.
        if (qv::Ref<Widget> first = row->GetComponentInChildren<Widget>(true); qv::IsLive(first.get()))
            first->set_enabled(true);
        qv::Ref<LabelWidget> label = row->GetComponentInChildren<LabelWidget>(true);
        const bool hasLabel = qv::IsLive(label.get());
        GameDebug::Assert(hasLabel, System::String::FromUtf8(kNoLabel + std::to_string(r)));
        if (!hasLabel)
        {
            // Shown as it is.
            SceneUtil::SetActiveRecursively(row, true);
            continue;
        }
        const std::string before = System::Utf8OrEmpty(label->GetText());
        qv::Ref<System::String> text;
        bool shown = true;
        bool free = false;
        if (waiting)
            text = L::SlotRowWaitingKey();
        else
        {
            // The order of the tests matters: a slot with loaded data shows its name whatever its
            // state flags say, and a conflicted slot is never offered as free, even if it is also
            // empty or stale.
            const int32_t s = progress->GetUsedSlotIndex(k);
            if (s == -1)
                free = true;
            else if (!progress->GetSlot(s).IsNull())
                text = progress->GetSlotName(s);
            else if (progress->HasState(s, SlotState::Unreadable))
            {
                // The flag is cleared only here, not after the first refresh. An unreadable slot
                // found on a later refresh still raises the alert, while a second such slot in the
                // same visit does not.
                if (firstRefreshSinceShow)
                {
                    TarvoEngine::Debug::Log(
                        System::String::FromUtf8("SelectSlotScreen: slot " + std::to_string(s) + " is unreadable"));
                    CloudSave::ShowSaveChangedAlert(System::Utf8OrEmpty(L::SlotUnreadableAlertTitleKey()),
                                                    System::Utf8OrEmpty(L::SlotUnreadableAlertMessageKey()),
                                                    System::Utf8OrEmpty(L::SlotUnreadableAlertButtonKey()));
                    unreadableAlertShown = true;
                    firstRefreshSinceShow = false;
                }
                text = L::SlotRowUnavailableKey();
            }
            else if (!progress->HasState(s, SlotState::Conflicted) &&
                     (progress->GetState(s) & (SlotState::Empty | SlotState::Stale)) != 0)
                free = true;
            else
                text = L::SlotRowUnavailableKey();
        }
        if (free)
        {
            // Free rows stay visible on the first page only. With 4 used slots, page 1 shows k = 3
            // in row 0 and hides rows 1 and 2 (k = 4 and 5).
            if (k < kRowsPerPage)
                text = L::SlotRowFreeKey();
            else
            {
                shown = false;
                // In that example, row 1 disables the first widget of row 0, and row 2 that of row
                // 1. Row 0 has no row above it on the page.
                if (r > 0)
                    if (qv::Ref<TarvoEngine::GameObject> prev = slotRows->Data()[r - 1]; qv::IsLive(prev.get()))
                        if (qv::Ref<Widget> w = prev->GetComponentInChildren<Widget>(true); qv::IsLive(w.get()))
                            w->set_enabled(false);
            }
        }
        // A null text, such as a slot without a name, leaves the label as it was. Where there is a
        // LocalizeComponent, the text goes in as its key and the label is not set directly.
        if (!text.IsNull() && System::Utf8OrEmpty(text) != before)
        {
            if (qv::Ref<LocalizeComponent> localize = row->GetComponentInChildren<LocalizeComponent>(true);
                qv::IsLive(localize.get()))
            {
                localize->key = text;
                localize->Localize();
            }
            else
                label->SetText(text);
        }
        SceneUtil::SetActiveRecursively(row, shown);
    }
    // Update compares the store's refresh time with this one to see whether the rows are out of
    // date. The early return for missing rows leaves it unchanged.
    lastRefreshTime = TarvoEngine::Time::get_time();
}

void SelectSlotScreen::ShowPage()
{
    if (qv::IsLive(previousButton.get()))
        SceneUtil::SetActiveRecursively(previousButton, false);
    if (qv::IsLive(nextButton.get()))
        SceneUtil::SetActiveRecursively(nextButton, false);
    // Runs over the whole array, so entries past the third are hidden too; RefreshRows turns on
    // none of those again.
    for (int32_t r = 0; !slotRows.IsNull() && r < slotRows->Length(); ++r)
        if (qv::Ref<TarvoEngine::GameObject> row = slotRows->Data()[r]; qv::IsLive(row.get()))
            SceneUtil::SetActiveRecursively(row, false);
    RefreshRows();
}

void SelectSlotScreen::FirstPage()
{
    page = 0;
    ShowPage();
}

void SelectSlotScreen::NextPage()
{
    // The page is not clamped here or in PreviousPage. Its range rests on RefreshRows hiding the
    // button that would lead out of it.
    ++page;
    ShowPage();
}

void SelectSlotScreen::PreviousPage()
{
    --page;
    ShowPage();
}

void SelectSlotScreen::SelectRow(int32_t row)
{
    if (ShowsWaitingText())
        return;
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    const int32_t k = page * kRowsPerPage + row;
    // All rows past the used slots lead to the same free slot: with 1 used slot, rows 1 and 2 of
    // the first page both ask for FirstFreeSlot.
    const int32_t slot = k < progress->UsedSlotCount() ? progress->GetUsedSlotIndex(k) : progress->FirstFreeSlot();
    // No used slot for the row and no free one: the menu's choice takes only 0..8.
    if (slot < 0)
        return;
    menu->SelectSlot(slot);
}

void SelectSlotScreen::Update()
{
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    bool due;
    if (progress->AnyReloadNeeded())
    {
        progress->Reinitialise(false);
        due = true;
    }
    else
        due = progress->get_LastRefreshTime() > lastRefreshTime || !progress->get_Ready() || needsRefresh;
    // While the unreadable alert is up, neither the rows nor the wait timer move on.
    if (due && !unreadableAlertShown)
    {
        if (progress->get_Ready())
        {
            needsRefresh = false;
            // A refreshed store may have fewer used slots, so the old page could lie past the end;
            // page 0 fits any count.
            if (page != 0)
            {
                page = 0;
                ShowPage();
            }
            else
                RefreshRows();
        }
        else
        {
            needsRefresh = true;
            RefreshRows();
            // The timer stands still while the wait alert is up, then starts again from 0, so a
            // load that is still stuck can raise the alert again.
            if (waitTimer < kWaitAlertDelay && !waitAlertShown)
            {
                waitTimer += TarvoEngine::Time::get_deltaTime();
                if (waitTimer >= kWaitAlertDelay)
                {
                    // An equal count means that nothing settled in the whole window. With a
                    // baseline of 2 and a count of 3 there is no alert, and 3 becomes the baseline
                    // of the next window.
                    if (progress->CountSettledSlots() == settledAtLastCheck)
                    {
                        TarvoEngine::Debug::Log(QV_STR(u"SelectSlotScreen: no slot settled for 5 s, reloading"));
                        CloudSave::ShowSaveChangedAlert(System::Utf8OrEmpty(L::SlotWaitAlertTitleKey()),
                                                        System::Utf8OrEmpty(L::SlotWaitAlertMessageKey()),
                                                        System::Utf8OrEmpty(L::SlotWaitAlertButtonKey()));
                        progress->Reinitialise(true);
                        waitAlertShown = true;
                        stopWaitingText = true;
                    }
                    // Counted afresh, since the reload just above may have changed the number.
                    settledAtLastCheck = progress->CountSettledSlots();
                    waitTimer = 0;
                }
            }
        }
    }
    // Both flags are cleared outside the block above, because that block is skipped while the
    // unreadable alert is up and could not end its own pause.
    if (waitAlertShown && CloudSave::IsSaveChangedAlertDismissed())
        waitAlertShown = false;
    if (unreadableAlertShown && CloudSave::IsSaveChangedAlertDismissed())
        unreadableAlertShown = false;
}

void SelectSlotScreen::OnApplicationPause(bool paused)
{
    // Only a resume with this screen active reloads here; a hidden screen gets its reload from the
    // next Show.
    if (paused || !get_gameObject()->get_activeInHierarchy())
        return;
    TarvoEngine::Debug::Log(QV_STR(u"SelectSlotScreen: resumed, reloading the slots"));
    CloudSave::ResetDownloadPass();
    GameProgress::get_Instance()->Reinitialise(false);
}
} // namespace Game
