#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemPathSliderHandler, "", "Handler", Game::PuzzleItemPathSlider)
QV_DEFINE_TYPE(Game::PuzzleItemPathSlider, "", "PuzzleItemPathSlider")
{
    t.Method<&PuzzleItemPathSlider::Start>("Start");
    t.Method<&PuzzleItemPathSlider::OnSlidOverPoint>("OnSlidOverPoint");
    t.Method<&PuzzleItemPathSlider::add_SlidOverPoint>("add_SlidOverPoint");
    t.Method<&PuzzleItemPathSlider::remove_SlidOverPoint>("remove_SlidOverPoint");
}

namespace Game
{
void PuzzleItemPathSlider::Start()
{
    PuzzleItem::Start();
    if (!qv::IsLive(pathSlider.get()))
    {
        GameDebug::AssertAndWarn(Names::kPathSliderItemNoSlider, get_gameObject());
        return;
    }
    // Through the virtual, so a subclass's override hears the points; never unsubscribed.
    qv::Ref<PuzzleItemPathSlider> self = this;
    qv::Ref<PathSlider::ReachedPointHandler> handler = qv::MakeDelegateFromLambda<PathSlider::ReachedPointHandler>(
        [self](qv::Ref<PathPoint> point) { self->OnSlidOverPoint(point); });
    pathSlider->ReachedPoint = qv::Combine<PathSlider::ReachedPointHandler>(pathSlider->ReachedPoint, handler);
}

void PuzzleItemPathSlider::OnSlidOverPoint(qv::Ref<PathPoint> point)
{
    qv::Ref<Handler> handlers = SlidOverPoint;
    if (handlers.IsNull())
        return;
    handlers->Invoke(qv::IsLive(point.get()) ? point->get_gameObject() : nullptr);
}
} // namespace Game
