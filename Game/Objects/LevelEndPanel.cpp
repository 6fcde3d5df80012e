#include "Game/Objects/LevelEndPanel.h"

#include "Platform/Qorvex/Reflection.h"

// Least form until its owner completes it.
QV_DEFINE_TYPE(Game::LevelEndPanel, "", "LevelEndPanel")
{
    t.Method<&LevelEndPanel::Open>("Open");
}
