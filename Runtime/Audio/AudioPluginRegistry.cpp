/*
 * Keeps the loaded plug-in libraries by address, each at most once and in the order added. The
 * registry does not own them, so a library record must outlive its entry.
 */
#include "Runtime/Audio/AudioPluginRegistry.h"

#include <algorithm>

int AudioPluginRegistry::GetDefinitions(size_t index, AudioEffectDefinition*** definitions) const
{
    *definitions = nullptr;
    if (index >= m_Libraries.size() || m_Libraries[index]->getDefinitions == nullptr)
        return 0;
    const int count = m_Libraries[index]->getDefinitions(definitions);
    // A count without an array, or an array without a count, is reported as none, so callers see 0
    // and null together.
    if (count <= 0 || *definitions == nullptr)
    {
        *definitions = nullptr;
        return 0;
    }
    return count;
}

void AudioPluginRegistry::AddLibrary(const AudioPluginLibrary& library)
{
    if (std::find(m_Libraries.begin(), m_Libraries.end(), &library) == m_Libraries.end())
        m_Libraries.push_back(&library);
}

void AudioPluginRegistry::RemoveLibrary(const AudioPluginLibrary& library)
{
    auto it = std::find(m_Libraries.begin(), m_Libraries.end(), &library);
    if (it != m_Libraries.end())
        m_Libraries.erase(it);
}

AudioPluginRegistry& GetAudioPluginRegistry()
{
    static AudioPluginRegistry s_Registry;
    return s_Registry;
}
