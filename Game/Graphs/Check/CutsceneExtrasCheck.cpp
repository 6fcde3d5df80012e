/*
 * Update does two independent jobs: it pauses the game and restarts the reveal on one chosen
 * update, and it keeps the target's material on the ramp's current texture. The two culling mask
 * methods are registered by name and act on whichever camera is the main one at the time of the
 * call.
 */
#include "Game/Graphs/Check/CutsceneExtrasCheck.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdint>
#include <string>

QV_DEFINE_TYPE(Game::CutsceneExtrasCheck, "", "CutsceneExtrasCheck")
{
    t.Method<&CutsceneExtrasCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&CutsceneExtrasCheck::HideLayer>("HideLayer");
    t.Method<&CutsceneExtrasCheck::LogCullingMask>("LogCullingMask");
}

namespace Game
{
void CutsceneExtrasCheck::Update()
{
    // This counts the behaviour's own updates, starting at 1, not the engine's frames. The default
    // pauseFrame of -1 is not reached by counting up from zero, so it leaves the pause off.
    if (++frames == pauseFrame && qv::IsLive(reveal.get()))
    {
        TarvoEngine::Time::set_timeScale(0.0f);
        reveal->Restart();
    }
    if (!qv::IsLive(ramp.get()) || !qv::IsLive(target.get()))
        return;
    qv::Ref<TarvoEngine::Texture2D> texture = ramp->get_Texture();
    qv::Ref<TarvoEngine::Material> material = target->get_sharedMaterial();
    // Checked on every update, so a texture that is built late or replaced is still picked up,
    // while the material is written only when the texture differs.
    if (qv::IsLive(texture.get()) && qv::IsLive(material.get()) && material->get_mainTexture().get() != texture.get())
        material->set_mainTexture(texture);
}

void CutsceneExtrasCheck::HideLayer(qv::Ref<System::String> layer)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    const int32_t index = TarvoEngine::LayerMask::NameToLayer(layer);
    // An unknown layer name gives -1, and the mask has 32 bits, so an index outside 0 to 31 has no
    // bit to clear.
    if (!qv::IsLive(camera.get()) || index < 0 || index > 31)
        return;
    // The bit work is unsigned so that layer 31, the sign bit, can be shifted too. With a mask of
    // -1, clearing layer 5 leaves -33.
    camera->set_cullingMask(int32_t(uint32_t(camera->get_cullingMask()) & ~(1u << uint32_t(index))));
    LogCullingMask();
}

void CutsceneExtrasCheck::LogCullingMask()
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (qv::IsLive(camera.get()))
        TarvoEngine::Debug::Log(System::String::FromUtf8("cutscene extras check: culling mask " +
                                                         std::to_string(camera->get_cullingMask())));
}
} // namespace Game
