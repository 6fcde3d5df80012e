/*
 * Logs a notched slider's events as they arrive and its state once. Start subscribes the two
 * handlers, Update makes the report on the frame equal to reportFrame, and both paths end in
 * SliderCheckLog, which adds the shared prefix. Without a live slider nothing is subscribed or
 * reported.
 */
#include "Game/Graphs/Check/LabNotchedSliderCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::LabNotchedSliderCheck, "", "LabNotchedSliderCheck")
{
    t.Method<&LabNotchedSliderCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabNotchedSliderCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void SliderCheckLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("lab slider check: " + text));
}
} // namespace

void LabNotchedSliderCheck::Start()
{
    if (!qv::IsLive(slider.get()))
        return;
    slider->add_Released(qv::MakeDelegate<PuzzleItemNotchedSlider::Handler, &LabNotchedSliderCheck::OnReleased>(this));
    slider->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &LabNotchedSliderCheck::OnSolved>(this));
}

void LabNotchedSliderCheck::OnReleased(qv::Ref<System::Object>, qv::Ref<NotchedSliderEventArgs> args)
{
    SliderCheckLog("released at notch " + std::to_string(args->get_Notch()));
}

void LabNotchedSliderCheck::OnSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // The solve event passes plain EventArgs, so the notch is read from the slider itself, whereas
    // a release carries its notch in its own arguments.
    SliderCheckLog("slider solved in notch " + std::to_string(slider->CurrentNotch()));
}

void LabNotchedSliderCheck::Update()
{
    // Testing for equality gives one report. If the frame count has already passed reportFrame at
    // the first Update, there is none.
    if (TarvoEngine::Time::get_frameCount() != reportFrame || !qv::IsLive(slider.get()))
        return;
    char text[96];
    // -0.0 and 0.0 are one place.
    const float along = slider->GetSlideDistance();
    std::snprintf(text, sizeof text, "slider at %.2f notch %d solved %d", along == 0.0f ? 0.0f : along,
                  slider->CurrentNotch(), slider->get_IsSolved() ? 1 : 0);
    SliderCheckLog(text);
}
} // namespace Game
