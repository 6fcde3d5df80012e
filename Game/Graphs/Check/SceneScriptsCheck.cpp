/*
 * Runs a chain of scene effects from one trigger and logs the state of many scene objects on
 * listed frames. Start binds the handlers; the doorway's solve switches on the second zone, shakes
 * the lamps and shows the pictures, and the picture's end comes back through OnFinished. Update
 * compares the frame count with the report list and the save frame, and Report reads the objects
 * without changing them. The objects are optional, so a scene can fill in just those it needs.
 */
#include "Game/Graphs/Check/SceneScriptsCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::SceneScriptsCheck, "", "SceneScriptsCheck")
{
    t.Method<&SceneScriptsCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SceneScriptsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void ScriptsLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("scene scripts check: " + text));
}

// Also takes a null reference, such as the current zone when there is none, and then gives "none".
std::string NameOf(const qv::Ref<TarvoEngine::Component>& c)
{
    return qv::IsLive(c.get()) ? c->get_gameObject()->get_name()->ToUtf8() : std::string("none");
}

// Starts with a space so that it can be added straight to a message: "bell solved at frame 120".
std::string Frame()
{
    return " at frame " + std::to_string(TarvoEngine::Time::get_frameCount());
}
} // namespace

void SceneScriptsCheck::Start()
{
    // Needed by Update, which calls it untested on saveFrame.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(doorway.get()))
        doorway->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &SceneScriptsCheck::OnDoorway>(this));
    if (qv::IsLive(bell.get()))
        bell->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &SceneScriptsCheck::OnBell>(this));
    if (qv::IsLive(picture.get()))
        picture->add_Finished(qv::MakeDelegate<FullScreenImage::Handler, &SceneScriptsCheck::OnFinished>(this));
}

void SceneScriptsCheck::OnDoorway(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    ScriptsLog("doorway solved" + Frame());
    // The zone, lamp and picture are started before badPicture and badLamp, so the calls on those
    // two come after the others have been made.
    if (qv::IsLive(secondZone.get()))
        secondZone->SetActive(true);
    if (qv::IsLive(lamp.get()))
        lamp->Shake(0);
    if (qv::IsLive(picture.get()))
        picture->Show(0, 0.0f, 0.0f, 0.0f, 1.0f, fadeSeconds);
    if (qv::IsLive(badPicture.get()))
        badPicture->Show(0, 0.0f, 0.0f, 0.0f, 1.0f, fadeSeconds);
    if (qv::IsLive(badLamp.get()))
        badLamp->Shake(0);
}

void SceneScriptsCheck::OnBell(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    ScriptsLog("bell solved" + Frame());
    // A touch item solves once: unsolved again, so that every tap that reaches it is logged.
    bell->ClearSolved();
}

void SceneScriptsCheck::OnFinished(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    ScriptsLog("picture Finished" + Frame());
}

void SceneScriptsCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    // The null test sits in the loop condition, so an unset list means no reports. The list needs
    // no sorting, and a repeated frame is reported again: 100, 250, 250 gives one report at 100
    // and two at 250.
    for (int32_t i = 0; !reportFrames.IsNull() && i < reportFrames->Length(); ++i)
        if (reportFrames->Data()[i] == frame)
            Report(frame);
    // Comes after the reports, so when a frame is both listed and the save frame, the log shows
    // the state before the save is requested.
    if (frame == saveFrame)
        m_Save->In(checkpoint);
}

void SceneScriptsCheck::Report(int32_t frame)
{
    const std::string at = "frame " + std::to_string(frame) + ": ";
    // Shared by the sections below; each must log it before the next one writes over it.
    char line[192];
    if (qv::IsLive(rack.get()))
    {
        // Local position, relative to the rack's parent, so moving the parent doesn't change the
        // logged numbers. The slide below is read the same way, while the lamp and marker use
        // world positions.
        const TarvoEngine::Vector3 p = rack->get_transform()->get_localPosition();
        std::snprintf(line, sizeof line, "rack at (%.3f, %.3f)", double(p.x), double(p.y));
        ScriptsLog(at + line);
    }
    if (qv::IsLive(gear.get()))
    {
        const TarvoEngine::Vector3 e = gear->get_transform()->get_localEulerAngles();
        std::snprintf(line, sizeof line, "gear turned (%.2f, %.2f, %.2f)", double(e.x), double(e.y), double(e.z));
        ScriptsLog(at + line);
    }
    if (qv::IsLive(slide.get()))
    {
        const TarvoEngine::Vector3 p = slide->get_transform()->get_localPosition();
        std::snprintf(line, sizeof line, "slide at (%.3f, %.3f)", double(p.x), double(p.y));
        ScriptsLog(at + line);
    }
    qv::Ref<EnvironmentZone> current = EnvironmentZone::get_Current();
    // Written in every report, even with no current zone, so a report always leaves at least this
    // line.
    ScriptsLog(at + "current zone " + NameOf(current));
    // The first zone is held as a component and the second as a game object, so the first is
    // turned into its game object to share the loop. A missing first zone becomes null and is
    // skipped.
    for (const qv::Ref<TarvoEngine::GameObject>& zone :
         {qv::IsLive(firstZone.get()) ? firstZone->get_gameObject() : nullptr, secondZone})
    {
        if (!qv::IsLive(zone.get()))
            continue;
        auto lights = zone->GetComponentsInChildren<TarvoEngine::Light>(true);
        std::string on;
        for (int32_t i = 0; i < lights->Length(); ++i)
            on += lights->Data()[i]->get_enabled() ? "on" : "off";
        ScriptsLog(at + zone->get_name()->ToUtf8() + " lights " + on);
    }
    if (qv::IsLive(picture.get()))
        ScriptsLog(at + "picture state " + std::to_string(picture->get_State()));
    // The panel is tested as well as the title, because the line reads the clip region's z from it
    // as the width.
    if (qv::IsLive(title.get()) && qv::IsLive(title->panel.get()))
    {
        std::snprintf(line, sizeof line, "title at %.3f, %.1f wide", double(title->progress),
                      double(title->panel->GetClipRegion().z));
        ScriptsLog(at + line);
    }
    if (qv::IsLive(lamp.get()))
    {
        const TarvoEngine::Vector3 p = lamp->get_transform()->get_position();
        // The lamp counts as shaking while its component is enabled; otherwise nothing follows the
        // position.
        std::snprintf(line, sizeof line, "lamp at (%.3f, %.3f, %.3f)%s", double(p.x), double(p.y), double(p.z),
                      lamp->get_enabled() ? " shaking" : "");
        ScriptsLog(at + line);
    }
    if (qv::IsLive(marker.get()))
    {
        const TarvoEngine::Vector3 p = marker->get_transform()->get_position();
        std::snprintf(line, sizeof line, "marker at (%.1f, %.1f)", double(p.x), double(p.y));
        ScriptsLog(at + line);
    }
    // The order of these tests matters: the list must exist before its count is read, and hold an
    // entry before item 0 is fetched. Only the first material is logged.
    if (qv::IsLive(sphereFeed.get()) && !sphereFeed->get_Materials().IsNull() &&
        sphereFeed->get_Materials()->get_Count() > 0 && qv::IsLive(sphereFeed->get_Materials()->get_Item(0).get()))
    {
        // Reads the vector back from the material under the feed's own property, so the line shows
        // what the material holds rather than what the feed meant to send.
        const TarvoEngine::Vector4 v = sphereFeed->get_Materials()->get_Item(0)->GetVector(sphereFeed->upProperty);
        std::snprintf(line, sizeof line, "sphere fed (%.3f, %.3f, %.3f, %.3f)", double(v.x), double(v.y), double(v.z),
                      double(v.w));
        ScriptsLog(at + line);
    }
    if (qv::IsLive(cushion.get()))
        ScriptsLog(at + "cushion " + DentSummary(cushion));
    for (int32_t i = 0; !others.IsNull() && i < others->Length(); ++i)
        if (qv::Ref<TarvoEngine::Transform> t = others->Data()[i]; qv::IsLive(t.get()))
        {
            // Position is in world space but the angles are local, so a child of a turned parent
            // shows only its own turn.
            const TarvoEngine::Vector3 p = t->get_position(), e = t->get_localEulerAngles();
            std::snprintf(line, sizeof line, " at (%.3f, %.3f, %.3f) turned (%.2f, %.2f, %.2f)", double(p.x),
                          double(p.y), double(p.z), double(e.x), double(e.y), double(e.z));
            // The name is joined on outside the buffer, so a long one can't push the numbers out
            // of the line.
            ScriptsLog(at + t->get_gameObject()->get_name()->ToUtf8() + line);
        }
}
} // namespace Game
