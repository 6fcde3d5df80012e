#pragma once
// Names that scene data, save files and look-ups share: the game and tools/datagen both take them
// from here, so one spelling reaches the files and the code.
namespace Game::Names
{
// Save files: prefix + slot number + extension; one default file for play outside the slots; named
// level states under the local folder, one subfolder per level.
inline constexpr char kSlotFilePrefix[] = "slot";
inline constexpr char kSaveFileExtension[] = ".save";
inline constexpr char kDefaultSaveFileName[] = "default.save";
inline constexpr char kLevelStateFolder[] = "LevelStates";
// The class whose saved record a level state applies last (the hints depend on the items' states).
inline constexpr char kHintManagerClass[] = "HintManager";
// The name a new slot record carries until the player names the game.
inline constexpr char16_t kDefaultSlotName[] = u"New Game";
} // namespace Game::Names
