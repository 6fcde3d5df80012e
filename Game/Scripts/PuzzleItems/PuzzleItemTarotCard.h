#pragma once
// Cards laid out on a table. A PuzzleItemTarotCard is dragged by a finger over a horizontal plane at
// its drag height (held inside its area's sphere collider, and never behind the plane through the
// area facing its forward direction); when the finger lifts it drops into the first free slot of
// its area whose box holds it, or goes back to where it started. A finger that takes a card out of
// a slot empties the slot at once. A card in a slot takes the pose of the slot's box every late
// update. PuzzleItemTarotCardArea holds the three slots and the cards, gives the cards its drag
// height, sends them all back, and saves which card lies in which slot (by save key).
// Bad scene and save data never puts a card in two slots or in a slot without a box: a slot without
// `bounds` never accepts (reported at the area's start), a card without an area always returns to
// its start, and a saved layout naming one card twice fills only the first of those slots.
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
class PuzzleItemTarotCard;

#define GAME_TAROT_CARD_SLOT_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TarvoEngine::BoxCollider>, bounds, )                                                             \
    F(public_nonserialized, qv::Ref<PuzzleItemTarotCard>, occupant, )
// Written as "PuzzleItemTarotCardArea.Slot".
class PuzzleItemTarotCardAreaSlot final : public System::Object
{
    QV_CLASS(PuzzleItemTarotCardAreaSlot, System::Object)
    QV_FIELDS(PuzzleItemTarotCardAreaSlot, GAME_TAROT_CARD_SLOT_FIELDS)
  public:
    // Free, and the point strictly inside the box (in the box's local space, from its centre).
    bool Accepts(TarvoEngine::Vector3 worldPoint);
};
#undef GAME_TAROT_CARD_SLOT_FIELDS

#define GAME_TAROT_CARD_AREA_STATE_FIELDS(F)                                                                           \
    F(public, qv::Ref<System::String>, firstSlot, System::String::Empty())                                             \
    F(public, qv::Ref<System::String>, secondSlot, System::String::Empty())                                            \
    F(public, qv::Ref<System::String>, thirdSlot, System::String::Empty())
// Written as "PuzzleItemTarotCardArea.State": the save keys of the three occupants ("" for none).
class PuzzleItemTarotCardAreaState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemTarotCardAreaState, PuzzleItemState)
    QV_FIELDS(PuzzleItemTarotCardAreaState, GAME_TAROT_CARD_AREA_STATE_FIELDS)
};
#undef GAME_TAROT_CARD_AREA_STATE_FIELDS

using TarotCardList = System::Collections::Generic::List<qv::Ref<PuzzleItemTarotCard>>;

#define GAME_TAROT_CARD_AREA_FIELDS(F)                                                                                 \
    F(public, qv::Ref<PuzzleItemTarotCardAreaSlot>, firstSlot, qv::New<PuzzleItemTarotCardAreaSlot>())                 \
    F(public, qv::Ref<PuzzleItemTarotCardAreaSlot>, secondSlot, qv::New<PuzzleItemTarotCardAreaSlot>())                \
    F(public, qv::Ref<PuzzleItemTarotCardAreaSlot>, thirdSlot, qv::New<PuzzleItemTarotCardAreaSlot>())                 \
    F(public, qv::Ref<TarotCardList>, cards, qv::New<TarotCardList>())                                                 \
    F(public, float, dragHeight, 2.0f)
class PuzzleItemTarotCardArea final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTarotCardArea, PuzzleItem)
    QV_FIELDS(PuzzleItemTarotCardArea, GAME_TAROT_CARD_AREA_FIELDS)
  public:
    using Slot = PuzzleItemTarotCardAreaSlot;
    using State = PuzzleItemTarotCardAreaState;
    static constexpr int32_t kSlotCount = 3;

    // The cards' drag height; each slot without bounds is reported once (naming the area).
    void Start();
    // Every card back to its start, in list order.
    void ResetCards();
    // 0..2 in slot order; null outside.
    qv::Ref<Slot> GetSlot(int32_t index) const;

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // The base record, then each slot's occupant by key (a key naming no card, or a card already
    // placed by an earlier slot, leaves the slot empty); the cards learn their slots.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_TAROT_CARD_AREA_FIELDS

#define GAME_TAROT_CARD_FIELDS(F)                                                                                      \
    F(public, qv::Ref<PuzzleItemTarotCardArea>, area, )                                                                \
    F(public_nonserialized, qv::Ref<PuzzleItemTarotCardAreaSlot>, slot, )                                              \
    F(public, qv::Ref<TarvoEngine::AudioClip>, dropSound, )                                                            \
    F(private_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                  \
    F(private_nonserialized, TarvoEngine::Vector3, startPosition, )                                                    \
    F(private_nonserialized, TarvoEngine::Quaternion, startRotation, (TarvoEngine::Quaternion::get_identity()))        \
    F(private_nonserialized, TarvoEngine::Vector3, grabOffset, )                                                       \
    F(public, float, dragHeight, 2.0f)                                                                                 \
    F(private_nonserialized, bool, started, )
class PuzzleItemTarotCard final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTarotCard, PuzzleItem)
    QV_FIELDS(PuzzleItemTarotCard, GAME_TAROT_CARD_FIELDS)
  public:
    // The base's start; the receiver (asserted) and the start pose.
    void Start();
    // Out of its slot; the touched point on the card's plane is held under the finger.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    // The drop sound, then DropIntoSlot.
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    // In a slot: the pose of its box; a slot another card took is let go.
    void LateUpdate();
    // Before its Start the card has no start pose yet: a state change then leaves it where it lies.
    void OnStateChanged(int32_t newState) override;
    // With the area active, the first free slot holding the card's position takes it; otherwise
    // (or with no such slot) back to the start.
    void DropIntoSlot();
    // The start pose; the card's slot (if it holds this card) is emptied.
    void ReturnToStart();
    void SetDragHeight(float height) { dragHeight = height; }
    TarvoEngine::Vector3 get_StartPosition() const { return startPosition; }
};
#undef GAME_TAROT_CARD_FIELDS
} // namespace Game
