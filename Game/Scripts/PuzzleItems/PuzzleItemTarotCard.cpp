/*
 * Links cards and slots in both directions: a slot's occupant names its card, and the card's slot
 * names that slot. DropIntoSlot and LoadState make the link; OnTouchAdded and ReturnToStart break
 * it. Where the two sides disagree the occupant decides, and LateUpdate clears the card's side. A
 * touch runs from OnTouchAdded, which stores the grabbed point, through OnTouchUpdate, which moves
 * the card, to OnTouchRemoved, which drops it. Placing code sets only the link; LateUpdate then
 * moves the card onto the box.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

// Scene data: the area's slots.
QV_DEFINE_TYPE_FULL(Game::PuzzleItemTarotCardAreaSlot, "", "Slot", &Game::PuzzleItemTarotCardArea::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&PuzzleItemTarotCardAreaSlot::Accepts>("Accepts");
}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemTarotCardAreaState, Game::PuzzleItemTarotCardArea, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemTarotCardArea, "", "PuzzleItemTarotCardArea")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Tarot Card Area");
    t.Method<&PuzzleItemTarotCardArea::Start>("Start");
    t.Method<&PuzzleItemTarotCardArea::ResetCards>("ResetCards");
}
QV_DEFINE_TYPE(Game::PuzzleItemTarotCard, "", "PuzzleItemTarotCard")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Tarot Card");
    t.Method<&PuzzleItemTarotCard::Start>("Start");
    t.Method<&PuzzleItemTarotCard::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTarotCard::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTarotCard::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTarotCard::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTarotCard::DropIntoSlot>("DropIntoSlot");
    t.Method<&PuzzleItemTarotCard::ReturnToStart>("ReturnToStart");
    t.Method<&PuzzleItemTarotCard::SetDragHeight>("SetDragHeight");
}

namespace Game
{
using TarvoEngine::Vector3;

bool PuzzleItemTarotCardAreaSlot::Accepts(Vector3 worldPoint)
{
    if (!occupant.IsNull() || !qv::IsLive(bounds.get()))
        return false;
    // Working in local space lets a turned box be tested axis by axis. With a size of 2 along x,
    // half is 1: a point 0.9 from the centre fits, one at 1.0 does not.
    const Vector3 local = bounds->get_transform()->InverseTransformPoint(worldPoint) - bounds->get_center();
    const Vector3 half = bounds->get_size() * 0.5f;
    return std::fabs(local.x) < half.x && std::fabs(local.y) < half.y && std::fabs(local.z) < half.z;
}

// Gives the three separate slot fields an index for the loops. A higher kSlotCount also needs a
// case here and a field in the saved record.
qv::Ref<PuzzleItemTarotCardAreaSlot> PuzzleItemTarotCardArea::GetSlot(int32_t index) const
{
    switch (index)
    {
    case 0:
        return firstSlot;
    case 1:
        return secondSlot;
    case 2:
        return thirdSlot;
    default:
        return nullptr;
    }
}

void PuzzleItemTarotCardArea::Start()
{
    // The null test in the loop condition skips a missing list. The area's height replaces
    // whatever height each listed card had.
    for (int32_t i = 0; !cards.IsNull() && i < cards->get_Count(); ++i)
        if (qv::Ref<PuzzleItemTarotCard> card = cards->get_Item(i); qv::IsLive(card.get()))
            card->SetDragHeight(dragHeight);
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        qv::Ref<Slot> slot = GetSlot(i);
        if (slot.IsNull() || !qv::IsLive(slot->bounds.get()))
            GameDebug::AssertAndWarn(
                ("PuzzleItemTarotCardArea: slot " + std::to_string(i + 1) + " has no bounds and never takes a card on ")
                    .c_str(),
                get_gameObject());
    }
}

void PuzzleItemTarotCardArea::ResetCards()
{
    // Each card empties its own slot on the way back, so the slots need no pass of their own; a
    // card that is not in the list keeps its slot.
    for (int32_t i = 0; !cards.IsNull() && i < cards->get_Count(); ++i)
        if (qv::Ref<PuzzleItemTarotCard> card = cards->get_Item(i); qv::IsLive(card.get()))
            card->ReturnToStart();
}

qv::Ref<SavedState> PuzzleItemTarotCardArea::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemTarotCardArea::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    qv::Ref<System::String> keys[kSlotCount];
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        qv::Ref<Slot> slot = GetSlot(i);
        // Tests for a live card, not just a non-null one, so a destroyed occupant is saved as an
        // empty slot.
        const bool held = !slot.IsNull() && qv::IsLive(slot->occupant.get());
        keys[i] = held ? SaveKey::GetPath(slot->occupant) : System::String::Empty();
    }
    s->firstSlot = keys[0];
    s->secondSlot = keys[1];
    s->thirdSlot = keys[2];
}

void PuzzleItemTarotCardArea::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const qv::Ref<System::String> keys[kSlotCount] = {s->firstSlot, s->secondSlot, s->thirdSlot};
    qv::Ref<PuzzleItemTarotCard> placed[kSlotCount];
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        qv::Ref<Slot> slot = GetSlot(i);
        if (slot.IsNull())
            continue;
        qv::Ref<PuzzleItemTarotCard> card = System::String::IsNullOrEmpty(keys[i])
                                                ? nullptr
                                                : qv::As<PuzzleItemTarotCard>(SaveKey::FindByPath(keys[i]));
        // Turns a destroyed card into a plain null, so the null tests below are enough.
        if (!qv::IsLive(card.get()))
            card = nullptr;
        bool twice = false;
        // For saved keys A, B, A the third slot finds A already placed at index 0 and is left
        // empty.
        for (int32_t j = 0; j < i && !card.IsNull(); ++j)
            twice = twice || placed[j].get() == card.get();
        if (twice)
        {
            GameDebug::AssertAndWarn(
                "PuzzleItemTarotCardArea: a saved layout names one card in two slots (the first kept) on ",
                get_gameObject());
            card = nullptr;
        }
        placed[i] = card;
        // Written even when null, which clears an occupant left from before the load.
        slot->occupant = card;
    }
    // Sets the card's side of the link. A card that held a slot before the load and is not placed
    // now drops its old link in LateUpdate, on finding itself no longer the occupant.
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (!placed[i].IsNull())
            placed[i]->slot = GetSlot(i);
}

void PuzzleItemTarotCard::Start()
{
    PuzzleItem::Start();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(touchReceiver.get()))
        GameDebug::AssertAndWarn("PuzzleItemTarotCard: no TouchReceiver on ", get_gameObject());
    if (!qv::IsLive(area.get()))
        GameDebug::AssertAndWarn("PuzzleItemTarotCard: no card area (the card always returns to its start) on ",
                                 get_gameObject());
    startPosition = get_transform()->get_position();
    startRotation = get_transform()->get_rotation();
    // Set last, because a drop can end in ReturnToStart, which would otherwise send the card to
    // the initial values of the start fields.
    started = true;
}

namespace
{
// Casts the touch through the main camera onto the plane. The hit is written only on success, so
// callers must test the result before using it.
bool TarotCardPlaneHit(const qv::Ref<TouchInfo>& touch, const TarvoEngine::Plane& plane, Vector3& hit)
{
    TarvoEngine::Ray ray{};
    if (!MainCameraRay(touch, ray))
        return false;
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    hit = ray.GetPoint(enter);
    return true;
}
} // namespace

void PuzzleItemTarotCard::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const TarvoEngine::Plane plane = TarvoEngine::Plane::Make(Vector3::get_up(), t->get_position());
    if (!slot.IsNull())
    {
        // The occupant is cleared only if it is this card; another card may have been put there
        // since.
        if (slot->occupant.get() == this)
            slot->occupant = nullptr;
        slot = nullptr;
    }
    Vector3 hit{};
    // Kept in the card's local space, so OnTouchUpdate can find the same spot again after the card
    // has moved.
    if (TarotCardPlaneHit(touch, plane, hit))
        grabOffset = t->InverseTransformPoint(hit);
}

void PuzzleItemTarotCard::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const TarvoEngine::Plane plane = TarvoEngine::Plane::Make(Vector3::get_up(), Vector3::get_up() * dragHeight);
    Vector3 hit{};
    if (!TarotCardPlaneHit(touch, plane, hit))
        return;
    // Shifts the card by the gap between the grabbed point and the finger: with the point at x 1
    // and the hit at x 3, a card at 0.5 goes to 2.5.
    Vector3 position = t->get_position() + (hit - t->TransformPoint(grabOffset));
    if (qv::IsLive(area.get()))
    {
        qv::Ref<TarvoEngine::Transform> at = area->get_transform();
        qv::Ref<TarvoEngine::SphereCollider> sphere =
            area->get_gameObject()->GetComponent<TarvoEngine::SphereCollider>();
        if (qv::IsLive(sphere.get()))
        {
            const Vector3 centre = at->TransformPoint(sphere->get_center());
            position = centre + Vector3::ClampMagnitude(position - centre, sphere->get_radius());
        }
        const Vector3 forward = at->get_forward();
        // Positive only behind the area's plane. Facing +z from z 10, a card at z 8 gives 2 and is
        // pushed to 10; one at z 12 gives -2, which max turns into no push.
        const float behind = Vector3::Dot(forward, at->get_position() - position);
        position = position + forward * std::max(behind, 0.0f);
    }
    // Comes after both limits, as either of them can change the height.
    position.y = dragHeight;
    t->set_position(position);
}

void PuzzleItemTarotCard::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    if (!dropSound.IsNull())
        SoundPool::PlayClip(dropSound, nullptr, 1.0f);
    DropIntoSlot();
}

void PuzzleItemTarotCard::LateUpdate()
{
    if (slot.IsNull())
        return;
    // Also covers a load that emptied the slot or gave it to another card.
    if (slot->occupant.get() != this)
    {
        slot = nullptr;
        return;
    }
    if (!qv::IsLive(slot->bounds.get()))
        return;
    qv::Ref<TarvoEngine::Transform> pose = slot->bounds->get_transform();
    get_transform()->set_position(pose->get_position());
    get_transform()->set_rotation(pose->get_rotation());
}

void PuzzleItemTarotCard::OnStateChanged(int32_t newState)
{
    // Acts like letting the card go where it lies, but without the drop sound.
    if (newState == 2 && started)
        DropIntoSlot();
}

void PuzzleItemTarotCard::DropIntoSlot()
{
    // A card already lying in its slot stays there: trying again could put it in a second one.
    if (!slot.IsNull() && slot->occupant.get() == this)
        return;
    // Any link left here is stale, as the slot's occupant is not this card; only the card's side
    // is dropped, so the other occupant stays.
    slot = nullptr;
    if (qv::IsLive(area.get()) && area->get_IsActive())
    {
        const Vector3 position = get_transform()->get_position();
        // Where boxes overlap, the lower slot index wins, and the break keeps the card from
        // filling a second one.
        for (int32_t i = 0; i < PuzzleItemTarotCardArea::kSlotCount; ++i)
        {
            qv::Ref<PuzzleItemTarotCardAreaSlot> candidate = area->GetSlot(i);
            if (!candidate.IsNull() && candidate->Accepts(position))
            {
                slot = candidate;
                candidate->occupant = this;
                break;
            }
        }
    }
    if (slot.IsNull())
        ReturnToStart();
}

void PuzzleItemTarotCard::ReturnToStart()
{
    // The pose is reset before the slot test, because DropIntoSlot calls this with no slot and
    // still needs the card moved.
    get_transform()->set_position(startPosition);
    get_transform()->set_rotation(startRotation);
    if (slot.IsNull())
        return;
    if (slot->occupant.get() == this)
        slot->occupant = nullptr;
    slot = nullptr;
}
} // namespace Game
