/*
 * Runs a keypad as a small state machine in `mode`: 0 locked, 1 taking input, 2 showing a result.
 * Start builds one record per key, and touches change only the record's state; Update later turns
 * the transforms towards the pose that state asks for. Enter compares the records with the
 * patterns and hands the outcome to ShowResult, which parks the index in pendingSolution until
 * Update's timer runs out and the event is raised. Start must come before touches and before
 * LoadState, because it creates the records and overwrites the mode.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPatternKeypad.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemPatternKeypadKey, Game::PuzzleItemPatternKeypad, "Key") {}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemPatternKeypadSolution, Game::PuzzleItemPatternKeypad, "Solution") {}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemPatternKeypadState, Game::PuzzleItemPatternKeypad, "State") {}
QV_DEFINE_TYPE(Game::PatternKeypadEventArgs, "", "PatternKeypadEventArgs")
{
    t.Method<&PatternKeypadEventArgs::get_SolutionIndex>("get_SolutionIndex");
}
QV_DEFINE_NESTED_DELEGATE(Game::PatternKeypadSolutionEnteredHandler, "", "SolutionEnteredHandler",
                          Game::PuzzleItemPatternKeypad)
QV_DEFINE_NESTED_DELEGATE(Game::PatternKeypadPressedWhileLockedHandler, "", "PressedWhileLockedHandler",
                          Game::PuzzleItemPatternKeypad)
QV_DEFINE_TYPE(Game::PuzzleItemPatternKeypad, "", "PuzzleItemPatternKeypad")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Pattern Keypad");
    t.FieldAttr("SolutionEntered", &TarvoEngine::TooltipAttribute::s_Type, "Solution Entered");
    t.FieldAttr("PressedWhileLocked", &TarvoEngine::TooltipAttribute::s_Type, "Pressed While Locked");
    t.Method<&PuzzleItemPatternKeypad::Start>("Start");
    t.Method<&PuzzleItemPatternKeypad::Update>("Update");
    t.Method<&PuzzleItemPatternKeypad::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPatternKeypad::SetSolutionAvailable>("SetSolutionAvailable");
    t.Method<&PuzzleItemPatternKeypad::SetInputLocked>("SetInputLocked");
    t.Method<&PuzzleItemPatternKeypad::add_SolutionEntered>("add_SolutionEntered");
    t.Method<&PuzzleItemPatternKeypad::remove_SolutionEntered>("remove_SolutionEntered");
    t.Method<&PuzzleItemPatternKeypad::add_PressedWhileLocked>("add_PressedWhileLocked");
    t.Method<&PuzzleItemPatternKeypad::remove_PressedWhileLocked>("remove_PressedWhileLocked");
}

namespace Game
{
using TarvoEngine::Quaternion;

qv::Ref<PatternKeypadEventArgs> PatternKeypadEventArgs::Make(int32_t index)
{
    qv::Ref<PatternKeypadEventArgs> args = qv::New<PatternKeypadEventArgs>();
    args->solutionIndex = index;
    return args;
}

// Gives null for a dead component as well as for a missing or dead collider, so callers need only
// one null test.
qv::Ref<TarvoEngine::Collider> PuzzleItemPatternKeypad::ColliderOf(const qv::Ref<TarvoEngine::Component>& on)
{
    if (!qv::IsLive(on.get()))
        return nullptr;
    qv::Ref<TarvoEngine::Collider> collider = on->get_gameObject()->GetComponent<TarvoEngine::Collider>();
    return qv::IsLive(collider.get()) ? collider : nullptr;
}

void PuzzleItemPatternKeypad::Start()
{
    PuzzleItem::Start();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    keyRecords = qv::New<PatternKeyRecordList>();
    // Empty entries get a record too, which keeps records and keys at the same indexes. Such a
    // record has no transform, so Update passes over it and Matches expects it to be up.
    for (int32_t i = 0; !keys.IsNull() && i < keys->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Transform> key = keys->get_Item(i);
        qv::Ref<Key> record = qv::New<Key>();
        record->settled = true;
        if (!qv::IsLive(key.get()))
            GameDebug::AssertAndWarn("PuzzleItemPatternKeypad: an empty key entry on ", get_gameObject());
        else
        {
            record->transform = key;
            // Poses are computed from this rotation and not from the current one, so repeated
            // presses add up no error. The key must therefore be in its up position when Start
            // runs.
            record->restRotation = key->get_localRotation();
            if (ColliderOf(key).IsNull())
                GameDebug::AssertAndWarn("PuzzleItemPatternKeypad: a key without a collider is never hit on ",
                                         key->get_gameObject());
        }
        keyRecords->Add(record);
    }
    if (!qv::IsLive(enterButton.get()))
        GameDebug::AssertAndWarn("PuzzleItemPatternKeypad: no enter button on ", get_gameObject());
    else if (ColliderOf(enterButton).IsNull())
        GameDebug::AssertAndWarn("PuzzleItemPatternKeypad: an enter button without a collider is never hit on ",
                                 enterButton->get_gameObject());
    mode = startLocked ? 0 : 1;
}

qv::Ref<PuzzleItemPatternKeypadKey> PuzzleItemPatternKeypad::RecordOf(const qv::Ref<TarvoEngine::Transform>& key) const
{
    for (int32_t i = 0; !keyRecords.IsNull() && i < keyRecords->get_Count(); ++i)
    {
        qv::Ref<Key> record = keyRecords->get_Item(i);
        // Records without a transform are passed over, otherwise a null key would find the record
        // of an empty entry.
        if (!record->transform.IsNull() && record->transform.get() == key.get())
            return record;
    }
    return nullptr;
}

int32_t PuzzleItemPatternKeypad::KeyState(const qv::Ref<TarvoEngine::Transform>& key) const
{
    qv::Ref<Key> record = RecordOf(key);
    return record.IsNull() ? -1 : record->state;
}

// A touch that hits the enter button or a usable key ends here and stays with this item.
// Everything else, including a touch that gives no camera ray, falls through to the transfer at
// the end.
void PuzzleItemPatternKeypad::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (TarvoEngine::Ray ray{}; MainCameraRay(touch, ray))
    {
        auto hits = [&](const qv::Ref<TarvoEngine::Component>& on)
        {
            qv::Ref<TarvoEngine::Collider> collider = ColliderOf(on);
            TarvoEngine::RaycastHit hit{};
            return !collider.IsNull() && collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity);
        };
        // Tested before the keys and also in mode 0, since Enter itself answers a press while
        // locked.
        if (mode != 2 && hits(enterButton))
        {
            Enter();
            return;
        }
        // The mode test in the loop condition skips the keys entirely while locked, so touches on
        // them go to the camera. The first key in list order that the ray hits takes the touch,
        // even if another is nearer.
        for (int32_t i = 0; mode == 1 && !keys.IsNull() && i < keys->get_Count(); ++i)
        {
            qv::Ref<TarvoEngine::Transform> key = keys->get_Item(i);
            if (!hits(key))
                continue;
            // 1 - state swaps 0 and 1. A key still in the error pose is left alone, as 1 - 2 would
            // give -1, a value no pose stands for.
            if (qv::Ref<Key> record = RecordOf(key); !record.IsNull() && record->state <= 1)
            {
                record->state = 1 - record->state;
                // Wakes the key in Update, which ignores settled records.
                record->settled = false;
            }
            if (!pressClip.IsNull())
                SoundPool::PlayClip(pressClip, nullptr, 1.0f);
            return;
        }
    }
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<TouchReceiver> cameraReceiver =
        qv::IsLive(controller.get()) ? controller->get_CameraTouchReceiver() : nullptr;
    if (qv::IsLive(touchReceiver.get()) && !cameraReceiver.IsNull())
        touchReceiver->TransferTouch(touch, cameraReceiver);
}

void PuzzleItemPatternKeypad::SetSolutionAvailable(int32_t index, bool available)
{
    // A null pattern entry is ignored like a bad index. The flag is read only in Enter, so a
    // result already showing is not affected.
    if (index >= 0 && index < PatternCount() && !solutions->Data()[index].IsNull())
        solutions->Data()[index]->available = available;
}

// Compares every record, so an extra key down fails as surely as a missing one. With keys A, B, C
// and the pattern A, C the states must be 1, 0, 1; if B is down as well, the loop returns false at
// B. A pattern without keys matches when all keys are up.
bool PuzzleItemPatternKeypad::Matches(const qv::Ref<Solution>& pattern) const
{
    for (int32_t i = 0; !keyRecords.IsNull() && i < keyRecords->get_Count(); ++i)
    {
        qv::Ref<Key> record = keyRecords->get_Item(i);
        bool wanted = false;
        for (int32_t k = 0; !record->transform.IsNull() && !pattern->keys.IsNull() && k < pattern->keys->Length(); ++k)
            wanted = wanted || pattern->keys->Data()[k].get() == record->transform.get();
        if (record->state != (wanted ? 1 : 0))
            return false;
    }
    return true;
}

void PuzzleItemPatternKeypad::Enter()
{
    if (mode == 0)
    {
        RaiseEvent(PressedWhileLocked, this, [] { return PatternKeypadEventArgs::Make(-1); });
        return;
    }
    // When several available patterns match, the lowest index wins. An unavailable one is passed
    // over and does not block a later match.
    for (int32_t i = 0; i < PatternCount(); ++i)
    {
        qv::Ref<Solution> pattern = solutions->Data()[i];
        if (!pattern.IsNull() && pattern->available && Matches(pattern))
        {
            ShowResult(i, 1, successClip);
            return;
        }
    }
    // The index -1 makes Update reset the keys without raising SolutionEntered.
    ShowResult(-1, 2, failClip);
}

// Sets only the wanted pose; clearing settled is what lets Update turn the keys there over the
// next frames.
void PuzzleItemPatternKeypad::SetAllKeys(int32_t keyState)
{
    for (int32_t i = 0; !keyRecords.IsNull() && i < keyRecords->get_Count(); ++i)
    {
        keyRecords->get_Item(i)->state = keyState;
        keyRecords->get_Item(i)->settled = false;
    }
}

void PuzzleItemPatternKeypad::ShowResult(int32_t solution, int32_t keyState,
                                         const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    pendingSolution = solution;
    SetAllKeys(keyState);
    // Mode 2 shuts out keys and enter button until Update has counted resultTimer down.
    mode = 2;
    resultTimer = resultTime;
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

void PuzzleItemPatternKeypad::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (mode == 2)
    {
        resultTimer -= dt;
        // Reaching exactly zero is not enough. With resultTime 2 and frames of 0.5 s the timer
        // goes 1.5, 1, 0.5, 0, -0.5, so the result ends on the fifth frame.
        if (resultTimer < 0.0f)
        {
            SetAllKeys(0);
            mode = 1;
            // Keys, mode and pendingSolution are all reset before the event goes out, so a handler
            // finds the keypad ready for input, and a lock it sets is not overwritten here. The
            // index is copied first because the field is cleared.
            const int32_t entered = pendingSolution;
            pendingSolution = -1;
            if (entered != -1)
                RaiseEvent(SolutionEntered, this, [entered] { return PatternKeypadEventArgs::Make(entered); });
        }
    }
    for (int32_t i = 0; !keyRecords.IsNull() && i < keyRecords->get_Count(); ++i)
    {
        qv::Ref<Key> record = keyRecords->get_Item(i);
        if (record->settled || !qv::IsLive(record->transform.get()))
            continue;
        const float angle = record->state == 2 ? errorAngle : record->state == 1 ? pressedAngle : 0.0f;
        // Multiplying on the right applies the turn in the key's own resting frame, so `axis` is
        // relative to the key and not to its parent.
        const Quaternion target = record->restRotation * Quaternion::AngleAxis(angle, axis);
        // Each frame covers a share of the remaining turn, so the key slows as it arrives: at 0.02
        // s per frame the share is 0.06.
        const Quaternion now = Quaternion::Lerp(record->transform->get_localRotation(), target, 3.0f * dt);
        record->transform->set_localRotation(now);
        // The dot product is the cosine of half the angle between the two, so a key settles about
        // 1.6 degrees from its target and is then left there until its state changes.
        if (Quaternion::Dot(target, now) > 0.9999f)
            record->settled = true;
    }
}

qv::Ref<SavedState> PuzzleItemPatternKeypad::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemPatternKeypad::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->mode = mode;
    s->available = qv::New<BoolFlagList>();
    // A null pattern is written as false and not skipped, so that each flag keeps its pattern's
    // index.
    for (int32_t i = 0; i < PatternCount(); ++i)
        s->available->Add(!solutions->Data()[i].IsNull() && solutions->Data()[i]->available);
}

void PuzzleItemPatternKeypad::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // No timer or key states are in the record. If mode 2 is restored while resultTimer is still
    // at its initial 0, the next Update with time passing ends the result.
    mode = s->mode;
    if (mode < 0 || mode > 2)
    {
        // For example, 7 becomes 2 and -3 becomes 0.
        mode = TarvoEngine::Mathf::Clamp(mode, 0, 2);
        GameDebug::AssertAndWarn("PuzzleItemPatternKeypad: a saved mode outside 0-2 is clamped on ", get_gameObject());
    }
    const int32_t saved = s->available.IsNull() ? 0 : s->available->get_Count();
    if (saved != PatternCount())
        GameDebug::AssertAndWarn("PuzzleItemPatternKeypad: the saved pattern flags do not match the patterns on ",
                                 get_gameObject());
    // Stops at the shorter list: with 3 saved flags and 5 patterns, the last two keep the
    // availability they have now.
    for (int32_t i = 0; i < saved && i < PatternCount(); ++i)
        if (!solutions->Data()[i].IsNull())
            solutions->Data()[i]->available = s->available->get_Item(i);
}
} // namespace Game
