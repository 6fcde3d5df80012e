#include "Game/Scripts/Ship/SpringSliderPuzzleItem.h"

#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::SpringSliderPuzzleItemState, Game::SpringSliderPuzzleItem,
                      Game::Names::kSpringSliderPuzzleItemStateRecord)
{
}
QV_DEFINE_TYPE(Game::SpringSliderPuzzleItem, "", Game::Names::kSpringSliderPuzzleItemClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Spring Slider Puzzle Item");
    t.Method<&SpringSliderPuzzleItem::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&SpringSliderPuzzleItem::set_CanSlide>("set_CanSlide");
    t.Method<&SpringSliderPuzzleItem::get_CanSlide>("get_CanSlide");
    t.Method<&SpringSliderPuzzleItem::ReturnToStart>("ReturnToStart");
    t.Method<&SpringSliderPuzzleItem::OnDestroy>("OnDestroy");
    t.Method<&SpringSliderPuzzleItem::add_Returned>("add_Returned");
    t.Method<&SpringSliderPuzzleItem::remove_Returned>("remove_Returned");
}

namespace Game
{
void SpringSliderPuzzleItem::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (canSlide)
        PuzzleItemMultiSlider::OnTouchUpdate(touch);
}

void SpringSliderPuzzleItem::ReturnToStart()
{
    if (!usable)
    {
        RaiseEvent(Returned, this);
        return;
    }
    ForceReturn();
    returningToStart = true;
    GameController::HoldInputBlock(inputBlocked, true);
    if (qv::IsLive(slideSource.get()))
    {
        slideSource->set_volume(0.0f);
        slideSource->Play();
    }
}

void SpringSliderPuzzleItem::Update()
{
    PuzzleItemMultiSlider::Update();
    if (!returningToStart || returning)
        return;
    returningToStart = false;
    // A lock that came during the return applies now.
    if (state != 2)
    {
        if (qv::IsLive(slideSource.get()) && slideSource->get_isPlaying())
            slideSource->Stop();
        set_enabled(false);
    }
    GameController::HoldInputBlock(inputBlocked, false);
    RaiseEvent(Returned, this);
}

void SpringSliderPuzzleItem::OnStateChanged(int32_t newState)
{
    // The lock's collider and hints apply at once; the return itself runs on to rest.
    if (returningToStart)
        PuzzleItem::OnStateChanged(newState);
    else
        PuzzleItemMultiSlider::OnStateChanged(newState);
}

void SpringSliderPuzzleItem::OnDestroy()
{
    GameController::HoldInputBlock(inputBlocked, false);
}

qv::Ref<SavedState> SpringSliderPuzzleItem::CreateState()
{
    return qv::New<State>();
}

void SpringSliderPuzzleItem::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemMultiSlider::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->canSlide = canSlide;
}

void SpringSliderPuzzleItem::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemMultiSlider::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        canSlide = s->canSlide;
}
} // namespace Game
