/*
 * Runs a panel of latching keys from touch to verdict. A touch is cast against the keys' colliders
 * and either presses one key or is offered to the camera's receiver. PressKey toggles the key in
 * pressedKeys, and each new key down leads to CheckSolution, which solves the item or clears the
 * entry through virtual steps a subclass can replace. pressedKeys is the record of which keys
 * stand displaced, so the list and MoveKey must change together.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemKeypad.h"

#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemKeypadState, Game::PuzzleItemKeypad, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemKeypad, "", "PuzzleItemKeypad")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Keypad");
    t.Method<&PuzzleItemKeypad::Start>("Start");
    t.Method<&PuzzleItemKeypad::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemKeypad::SetSolutionAvailable>("SetSolutionAvailable");
    t.Method<&PuzzleItemKeypad::PressKey>("PressKey");
    t.Method<&PuzzleItemKeypad::CheckSolution>("CheckSolution");
}

namespace Game
{
void PuzzleItemKeypad::Start()
{
    StartKeys();
}

void PuzzleItemKeypad::StartKeys()
{
    pressedKeys = qv::New<KeypadKeyList>();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    for (int32_t i = 0; !keys.IsNull() && i < keys->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Component> key = keys->get_Item(i);
        // The empty entry is tested first because KeyCollider returns null for it as well, and
        // only a live key has an object to name.
        if (!qv::IsLive(key.get()))
            GameDebug::AssertAndWarn("PuzzleItemKeypad: an empty key entry on ", get_gameObject());
        else if (KeyCollider(key).IsNull())
            GameDebug::AssertAndWarn("PuzzleItemKeypad: a key without a collider is never hit on ",
                                     key->get_gameObject());
    }
}

qv::Ref<TarvoEngine::Collider> PuzzleItemKeypad::KeyCollider(const qv::Ref<TarvoEngine::Component>& key) const
{
    if (!qv::IsLive(key.get()))
        return nullptr;
    qv::Ref<TarvoEngine::Collider> collider = key->get_gameObject()->GetComponent<TarvoEngine::Collider>();
    return qv::IsLive(collider.get()) ? collider : nullptr;
}

void PuzzleItemKeypad::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (TarvoEngine::Ray ray{}; !keys.IsNull() && MainCameraRay(touch, ray))
    {
        for (int32_t i = 0; i < keys->get_Count(); ++i)
        {
            qv::Ref<TarvoEngine::Component> key = keys->get_Item(i);
            qv::Ref<TarvoEngine::Collider> collider = KeyCollider(key);
            TarvoEngine::RaycastHit hit{};
            // Each collider is tested alone, so list order decides and not distance: where two
            // keys overlap on screen, the earlier entry wins even if it lies behind. Returning
            // after the press keeps the touch from the camera.
            if (!collider.IsNull() && collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity))
            {
                PressKey(key);
                return;
            }
        }
    }
    OnKeysMissed(touch);
}

void PuzzleItemKeypad::OnKeysMissed(qv::Ref<TouchInfo> touch)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<TouchReceiver> camera = qv::IsLive(controller.get()) ? controller->get_CameraTouchReceiver() : nullptr;
    if (qv::IsLive(touchReceiver.get()) && !camera.IsNull())
        touchReceiver->TransferTouch(touch, camera);
}

bool PuzzleItemKeypad::IsKeyDown(const qv::Ref<TarvoEngine::Component>& key) const
{
    return !pressedKeys.IsNull() && pressedKeys->Contains(key);
}

void PuzzleItemKeypad::PressKey(qv::Ref<TarvoEngine::Component> key)
{
    if (!qv::IsLive(key.get()))
        return;
    if (pressedKeys.IsNull())
        pressedKeys = qv::New<KeypadKeyList>();
    if (pressedKeys->Contains(key))
    {
        pressedKeys->Remove(key);
        MoveKey(key, false);
        PlaySound(releaseSound);
        return;
    }
    // Added before the check so that this key counts. With a three-key solution the first two
    // presses end in CheckSolution's early return and the third is judged; a rejection pops this
    // key up before its press sound plays.
    pressedKeys->Add(key);
    MoveKey(key, true);
    CheckSolution();
    PlaySound(pressSound);
}

void PuzzleItemKeypad::CheckSolution()
{
    if (!IsEntryComplete())
        return;
    // The right keys are rejected like wrong ones while CanSolve is false.
    if (CanSolve() && IsSolutionEntered())
    {
        Solve();
        PlaySound(correctSound);
        return;
    }
    RejectEntry();
}

bool PuzzleItemKeypad::IsEntryComplete()
{
    // An empty solution wants 0 keys, so a press, which makes the count at least 1, does not
    // complete it.
    const int32_t wanted = solution.IsNull() ? 0 : solution->get_Count();
    return !pressedKeys.IsNull() && pressedKeys->get_Count() == wanted;
}

bool PuzzleItemKeypad::IsSolutionEntered()
{
    // Relies on IsEntryComplete having matched the counts: with distinct solution entries, all of
    // them down leaves no room for an extra key.
    for (int32_t i = 0; !solution.IsNull() && i < solution->get_Count(); ++i)
        if (!IsKeyDown(solution->get_Item(i)))
            return false;
    return true;
}

void PuzzleItemKeypad::RejectEntry()
{
    // Keys move before the list is cleared, since afterwards nothing tells which were down and
    // they would stay sunk.
    for (int32_t i = 0; !pressedKeys.IsNull() && i < pressedKeys->get_Count(); ++i)
        MoveKey(pressedKeys->get_Item(i), false);
    if (!pressedKeys.IsNull())
        pressedKeys->Clear();
    PlaySound(wrongSound);
}

void PuzzleItemKeypad::MoveKey(const qv::Ref<TarvoEngine::Component>& key, bool down)
{
    qv::Ref<TarvoEngine::Transform> t = key->get_transform();
    // The step is relative, so each move down needs exactly one move up or the key drifts.
    // pressDirection is not normalised: (0, 0, 2) with a depth of 0.01 travels 0.02 in the
    // parent's space.
    const TarvoEngine::Vector3 step = pressDirection * pressDepth;
    t->set_localPosition(down ? t->get_localPosition() + step : t->get_localPosition() - step);
    qv::Ref<TarvoEngine::Animation> animation = key->get_gameObject()->GetComponent<TarvoEngine::Animation>();
    if (!qv::IsLive(animation.get()))
        return;
    qv::Ref<TarvoEngine::AnimationState> first = GameUtil::FirstAnimationState(animation);
    if (first.IsNull())
        return;
    animation->Play(first->get_name());
    first->set_speed(down ? 1.0f : -1.0f);
    // Played backwards from time 0 there would be nothing left to show, so a release starts at the
    // clip's end.
    if (!down)
        first->set_time(first->get_length());
}

void PuzzleItemKeypad::PlaySound(const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

qv::Ref<SavedState> PuzzleItemKeypad::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemKeypad::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->solutionAvailable = solutionAvailable;
}

void PuzzleItemKeypad::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    // A record of another type leaves solutionAvailable as it is.
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        solutionAvailable = s->solutionAvailable;
}
} // namespace Game
