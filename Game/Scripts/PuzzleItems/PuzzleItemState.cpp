/*
 * Registers the shared puzzle record with the reflection system under its own name.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemState.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemState, "", "PuzzleItemState") {}
