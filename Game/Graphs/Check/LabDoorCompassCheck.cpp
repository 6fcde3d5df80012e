/*
 * Watches the door and the eye compass in two ways: handlers hooked in Start log solves and wrong
 * words as they happen, and Update logs one snapshot of the poses at the report frame. Update also
 * triggers a checkpoint save through the node made in Start. Angles and axis components pass
 * through one rounding helper, so that lines from different runs can be compared as text.
 */
#include "Game/Graphs/Check/LabDoorCompassCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::LabDoorCompassCheck, "", "LabDoorCompassCheck")
{
    t.Method<&LabDoorCompassCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabDoorCompassCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void CompassCheckLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("lab compass check: " + text));
}

// Rounds to tenths before printing, with halves going away from zero: 2.25 becomes 22.5, then 23,
// then "2.3". For -0.04 the steps are -0.4, then -0, which compares equal to 0 and prints as
// "0.0".
std::string CompassCheckNumber(float value)
{
    char text[32];
    // A tiny negative value and 0 are one pose: "-0.0" would tell them apart.
    const float shown = std::round(value * 10.0f) / 10.0f;
    std::snprintf(text, sizeof text, "%.1f", shown == 0.0f ? 0.0f : shown);
    return text;
}
} // namespace

void LabDoorCompassCheck::Start()
{
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    // The door is hooked before the compass is tested, so its solve is logged even when there is
    // no compass.
    if (qv::IsLive(door.get()))
        door->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &LabDoorCompassCheck::OnDoorSolved>(this));
    if (!qv::IsLive(compass.get()))
        return;
    compass->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &LabDoorCompassCheck::OnCompassSolved>(this));
    compass->add_IncorrectSolutionEntered(
        qv::MakeDelegate<PuzzleItemEyeCompass::IncorrectSolutionEnteredHandler, &LabDoorCompassCheck::OnWrongWord>(
            this));
}

void LabDoorCompassCheck::OnDoorSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // Prints the door's openAngle field, not the angle it stands at; that one comes from
    // GetTotalAngle in the report.
    CompassCheckLog("door solved past " + CompassCheckNumber(door->openAngle));
}

void LabDoorCompassCheck::OnCompassSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // A missing eye also gives 0, so that value does not prove the eye was still moving.
    const bool rest = qv::IsLive(compass->eye.get()) && compass->eye->get_Arrived();
    CompassCheckLog(std::string("compass solved, eye at rest ") + (rest ? "1" : "0"));
}

void LabDoorCompassCheck::OnWrongWord(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    CompassCheckLog("wrong word");
}

void LabDoorCompassCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (frame == saveFrame)
        m_Save->In(checkpoint);
    // The save above needs neither object, but the snapshot needs both: with either one missing,
    // no pose is logged at all.
    if (frame != reportFrame || !qv::IsLive(door.get()) || !qv::IsLive(compass.get()))
        return;
    CompassCheckLog("door at " + CompassCheckNumber(door->GetTotalAngle()) + " solved " +
                    (door->get_IsSolved() ? "1" : "0"));
    if (qv::IsLive(compass->dial.get()))
        CompassCheckLog("dial at " + CompassCheckNumber(compass->dial->GetTotalAngle()) + " state " +
                        std::to_string(compass->dial->get_State()));
    // Dead wheels are left out, so the place of a number in the line matches the array index only
    // when all wheels are live. The line is written even with no numbers.
    std::string wheels;
    if (!compass->letterSpinners.IsNull())
        for (int32_t i = 0; i < compass->letterSpinners->Length(); ++i)
            if (qv::Ref<LetterWheel> wheel = compass->letterSpinners->Data()[i]; qv::IsLive(wheel.get()))
                wheels += " " + CompassCheckNumber(wheel->get_CurrentAngle());
    CompassCheckLog("wheels" + wheels);
    if (qv::IsLive(compass->eye.get()))
    {
        // The components are rounded to tenths, so a small turn of the eye may leave this line
        // unchanged.
        const TarvoEngine::Vector3 f = compass->eye->get_transform()->get_forward();
        CompassCheckLog("eye forward " + CompassCheckNumber(f.x) + " " + CompassCheckNumber(f.y) + " " +
                        CompassCheckNumber(f.z));
    }
    CompassCheckLog(std::string("compass solved ") + (compass->get_IsSolved() ? "1" : "0"));
}
} // namespace Game
