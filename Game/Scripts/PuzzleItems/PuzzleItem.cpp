/*
 * Keeps the solved flag, interaction state and hint choice of a touchable item in step with its
 * collider, its event handlers and the hint manager. SetState overwrites the state and then calls
 * UpdateForState, which compares the old value with the new member; Solve takes the same path when
 * it locks the item. LoadState writes the fields directly and calls UpdateForState without the
 * hint part, so a load raises no event, skips OnStateChanged and tells the hint manager nothing.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <string>

// Scene data: an item's alternative hint lists.
QV_DEFINE_TYPE_FULL(Game::PuzzleItemHintSet, "", "HintSet", &Game::PuzzleItem::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItem::Handler, "", "Handler", Game::PuzzleItem)
QV_DEFINE_TYPE(Game::PuzzleItem, "", "PuzzleItem")
{
    t.Interface<HintProvider>();
    // The scene's starting values.
    t.FieldAttr("solved", &TarvoEngine::SerializeField::s_Type);
    t.FieldAttr("state", &TarvoEngine::SerializeField::s_Type);
    t.Method<&PuzzleItem::Start>("Start");
    t.Method<&PuzzleItem::Solve>("Solve");
    t.Method<&PuzzleItem::Unsolve>("Unsolve");
    t.Method<&PuzzleItem::MarkUnsolved>("MarkUnsolved");
    t.Method<&PuzzleItem::ClearSolved>("ClearSolved");
    t.Method<&PuzzleItem::RaiseLockedTouch>("RaiseLockedTouch");
    t.Method<&PuzzleItem::SetState>("SetState");
    t.Method<&PuzzleItem::SetHintAvailable>("SetHintAvailable");
    t.Method<&PuzzleItem::SetHintSet>("SetHintSet");
    t.Method<&PuzzleItem::GetHintInfo>("GetHintInfo", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&PuzzleItem::add_Solved>("add_Solved");
    t.Method<&PuzzleItem::remove_Solved>("remove_Solved");
    t.Method<&PuzzleItem::add_Unsolved>("add_Unsolved");
    t.Method<&PuzzleItem::remove_Unsolved>("remove_Unsolved");
    t.Method<&PuzzleItem::add_LockedTouch>("add_LockedTouch");
    t.Method<&PuzzleItem::remove_LockedTouch>("remove_LockedTouch");
}

namespace Game
{
void PuzzleItem::Solve()
{
    if (solved)
        return;
    // Set before the event, so a handler that calls Solve again returns at the guard instead of
    // raising Solved a second time.
    solved = true;
    RaiseEvent(Solved, this);
    if (lockWhenSolved)
        SetState(0);
    if (solveSounds.IsNull())
        return;
    for (int32_t i = 0; i < solveSounds->Length(); ++i)
        if (!solveSounds->Data()[i].IsNull())
            SoundPool::PlayClip(solveSounds->Data()[i], nullptr, 1.0f);
}

void PuzzleItem::Unsolve()
{
    if (!solved)
        return;
    solved = false;
    RaiseEvent(Unsolved, this);
}

void PuzzleItem::RaiseLockedTouch()
{
    RaiseEvent(LockedTouch, this);
}

void PuzzleItem::SetState(int32_t newState)
{
    if (newState == state)
        return;
    int32_t old = state;
    state = newState;
    UpdateForState(old, true);
    OnStateChanged(newState);
}

void PuzzleItem::UpdateForState(int32_t oldState, bool refreshHints)
{
    qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    if (qv::IsLive(collider.get()))
    {
        // A state other than 0, 1 or 2 leaves the collider as it was.
        if (state == 0)
            collider->set_enabled(false);
        else if (state == 1 || state == 2)
            collider->set_enabled(true);
    }
    // HasHints looks at the default list alone, so filled hintSets with an empty `hints` do not
    // get the item offered.
    if (!HasHints() || !refreshHints)
        return;
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    if (!qv::IsLive(manager.get()))
        return;
    // Only entering or leaving state 2 matters here: 2 to 1 withdraws the item, 1 to 2 offers it
    // if hintAvailable is set, and 0 to 1 does neither.
    if (oldState == 2 && state != 2)
        manager->RemoveAvailable(this);
    else if (state == 2 && hintAvailable)
        manager->AddAvailable(this);
}

void PuzzleItem::Start()
{
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    if (qv::IsLive(manager.get()))
        manager->Register(this);
    // Passing 0 as the old state makes a scene value of 2 count as a fresh activation, so the item
    // is offered at once.
    UpdateForState(0, true);
}

void PuzzleItem::SetHintAvailable(bool available)
{
    if (available == hintAvailable || !HasHints())
        return;
    // Stored even when there is no live manager or the item is inactive; UpdateForState reads it
    // on the next change to state 2.
    hintAvailable = available;
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    if (!qv::IsLive(manager.get()))
        return;
    if (available && state == 2)
        manager->AddAvailable(this);
    else if (!available && state != 0)
        manager->RemoveAvailable(this);
}

void PuzzleItem::SetHintSet(int32_t index)
{
    int32_t count = HintSetCount();
    GameDebug::Assert(index < count, System::String::FromUtf8("PuzzleItem: hint set " + std::to_string(index) + " of " +
                                                              std::to_string(count) + " on " + get_name()->ToUtf8()));
    // With 3 sets, index 5 becomes 2; with none, index 0 becomes -1, which selects the default
    // list. Negative indexes pass through unchanged.
    hintSetIndex = std::min(index, count - 1);
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    if (qv::IsLive(manager.get()))
        manager->RefreshProvider(this);
}

void PuzzleItem::GetHintInfo(qv::Ref<HintInfo> info)
{
    if (!HasHints())
        return;
    GameDebug::Assert(!info->Filled, QV_STR(u"PuzzleItem: the hint request was already filled"));
    info->Filled = true;
    // A selected set outside the list (possible only through a record) falls back to the default.
    if (hintSetIndex >= 0 && hintSetIndex < HintSetCount() && !hintSets->get_Item(hintSetIndex).IsNull())
        info->Hints = hintSets->get_Item(hintSetIndex)->hints;
    else
        info->Hints = hints;
    info->DelayLevel = hintLevel;
    info->Priority = hintPriority;
}

void PuzzleItem::OnStateChanged(int32_t) {}

void PuzzleItem::OnFaceFocusChanged(bool) {}

bool PuzzleItem::CanTouch(TarvoEngine::Ray ray, int32_t)
{
    if (qv::IsLive(facingReference.get()))
    {
        // Direction from the reference to the item, compared with the ray. For a ray direction of
        // length 1, a threshold of 0.5 accepts rays within 60 degrees of it.
        TarvoEngine::Vector3 to =
            TarvoEngine::Vector3::Normalize(get_transform()->get_position() - facingReference->get_position());
        if (TarvoEngine::Vector3::Dot(to, ray.get_direction()) < facingThreshold)
            return false;
    }
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    bool on = qv::IsLive(goggles.get()) && goggles->IsOn();
    // Mode 1 needs the goggles on, mode 2 needs them off, and other values ignore them. With no
    // live Goggles, mode 1 refuses and mode 2 accepts.
    if (gogglesMode == 1)
        return on;
    if (gogglesMode == 2)
        return !on;
    return true;
}

qv::Ref<SavedState> PuzzleItem::CreateState()
{
    return qv::New<PuzzleItemState>();
}

void PuzzleItem::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<PuzzleItemState> s = qv::As<PuzzleItemState>(record);
    if (s.IsNull())
        return;
    s->Solved = solved;
    s->State = state;
    s->Enabled = get_enabled();
    s->HintSetIndex = hintSetIndex;
    s->HintAvailable = hintAvailable;
}

void PuzzleItem::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<PuzzleItemState> s = qv::As<PuzzleItemState>(record);
    if (s.IsNull())
        return;
    // Checked before the first assignment, so a rejected record changes nothing. An item without
    // sets accepts only -1 here.
    if (s->State < 0 || s->State > 2 || s->HintSetIndex < -1 || s->HintSetIndex >= HintSetCount())
    {
        TarvoEngine::Debug::LogError(
            System::String::FromUtf8("PuzzleItem: the saved record of " + GetKey()->ToUtf8() + " holds state " +
                                     std::to_string(s->State) + " and hint set " + std::to_string(s->HintSetIndex) +
                                     " of " + std::to_string(HintSetCount()) + "; the item keeps its state"),
            this);
        return;
    }
    solved = s->Solved;
    int32_t old = state;
    state = s->State;
    // Runs after `state` is assigned because it sets the collider from the member. The hint fields
    // follow later, which is harmless to this call since `false` makes it return before reading
    // them.
    UpdateForState(old, false);
    set_enabled(s->Enabled);
    hintSetIndex = s->HintSetIndex;
    hintAvailable = s->HintAvailable;
}
} // namespace Game
