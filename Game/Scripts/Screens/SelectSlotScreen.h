#pragma once
// The front end's save-slot screen: the nine slots of the progress store three rows a page, a
// waiting text while slot files are still read, the stall alert after 5 s without a newly settled
// slot (then a reload that no longer waits), one unreadable-file alert per Show, and the chosen
// slot handed to the main menu. A row whose slot comes out as -1 is ignored.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class MainMenu;
#define GAME_SELECT_SLOT_SCREEN_FIELDS(F)                                                                              \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>, slotRows, )                                        \
    F(public, qv::Ref<TarvoEngine::GameObject>, hiddenAtStart, )                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, previousButton, )                                                      \
    F(public, qv::Ref<TarvoEngine::GameObject>, nextButton, )                                                          \
    F(private_nonserialized, bool, needsRefresh, )                                                                     \
    F(private_nonserialized, float, lastRefreshTime, )                                                                 \
    F(private_nonserialized, qv::Ref<MainMenu>, menu, )                                                                \
    F(private_nonserialized, int32_t, page, )                                                                          \
    F(private_nonserialized, float, waitTimer, )                                                                       \
    F(private_nonserialized, int32_t, settledAtLastCheck, )                                                            \
    F(private_nonserialized, bool, waitAlertShown, )                                                                   \
    F(private_nonserialized, bool, stopWaitingText, )                                                                  \
    F(private_nonserialized, bool, unreadableAlertShown, )                                                             \
    F(private_nonserialized, bool, firstRefreshSinceShow, true)
class SelectSlotScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SelectSlotScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(SelectSlotScreen, GAME_SELECT_SLOT_SCREEN_FIELDS)
  public:
    static constexpr int32_t kRowsPerPage = 3;
    static constexpr float kWaitAlertDelay = 5.0f;

    void Show(qv::Ref<MainMenu> mainMenu);
    void FirstPage();
    void NextPage();
    void PreviousPage();
    void SelectRow0() { SelectRow(0); }
    void SelectRow1() { SelectRow(1); }
    void SelectRow2() { SelectRow(2); }
    void Start();
    void Update();
    void OnApplicationPause(bool paused);

    int32_t get_Page() const { return page; }
    bool get_WaitAlertShown() const { return waitAlertShown; }
    bool get_UnreadableAlertShown() const { return unreadableAlertShown; }
    bool get_NeedsRefresh() const { return needsRefresh; }

  private:
    void SelectRow(int32_t row);
    void RefreshRows();
    void ShowPage();
    bool ShowsWaitingText();
};
#undef GAME_SELECT_SLOT_SCREEN_FIELDS
} // namespace Game
