/*
 * Logs the solves of several puzzle items and takes three timed actions: a save, a gyro tilt and a
 * report. Start creates the save node and subscribes to whichever items are live, so each item is
 * optional. Update compares the frame count with each action's frame, and the save and tilt are
 * handled before the report.
 */
#include "Game/Graphs/Check/MechanismsBCheck.h"

#include "Game/Camera/SmallComponents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::MechanismsBCheck, "", "MechanismsBCheck")
{
    t.Method<&MechanismsBCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MechanismsBCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// The frame is matched exactly, so a gyro that is not live on frame 5 is not tilted later from
// here.
constexpr int32_t kGyroTiltFrame = 5;

void MechanismsBLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("mechanisms-b check: " + text));
}
} // namespace

void MechanismsBCheck::Start()
{
    // Update calls this node without a null test, so it has to be created here, whether or not any
    // item is assigned.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(pauseItem.get()))
    {
        pauseItem->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnPauseSolved>(this));
        pauseItem->add_Unsolved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnPauseUnsolved>(this));
    }
    if (qv::IsLive(traceBoard.get()))
        traceBoard->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnBoardSolved>(this));
    if (qv::IsLive(drawer.get()))
        drawer->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnDrawerSolved>(this));
    if (qv::IsLive(gyro.get()))
        gyro->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnGyroSolved>(this));
}

void MechanismsBCheck::OnDrawerSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsBLog("drawer solved");
}

void MechanismsBCheck::OnGyroSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsBLog("gyro solved");
}

void MechanismsBCheck::OnPauseSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsBLog("pause item solved");
}

void MechanismsBCheck::OnPauseUnsolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsBLog("pause item unsolved");
}

void MechanismsBCheck::OnBoardSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    MechanismsBLog("trace board solved");
}

void MechanismsBCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (frame == saveFrame)
        m_Save->In(checkpoint);
    if (frame == kGyroTiltFrame && qv::IsLive(gyro.get()))
        gyro->SetTiltEnabled(true);
    // Everything below belongs to the report. By default the save is requested at frame 300 and
    // this runs at 310, ten frames later.
    if (frame != reportFrame)
        return;
    // One buffer serves all the formatted lines, so each is logged before the next is written.
    char line[160];
    if (qv::IsLive(drawer.get()))
    {
        std::snprintf(line, sizeof line, "drawer open %.3f", double(drawer->get_DrawerOpen()));
        MechanismsBLog(line);
    }
    if (qv::IsLive(lamp.get()))
    {
        std::snprintf(line, sizeof line, "lamp angles %.3f %.3f", double(lamp->get_Angles().x),
                      double(lamp->get_Angles().y));
        MechanismsBLog(line);
    }
    if (qv::IsLive(pauseItem.get()) && qv::IsLive(pauseItem->animation.get()))
    {
        // The time comes from the animation's first state and the speed from the item itself.
        // Without a state there is no line at all.
        qv::Ref<TarvoEngine::AnimationState> driven = GameUtil::FirstAnimationState(pauseItem->animation);
        if (!driven.IsNull())
        {
            std::snprintf(line, sizeof line, "pause item at time %.3f speed %.3f", double(driven->get_time()),
                          double(pauseItem->get_Speed()));
            MechanismsBLog(line);
        }
    }
    // Leaving here is harmless only because the strokes come last; a section added below would be
    // skipped whenever there is no board.
    if (!qv::IsLive(traceBoard.get()) || traceBoard->strokes.IsNull())
        return;
    for (int32_t i = 0; i < traceBoard->strokes->Length(); ++i)
    {
        const qv::Ref<PuzzleItemTraceStroke>& stroke = (*traceBoard->strokes)[i];
        // Strokes are logged by object name without an index, so an empty slot leaves no gap in
        // the log.
        if (qv::IsLive(stroke.get()))
            MechanismsBLog("stroke " + stroke->get_gameObject()->get_name()->ToUtf8() +
                           (stroke->get_IsComplete() ? " complete" : " open"));
    }
}
} // namespace Game
