#pragma once
// Adds the scene's input component at its start: the touch-screen controls on phones and tablets
// (platforms 8 and 11), the mouse controls elsewhere, and switches their input on.
#include "Game/Camera/TouchInterface.h"

namespace Game
{
#define GAME_INPUT_SETUP_FIELDS(F) F(private_nonserialized, qv::Ref<TouchInterface>, Input, )
class InputSetup final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InputSetup, TarvoEngine::GameBehaviour)
    QV_FIELDS(InputSetup, GAME_INPUT_SETUP_FIELDS)
  public:
    static constexpr int32_t kPhonePlatform = 8, kTabletPlatform = 11;
    void Awake();
    qv::Ref<TouchInterface> get_Input() const { return Input; }
};
#undef GAME_INPUT_SETUP_FIELDS
} // namespace Game
