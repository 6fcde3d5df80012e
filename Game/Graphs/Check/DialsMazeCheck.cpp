/*
 * Start subscribes to the switch and the maze, whose events are logged as they come, and the
 * maze's solve also asks for the save. Update stays idle until the report frame, then reads the
 * switch's angle and the token's state directly. Either item may be unset, and the other is still
 * followed and reported.
 */
#include "Game/Graphs/Check/DialsMazeCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::DialsMazeCheck, "", "DialsMazeCheck")
{
    t.Method<&DialsMazeCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DialsMazeCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void DialsCheckLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("dials check: " + text));
}

// It takes the base component type, so the switch, the token and the token's corners can all be
// named through it. One that is not live gives "-".
std::string DialsCheckName(const qv::Ref<TarvoEngine::Component>& c)
{
    return qv::IsLive(c.get()) ? c->get_gameObject()->get_name()->ToUtf8() : std::string("-");
}
} // namespace

void DialsMazeCheck::Start()
{
    // Made before the subscriptions because the maze's handler calls it without a test.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(switchItem.get()))
    {
        switchItem->add_SwitchChanged(
            qv::MakeDelegate<PuzzleItemSwitch::Handler, &DialsMazeCheck::OnSwitchChanged>(this));
        switchItem->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &DialsMazeCheck::OnSwitchSolved>(this));
    }
    if (qv::IsLive(maze.get()))
        maze->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &DialsMazeCheck::OnMazeSolved>(this));
}

void DialsMazeCheck::OnSwitchChanged(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    DialsCheckLog("switch changed");
}

void DialsMazeCheck::OnSwitchSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    DialsCheckLog("switch solved");
}

void DialsMazeCheck::OnMazeSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    DialsCheckLog("maze solved");
    // The save is asked for inside the solve event itself, after the log line, so the log shows
    // the solve first.
    m_Save->In(checkpoint);
}

void DialsMazeCheck::Update()
{
    // Equality gives the report on one frame number only; if that frame is not reached, nothing is
    // reported.
    if (TarvoEngine::Time::get_frameCount() != reportFrame)
        return;
    char line[200];
    if (qv::IsLive(switchItem.get()))
    {
        std::snprintf(line, sizeof line, "%s at %.2f", DialsCheckName(switchItem).c_str(),
                      double(switchItem->GetTotalAngle()));
        DialsCheckLog(line);
    }
    // The token is reached through the maze, so the maze has to be tested first; without a live
    // token the line is left out.
    if (qv::IsLive(maze.get()) && qv::IsLive(maze->get_Token().get()))
    {
        const qv::Ref<RotateMazeToken>& token = maze->get_Token();
        // A token "T" with a live `from` named "A", no live `to` and position 0.5 gives "T from A
        // to - at 0.50". Text beyond 199 characters is cut.
        std::snprintf(line, sizeof line, "%s from %s to %s at %.2f", DialsCheckName(token).c_str(),
                      DialsCheckName(token->from).c_str(), DialsCheckName(token->to).c_str(),
                      double(token->GetPosition()));
        DialsCheckLog(line);
    }
}
} // namespace Game
