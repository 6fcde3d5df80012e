#pragma once
// Keeps its own camera's culling mask equal to another camera's. Without a camera on its own
// object it warns once (naming the object) and disables itself.
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
#define GAME_MATCH_CAMERA_CULLING_MASK_FIELDS(F) F(public, qv::Ref<TarvoEngine::Camera>, source, )
class MatchCameraCullingMask final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MatchCameraCullingMask, TarvoEngine::GameBehaviour)
    QV_FIELDS(MatchCameraCullingMask, GAME_MATCH_CAMERA_CULLING_MASK_FIELDS)
  public:
    void Update();
};
#undef GAME_MATCH_CAMERA_CULLING_MASK_FIELDS
} // namespace Game
