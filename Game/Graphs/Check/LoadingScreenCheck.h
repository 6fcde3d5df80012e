#pragma once
// The loading-screen check scene's script: at start it asks the music manager for the calm mood and
// fades the loading screen in, logging (through the graph runtime's information log) each caption
// the fade enabled, and once the screen is opaque the fade's end and the mood's volume then.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class LoadingScreenCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LoadingScreenCheck, TarvoEngine::GameBehaviour)
  public:
    void Start();
    static void OnFadedIn();
};
} // namespace Game
