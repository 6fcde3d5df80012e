#pragma once
// A camera focus target, in least form so far: its Focused and Unfocused events, raised by Enter
// and Exit (the game controller's focus calls them).
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using TransformList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>;
#define GAME_FACE_FIELDS(F)                                                                                            \
    F(private_nonserialized, qv::Ref<Handler>, Focused, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Unfocused, )                                                            \
    F(public, qv::Ref<TransformList>, Items, qv::New<TransformList>())                                                 \
    F(public, bool, OwnsAllObjects, )                                                                                  \
    F(public, bool, ReachableFromBehind, )                                                                             \
    F(public, qv::Ref<Face>, FaceLink, )                                                                               \
    F(public, bool, Locked, true)                                                                                      \
    F(public_nonserialized, bool, Interactive, )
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

    // Least form until its owner completes it.
    // The camera the face's view names (here the first camera below the face), or null.
    qv::Ref<TarvoEngine::Camera> GetCameraTarget();
    // Least form until its owner completes it.
    void OnCameraArrived() { Interactive = true; }
    // Least form until its owner completes it.
    bool Owns(qv::Ref<TarvoEngine::GameObject> object);
    // Least form until its owner completes it.
    void Lock() { Locked = true; }
    void Unlock() { Locked = false; }
};
#undef GAME_FACE_FIELDS
} // namespace Game
