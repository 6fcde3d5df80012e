#pragma once
// Least form until its owner completes it.
// The level-end screen the controller shows after its fade; here it only counts its showings.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_LEVEL_END_SCREEN_FIELDS(F) F(private_nonserialized, int32_t, m_Shown, )
class LevelEndScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelEndScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(LevelEndScreen, GAME_LEVEL_END_SCREEN_FIELDS)
  public:
    void Show() { ++m_Shown; }
    int32_t get_ShownCount() const { return m_Shown; }
};
#undef GAME_LEVEL_END_SCREEN_FIELDS
} // namespace Game
