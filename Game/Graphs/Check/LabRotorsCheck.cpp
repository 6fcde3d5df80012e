/*
 * Drives a rotor sequence and a letter wheel by frame number and logs their state in single lines.
 * Update first makes the steps and the wheel turn due on this frame, then calls Report, so a
 * report shows the state after them.
 */
#include "Game/Graphs/Check/LabRotorsCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::LabRotorsCheck, "", "LabRotorsCheck")
{
    t.Method<&LabRotorsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void LabRotorsCheck::Report(const char* moment)
{
    std::string speeds, spinning;
    char text[64];
    for (int32_t i = 0; qv::IsLive(sequence.get()) && i < sequence->parts->get_Count(); ++i)
    {
        qv::Ref<LabRotor> rotor = sequence->parts->get_Item(i);
        // A missing rotor adds nothing to either list, so speeds and flags still pair up, but
        // later entries move up one place.
        if (!qv::IsLive(rotor.get()))
            continue;
        std::snprintf(text, sizeof text, " %.1f", double(rotor->get_Speed()));
        speeds += text;
        spinning += rotor->IsSpinning() ? " 1" : " 0";
    }
    std::string line = std::string("lab rotors: ") + moment + " speeds" + speeds + " spinning" + spinning;
    if (qv::IsLive(sequence.get()))
        line += " steps " + std::to_string(sequence->get_Count());
    if (qv::IsLive(wheel.get()))
    {
        std::snprintf(text, sizeof text, " wheel %.1f %.1f settled %d", double(wheel->get_CurrentAngle()),
                      double(wheel->get_TargetAngle()), wheel->get_Settled() ? 1 : 0);
        line += text;
    }
    GraphRuntime::LogInfo(System::String::FromUtf8(line));
}

void LabRotorsCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    // The count is read again before each step, so a frame listed twice steps twice, but never
    // past the last part.
    for (int32_t i = 0; !stepFrames.IsNull() && i < stepFrames->Length(); ++i)
        if (frame == stepFrames->Data()[i] && qv::IsLive(sequence.get()) &&
            sequence->get_Count() < sequence->parts->get_Count())
            sequence->Advance();
    // Index 2 stands at a target of 3 * step: with a step of 30, a wheel already aimed at 90 is
    // left alone.
    if (frame == wheelFrame && qv::IsLive(wheel.get()) &&
        wheel->get_TargetAngle() != (float(wheelIndex) + 1.0f) * wheel->step)
        wheel->ShowIndex(wheelIndex);
    if (frame == earlyFrame)
        Report("early");
    if (frame == reportFrame)
        Report("report");
}
} // namespace Game
