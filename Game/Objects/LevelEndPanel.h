#pragma once
// Least form until its owner completes it.
// The level-end panel the controller opens when the level has no end screen; here it only counts.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_LEVEL_END_PANEL_FIELDS(F) F(private_nonserialized, int32_t, m_Opened, )
class LevelEndPanel final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LevelEndPanel, TarvoEngine::GameBehaviour)
    QV_FIELDS(LevelEndPanel, GAME_LEVEL_END_PANEL_FIELDS)
  public:
    void Open() { ++m_Opened; }
    int32_t get_OpenedCount() const { return m_Opened; }
};
#undef GAME_LEVEL_END_PANEL_FIELDS
} // namespace Game
