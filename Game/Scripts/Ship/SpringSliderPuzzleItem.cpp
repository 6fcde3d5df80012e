/*
 * Puts a lock in front of the slider's drag handling and stores that lock with the item. The graph
 * reaches the lock and the return through the methods registered here, and the record type extends
 * the slider's own, so the base class and this class write to the same object.
 */
#include "Game/Scripts/Ship/SpringSliderPuzzleItem.h"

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
}

namespace Game
{
void SpringSliderPuzzleItem::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    // A locked touch stops here and the slider's handler never sees it.
    if (canSlide)
        PuzzleItemMultiSlider::OnTouchUpdate(touch);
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
    // With a record of another type the lock keeps its current value; the slider's own part has
    // already been passed to the base class.
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        canSlide = s->canSlide;
}
} // namespace Game
