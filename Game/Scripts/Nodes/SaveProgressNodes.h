#pragma once
// The checkpoint-save and screen-flash action nodes. The save nodes only ask for a save (it happens
// in a later frame, several asks giving one save); the flash fades to white over half the time and
// back over the other half, and the graph does not wait for it.
#include "Game/VisualScripting/Nodes/SetterNodes.h"

namespace Game
{
class SaveProgressNode final : public OutNode
{
    QV_CLASS(SaveProgressNode, OutNode)
  public:
    SaveProgressNode() = default;
    void In();
};

class SaveProgressAndCheckpointNode final : public OutNode
{
    QV_CLASS(SaveProgressAndCheckpointNode, OutNode)
  public:
    SaveProgressAndCheckpointNode() = default;
    // The checkpoint (when named) is recorded before the save is asked for, so the save holds it.
    void In(qv::Ref<System::String> withCheckpoint);
};

#define GAME_SCREEN_FLASH_NODE_FIELDS(F) F(public, float, duration, )
class ScreenFlashNode final : public OutNode
{
    QV_CLASS(ScreenFlashNode, OutNode)
    QV_FIELDS(ScreenFlashNode, GAME_SCREEN_FLASH_NODE_FIELDS)
  public:
    void In(float flashDuration);
    void OnFadedIn();
};
#undef GAME_SCREEN_FLASH_NODE_FIELDS
} // namespace Game
