/*
 * Turns events from a slider and a combination into log lines as they happen, and takes a snapshot
 * of both on one chosen frame. Start does the wiring: it creates the save node and binds the
 * handlers, which then run whenever the items raise their events. Update works apart from them and
 * reads the items' state directly. The scene references are tested with qv::IsLive before use, so
 * a scene may fill in just some of them.
 */
#include "Game/Graphs/Check/MechanismsCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

// Start and Update are registered by name here, while the event handlers need no entry because
// MakeDelegate binds them directly.
QV_DEFINE_TYPE(Game::MechanismsCheck, "", "MechanismsCheck")
{
    t.Method<&MechanismsCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MechanismsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void MechanismsLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("mechanisms check: " + text));
}

// "X Y" in whole pixels of the main camera's screen (y up).
std::string ScreenPointText(TarvoEngine::Vector3 world)
{
    // The camera is looked up on each call, so the point belongs to whichever camera is main at
    // that moment. Without one the text is "no camera" and the rest of the log line is still
    // written.
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return "no camera";
    const TarvoEngine::Vector3 p = camera->WorldToScreenPoint(world);
    char text[48];
    // Rounds to whole pixels: (412.6, 87.2) becomes "413 87". snprintf cuts an overlong text to
    // fit the buffer.
    std::snprintf(text, sizeof text, "%.0f %.0f", double(p.x), double(p.y));
    return text;
}
} // namespace

void MechanismsCheck::Start()
{
    // Created before the handlers are bound, because OnCombinationSolved uses it without a test.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(slider.get()))
    {
        slider->add_Released(qv::MakeDelegate<NotchEventHandler, &MechanismsCheck::OnSliderReleased>(this));
        slider->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsCheck::OnSliderSolved>(this));
    }
    if (qv::IsLive(combination.get()))
        combination->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsCheck::OnCombinationSolved>(this));
}

void MechanismsCheck::OnSliderReleased(qv::Ref<System::Object>, qv::Ref<NotchEventArgs> args)
{
    MechanismsLog("slider released at notch " + std::to_string(args->get_Notch()));
}

void MechanismsCheck::OnSliderSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsLog("slider solved");
}

void MechanismsCheck::OnCombinationSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsLog("combination solved");
    m_Save->In(checkpoint);
}

void MechanismsCheck::Update()
{
    // An equality test gives a single report. If Update doesn't run on that very frame, no
    // snapshot is written.
    if (TarvoEngine::Time::get_frameCount() != reportFrame)
        return;
    if (qv::IsLive(slider.get()))
    {
        qv::Ref<TarvoEngine::Transform> t = slider->get_transform();
        qv::Ref<TarvoEngine::Transform> parent = t->get_parent();
        // The end position is in the parent's space and must become a world point before it can be
        // projected. With an unrotated, unscaled parent at (2, 0, 0), an end of (1, 0, 0) becomes
        // (3, 0, 0). Without a parent the two spaces are the same.
        const TarvoEngine::Vector3 end =
            qv::IsLive(parent.get()) ? parent->TransformPoint(slider->get_EndPosition()) : slider->get_EndPosition();
        MechanismsLog("slider at notch " + std::to_string(slider->GetNearestNotch()) +
                      (slider->get_IsSolved() ? " solved" : " unsolved") + ", screen " +
                      ScreenPointText(t->get_position()) + ", end " + ScreenPointText(end));
    }
    if (qv::IsLive(combination.get()))
    {
        // Each word brings its own leading space, so on, off, on in a solved combination reads
        // "toggles on off on, solved".
        std::string on;
        qv::Ref<MaterialToggleButtonList> toggles = combination->get_Toggles();
        for (int32_t i = 0; i < toggles->get_Count(); ++i)
            on += toggles->get_Item(i)->get_IsOn() ? " on" : " off";
        MechanismsLog(std::string("toggles") + on + (combination->get_IsSolved() ? ", solved" : ", unsolved"));
    }
    if (qv::IsLive(panelSlider.get()) && qv::IsLive(panel.get()))
        MechanismsLog("panel slider screen " + ScreenPointText(panelSlider->get_position()) + ", panel screen " +
                      ScreenPointText(panel->get_position()));
}
} // namespace Game
