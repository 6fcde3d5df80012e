#pragma once
// The owner of the kit sounds the engine loads. The audio manager makes one at the end of each
// successful start of the kit and destroys it when the kit closes; code that uses it checks for
// null, since audio may be off.
class SoundManager
{
  public:
    SoundManager() = default;
    ~SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;
};
