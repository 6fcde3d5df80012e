/*
 * Start subscribes this behaviour to the events of the box, its sliders and the lever, and the
 * handlers turn each event into a log line. Only the lever's handler does more: it raises a flag
 * that Update polls, so the save is asked for from Update and not from inside the event. The frame
 * report is a separate path in Update that reads the items directly and needs no event. The box
 * and the lever are tested before use, so a scene may leave either unset.
 */
#include "Game/Graphs/Check/BoxSpinnerCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::BoxSpinnerCheck, "", "BoxSpinnerCheck")
{
    t.Method<&BoxSpinnerCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&BoxSpinnerCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void BoxCheckLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("box check: " + text));
}

// The sender arrives as a plain object and has to be cast to a component before its name can be
// read; one that is not live gives "?".
std::string BoxCheckName(const qv::Ref<System::Object>& sender)
{
    qv::Ref<TarvoEngine::Component> c = qv::As<TarvoEngine::Component>(sender);
    return qv::IsLive(c.get()) ? c->get_gameObject()->get_name()->ToUtf8() : std::string("?");
}
} // namespace

void BoxSpinnerCheck::Start()
{
    // Made before the subscriptions, so the node exists by the time a handler can raise the flag
    // that leads Update to use it.
    m_Save = qv::New<SaveProgressAndCheckpointNode>();
    if (qv::IsLive(box.get()))
    {
        box->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &BoxSpinnerCheck::OnBoxSolved>(this));
        box->add_BoxesSwapped(qv::MakeDelegate<PuzzleItem::Handler, &BoxSpinnerCheck::OnBoxesSwapped>(this));
        if (!box->sliders.IsNull())
            for (int32_t i = 0; i < box->sliders->get_Length(); ++i)
                if (qv::IsLive((*box->sliders)[i].get()))
                    (*box->sliders)[i]->add_Solved(
                        qv::MakeDelegate<PuzzleItem::Handler, &BoxSpinnerCheck::OnSliderSolved>(this));
    }
    if (qv::IsLive(lever.get()))
        lever->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &BoxSpinnerCheck::OnLeverSolved>(this));
}

void BoxSpinnerCheck::OnSliderSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
{
    BoxCheckLog("slider " + BoxCheckName(sender) + " solved");
}

void BoxSpinnerCheck::OnBoxSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    BoxCheckLog("box solved");
}

void BoxSpinnerCheck::OnBoxesSwapped(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    BoxCheckLog("boxes swapped");
}

void BoxSpinnerCheck::OnLeverSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    BoxCheckLog("lever solved");
    m_SaveWhenLeverRests = true;
}

void BoxSpinnerCheck::Update()
{
    // The test is for exactly zero: a lever still creeping at 0.01 holds the save back. The lever
    // is tested again here because frames can pass between its solve and its rest.
    if (m_SaveWhenLeverRests && qv::IsLive(lever.get()) && lever->get_Velocity() == 0.0f)
    {
        // Lowered before the request, so one solve gives one save; another Solved event would
        // raise it again.
        m_SaveWhenLeverRests = false;
        m_Save->In(checkpoint);
    }
    // Equality limits the report to one frame number. The return has to stay below the save step,
    // which must be polled on every update.
    if (TarvoEngine::Time::get_frameCount() != reportFrame)
        return;
    char line[160];
    for (const qv::Ref<PuzzleItemRotate>& item : {qv::Ref<PuzzleItemRotate>(box), qv::Ref<PuzzleItemRotate>(lever)})
        if (qv::IsLive(item.get()))
        {
            // snprintf cuts the text at 159 characters plus the terminator, so a long object name
            // shortens the line and cannot overrun the buffer.
            std::snprintf(line, sizeof line, "%s at %.2f", item->get_gameObject()->get_name()->ToUtf8().c_str(),
                          double(item->GetTotalAngle()));
            BoxCheckLog(line);
        }
    if (!qv::IsLive(box.get()) || box->sliders.IsNull())
        return;
    for (int32_t i = 0; i < box->sliders->get_Length(); ++i)
    {
        const qv::Ref<PuzzleItemBoxSpinnerSlider>& slider = (*box->sliders)[i];
        if (!qv::IsLive(slider.get()))
            continue;
        const TarvoEngine::Vector3 e = slider->get_transform()->get_eulerAngles();
        std::snprintf(line, sizeof line, "%s at fraction %.2f, turned (%.1f, %.1f, %.1f)",
                      slider->get_gameObject()->get_name()->ToUtf8().c_str(), double(slider->GetPositionFraction()),
                      double(e.x), double(e.y), double(e.z));
        BoxCheckLog(line);
    }
}
} // namespace Game
