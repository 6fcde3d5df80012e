/*
 * Update works as a small timeline keyed on the frame number: it first applies the switches, then
 * asks for the save, and last writes any report due in that frame. Because of this order, a report
 * in the switch frame already reads the state after the switches. Start, in the header, makes the
 * save node that Update uses.
 */
#include "Game/Graphs/Check/EffectsRoomCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::EffectsRoomCheck, "", "EffectsRoomCheck")
{
    t.Method<&EffectsRoomCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&EffectsRoomCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void EffectsCheckLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("effects check: " + text));
}
} // namespace

void EffectsRoomCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (frame == switchFrame && qv::IsLive(particles.get()))
        particles->SetPlaying(false);
    if (frame == switchFrame && qv::IsLive(switcher.get()))
        switcher->SetMaterial(1);
    if (frame == saveFrame)
        m_Save->In(checkpoint);
    // Without a list there are no reports, but the switches and the save above have still run.
    if (reportFrames.IsNull())
        return;
    // The whole list is searched, so its order does not matter, and a frame number listed twice is
    // reported twice.
    for (int32_t i = 0; i < reportFrames->Length(); ++i)
        if (reportFrames->Data()[i] == frame)
            Report();
}

void EffectsRoomCheck::Report()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (qv::IsLive(particles.get()))
    {
        int32_t alive = 0;
        // The count is the sum over the player's live systems: two with 12 and 30 particles give
        // 42. Systems that are not live are skipped.
        for (int32_t i = 0; i < particles->Systems->get_Count(); ++i)
            if (qv::Ref<TarvoEngine::ParticleSystem> system = particles->Systems->get_Item(i); qv::IsLive(system.get()))
                alive += system->get_particleCount();
        EffectsCheckLog("frame " + std::to_string(frame) + " particles " + (particles->get_Playing() ? "on" : "off") +
                        ", " + std::to_string(alive) + " alive");
    }
    // Each part is tested separately, so a scene without a switcher still gets the other lines.
    if (qv::IsLive(switcher.get()))
        EffectsCheckLog("frame " + std::to_string(frame) + " switcher material " +
                        std::to_string(switcher->get_CurrentIndex()));
    if (qv::IsLive(sign.get()))
    {
        // The sign may hold no live texture at this moment, and its name is read only when there
        // is one.
        qv::Ref<TarvoEngine::Texture2D> texture = sign->get_LoadedTexture();
        EffectsCheckLog("frame " + std::to_string(frame) + " sign texture " +
                        (qv::IsLive(texture.get()) ? texture->get_name()->ToUtf8() : std::string("none")));
    }
}
} // namespace Game
