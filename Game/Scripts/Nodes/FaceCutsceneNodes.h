#pragma once
// "Lock Face" locks every face of its targets (an entry without a Face is asserted and skipped).
// "Trigger Cutscene" plays a cutscene through the game controller and raises Finished when the
// cutscene it started last has ended: a missing object or a missing component warns and starts
// nothing; a start the controller refuses at once calls back at once, so Finished still comes.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"

namespace Game
{
class LockFaceNode final : public LogicNode
{
    QV_CLASS(LockFaceNode, LogicNode)
  public:
    LockFaceNode() = default;
    void In(qv::Ref<NodeTargets> Target);
    bool get_Out() const { return true; }
};

#define GAME_TRIGGER_CUTSCENE_NODE_FIELDS(F)                                                                           \
    F(private_nonserialized, qv::Ref<Cutscene>, cutscene, )                                                            \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class TriggerCutsceneNode final : public LogicNode
{
    QV_CLASS(TriggerCutsceneNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(TriggerCutsceneNode, GAME_TRIGGER_CUTSCENE_NODE_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void In(qv::Ref<TarvoEngine::GameObject> Plinket, qv::Ref<TarvoEngine::GameObject> Cutscene,
            qv::Ref<TarvoEngine::GameObject> CutsceneCamera, qv::Ref<TarvoEngine::GameObject> EndFace, bool ShouldCut,
            float SmoothInTime, float SmoothOutLerp, float SmoothInLerp);
    bool get_Out() const { return true; }
    // The controller's completion callback: Finished only for the cutscene stored last.
    void OnCutsceneFinished(qv::Ref<Game::Cutscene> finished);
    qv::Ref<Game::Cutscene> get_StoredCutscene() const { return cutscene; }
};
#undef GAME_TRIGGER_CUTSCENE_NODE_FIELDS

#define GAME_FACE_CUTSCENE_NODE_CLASSES(X) X(LockFaceNode)
#define GAME_FACE_CUTSCENE_NODE_WITH_HANDLER_CLASSES(X) X(TriggerCutsceneNode)
} // namespace Game
