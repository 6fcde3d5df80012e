/*
 * Registers the two key components and moves their transforms on press and release. Each Start
 * records the rest pose in local space, and Release writes that pose back instead of undoing the
 * press, so Start has to run before the first Release. Press works relative to the current pose,
 * which is why repeated presses add up while one release clears them all. Listeners of both
 * classes are called through one shared helper that tolerates an empty delegate field.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriterButton.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemTypewriterButtonCallback, "", "Callback", Game::PuzzleItemTypewriterButton)
QV_DEFINE_TYPE(Game::PuzzleItemTypewriterButton, "", Game::Names::kPuzzleItemTypewriterButtonClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Typewriter Button");
    t.Method<&PuzzleItemTypewriterButton::Start>("Start");
    t.Method<&PuzzleItemTypewriterButton::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTypewriterButton::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTypewriterButton::OnRelayBegin>("OnRelayBegin", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTypewriterButton::OnRelayEnd>("OnRelayEnd", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PuzzleItemTypewriterHammerButton, "", Game::Names::kPuzzleItemTypewriterHammerButtonClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Typewriter Hammer Button");
    t.Method<&PuzzleItemTypewriterHammerButton::Start>("Start");
    t.Method<&PuzzleItemTypewriterHammerButton::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTypewriterHammerButton::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTypewriterHammerButton::OnRelayBegin>("OnRelayBegin", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTypewriterHammerButton::OnRelayEnd>("OnRelayEnd", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// The field is read once into a local, so the null test and the call see the same delegate even if
// the field is changed in between, by a listener or by another thread.
void InvokeKeyCallback(qv::Ref<PuzzleItemTypewriterButtonCallback>& list)
{
    using Ref = qv::Ref<PuzzleItemTypewriterButtonCallback>;
    if (Ref callback = std::atomic_ref<Ref>(list).load(std::memory_order_acquire); !callback.IsNull())
        callback->Invoke();
}
} // namespace

void PuzzleItemTypewriterButton::Start()
{
    PuzzleItem::Start();
    restPosition = get_transform()->get_localPosition();
}

void PuzzleItemTypewriterButton::Press()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // pressDirection is in the key's own frame and is turned into the parent's space, where
    // localPosition lives. It isn't normalised: with no rotation, (0, -1, 0) and 0.5 lower the key
    // by 0.5, while (0, -2, 0) lowers it by 1.
    t->set_localPosition(t->get_localPosition() + (t->get_localRotation() * pressDirection) * pressDistance);
    InvokeKeyCallback(Pressed);
}

void PuzzleItemTypewriterButton::Release()
{
    get_transform()->set_localPosition(restPosition);
}

void PuzzleItemTypewriterHammerButton::Start()
{
    PuzzleItem::Start();
    if (!qv::IsLive(hammer.get()))
        GameDebug::AssertAndWarn(Names::kTypewriterHammerKeyNoHammer, get_gameObject());
    // Recorded even without a hammer, because such a key still tilts and has to come back.
    restRotation = get_transform()->get_localRotation();
}

void PuzzleItemTypewriterHammerButton::Press()
{
    if (blocked)
        return;
    get_transform()->Rotate(pressAxis, pressAngle, TarvoEngine::Space::Self);
    if (!pressSounds.IsNull() && pressSounds->get_Count() > 0)
        SoundPool::PlayClip(TarvoEngine::RandomElement(pressSounds), nullptr, 1.0f);
    if (qv::IsLive(hammer.get()))
        hammer->Swing();
}

void PuzzleItemTypewriterHammerButton::Release()
{
    // Assigned outright: two presses of 20 degrees tilt the key by 40, and a single release still
    // brings it to rest.
    get_transform()->set_localRotation(restRotation);
    if (!releaseSound.IsNull())
        SoundPool::PlayClip(releaseSound, nullptr, 1.0f);
    // Listeners run before the hammer is told to return, so they can still act on the strike.
    InvokeKeyCallback(Released);
    // A hammer that never swung starts its return at once; the typewriter counts that as no strike.
    if (qv::IsLive(hammer.get()))
        hammer->Return();
}
} // namespace Game
