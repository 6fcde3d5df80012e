#pragma once
// The native audio plug-in libraries the process has loaded and the effect definitions each one
// registers. The plug-in loader adds a library once it is loaded and removes it before unloading;
// the audio manager reads the list when it refreshes its effects. Main thread.
#include "Runtime/Core/Containers/DynamicArray.h"

struct AudioEffectDefinition;

struct AudioPluginLibrary
{
    const char* name;
    // Answers the library's definition count and points `definitions` at its array of them.
    int (*getDefinitions)(AudioEffectDefinition*** definitions);
};

class AudioPluginRegistry
{
  public:
    size_t GetLibraryCount() const { return m_Libraries.size(); }
    // The definitions of library `index`; 0 and null for a library that answers none.
    int GetDefinitions(size_t index, AudioEffectDefinition*** definitions) const;
    void AddLibrary(const AudioPluginLibrary& library);
    void RemoveLibrary(const AudioPluginLibrary& library);

  private:
    dynamic_array<const AudioPluginLibrary*> m_Libraries{kMemAudio};
};

AudioPluginRegistry& GetAudioPluginRegistry();
