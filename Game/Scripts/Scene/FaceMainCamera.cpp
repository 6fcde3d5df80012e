/*
 * Aims an object at the main camera's position, using one stored up vector for every frame.
 */
#include "Game/Scripts/Scene/FaceMainCamera.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::FaceMainCamera, "", Game::Names::kFaceMainCameraClass)
{
    t.Method<&FaceMainCamera::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&FaceMainCamera::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void FaceMainCamera::Start()
{
    // Taken once, because LookAt changes the object's rotation: reading it back each frame would
    // feed one frame's tilt into the next.
    up = get_transform()->get_up();
}

void FaceMainCamera::Update()
{
    // Looked up anew each frame, so a change of main camera is followed.
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(main.get()))
    {
        if (!cameraReported)
            GameDebug::Warn(System::String::Concat(System::String::FromUtf8(std::string(Names::kFaceMainCameraClass) +
                                                                            ": " + Names::kNoMainCamera),
                                                   get_gameObject()->get_name()),
                            get_gameObject());
        // Not cleared when a camera appears, so losing it again gives no second warning.
        cameraReported = true;
        return;
    }
    get_transform()->LookAt(main->get_transform()->get_position(), up);
}
} // namespace Game
