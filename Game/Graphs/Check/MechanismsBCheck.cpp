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
void MechanismsBLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("mechanisms-b check: " + text));
}
} // namespace

void MechanismsBCheck::Start()
{
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(pauseItem.get()))
    {
        pauseItem->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnPauseSolved>(this));
        pauseItem->add_Unsolved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnPauseUnsolved>(this));
    }
    if (qv::IsLive(traceBoard.get()))
        traceBoard->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &MechanismsBCheck::OnBoardSolved>(this));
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
    if (frame != reportFrame)
        return;
    char line[160];
    if (qv::IsLive(pauseItem.get()) && qv::IsLive(pauseItem->animation.get()))
    {
        qv::Ref<TarvoEngine::AnimationState> driven = GameUtil::FirstAnimationState(pauseItem->animation);
        if (!driven.IsNull())
        {
            std::snprintf(line, sizeof line, "pause item at time %.3f speed %.3f", double(driven->get_time()),
                          double(pauseItem->get_Speed()));
            MechanismsBLog(line);
        }
    }
    if (!qv::IsLive(traceBoard.get()) || traceBoard->strokes.IsNull())
        return;
    for (int32_t i = 0; i < traceBoard->strokes->Length(); ++i)
    {
        const qv::Ref<PuzzleItemTraceStroke>& stroke = (*traceBoard->strokes)[i];
        if (qv::IsLive(stroke.get()))
            MechanismsBLog("stroke " + stroke->get_gameObject()->get_name()->ToUtf8() +
                           (stroke->get_IsComplete() ? " complete" : " open"));
    }
}
} // namespace Game
