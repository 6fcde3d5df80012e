#include "Game/VisualScripting/Events/GraphEvents.h"

#include "Platform/Qorvex/Reflection.h"

using TarvoEngine::SceneManagement::LoadSceneMode;
using TarvoEngine::SceneManagement::Scene;

QV_DEFINE_DELEGATE(Game::GraphEventHandler, "", "GraphEventHandler")
QV_DEFINE_DELEGATE(Game::LevelLoadEventHandler, "", "LevelLoadEventHandler")
QV_DEFINE_TYPE(Game::GraphStartEvent, "", "GraphStartEvent")
{
    t.Method<&GraphStartEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GraphStartEvent::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::GraphLifecycleEvent, "", "GraphLifecycleEvent") {}
QV_DEFINE_TYPE(Game::GameObjectLifecycleEvent, "", "GameObjectLifecycleEvent")
{
    t.Method<&GameObjectLifecycleEvent::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&GameObjectLifecycleEvent::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&GameObjectLifecycleEvent::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::LevelLoadEventArgs, "", "LevelLoadEventArgs") {}
QV_DEFINE_TYPE(Game::LevelLoadEvent, "", "LevelLoadEvent")
{
    t.Method<&LevelLoadEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LevelLoadEvent::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
template <class D> void AddGraphEventHandler(qv::Ref<D>& list, qv::Ref<D> h)
{
    qv::CasUpdate(list, [&](qv::Ref<D> c) { return qv::Combine<D>(c, h); });
}
template <class D> void RemoveGraphEventHandler(qv::Ref<D>& list, qv::Ref<D> h)
{
    qv::CasUpdate(list, [&](qv::Ref<D> c) { return qv::Remove<D>(c, h); });
}
} // namespace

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
    m_Started = true;
    RaiseEvent(OnGraphStart, this);
}

void GraphStartEvent::LateUpdate()
{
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

void LevelLoadEvent::Start()
{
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
    TarvoEngine::SceneManagement::SceneManager::remove_sceneLoaded(
        qv::MakeDelegate<System::Action<Scene, LoadSceneMode>, &LevelLoadEvent::HandleSceneLoaded>(this));
}

void LevelLoadEvent::HandleSceneLoaded(Scene scene, LoadSceneMode mode)
{
    RaiseEvent(OnLevelWasLoaded, this, [&] { return qv::New<LevelLoadEventArgs>(scene, mode); });
}
} // namespace Game
