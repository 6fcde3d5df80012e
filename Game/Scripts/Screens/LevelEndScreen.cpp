#include "Game/Scripts/Screens/LevelEndScreen.h"

#include "Platform/Qorvex/Reflection.h"

// Least form until its owner completes it.
QV_DEFINE_TYPE(Game::LevelEndScreen, "", "LevelEndScreen")
{
    t.Method<&LevelEndScreen::Show>("Show");
}
