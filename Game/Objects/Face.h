#pragma once
// A camera focus target, in least form so far: its Focused and Unfocused events, raised by Enter
// and Exit (the game controller's focus calls them).
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Camera.h"

namespace Game
{
#define GAME_FACE_FIELDS(F)                                                                                            \
    F(private_nonserialized, qv::Ref<Handler>, Focused, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Unfocused, )                                                            \
    F(public, bool, Locked, )
class Face final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Face, TarvoEngine::GameBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(Face, GAME_FACE_FIELDS)
    GAME_NODE_EVENT(Focused)
    GAME_NODE_EVENT(Unfocused)
  public:
    void Enter();
    void Exit();

    // Least form until its owner completes it: unlocking clears the lock; the camera target is the
    // first camera of the face's hierarchy (its view), null without one.
    void Unlock() { Locked = false; }
    qv::Ref<TarvoEngine::Camera> GetCameraTarget();
};
#undef GAME_FACE_FIELDS
} // namespace Game
