/*
 * Locks faces for a graph and runs a cutscene whose end comes back to the graph as an event. In of
 * the cutscene node checks the four objects, then their four components, and hands the controller
 * a delegate to its own OnCutsceneFinished. The stored cutscene links the two halves: In writes it
 * and the callback compares against it. The face node keeps no state and works through its targets
 * in a single pass.
 */
#include "Game/Scripts/Nodes/FaceCutsceneNodes.h"

#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LockFaceNode, "", "LockFaceNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket/Face");
    t.Attr(&MetaFriendlyName::s_Type, "Lock Face");
    t.Attr(&MetaToolTip::s_Type, "Lock the targeted face");
    t.Attr(&MetaDescription::s_Type, "Lock the target object face");
    t.Method<&LockFaceNode::In>("In");
    t.Method<&LockFaceNode::get_Out>("get_Out");
}
QV_DEFINE_NESTED_DELEGATE(Game::TriggerCutsceneNode::Handler, "", "Handler", Game::TriggerCutsceneNode)
QV_DEFINE_TYPE(Game::TriggerCutsceneNode, "", "TriggerCutsceneNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Trigger Cutscene");
    t.Attr(&MetaDescription::s_Type, "Play an Orvalin cutscene");
    // The field is named by string here, so renaming Finished in the header's field list means
    // changing this line too.
    t.FieldAttr("Finished", &MetaFriendlyName::s_Type, "Finished");
    t.Method<&TriggerCutsceneNode::In>("In");
    t.Method<&TriggerCutsceneNode::get_Out>("get_Out");
    t.Method<&TriggerCutsceneNode::add_Finished>("add_Finished");
    t.Method<&TriggerCutsceneNode::remove_Finished>("remove_Finished");
    t.Method<&TriggerCutsceneNode::OnCutsceneFinished>("OnCutsceneFinished");
}

namespace Game
{
void LockFaceNode::In(qv::Ref<NodeTargets> Target)
{
    for (int32_t i = 0; i < Target->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = Target->Data()[i];
        // An empty or destroyed entry is passed over silently; only a live object that lacks a
        // Face is reported.
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<Face> face = entry->GetComponent<Face>();
        if (AssertEntryHas(qv::IsLive(face.get()), u"Lock Face: ", entry, u" has no Face"))
            face->Lock();
    }
}

void TriggerCutsceneNode::In(qv::Ref<TarvoEngine::GameObject> Plinket, qv::Ref<TarvoEngine::GameObject> Cutscene,
                             qv::Ref<TarvoEngine::GameObject> CutsceneCamera, qv::Ref<TarvoEngine::GameObject> EndFace,
                             bool ShouldCut, float SmoothInTime, float SmoothOutLerp, float SmoothInLerp)
{
    if (!qv::IsLive(Plinket.get()) || !qv::IsLive(Cutscene.get()) || !qv::IsLive(CutsceneCamera.get()) ||
        !qv::IsLive(EndFace.get()))
    {
        TarvoEngine::Debug::LogWarning(GraphRuntimeLiterals::CutsceneMissingObjects());
        return;
    }
    qv::Ref<GameController> controller = Plinket->GetComponent<GameController>();
    // Stored before PlayCutscene because a refused start calls back before that call returns, and
    // the callback would otherwise compare with the previous cutscene.
    cutscene = Cutscene->GetComponent<Game::Cutscene>();
    qv::Ref<TarvoEngine::Camera> camera = CutsceneCamera->GetComponent<TarvoEngine::Camera>();
    qv::Ref<Face> face = EndFace->GetComponent<Face>();
    if (!qv::IsLive(controller.get()) || !qv::IsLive(cutscene.get()) || !qv::IsLive(camera.get()) ||
        !qv::IsLive(face.get()))
    {
        TarvoEngine::Debug::LogWarning(GraphRuntimeLiterals::CutsceneMissingComponents());
        return;
    }
    // Bound to this node so that the end of the cutscene reaches its Finished event. With
    // SmoothOutLerp 0.2 and SmoothInLerp 0.5, the last two arguments below are 0.5 and then 0.2.
    qv::Ref<CutsceneFinishedHandler> done =
        qv::MakeDelegate<CutsceneFinishedHandler, &TriggerCutsceneNode::OnCutsceneFinished>(this);
    // The controller takes the two lerps the other way round from the sockets.
    controller->PlayCutscene(cutscene, camera, face, done, ShouldCut ? 1 : 0, SmoothInTime, SmoothInLerp,
                             SmoothOutLerp);
}

void TriggerCutsceneNode::OnCutsceneFinished(qv::Ref<Game::Cutscene> finished)
{
    if (!HasSubscribers(Finished))
        return;
    // If A is started and then B, A's late callback no longer matches the stored cutscene and is
    // dropped; B's callback raises Finished.
    if (!(finished == cutscene))
        return;
    RaiseEvent(Finished, this);
}
} // namespace Game
