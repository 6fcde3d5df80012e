/*
 * Logs puzzle events as they arrive and dumps the state of a set of puzzle objects on chosen
 * frames. Start binds the handlers; the start button's handler sets the timer chain going, and the
 * chain's timeout later comes back through OnTimedOut, which saves. Update calls Report for the
 * snapshots, and a save in mid-countdown follows its own report. The puzzle objects are optional
 * and tested before use.
 */
#include "Game/Graphs/Check/PuzzleExtrasCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::PuzzleExtrasCheck, "", "PuzzleExtrasCheck")
{
    t.Method<&PuzzleExtrasCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PuzzleExtrasCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void ExtrasLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("extras check: " + text));
}

std::string ExtrasName(const qv::Ref<System::Object>& sender)
{
    // The sender arrives as a plain object, so it is cast to a component to reach its game
    // object's name. A sender that isn't a live component is logged as "?".
    qv::Ref<TarvoEngine::Component> c = qv::As<TarvoEngine::Component>(sender);
    return qv::IsLive(c.get()) ? c->get_gameObject()->get_name()->ToUtf8() : std::string("?");
}
} // namespace

void PuzzleExtrasCheck::Start()
{
    // Must exist before OnTimedOut or Update can ask for a save, as neither tests it.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    // The dials have different types, so both are converted to the base item type to share one
    // loop and one handler. The sender's name tells them apart in the log.
    for (const qv::Ref<PuzzleItem>& item : {qv::Ref<PuzzleItem>(rotaryDial), qv::Ref<PuzzleItem>(segmentDial)})
        if (qv::IsLive(item.get()))
            item->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &PuzzleExtrasCheck::OnSolved>(this));
    if (qv::IsLive(startButton.get()))
        startButton->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &PuzzleExtrasCheck::OnStart>(this));
    if (qv::IsLive(lastStage.get()))
        lastStage->add_TimedOut(qv::MakeDelegate<PuzzleItem::Handler, &PuzzleExtrasCheck::OnTimedOut>(this));
}

void PuzzleExtrasCheck::OnSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
{
    ExtrasLog(ExtrasName(sender) + " solved");
}

void PuzzleExtrasCheck::OnStart(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
{
    // Logs the button's solve before the countdown starts, so its line comes ahead of those the
    // timer may cause.
    OnSolved(sender, args);
    if (qv::IsLive(lastStage.get()))
        lastStage->StartCountdown(firstStage);
}

void PuzzleExtrasCheck::OnTimedOut(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
{
    ExtrasLog(ExtrasName(sender) + " TimedOut at frame " + std::to_string(TarvoEngine::Time::get_frameCount()));
    m_Save->In(endCheckpoint);
}

void PuzzleExtrasCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    // The default saveFrame of -1 matches no frame count, so this save is off until a frame is
    // set. A countdown that isn't running on that frame also skips both the report and the save.
    if (frame == saveFrame && qv::IsLive(lastStage.get()) && lastStage->get_Running())
    {
        // Reported before the save is requested, so the log shows the state the save starts from.
        Report(frame);
        m_Save->In(checkpoint);
    }
    // Separate from the test above: if saveFrame and reportFrame are equal and the countdown is
    // running, the report is written twice.
    if (frame == reportFrame)
        Report(frame);
}

void PuzzleExtrasCheck::Report(int32_t frame)
{
    // One buffer serves the whole report, so each section must log its text before the next
    // overwrites it. snprintf cuts a text that doesn't fit in 191 characters.
    char line[192];
    if (qv::IsLive(swivel.get()))
    {
        // The UTF-8 name is a temporary that lives until the end of this statement. Keeping its
        // c_str() in a variable beforehand would leave a dangling pointer.
        std::snprintf(line, sizeof line, "%s angles (%.1f, %.1f)",
                      swivel->get_gameObject()->get_name()->ToUtf8().c_str(), double(swivel->angles.x),
                      double(swivel->angles.y));
        ExtrasLog("frame " + std::to_string(frame) + ": " + line);
    }
    if (qv::IsLive(rotaryDial.get()))
    {
        std::snprintf(line, sizeof line, "%s at %.1f", rotaryDial->get_gameObject()->get_name()->ToUtf8().c_str(),
                      double(rotaryDial->angle));
        ExtrasLog("frame " + std::to_string(frame) + ": " + line);
    }
    if (qv::IsLive(segmentDial.get()))
    {
        std::snprintf(line, sizeof line, "%s at %.1f, segment %d",
                      segmentDial->get_gameObject()->get_name()->ToUtf8().c_str(), double(segmentDial->angle),
                      int(segmentDial->currentSegment));
        ExtrasLog("frame " + std::to_string(frame) + ": " + line);
    }
    if (qv::IsLive(lastStage.get()))
    {
        std::snprintf(line, sizeof line, "%s remaining %.2f", lastStage->get_gameObject()->get_name()->ToUtf8().c_str(),
                      double(lastStage->get_Remaining()));
        ExtrasLog("frame " + std::to_string(frame) + ": " + line);
    }
    if (qv::IsLive(slider.get()))
    {
        const TarvoEngine::Vector3 p = slider->get_transform()->get_position();
        std::snprintf(line, sizeof line, "%s at (%.2f, %.2f)", slider->get_gameObject()->get_name()->ToUtf8().c_str(),
                      double(p.x), double(p.y));
        ExtrasLog("frame " + std::to_string(frame) + ": " + line);
    }
    if (qv::IsLive(wallClock.get()))
    {
        // A missing hand reads -1.0, so the line keeps its three values: hands at 90 and 180 with
        // no second hand give "(90.0, 180.0, -1.0)".
        auto turn = [](const qv::Ref<TarvoEngine::Transform>& hand)
        { return qv::IsLive(hand.get()) ? double(hand->get_localEulerAngles().y) : -1.0; };
        std::snprintf(line, sizeof line, "%s hands (%.1f, %.1f, %.1f)",
                      wallClock->get_gameObject()->get_name()->ToUtf8().c_str(), turn(wallClock->hourHand),
                      turn(wallClock->minuteHand), turn(wallClock->secondHand));
        ExtrasLog("frame " + std::to_string(frame) + ": " + line);
    }
    // This return ends the whole report, so a new section placed after the list would be lost
    // whenever the list is null.
    if (watched.IsNull())
        return;
    for (int32_t i = 0; i < watched->get_Count(); ++i)
    {
        const qv::Ref<TarvoEngine::Transform> t = watched->get_Item(i);
        // A dead entry is passed over and the rest of the list is still reported.
        if (!qv::IsLive(t.get()))
            continue;
        const TarvoEngine::Vector3 e = t->get_eulerAngles();
        std::snprintf(line, sizeof line, "%s turned (%.1f, %.1f, %.1f)",
                      t->get_gameObject()->get_name()->ToUtf8().c_str(), double(e.x), double(e.y), double(e.z));
        ExtrasLog("frame " + std::to_string(frame) + ": " + line);
    }
}
} // namespace Game
