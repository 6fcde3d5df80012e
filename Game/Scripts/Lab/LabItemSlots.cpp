/*
 * Lays out an inventory item from whichever of its piece renderers are enabled at the moment of
 * the call. Arrange and PickVariant each count the pieces afresh through ShownPieces, so no stored
 * count can go out of date when a piece is switched on or off. Start does no arranging itself;
 * that waits for the level-loaded event or a direct call. The delegate and manager kept by Start
 * are what OnDestroy uses to unsubscribe.
 */
#include "Game/Scripts/Lab/LabItemSlots.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LabItemSlots, "", "LabItemSlots")
{
    t.Method<&LabItemSlots::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabItemSlots::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&LabItemSlots::Arrange>("Arrange");
    t.Method<&LabItemSlots::PickVariant>("PickVariant");
    t.Method<&LabItemSlots::UpdateText>("UpdateText");
}

namespace Game
{
namespace
{
// Scene data: asserted with the component as context and warned about (the assertion is silent on
// the player's platform).
void CheckSlotSetUp(bool ok, qv::Ref<System::String> text, const qv::Ref<LabItemSlots>& slots)
{
    // Leaves before the message is built, so a correct set-up costs no string concatenation.
    if (ok)
        return;
    qv::Ref<System::String> message = System::String::Concat(text, slots->get_gameObject()->get_name());
    GameDebug::AssertAndWarnWithContext(message, slots);
}
} // namespace

void LabItemSlots::Start()
{
    const qv::Ref<LabItemSlots> self(this);
    if (!qv::IsLive(model.get()))
        model = get_gameObject()->GetComponent<InventoryItemRenderer>();
    if (!qv::IsLive(choiceHolder.get()))
        choiceHolder = get_gameObject()->GetComponentInChildren<LabelWidget>(true);
    // The checks run after the two lookups above, so an item or text holder found there is not
    // reported as missing. A failed check only warns, so later code still tests each reference
    // before use.
    CheckSlotSetUp(qv::IsLive(singleAnchor.get()), GraphRuntimeLiterals::LabSlotsNoSingle(), self);
    CheckSlotSetUp(!pairAnchors.IsNull() && pairAnchors->Length() == 2, GraphRuntimeLiterals::LabSlotsPairCount(),
                   this);
    CheckSlotSetUp(!tripleAnchors.IsNull() && tripleAnchors->Length() == 3, GraphRuntimeLiterals::LabSlotsTripleCount(),
                   this);
    CheckSlotSetUp(qv::IsLive(model.get()), GraphRuntimeLiterals::LabSlotsNoItem(), self);
    CheckSlotSetUp(qv::IsLive(choiceHolder.get()), GraphRuntimeLiterals::LabSlotsNoText(), self);
    for (const qv::Ref<TarvoEngine::Behaviour>& view : {singleView, pairView, tripleView})
        if (qv::IsLive(view.get()))
            view->set_enabled(false);
    qv::Ref<SaveManager> manager = SaveManager::get_Instance();
    if (!qv::IsLive(manager.get()))
        return;
    if (m_Loaded.IsNull())
        m_Loaded = qv::MakeDelegate<SaveManager::Handler, &LabItemSlots::OnLevelStateLoaded>(this);
    // The delegate and the manager it was added to are both kept, so OnDestroy removes the same
    // handler from the same manager even if get_Instance returns another by then.
    manager->add_levelStateLoaded(m_Loaded);
    m_HookedManager = manager;
}

void LabItemSlots::OnDestroy()
{
    if (qv::IsLive(m_HookedManager.get()) && !m_Loaded.IsNull())
        m_HookedManager->remove_levelStateLoaded(m_Loaded);
    m_HookedManager = nullptr;
}

void LabItemSlots::OnLevelStateLoaded()
{
    Arrange();
    PickVariant();
    // The pieces' visibility came back through other savers: every held item's icon follows.
    if (qv::Ref<InventoryManager> inventory = InventoryManager::get_Instance(); qv::IsLive(inventory.get()))
        inventory->RefreshIcons();
}

// Keeps the order of pieces, which decides the anchor: with the first of three switched off, the
// second takes pair anchor 0 and the third pair anchor 1.
qv::Ref<LabPieceList> LabItemSlots::ShownPieces() const
{
    qv::Ref<LabPieceList> shown = qv::New<LabPieceList>();
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::Renderer> piece = pieces->get_Item(i); qv::IsLive(piece.get()) && piece->get_enabled())
            shown->Add(piece);
    return shown;
}

void LabItemSlots::Arrange()
{
    qv::Ref<LabPieceList> shown = ShownPieces();
    const size_t n = static_cast<size_t>(shown->get_Count());
    if (qv::IsLive(model.get()))
    {
        // With no piece shown, no branch matches and the previous view stays.
        if (n == 1)
            model->CurrentView = singleView;
        else if (n == 2)
            model->CurrentView = pairView;
        else if (n == 3)
            model->CurrentView = tripleView;
    }
    if (n > static_cast<size_t>(kMostPieces))
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::LabTooManyPieces(), get_gameObject()->get_name()),
                        get_gameObject());
    for (size_t i = 0; i < n && i < static_cast<size_t>(kMostPieces); ++i)
    {
        qv::Ref<TarvoEngine::Transform> anchor;
        if (n == 1)
            anchor = singleAnchor;
        else
        {
            qv::Ref<LabAnchorArray> anchors = n == 2 ? pairAnchors : tripleAnchors;
            // The array may be shorter than the count, as Start only warns: with three pieces and
            // two triple anchors, i = 2 finds no anchor.
            if (!anchors.IsNull() && static_cast<int32_t>(i) < anchors->Length())
                anchor = anchors->Data()[i];
        }
        if (qv::IsLive(anchor.get()))
            shown->get_Item(static_cast<int32_t>(i))->get_transform()->set_position(anchor->get_position());
    }
    // Comes last so that the icon is rendered from the new view and positions.
    if (qv::IsLive(model.get()))
        model->RenderIcon();
}

void LabItemSlots::PickVariant()
{
    // Zero shown pieces also get multiChoice, since only a count of exactly one selects
    // singleChoice.
    if (qv::IsLive(choiceHolder.get()))
        choiceHolder->SetText(ShownPieces()->get_Count() == 1 ? singleChoice : multiChoice);
}
} // namespace Game
