/*
 * Turns touch messages into a moved transform, a sound and a notification for two kinds of button.
 * Start has to run before the first release, because it records the rest pose that a release
 * writes back. A press changes the pose relative to the current one while a release writes the
 * recorded one, so repeated presses leave no drift once the button is let go.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"

#include "Game/Camera/SoundPool.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemButton, "", "PuzzleItemButton")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Button");
    t.FieldAttr("Pressed", &TarvoEngine::TooltipAttribute::s_Type, "Button pressed");
    t.FieldAttr("Released", &TarvoEngine::TooltipAttribute::s_Type, "Button released");
    t.Method<&PuzzleItemButton::Start>("Start");
    t.Method<&PuzzleItemButton::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemButton::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemButton::IsPressed>("IsPressed");
    t.Method<&PuzzleItemButton::add_Pressed>("add_Pressed");
    t.Method<&PuzzleItemButton::remove_Pressed>("remove_Pressed");
    t.Method<&PuzzleItemButton::add_Released>("add_Released");
    t.Method<&PuzzleItemButton::remove_Released>("remove_Released");
}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemButtonLeveredCallback, "", "Callback", Game::PuzzleItemButtonLevered)
QV_DEFINE_TYPE(Game::PuzzleItemButtonLevered, "", "PuzzleItemButtonLevered")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Button Levered");
    t.Method<&PuzzleItemButtonLevered::Start>("Start");
    t.Method<&PuzzleItemButtonLevered::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemButtonLevered::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// An unset clip means silence, so the sound fields may stay empty.
void PlayOnce(const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}
} // namespace

void PuzzleItemButton::Start()
{
    PuzzleItem::Start();
    restPosition = get_transform()->get_localPosition();
}

void PuzzleItemButton::OnTouchAdded(qv::Ref<TouchInfo>)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The axis is given in the button's own frame; the local rotation turns it into the parent's
    // frame, which localPosition uses. With no rotation, axis (0, 1, 0) and distance 0.5, a button
    // at y 2 moves to y 2.5.
    const TarvoEngine::Vector3 offset = (t->get_localRotation() * pressAxis) * pressDistance;
    t->set_localPosition(t->get_localPosition() + offset);
    PlayOnce(pressSound);
    RaiseEvent(Pressed, this);
    isPressed = true;
}

void PuzzleItemButton::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    ReleaseButton(solveOnRelease);
}

// Solving, when asked for, comes before Released, so handlers of that event run after Solve. The
// flag is cleared last, so IsPressed still answers true inside them.
void PuzzleItemButton::ReleaseButton(bool solve)
{
    get_transform()->set_localPosition(restPosition);
    PlayOnce(releaseSound);
    if (solve)
        Solve();
    RaiseEvent(Released, this);
    isPressed = false;
}

void PuzzleItemButtonLevered::Start()
{
    PuzzleItem::Start();
    restRotation = get_transform()->get_localRotation();
}

void PuzzleItemButtonLevered::Press()
{
    get_transform()->Rotate(tiltAxis, tiltAngle, TarvoEngine::Space::Self);
    PlayOnce(pressSound);
}

void PuzzleItemButtonLevered::Release()
{
    get_transform()->set_localRotation(restRotation);
    PlayOnce(releaseSound);
    // One load into a local reference, so the null test and the call use the same delegate even if
    // the field changes in between.
    qv::Ref<Callback> callback = std::atomic_ref<qv::Ref<Callback>>(Released).load(std::memory_order_acquire);
    if (!callback.IsNull())
        callback->Invoke();
}
} // namespace Game
