#pragma once
// Turns its object towards the main camera every frame, keeping the up direction it had at start.
// Without a main camera it skips the frame (one warning naming the object).
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace Game
{
#define GAME_FACE_MAIN_CAMERA_FIELDS(F)                                                                                \
    F(private, TarvoEngine::Vector3, up, TarvoEngine::Vector3::get_up())                                               \
    F(private_nonserialized, bool, cameraReported, )
class FaceMainCamera final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FaceMainCamera, TarvoEngine::GameBehaviour)
    QV_FIELDS(FaceMainCamera, GAME_FACE_MAIN_CAMERA_FIELDS)
  public:
    void Start();
    void Update();
    TarvoEngine::Vector3 get_Up() const { return up; }
};
#undef GAME_FACE_MAIN_CAMERA_FIELDS
} // namespace Game
