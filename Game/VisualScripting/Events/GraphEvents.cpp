/*
 * Turns the life of graphs, game objects and scenes into events that graphs can subscribe to, and
 * registers the types behind them with reflection. The type definitions come first and supply
 * designer texts and the engine messages a component answers. The code after them joins handlers
 * to a delegate field or takes them off, and each message or direct call raises the matching field
 * with the raising object as sender. Start has to run before LateUpdate raises anything, and the
 * scene-load hook lasts from Awake to OnDestroy; flags on the instance keep both orders.
 */
#include "Game/VisualScripting/Events/GraphEvents.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

using TarvoEngine::SceneManagement::LoadSceneMode;
using TarvoEngine::SceneManagement::Scene;

QV_DEFINE_DELEGATE(Game::GraphEventHandler, "", "GraphEventHandler")
QV_DEFINE_DELEGATE(Game::LevelLoadEventHandler, "", "LevelLoadEventHandler")
QV_DEFINE_TYPE(Game::GraphStartEvent, "", "GraphStartEvent")
{
    DescribeNode(t, "Nodeloom Events", "Events/Game Events");
    t.Attr(&MetaDescription::s_Type, "Fires an event signal when Nodeloom starts.");
    // Fields are named by string in these calls, so renaming one in the header's field list means
    // changing it here too.
    t.FieldAttr("OnGraphStart", &MetaFriendlyName::s_Type, "On Graph Start");
    t.FieldAttr("OnGraphLateStart", &MetaFriendlyName::s_Type, "On Graph Late Start");
    // Reflection lists these engine messages as private, although the C++ methods are public.
    t.Method<&GraphStartEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GraphStartEvent::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}
// No methods are registered for this type: it is a LogicNode whose events are raised by direct C++
// calls from the graph's logic, not by engine messages.
QV_DEFINE_TYPE(Game::GraphLifecycleEvent, "", "GraphLifecycleEvent")
{
    DescribeNode(t, "Graph Events", "Events/Game Events");
    t.Attr(&MetaDescription::s_Type, "Fires an event when the graph is Enabled, Disabled, and Destroyed.");
    t.Attr(&MetaToolTip::s_Type, "Fires an event when the graph is Enabled, Disabled, and Destroyed");
    t.FieldAttr("OnGraphEnable", &MetaFriendlyName::s_Type, "On Graph Enable");
    t.FieldAttr("OnGraphDisable", &MetaFriendlyName::s_Type, "On Graph Disable");
    t.FieldAttr("OnGraphDestroy", &MetaFriendlyName::s_Type, "On Graph Destroy");
}
QV_DEFINE_TYPE(Game::GameObjectLifecycleEvent, "", "GameObjectLifecycleEvent")
{
    DescribeNode(t, "GameObject Events", "Events/GameObject Events");
    t.Attr(&MetaDescription::s_Type, "Fires an event signal when Instance is enabled, disabled or destroyed.");
    t.FieldAttr("OnEnableEvent", &MetaFriendlyName::s_Type, "On Enable");
    t.FieldAttr("OnDisableEvent", &MetaFriendlyName::s_Type, "On Disable");
    t.FieldAttr("OnDestroyEvent", &MetaFriendlyName::s_Type, "On Destroy");
    t.Method<&GameObjectLifecycleEvent::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&GameObjectLifecycleEvent::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&GameObjectLifecycleEvent::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::LevelLoadEventArgs, "", "LevelLoadEventArgs")
{
    // The designer texts hang on the backing fields, not on get_Scene and get_LoadSceneMode.
    t.FieldAttr("m_Scene", &MetaFriendlyName::s_Type, "Scene");
    t.FieldAttr("m_Scene", &MetaToolTip::s_Type, "The Scene which was loaded.");
    t.FieldAttr("m_LoadSceneMode", &MetaFriendlyName::s_Type, "Load Scene Mode");
    t.FieldAttr("m_LoadSceneMode", &MetaToolTip::s_Type, "How the scene was loaded; Additive or Single.");
}
QV_DEFINE_TYPE(Game::LevelLoadEvent, "", "LevelLoadEvent")
{
    DescribeNode(t, "Level Load", "Events/Game Events");
    t.Attr(&MetaDescription::s_Type, "Fires an event signal when a level is finished loading.");
    t.FieldAttr("OnLevelWasLoaded", &MetaFriendlyName::s_Type, "On Level Was Loaded");
    t.Method<&LevelLoadEvent::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&LevelLoadEvent::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
template <class D> void AddGraphEventHandler(qv::Ref<D>& list, qv::Ref<D> h)
{
    // The new list is built from c, the value handed in, and not from a fresh read of the field,
    // so the step can be repeated if another thread swaps the list in between.
    qv::CasUpdate(list, [&](qv::Ref<D> c) { return qv::Combine<D>(c, h); });
}
template <class D> void RemoveGraphEventHandler(qv::Ref<D>& list, qv::Ref<D> h)
{
    qv::CasUpdate(list, [&](qv::Ref<D> c) { return qv::Remove<D>(c, h); });
}
} // namespace

// Writes one add and one remove method per event. With GraphStartEvent and OnGraphStart it yields
// add_OnGraphStart and remove_OnGraphStart, both working on the private field of that name, so
// Handler must be the field's own delegate type.
#define GAME_GRAPH_EVENT_ACCESSORS_(Class, Event, Handler)                                                             \
    void Class::add_##Event(qv::Ref<Handler> h)                                                                        \
    {                                                                                                                  \
        AddGraphEventHandler(Event, h);                                                                                \
    }                                                                                                                  \
    void Class::remove_##Event(qv::Ref<Handler> h)                                                                     \
    {                                                                                                                  \
        RemoveGraphEventHandler(Event, h);                                                                             \
    }
GAME_GRAPH_EVENT_ACCESSORS_(GraphStartEvent, OnGraphStart, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(GraphStartEvent, OnGraphLateStart, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(GraphLifecycleEvent, OnGraphEnable, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(GraphLifecycleEvent, OnGraphDisable, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(GraphLifecycleEvent, OnGraphDestroy, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(GameObjectLifecycleEvent, OnEnableEvent, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(GameObjectLifecycleEvent, OnDisableEvent, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(GameObjectLifecycleEvent, OnDestroyEvent, GraphEventHandler)
GAME_GRAPH_EVENT_ACCESSORS_(LevelLoadEvent, OnLevelWasLoaded, LevelLoadEventHandler)
#undef GAME_GRAPH_EVENT_ACCESSORS_

void GraphStartEvent::Start()
{
    if (m_Started)
        return;
    // Set before raising, so a handler that leads back into Start finds the flag up and the event
    // is not raised twice.
    m_Started = true;
    RaiseEvent(OnGraphStart, this);
}

void GraphStartEvent::LateUpdate()
{
    // A LateUpdate that arrives before Start returns without touching m_LateStarted, so the late
    // signal is still due. Example: LateUpdate, Start, LateUpdate, LateUpdate raises
    // OnGraphLateStart in the second LateUpdate only.
    if (m_LateStarted || !m_Started)
        return;
    m_LateStarted = true;
    RaiseEvent(OnGraphLateStart, this);
}

namespace
{
template <class D> void RaiseWithEmptyArgs(qv::Ref<D>& list, qv::Ref<System::Object> sender)
{
    RaiseEvent(list, sender, [] { return System::EventArgs::get_Empty(); });
}
} // namespace

void GraphLifecycleEvent::GraphEnabled()
{
    RaiseWithEmptyArgs(OnGraphEnable, this);
}
void GraphLifecycleEvent::GraphDisabled()
{
    RaiseWithEmptyArgs(OnGraphDisable, this);
}
void GraphLifecycleEvent::GraphDestroyed()
{
    RaiseWithEmptyArgs(OnGraphDestroy, this);
}

void GameObjectLifecycleEvent::OnEnable()
{
    RaiseEvent(OnEnableEvent, this);
}
void GameObjectLifecycleEvent::OnDisable()
{
    RaiseEvent(OnDisableEvent, this);
}
void GameObjectLifecycleEvent::OnDestroy()
{
    RaiseEvent(OnDestroyEvent, this);
}

void LevelLoadEvent::Awake()
{
    // A second Awake without this check would add the handler twice: one load would then raise the
    // event twice, and the single removal in OnDestroy would leave one hook behind.
    if (m_Hooked)
        return;
    m_Hooked = true;
    TarvoEngine::SceneManagement::SceneManager::add_sceneLoaded(
        qv::MakeDelegate<System::Action<Scene, LoadSceneMode>, &LevelLoadEvent::HandleSceneLoaded>(this));
}

void LevelLoadEvent::OnDestroy()
{
    if (!m_Hooked)
        return;
    m_Hooked = false;
    // The delegate built here is a new object, but delegates compare by target and method, so it
    // matches the one added in Awake. Both calls must keep naming the same method and instance.
    TarvoEngine::SceneManagement::SceneManager::remove_sceneLoaded(
        qv::MakeDelegate<System::Action<Scene, LoadSceneMode>, &LevelLoadEvent::HandleSceneLoaded>(this));
}

void LevelLoadEvent::HandleSceneLoaded(Scene scene, LoadSceneMode mode)
{
    // The scene and mode are captured by reference, which holds because the args are made while
    // this call is still running.
    RaiseEvent(OnLevelWasLoaded, this, [&] { return qv::New<LevelLoadEventArgs>(scene, mode); });
}
} // namespace Game
