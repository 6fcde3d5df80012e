#pragma once
// Scrolls one texture of its renderer's material by how far a spinner has turned since Start, in
// either direction (one repeat per degreesPerRepeat). No texture slot name, spinner or renderer
// material, or a repeat that is not above 0, is reported at Start and the scroller stays idle.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
#define GAME_SPINNER_TEXTURE_SCROLLER_FIELDS(F)                                                                        \
    F(public, qv::Ref<PuzzleItemRotate>, spinner, )                                                                    \
    F(public, float, degreesPerRepeat, 140.0f)                                                                         \
    F(public, qv::Ref<System::String>, textureProperty, System::String::FromUtf8(Names::kScrollTextureProperty))       \
    F(private_nonserialized, float, startAngle, )                                                                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )                                               \
    F(private_nonserialized, bool, idle, true)
class SpinnerTextureScroller final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SpinnerTextureScroller, TarvoEngine::GameBehaviour)
    QV_FIELDS(SpinnerTextureScroller, GAME_SPINNER_TEXTURE_SCROLLER_FIELDS)
  public:
    void Start();
    void Update();
    bool get_Idle() const { return idle; }
};
#undef GAME_SPINNER_TEXTURE_SCROLLER_FIELDS
} // namespace Game
