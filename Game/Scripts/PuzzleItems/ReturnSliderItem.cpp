/*
 * Wraps the base slider's forced return in a cycle: Release starts it, Update notices its end and
 * OnDestroy cleans up if that end never comes. The releasing flag marks the cycle and inputBlocked
 * goes with the hold on input.
 */
#include "Game/Scripts/PuzzleItems/ReturnSliderItem.h"

#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ReturnSliderItem, "", Game::Names::kReturnSliderItemClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Return Slider Item");
    t.Method<&ReturnSliderItem::Release>("Release");
    t.Method<&ReturnSliderItem::OnDestroy>("OnDestroy");
    t.Method<&ReturnSliderItem::add_Returned>("add_Returned");
    t.Method<&ReturnSliderItem::remove_Returned>("remove_Returned");
}

namespace Game
{
void ReturnSliderItem::Release()
{
    if (!usable)
    {
        RaiseEvent(Returned, this);
        return;
    }
    ForceReturn();
    releasing = true;
    GameController::HoldInputBlock(inputBlocked, true);
    if (qv::IsLive(slideSource.get()))
    {
        slideSource->set_volume(0.0f);
        slideSource->Play();
    }
}

void ReturnSliderItem::Update()
{
    PuzzleItemMultiSlider::Update();
    // returning is read after the base update, so a return that ends in this update is reported in
    // it too.
    if (!releasing || returning)
        return;
    // Cleared before the event, so a handler that calls Release again starts a new cycle that is
    // not wiped out here.
    releasing = false;
    GameController::HoldInputBlock(inputBlocked, false);
    RaiseEvent(Returned, this);
}

void ReturnSliderItem::OnStateChanged(int32_t newState)
{
    // The lock's collider and hints apply at once; the return itself runs on to rest.
    if (releasing)
        PuzzleItem::OnStateChanged(newState);
    else
        PuzzleItemMultiSlider::OnStateChanged(newState);
}

void ReturnSliderItem::OnDestroy()
{
    GameController::HoldInputBlock(inputBlocked, false);
}
} // namespace Game
