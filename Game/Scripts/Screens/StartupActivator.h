#pragma once
// Small screen helpers. PlainMenuScreen: a main-menu screen with nothing of its own; Show activates
// its object and every child. StartupActivator: at Start activates its own object and children and
// then its target's (a missing target is asserted, and its own object is still activated).
// ObjectListHolder: a list other components read; an empty one is asserted when it wakes.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class PlainMenuScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PlainMenuScreen, TarvoEngine::GameBehaviour)
  public:
    PlainMenuScreen() = default;
    void Show();
};

#define GAME_STARTUP_ACTIVATOR_FIELDS(F) F(public, qv::Ref<TarvoEngine::GameObject>, target, )
class StartupActivator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(StartupActivator, TarvoEngine::GameBehaviour)
    QV_FIELDS(StartupActivator, GAME_STARTUP_ACTIVATOR_FIELDS)
  public:
    void Start();
};
#undef GAME_STARTUP_ACTIVATOR_FIELDS

using SceneObjectArray = qv::Array<qv::Ref<TarvoEngine::Object>>;

#define GAME_OBJECT_LIST_HOLDER_FIELDS(F) F(public, qv::Ref<SceneObjectArray>, items, SceneObjectArray::New(0))
class ObjectListHolder final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ObjectListHolder, TarvoEngine::GameBehaviour)
    QV_FIELDS(ObjectListHolder, GAME_OBJECT_LIST_HOLDER_FIELDS)
  public:
    void Awake();
};
#undef GAME_OBJECT_LIST_HOLDER_FIELDS
} // namespace Game
