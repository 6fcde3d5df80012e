/*
 * Follows the token, bolt and indicators of a slider puzzle and logs their changes and final
 * places. The relay's event, hooked in Start, reports points reached; Update evaluates the
 * indicators on every frame, then handles the save and report frames. Because the evaluation
 * happens here, this script takes part in the room's working and does not merely watch it.
 */
#include "Game/Graphs/Check/LabMechanismsCheck.h"

#include "Game/Graphs/Check/CheckLogNode.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::LabMechanismsCheck, "", "LabMechanismsCheck")
{
    t.Method<&LabMechanismsCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabMechanismsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void LabCheckLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("lab check: " + text));
}

} // namespace

void LabMechanismsCheck::Start()
{
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(tokenRelay.get()))
        tokenRelay->add_SlidOverPoint(
            qv::MakeDelegate<PuzzleItemPathSliderSlidOverPointEvent::Handler, &LabMechanismsCheck::OnSlidOverPoint>(
                this));
}

void LabMechanismsCheck::OnSlidOverPoint(qv::Ref<System::Object>, qv::Ref<SlidOverPointEventArgs> args)
{
    qv::Ref<TarvoEngine::GameObject> point = args->get_Point();
    // A point that is gone is logged as "none" and takes part in the repeat test below like any
    // other name.
    qv::Ref<System::String> name = qv::IsLive(point.get()) ? point->get_name() : QV_STR(u"none");
    // A point stays reached while the token stands on it: each one is logged once on arrival.
    if (!m_LastPoint.IsNull() && System::String::Equals(m_LastPoint, name))
        return;
    // Only the latest name is kept, so reports A, A, B, A log A, B, A. Two different points with
    // the same name count as one.
    m_LastPoint = name;
    LabCheckLog("slid over " + name->ToUtf8());
}

// Needs both the piece and its goal; with either missing, the whole line is dropped.
void LabMechanismsCheck::ReportPlace(const qv::Ref<TarvoEngine::Component>& piece,
                                     const qv::Ref<TarvoEngine::Transform>& goal)
{
    if (!qv::IsLive(piece.get()) || !qv::IsLive(goal.get()))
        return;
    LabCheckLog(piece->get_gameObject()->get_name()->ToUtf8() + " at " +
                ScreenPixelsText(piece->get_transform()->get_position()) + ", goal " +
                ScreenPixelsText(goal->get_position()));
}

void LabMechanismsCheck::Update()
{
    if (!indicators.IsNull())
        for (int32_t i = 0; i < indicators->Length(); ++i)
        {
            qv::Ref<SliderPointIndicator> indicator = indicators->Data()[i];
            // Evaluate runs before get_IsLit is read, so the line shows the state after the
            // evaluation. It must stay ahead of the return for ordinary frames, or the indicators
            // would be evaluated here only on the report frame.
            if (qv::IsLive(indicator.get()) && indicator->Evaluate())
                LabCheckLog(indicator->get_gameObject()->get_name()->ToUtf8() +
                            (indicator->get_IsLit() ? " lit" : " dark"));
        }
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    if (frame == saveFrame)
        m_Save->In(checkpoint);
    if (frame != reportFrame)
        return;
    ReportPlace(token, tokenGoal);
    ReportPlace(bolt, boltGoal);
    // Depends on the bolt alone, so its point is logged even when boltGoal is unset and
    // ReportPlace wrote nothing.
    if (qv::IsLive(bolt.get()))
        LabCheckLog("point " + std::to_string(bolt->get_CurrentPoint()));
}
} // namespace Game
