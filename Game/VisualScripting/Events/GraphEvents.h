#pragma once
// The graphs' own life and the scene's: the common start and late-start signals (GraphStartEvent,
// on the master object), the graph's enable/disable/destroy (GraphLifecycleEvent, a node), its game
// object's (GameObjectLifecycleEvent) and the scene loads (LevelLoadEvent, on the master object).
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/SceneManagement.h"

namespace Game
{
// The handler every event here takes but the scene load's: (sender, args).
struct GraphEventHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
{
    QV_DELEGATE(GraphEventHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
};

#define GAME_GRAPH_START_EVENT_FIELDS(F)                                                                               \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnGraphStart, )                                               \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnGraphLateStart, )                                           \
    F(private_nonserialized, bool, m_Started, )                                                                        \
    F(private_nonserialized, bool, m_LateStarted, )
// Start raises OnGraphStart once, the next LateUpdate OnGraphLateStart once; both flags advance
// without subscribers too, so a graph subscribing late misses what already happened.
class GraphStartEvent final : public EventNode
{
    QV_CLASS(GraphStartEvent, EventNode)
    QV_FIELDS(GraphStartEvent, GAME_GRAPH_START_EVENT_FIELDS)
  public:
    void add_OnGraphStart(qv::Ref<GraphEventHandler> h);
    void remove_OnGraphStart(qv::Ref<GraphEventHandler> h);
    void add_OnGraphLateStart(qv::Ref<GraphEventHandler> h);
    void remove_OnGraphLateStart(qv::Ref<GraphEventHandler> h);
    void Start();
    void LateUpdate();
    bool Started() const { return m_Started; }
    bool LateStarted() const { return m_LateStarted; }
};
#undef GAME_GRAPH_START_EVENT_FIELDS

#define GAME_GRAPH_LIFECYCLE_EVENT_FIELDS(F)                                                                           \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnGraphEnable, )                                              \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnGraphDisable, )                                             \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnGraphDestroy, )
// Raised by the graph's logic, with the shared empty args; no state, no order check.
class GraphLifecycleEvent final : public LogicNode
{
    QV_CLASS(GraphLifecycleEvent, LogicNode)
    QV_FIELDS(GraphLifecycleEvent, GAME_GRAPH_LIFECYCLE_EVENT_FIELDS)
  public:
    void add_OnGraphEnable(qv::Ref<GraphEventHandler> h);
    void remove_OnGraphEnable(qv::Ref<GraphEventHandler> h);
    void add_OnGraphDisable(qv::Ref<GraphEventHandler> h);
    void remove_OnGraphDisable(qv::Ref<GraphEventHandler> h);
    void add_OnGraphDestroy(qv::Ref<GraphEventHandler> h);
    void remove_OnGraphDestroy(qv::Ref<GraphEventHandler> h);
    void GraphEnabled();
    void GraphDisabled();
    void GraphDestroyed();
};
#undef GAME_GRAPH_LIFECYCLE_EVENT_FIELDS

#define GAME_GAME_OBJECT_LIFECYCLE_EVENT_FIELDS(F)                                                                     \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnEnableEvent, )                                              \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnDisableEvent, )                                             \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, OnDestroyEvent, )
// Relays every enable, disable and destroy of its object, as often as they come.
class GameObjectLifecycleEvent final : public EventNode
{
    QV_CLASS(GameObjectLifecycleEvent, EventNode)
    QV_FIELDS(GameObjectLifecycleEvent, GAME_GAME_OBJECT_LIFECYCLE_EVENT_FIELDS)
  public:
    void add_OnEnableEvent(qv::Ref<GraphEventHandler> h);
    void remove_OnEnableEvent(qv::Ref<GraphEventHandler> h);
    void add_OnDisableEvent(qv::Ref<GraphEventHandler> h);
    void remove_OnDisableEvent(qv::Ref<GraphEventHandler> h);
    void add_OnDestroyEvent(qv::Ref<GraphEventHandler> h);
    void remove_OnDestroyEvent(qv::Ref<GraphEventHandler> h);
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};
#undef GAME_GAME_OBJECT_LIFECYCLE_EVENT_FIELDS

#define GAME_LEVEL_LOAD_EVENT_ARGS_FIELDS(F)                                                                           \
    F(private, TarvoEngine::SceneManagement::Scene, m_Scene, )                                                         \
    F(private, TarvoEngine::SceneManagement::LoadSceneMode, m_LoadSceneMode, )
class LevelLoadEventArgs final : public System::EventArgs
{
    QV_CLASS(LevelLoadEventArgs, System::EventArgs)
    QV_FIELDS(LevelLoadEventArgs, GAME_LEVEL_LOAD_EVENT_ARGS_FIELDS)
  public:
    LevelLoadEventArgs(TarvoEngine::SceneManagement::Scene scene, TarvoEngine::SceneManagement::LoadSceneMode mode)
        : LevelLoadEventArgs()
    {
        m_Scene = scene;
        m_LoadSceneMode = mode;
    }
    TarvoEngine::SceneManagement::Scene get_Scene() const { return m_Scene; }
    TarvoEngine::SceneManagement::LoadSceneMode get_LoadSceneMode() const { return m_LoadSceneMode; }
};
#undef GAME_LEVEL_LOAD_EVENT_ARGS_FIELDS

struct LevelLoadEventHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<LevelLoadEventArgs>)>
{
    QV_DELEGATE(LevelLoadEventHandler, void(qv::Ref<System::Object>, qv::Ref<LevelLoadEventArgs>))
};

#define GAME_LEVEL_LOAD_EVENT_FIELDS(F)                                                                                \
    F(private_nonserialized, qv::Ref<LevelLoadEventHandler>, OnLevelWasLoaded, )                                       \
    F(private_nonserialized, bool, m_Hooked, )
// Awake hooks the engine's scene-loaded notification, once; each load raises OnLevelWasLoaded with
// the scene and its mode. Hooked when it wakes, not at Start: the notification ends the integration
// of the component's own scene, after its objects woke (and its graphs subscribed in OnEnable) and
// before any Start, so the level's master hears its own load; one added at run time hooks at once.
// A destroyed component unhooks: a handler of a graph that went with it would otherwise fail and end
// the notification before later listeners heard it.
class LevelLoadEvent final : public EventNode
{
    QV_CLASS(LevelLoadEvent, EventNode)
    QV_FIELDS(LevelLoadEvent, GAME_LEVEL_LOAD_EVENT_FIELDS)
  public:
    void add_OnLevelWasLoaded(qv::Ref<LevelLoadEventHandler> h);
    void remove_OnLevelWasLoaded(qv::Ref<LevelLoadEventHandler> h);
    void Awake();
    void OnDestroy();
    void HandleSceneLoaded(TarvoEngine::SceneManagement::Scene scene, TarvoEngine::SceneManagement::LoadSceneMode mode);
};
#undef GAME_LEVEL_LOAD_EVENT_FIELDS
} // namespace Game
