/*
 * Turns touches into a velocity, and in Update moves the piece by it, finds the nearest notch,
 * glides a released piece towards it and records visits to the two trigger notches. Start takes
 * the place where the piece stands as notch 0, so LoadState has to come after it: a position
 * restored earlier would be mistaken for notch 0 and then overwritten. The flag usable, set in
 * Start, keeps Update from dividing by a spacing that was never computed.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemDarianNotchedSlider.h"

#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemDarianNotchedSliderState, "", Game::Names::kPuzzleItemDarianNotchedSliderStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemDarianNotchedSlider, "", Game::Names::kPuzzleItemDarianNotchedSliderClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Darian Notched Slider");
    t.Method<&PuzzleItemDarianNotchedSlider::Start>("Start");
    t.Method<&PuzzleItemDarianNotchedSlider::Update>("Update");
    t.Method<&PuzzleItemDarianNotchedSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemDarianNotchedSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemDarianNotchedSlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemDarianNotchedSlider::get_Displacement>("get_Displacement");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemDarianNotchedSlider::Start()
{
    PuzzleItem::Start();
    axis = Vector3::Normalize(axis);
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    slideAxis = t->get_localRotation() * axis;
    placedPosition = startPosition = t->get_localPosition();
    // Found first: a disabled slider still hands its touches back.
    receiver = get_gameObject()->GetComponent<TouchReceiver>();
    // The spacing divides every notch test.
    usable = notchCount >= 2 && length > 0.0f && std::isfinite(length);
    if (!usable)
    {
        GameDebug::AssertAndWarnNaming(this, Names::kTriggerSliderBadTrack);
        set_enabled(false);
        return;
    }
    // There is one gap fewer than there are notches: 3 notches over a length of 2 lie 1 apart, and
    // startNotch 1 puts the piece in the middle.
    notchSpacing = length / float(notchCount - 1);
    endPosition = startPosition + slideAxis * length;
    t->set_localPosition(startPosition + slideAxis * (float(startNotch) * notchSpacing));
    slideSource = SoundPool::AddLoopSource(get_gameObject(), slideSound);
}

float PuzzleItemDarianNotchedSlider::Along(Vector3 localPosition) const
{
    return Vector3::Dot(localPosition - startPosition, slideAxis);
}

int32_t PuzzleItemDarianNotchedSlider::NearestNotch(float along) const
{
    // Adding a half rounds to the nearest notch: at a spacing of 1, travel 1.4 gives 1 and 1.6
    // gives 2. The result is not clamped to the notch count.
    return qv::FloatToInt32(double(along / notchSpacing + 0.5f));
}

Vector3 PuzzleItemDarianNotchedSlider::get_Displacement()
{
    return get_transform()->get_localPosition() - startPosition;
}

void PuzzleItemDarianNotchedSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (!get_enabled() || !usable)
    {
        if (qv::IsLive(receiver.get()))
            receiver->ReleaseTouch(touch);
        return;
    }
    velocity = Vector3::get_zero();
    if (qv::IsLive(slideSource.get()))
        slideSource->Play();
}

void PuzzleItemDarianNotchedSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (usable)
        NotchedSlider::AxisDragVelocity(get_transform(), slideAxis, touch, velocity);
}

// Empty because Update sees the release in the receiver's touch count; the velocity from the drag
// is left in place.
void PuzzleItemDarianNotchedSlider::OnTouchRemoved(qv::Ref<TouchInfo>) {}

// Runs again on every frame the piece stays within tolerance of the notch. A null object, or one
// without a VisibilityController, is passed over.
void PuzzleItemDarianNotchedSlider::Trigger(const qv::Ref<TarvoEngine::GameObject>& show,
                                            const qv::Ref<TarvoEngine::GameObject>& hide)
{
    for (const auto& [object, visible] : {std::pair{show, true}, std::pair{hide, false}})
    {
        if (!qv::IsLive(object.get()))
            continue;
        qv::Ref<VisibilityController> controller = object->GetComponent<VisibilityController>();
        if (qv::IsLive(controller.get()))
            controller->SetVisible(visible);
    }
}

void PuzzleItemDarianNotchedSlider::Update()
{
    if (!usable)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    Vector3 position = t->get_localPosition();
    // Taken before the move, so the click sounds once, in the frame that crosses the midpoint
    // between two notches.
    const int32_t before = NearestNotch(Along(position));
    position = position + velocity * dt;
    t->set_localPosition(position);
    // The notch tests below use the travel after the move, before this frame's snap and stops.
    const float d = Along(position);
    const int32_t n = NearestNotch(d);
    if (n != before && qv::IsLive(notchSound.get()))
        SoundPool::PlayClip(notchSound, nullptr, 1.0f);

    const bool held = qv::IsLive(receiver.get()) && receiver->get_TouchCount() > 0;
    // The glide covers a share of the remaining gap: at a frame time of 0.02 that is a fifth, so a
    // gap of 0.5 shrinks to 0.4.
    if (!held)
        t->set_localPosition(
            Vector3::Lerp(position, startPosition + slideAxis * (float(n) * notchSpacing), 10.0f * dt));
    NotchedSlider::StopAtEnds(t, slideAxis, d, length, startPosition, endPosition, velocity);

    NotchedSlider::FollowSlideLoop(slideSource, velocity, held, slideSoundSpeed);

    // A held piece counts too, so dragging onto a notch is enough. With a spacing of 1 and the
    // default tolerance, travel 1.05 is on notch 1 and 1.2 is not.
    if (std::fabs(d - float(n) * notchSpacing) <= notchTolerance)
    {
        if (n == notchA)
        {
            Trigger(showAtA, hideAtA);
            reachedA = true;
        }
        if (n == notchB)
        {
            Trigger(showAtB, hideAtB);
            reachedB = true;
        }
    }
    // Update never clears the flags, so this repeats every frame after solving: new touches are
    // let go again, while the glide, which does not use velocity, still brings the piece to its
    // notch.
    if (reachedA && reachedB)
    {
        velocity = Vector3::get_zero();
        Solve();
        if (qv::IsLive(receiver.get()))
            receiver->ReleaseAllTouches();
    }
}

qv::Ref<SavedState> PuzzleItemDarianNotchedSlider::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemDarianNotchedSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->localPosition = get_transform()->get_localPosition();
    s->reachedA = reachedA;
    s->reachedB = reachedB;
}

void PuzzleItemDarianNotchedSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    if (TarvoEngine::IsFinite(s->localPosition))
        get_transform()->set_localPosition(s->localPosition);
    else
        GameDebug::AssertAndWarnNaming(this, Names::kTriggerSliderBadRecord);
    // The flags are taken even when the position was refused; if both are set, the next Update of
    // a usable slider solves the item again.
    reachedA = s->reachedA;
    reachedB = s->reachedB;
}
} // namespace Game
