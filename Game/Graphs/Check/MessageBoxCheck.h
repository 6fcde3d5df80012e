#pragma once
// The player's check of the message box: at Start it shows its message (position 0, no delay) on
// the box it names, and writes through the graph runtime's information log, with the frame count,
// when the box first appears (and whether its position's show clip plays), when it may first be
// closed, when its callback runs and when the box is switched off after its hide clip
// ("message box shown|show clip playing|closable|dismissed|hidden at frame <n>"), so a replay shows
// the box's timing.
#include "Game/Scripts/Screens/MessageBox.h"

namespace Game
{
#define GAME_MESSAGE_BOX_CHECK_FIELDS(F)                                                                               \
    F(public, qv::Ref<MessageBox>, messageBox, )                                                                       \
    F(public, qv::Ref<System::String>, message, )                                                                      \
    F(private_nonserialized, bool, m_Shown, )                                                                          \
    F(private_nonserialized, bool, m_Closable, )                                                                       \
    F(private_nonserialized, bool, m_Dismissed, )                                                                      \
    F(private_nonserialized, bool, m_Hidden, )
class MessageBoxCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MessageBoxCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(MessageBoxCheck, GAME_MESSAGE_BOX_CHECK_FIELDS)
  public:
    void Start();
    void LateUpdate();
    void OnDismissed();

  private:
    static void Log(const char* what);
};
#undef GAME_MESSAGE_BOX_CHECK_FIELDS
} // namespace Game
