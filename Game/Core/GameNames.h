#pragma once
// The game's fixed names as C strings: save files (prefix + slot number + extension, one default
// file for play outside the slots, named level states in one subfolder per level), the class whose
// saved record a level state applies last, the name of a new slot. The one table is
// RuntimeLiterals.inc, which tools/datagen reads too.
namespace Game::Names
{
#define GRAPH_RUNTIME_LITERAL(id, text, role) inline constexpr char k##id[] = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL
} // namespace Game::Names
