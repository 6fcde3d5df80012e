/*
 * Sends each touch on the item either to the slider or to the camera, and turns the slider's point
 * events into solving and a relayed event. Start has to run first: it fetches the receiver that
 * OnTouchAdded transfers from and hooks OnSlidOverPoint onto the slider. HitsSlider is the shared
 * ray test, used both to route a touch and to decide in CanTouch whether the item can be picked.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemPathSliderHandler, "", "Handler", Game::PuzzleItemPathSlider)
QV_DEFINE_TYPE(Game::PuzzleItemPathSlider, "", "PuzzleItemPathSlider")
{
    t.Method<&PuzzleItemPathSlider::Start>("Start");
    t.Method<&PuzzleItemPathSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPathSlider::OnSlidOverPoint>("OnSlidOverPoint");
    t.Method<&PuzzleItemPathSlider::add_SlidOverPoint>("add_SlidOverPoint");
    t.Method<&PuzzleItemPathSlider::remove_SlidOverPoint>("remove_SlidOverPoint");
}

namespace Game
{
void PuzzleItemPathSlider::Start()
{
    PuzzleItem::Start();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(pathSlider.get()))
    {
        GameDebug::AssertAndWarn(Names::kPathSliderItemNoSlider, get_gameObject());
        return;
    }
    // Through the virtual, so a subclass's override hears the points; never unsubscribed.
    qv::Ref<PuzzleItemPathSlider> self = this;
    qv::Ref<PathSlider::ReachedPointHandler> handler = qv::MakeDelegateFromLambda<PathSlider::ReachedPointHandler>(
        [self](qv::Ref<PathPoint> point) { self->OnSlidOverPoint(point); });
    // Combining keeps the handlers already on the slider. A second Start would add this one again,
    // and each point would then arrive twice.
    pathSlider->ReachedPoint = qv::Combine<PathSlider::ReachedPointHandler>(pathSlider->ReachedPoint, handler);
}

bool PuzzleItemPathSlider::HitsSlider(const TarvoEngine::Ray& ray)
{
    if (!qv::IsLive(pathSlider.get()))
        return false;
    qv::Ref<TarvoEngine::Collider> collider = pathSlider->get_gameObject()->GetComponent<TarvoEngine::Collider>();
    TarvoEngine::RaycastHit hit{};
    // Only this collider is tested, at any distance, so an object in front of the slider does not
    // block the hit.
    return qv::IsLive(collider.get()) && collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity);
}

void PuzzleItemPathSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    TarvoEngine::Ray ray{};
    if (!qv::IsLive(pathSlider.get()) || !qv::IsLive(touchReceiver.get()) || !MainCameraRay(touch, ray))
        return;
    qv::Ref<TouchReceiver> target;
    // A slider that is hit but has no receiver leaves target null: the touch then stays with this
    // item and does not fall back to the camera.
    if (HitsSlider(ray))
        target = pathSlider->get_gameObject()->GetComponent<TouchReceiver>();
    else if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        target = controller->get_CameraTouchReceiver();
    // A slider on the item's own object already holds the touch: handing it over again would
    // raise this message again without end.
    if (qv::IsLive(target.get()) && target.get() != touchReceiver.get())
        touchReceiver->TransferTouch(touch, target);
}

void PuzzleItemPathSlider::OnSlidOverPoint(qv::Ref<PathPoint> point)
{
    // The references themselves are compared, so another component on the same object does not
    // match. The live check keeps an unset solution from matching a null point.
    if (qv::IsLive(solutionPoint.get()) && solutionPoint.get() == point.get())
    {
        Solve();
        if (qv::IsLive(pathSlider.get()))
            pathSlider->ReleaseAllTouches();
    }
    // Read after Solve, so a handler that solving adds or removes already counts for this point.
    qv::Ref<Handler> handlers = SlidOverPoint;
    if (handlers.IsNull())
        return;
    handlers->Invoke(qv::IsLive(point.get()) ? point->get_gameObject() : nullptr);
}

void PuzzleItemPathSlider::OnStateChanged(int32_t newState)
{
    if (newState == 0 && qv::IsLive(pathSlider.get()))
        pathSlider->ReleaseAllTouches();
    PuzzleItem::OnStateChanged(newState);
}

bool PuzzleItemPathSlider::CanTouch(TarvoEngine::Ray ray, int32_t queryKind)
{
    // The base decides first; its refusal spares the ray test.
    return PuzzleItem::CanTouch(ray, queryKind) && HitsSlider(ray);
}
} // namespace Game
