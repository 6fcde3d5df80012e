#include "Game/Objects/GogglesFX.h"

#include "Platform/Qorvex/Reflection.h"

// Least form until its owner completes it.
QV_DEFINE_TYPE(Game::GogglesFX, "", "GogglesFX") {}
