#pragma once
// Keeps its camera's picture at a fixed aspect ratio: on a screen wider than the target the
// viewport becomes a centred band with empty side bars; on a narrower one it stays full.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_ASPECT_PILLARBOX_FIELDS(F)                                                                                \
    F(public, float, aspectWidth, 16.0f)                                                                               \
    F(public, float, aspectHeight, 9.0f)                                                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, targetCamera, )
class AspectPillarbox final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AspectPillarbox, TarvoEngine::GameBehaviour)
    QV_FIELDS(AspectPillarbox, GAME_ASPECT_PILLARBOX_FIELDS)
  public:
    void Start();
    // The viewport for a screen of that size; the full one (with a warning) for a screen or a target
    // aspect that is not a positive finite size.
    static TarvoEngine::Rect ViewportFor(float screenWidth, float screenHeight, float aspectWidth, float aspectHeight);
};
#undef GAME_ASPECT_PILLARBOX_FIELDS
} // namespace Game
