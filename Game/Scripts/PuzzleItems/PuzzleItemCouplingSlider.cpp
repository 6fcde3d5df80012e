/*
 * Once per frame LateUpdate asks whether the lever is in a notch, sets the speed bound from the
 * gating sliders, and passes the notch to the child links gathered in OnEnable. Solving is
 * separate: CheckSolved looks at the sliders' solved state, while the hold looks at their end
 * zones.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemCouplingSlider.h"

#include "Game/Core/GameNames.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemCouplingSlider, "", Game::Names::kPuzzleItemCouplingSliderClass)
{
    t.Method<&PuzzleItemCouplingSlider::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemCouplingSlider::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemCouplingSlider::CheckSolved>("CheckSolved");
    t.Method<&PuzzleItemCouplingSlider::IsInNotch>("IsInNotch");
    t.Method<&PuzzleItemCouplingSlider::AllSlidersAtEnds>("AllSlidersAtEnds");
}

namespace Game
{
void PuzzleItemCouplingSlider::OnEnable()
{
    // A fresh list each time, so enabling again doesn't add the same links twice.
    childLinks = qv::New<NotchLinkList>();
    qv::Ref<qv::Array<qv::Ref<NotchLink>>> found = get_gameObject()->GetComponentsInChildren<NotchLink>(false);
    for (int32_t i = 0; !found.IsNull() && i < found->Length(); ++i)
        childLinks->Add(found->Data()[i]);
    // LateUpdate overwrites maxSpeed with 0 to hold the lever; this copy is what it puts back.
    savedMaxSpeed = maxSpeed;
}

bool PuzzleItemCouplingSlider::IsInNotch()
{
    // Strictly less: at the default 0.01, a distance of exactly 0.01 is outside the notch.
    return DistanceFromNotch() < notchTolerance;
}

bool PuzzleItemCouplingSlider::AllSlidersAtEnds()
{
    for (int32_t i = 0; !sliders.IsNull() && i < sliders->get_Count(); ++i)
    {
        qv::Ref<PuzzleItemTrackSlider> slider = sliders->get_Item(i);
        if (qv::IsLive(slider.get()) && !slider->IsInEndZone())
            return false;
    }
    // With no gating sliders the lever is free to leave each notch.
    return true;
}

void PuzzleItemCouplingSlider::LateUpdate()
{
    // A bad track (reported at Start) has no notches to couple by.
    if (!usable)
        return;
    const bool inNotch = IsInNotch();
    // Between notches the bound is left alone, so a slider leaving its end zone doesn't stop a
    // lever already under way.
    if (inNotch)
        maxSpeed = AllSlidersAtEnds() ? savedMaxSpeed : 0.0f;
    // Disconnecting comes before connecting, so a link in both lists ends the step with its
    // Connect call.
    for (int32_t i = 0; !links.IsNull() && i < links->get_Count(); ++i)
        if (qv::Ref<NotchLink> link = links->get_Item(i); qv::IsLive(link.get()))
            link->Disconnect();
    const int32_t notch = CurrentNotch();
    for (int32_t i = 0; !childLinks.IsNull() && i < childLinks->get_Count(); ++i)
        if (qv::Ref<NotchLink> link = childLinks->get_Item(i); qv::IsLive(link.get()))
            link->Connect(inNotch, notch);
}

void PuzzleItemCouplingSlider::CheckSolved()
{
    for (int32_t i = 0; !sliders.IsNull() && i < sliders->get_Count(); ++i)
    {
        qv::Ref<PuzzleItemTrackSlider> slider = sliders->get_Item(i);
        if (qv::IsLive(slider.get()) && !slider->get_IsSolved())
            return;
    }
    // Also reached when no live slider is listed.
    Solve();
}
} // namespace Game
