/*
 * Lets a visual script drive the camera, the HUD, sliders, faces and the goggles through
 * singletons and through components found on its target objects. Only the face focus spans time:
 * it takes an input block, hands two callbacks to the controller and gives the block back from the
 * callback that runs, or at once when the move is refused. The other nodes make their calls inside
 * In and keep no block. AssertEntryHas is the common report for a target without the needed
 * component, while a singleton missing when In needs it ends in a null reference exception.
 */
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"

#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::FocusOnFaceNode::Handler, "", "Handler", Game::FocusOnFaceNode)
QV_DEFINE_TYPE(Game::FocusOnFaceNode, "", "FocusOnFaceNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Focus On Face");
    t.Attr(&MetaToolTip::s_Type, "Focus on specified face");
    t.FieldAttr("Focused", &MetaFriendlyName::s_Type, "Finished");
    t.Method<&FocusOnFaceNode::In>("In");
    t.Method<&FocusOnFaceNode::get_Out>("get_Out");
    t.Method<&FocusOnFaceNode::add_Focused>("add_Focused");
    t.Method<&FocusOnFaceNode::remove_Focused>("remove_Focused");
    // Public in C++, but registered with the private attribute: these two are callbacks for the
    // controller, not inputs of the node.
    t.Method<&FocusOnFaceNode::OnArrived>("OnArrived", qv::kMethodAttrPrivate);
    t.Method<&FocusOnFaceNode::OnDropped>("OnDropped", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::FocusOnFaceInstantNode, "", "FocusOnFaceInstantNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Focus On Face Instant");
    t.Attr(&MetaToolTip::s_Type, "Focus on specified face");
    t.Method<&FocusOnFaceInstantNode::In>("In");
    t.Method<&FocusOnFaceInstantNode::get_Out>("get_Out");
}
QV_DEFINE_TYPE(Game::FlashHUDNode, "", "FlashHUDNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Flash HUD");
    t.Attr(&MetaToolTip::s_Type, "Flash the specified bits of HUD");
    t.Attr(&MetaDescription::s_Type, "Flash the specified bits of the HUD");
    t.Method<&FlashHUDNode::In>("In");
    t.Method<&FlashHUDNode::get_Out>("get_Out");
}
QV_DEFINE_TYPE(Game::ForceSliderMoveNode, "", "ForceSliderMoveNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Force Slider Move");
    t.Attr(&MetaToolTip::s_Type, "Force a slider to move to one end or the other");
    t.Method<&ForceSliderMoveNode::In>("In");
    t.Method<&ForceSliderMoveNode::get_Out>("get_Out");
}
QV_DEFINE_TYPE(Game::CompareGogglesStateNode, "", "CompareGogglesStateNode")
{
    t.Attr(&MetaNodePath::s_Type, "Conditions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Compare Goggles State");
    t.Attr(&MetaToolTip::s_Type, "Tests the state of the goggles");
    t.Method<&CompareGogglesStateNode::In>("In");
    t.Method<&CompareGogglesStateNode::get_GogglesOn>("get_GogglesOn");
    t.Method<&CompareGogglesStateNode::get_GogglesOff>("get_GogglesOff");
}
QV_DEFINE_TYPE(Game::UnlockFaceNode, "", "UnlockFaceNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket/Face");
    t.Attr(&MetaFriendlyName::s_Type, "Unlock Face");
    t.Attr(&MetaToolTip::s_Type, "Unlock the targeted face");
    t.Attr(&MetaDescription::s_Type, "Unlock the target object face");
    t.Method<&UnlockFaceNode::In>("In");
    t.Method<&UnlockFaceNode::get_Out>("get_Out");
}

namespace Game
{
// The text is built before the test, on success as well, so entry has to be live even when present
// is true. An object named Crank without a slider gives "Force Slider Move: Crank has no slider".
bool AssertEntryHas(bool present, const char16_t* before, const qv::Ref<TarvoEngine::GameObject>& entry,
                    const char16_t* after)
{
    qv::Ref<System::String> text =
        System::String::Concat(System::String::FromUtf16(before), entry->get_name(), System::String::FromUtf16(after));
    GameDebug::Assert(present, text);
    if (!present)
        GameDebug::Warn(text, entry);
    return present;
}

namespace
{
// Throws when there is no live controller. The focus node calls it before BlockInput, so that
// failure leaves no block behind.
qv::Ref<GameController> RequiredController()
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    if (!qv::IsLive(controller.get()))
        qv::ThrowNullReference();
    return controller;
}
} // namespace

void FocusOnFaceNode::In(qv::Ref<TarvoEngine::GameObject> Face)
{
    // A dead target is ignored without a report. get_Out answers true all the same, so the output
    // does not tell whether a focus began.
    if (!qv::IsLive(Face.get()))
        return;
    // The parameter Face hides the class of the same name in this method, so the component type
    // needs its Game:: qualifier.
    qv::Ref<Game::Face> face = Face->GetComponent<Game::Face>();
    // A missing Face leaves target null too, but the || below stops at the first failed assertion,
    // so only the missing Face is reported.
    qv::Ref<TarvoEngine::Camera> target = qv::IsLive(face.get()) ? face->GetCameraTarget() : nullptr;
    // Only a face the camera can go to takes a block: otherwise nothing would ever give it back.
    if (!AssertEntryHas(qv::IsLive(face.get()), u"Focus On Face: ", Face, u" has no Face") ||
        !AssertEntryHas(qv::IsLive(target.get()), u"Focus On Face: the face ", Face, u" has no camera target"))
        return;
    qv::Ref<GameController> controller = RequiredController();
    // OnArrived can run inside FocusOnFace, and a Focused listener may signal In again from there.
    // A count that only grows still shows this call that an arrival happened, where a flag could
    // be reset by the inner call. With 4 before and 5 after, the block has already gone back, and
    // the check below must leave it alone: a second UnblockInput would release a block counted for
    // another holder.
    const int32_t arrivals = m_Arrivals;
    // The block has to be taken before the focus starts, because the arrival callback may give it
    // back before FocusOnFace returns.
    controller->BlockInput();
    const bool moving = controller->FocusOnFace(
        Face, qv::MakeDelegate<CameraController::FocusDoneHandler, &FocusOnFaceNode::OnArrived>(this),
        qv::MakeDelegate<CameraController::FocusDoneHandler, &FocusOnFaceNode::OnDropped>(this), 0);
    // A refused focus that did not call back never will: the block goes back now.
    if (!moving && m_Arrivals == arrivals)
        controller->UnblockInput();
}

void FocusOnFaceNode::OnArrived()
{
    ++m_Arrivals;
    // The controller may be gone when the callback comes; the block is then left alone, and
    // Focused is still raised.
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->UnblockInput();
    // The event comes last, so listeners run after this node's block has gone back and can start
    // another focus at once.
    RaiseEvent(Focused, this);
}

void FocusOnFaceNode::OnDropped()
{
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->UnblockInput();
}

void FocusOnFaceInstantNode::In(qv::Ref<TarvoEngine::GameObject> Face)
{
    if (!qv::IsLive(Face.get()))
        return;
    // No component check, block or callback here: the object goes to the controller as it is.
    RequiredController()->FocusOnFaceInstant(Face);
}

void FlashHUDNode::In(bool Camera, qv::Ref<TarvoEngine::GameObject> Item, bool InvBack, bool Goggles,
                      qv::Ref<System::Object>)
{
    // The HUD is looked up only for a part that was asked for. With all flags false and no live
    // Item, In does nothing, and a missing HUD goes unnoticed.
    auto hud = []
    {
        qv::Ref<HUD> instance = HUD::get_Instance();
        if (!qv::IsLive(instance.get()))
            qv::ThrowNullReference();
        return instance;
    };
    // Camera only demands that a HUD exists; it starts no flash.
    if (Camera)
        hud();
    // The item is passed on by its object's name, so renaming the object changes what the HUD is
    // asked to flash.
    if (qv::IsLive(Item.get()))
        hud()->FlashInventoryItem(Item->get_name());
    if (InvBack)
        hud()->FlashInventoryBackButton(true);
    if (Goggles)
        hud()->FlashGogglesButton(true);
}

void ForceSliderMoveNode::In(qv::Ref<NodeTargets> Target, float Position)
{
    for (int32_t i = 0; i < Target->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = Target->Data()[i];
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<PuzzleItemSlider> slider = entry->GetComponent<PuzzleItemSlider>();
        // The throw ends the list midway: with three live entries and no slider on the second, the
        // first has already been forced and the third is not reached.
        if (!AssertEntryHas(qv::IsLive(slider.get()), u"Force Slider Move: ", entry, u" has no slider"))
            qv::ThrowNullReference();
        slider->ForceMove(Position);
    }
}

void CompareGogglesStateNode::In()
{
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    if (!qv::IsLive(goggles.get()))
        qv::ThrowNullReference();
    // A snapshot: both outputs read this one field, so they are opposites, and a later change of
    // the goggles shows only after the next In.
    GogglesOn = goggles->IsOn();
}

void UnlockFaceNode::In(qv::Ref<NodeTargets> Target)
{
    for (int32_t i = 0; i < Target->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = Target->Data()[i];
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<Face> face = entry->GetComponent<Face>();
        // Unlike in the slider node, a missing component costs only its own entry, and the loop
        // goes on to the rest.
        if (AssertEntryHas(qv::IsLive(face.get()), u"Unlock Face: ", entry, u" has no Face"))
            face->Unlock();
    }
}
} // namespace Game
