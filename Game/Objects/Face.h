#pragma once
// A camera focus target, in least form so far: its Focused and Unfocused events, raised by Enter
// and Exit (the game controller's focus calls them).
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
#define GAME_FACE_FIELDS(F)                                                                                            \
    F(private_nonserialized, qv::Ref<Handler>, Focused, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Unfocused, )                                                            \
    F(public, qv::Ref<System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>>, Items,                     \
      qv::New<System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>>())                                  \
    F(public, bool, OwnsAllObjects, )                                                                                  \
    F(private_nonserialized, bool, Interactive, )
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
    void OnCameraArrived() { Interactive = true; }
    // Least form until its owner completes it: true for any object with OwnsAllObjects, else when
    // Items holds the object's transform and the camera has arrived; a null object raises
    // NullReferenceException.
    bool Owns(qv::Ref<TarvoEngine::GameObject> obj);
};
#undef GAME_FACE_FIELDS
} // namespace Game
