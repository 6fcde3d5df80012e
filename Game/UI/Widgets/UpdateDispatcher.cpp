/*
 * Callbacks and delayed destroys come in through static methods, which find or make the one
 * dispatcher and store entries in its lists. Update and LateUpdate walk two of these lists, and a
 * coroutine begun in Start drives the real-time list and the destroy list through RealTimeStep.
 * UpdateList does each callback walk from the end of a list to its start and drops entries whose
 * owner has died. While it runs, the walking field marks the list, so that Insert parks new
 * entries in pending until the walk is over.
 */
#include "Game/UI/Widgets/UpdateDispatcher.h"

#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_DELEGATE(Game::UpdateCallback, "", "UpdateCallback")
QV_DEFINE_TYPE(Game::UpdateEntry, "", "UpdateEntry") {}
QV_DEFINE_TYPE(Game::DestroyEntry, "", "DestroyEntry") {}
QV_DEFINE_TYPE(Game::UpdateDispatcher, "", "UpdateDispatcher")
{
    t.Method<&UpdateDispatcher::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&UpdateDispatcher::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&UpdateDispatcher::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&UpdateDispatcher::OnApplicationQuit>("OnApplicationQuit", qv::kMethodAttrPrivate);
    t.Method<&UpdateDispatcher::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&UpdateDispatcher::AddUpdate>("AddUpdate");
    t.Method<&UpdateDispatcher::AddLateUpdate>("AddLateUpdate");
    t.Method<&UpdateDispatcher::AddRealTimeUpdate>("AddRealTimeUpdate");
    t.Method<&UpdateDispatcher::AddDestroy>("AddDestroy");
}

namespace Game
{
// Outside play mode this only looks for an existing dispatcher, so instance can still be empty
// afterwards; Add and AddDestroy test for that before they use it.
void UpdateDispatcher::CreateInstance()
{
    Statics& s = S();
    if (!qv::IsLive(s.instance.get()))
        s.instance = TarvoEngine::Object::FindObjectOfType<UpdateDispatcher>();
    if (qv::IsLive(s.instance.get()) || !TarvoEngine::Application::get_isPlaying())
        return;
    qv::Ref<TarvoEngine::GameObject> go =
        TarvoEngine::GameObject::Create(GraphRuntimeLiterals::UpdateDispatcherObject());
    TarvoEngine::Object::DontDestroyOnLoad(go);
    go->set_hideFlags(TarvoEngine::HideFlags::HideInHierarchy);
    s.instance = go->AddComponent<UpdateDispatcher>();
}

// Comparing rather than subtracting keeps extreme indexes from overflowing. Indexes 5, -2 and 1
// sort to 5, 1, -2, and UpdateList then calls them as -2, 1, 5.
int32_t UpdateDispatcher::CompareByIndex(qv::Ref<UpdateEntry> a, qv::Ref<UpdateEntry> b)
{
    // Highest first: the walk from the end then runs the lowest first.
    return a->index < b->index ? 1 : a->index > b->index ? -1 : 0;
}

void UpdateDispatcher::Add(qv::Ref<UpdateEntryList> UpdateDispatcher::*list, qv::Ref<TarvoEngine::GameBehaviour> owner,
                           int32_t index, qv::Ref<UpdateCallback> callback)
{
    CreateInstance();
    qv::Ref<UpdateDispatcher> d = S().instance;
    if (!qv::IsLive(d.get()))
        return;
    qv::Ref<UpdateEntry> entry = qv::New<UpdateEntry>();
    entry->index = index;
    entry->callback = callback;
    entry->behaviour = owner;
    // Records whether an owner was given at all, so that UpdateList can tell a destroyed owner
    // from an entry that never had one. The walk does not drop ownerless entries.
    entry->isBehaviour = !owner.IsNull();
    d->Insert((*d).*list, entry);
}

// A callback already in the list is ignored, even with another index or owner: the first entry
// stays as it was.
void UpdateDispatcher::Insert(qv::Ref<UpdateEntryList> list, qv::Ref<UpdateEntry> entry)
{
    auto holds = [&entry](const qv::Ref<UpdateEntryList>& l)
    {
        for (int32_t i = 0; i < l->get_Count(); ++i)
            if (qv::Ref<UpdateCallback> c = l->get_Item(i)->callback; !c.IsNull() && c->Equals(entry->callback))
                return true;
        return false;
    };
    // Only the list being walked is deferred; a callback that registers on another list changes
    // that one at once.
    const bool deferred = list.get() == walking.get();
    if (holds(list) || (deferred && holds(pending)))
        return;
    if (deferred)
    {
        pending->Add(entry); // joins after the walk
        return;
    }
    list->Add(entry);
    // A list that has had only index 0 stays in order of arrival, and the backward walk then runs
    // the newest entry first.
    if (entry->index != 0)
    {
        if (S().comparer.IsNull())
            S().comparer =
                qv::MakeDelegate<System::Comparison<qv::Ref<UpdateEntry>>, &UpdateDispatcher::CompareByIndex>();
        list->Sort(S().comparer);
    }
}

void UpdateDispatcher::AddUpdate(qv::Ref<TarvoEngine::GameBehaviour> owner, int32_t index,
                                 qv::Ref<UpdateCallback> callback)
{
    Add(&UpdateDispatcher::onUpdate, owner, index, callback);
}

void UpdateDispatcher::AddLateUpdate(qv::Ref<TarvoEngine::GameBehaviour> owner, int32_t index,
                                     qv::Ref<UpdateCallback> callback)
{
    Add(&UpdateDispatcher::onLateUpdate, owner, index, callback);
}

void UpdateDispatcher::AddRealTimeUpdate(qv::Ref<TarvoEngine::GameBehaviour> owner, int32_t index,
                                         qv::Ref<UpdateCallback> callback)
{
    Add(&UpdateDispatcher::onRealTime, owner, index, callback);
}

void UpdateDispatcher::AddDestroy(qv::Ref<TarvoEngine::Object> target, float delay)
{
    if (target.IsNull())
        return;
    if (!TarvoEngine::Application::get_isPlaying())
    {
        TarvoEngine::Object::DestroyImmediate(target);
        return;
    }
    if (delay > 0.0f)
    {
        CreateInstance();
        qv::Ref<UpdateDispatcher> d = S().instance;
        if (!qv::IsLive(d.get()))
            return;
        qv::Ref<DestroyEntry> entry = qv::New<DestroyEntry>();
        entry->target = target;
        // With a delay of 2 at real time 10 the entry is due at 12, and the first real-time step
        // later than 12 destroys the target.
        entry->time = TarvoEngine::Time::get_realtimeSinceStartup() + delay;
        d->destroyList->Add(entry);
        return;
    }
    TarvoEngine::Object::Destroy(target);
}

void UpdateDispatcher::UpdateList(qv::Ref<UpdateEntryList> list, float step)
{
    walking = list;
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
    {
        // A callback can run code that shortens the list, so the index is checked against the
        // current count on each turn.
        if (i >= list->get_Count())
            continue;
        qv::Ref<UpdateEntry> entry = list->get_Item(i);
        if (entry->isBehaviour)
        {
            qv::Ref<TarvoEngine::GameBehaviour> owner = entry->behaviour;
            if (!qv::IsLive(owner.get()))
            {
                // The entries that shift down into this place were visited before, so going on to
                // i - 1 misses none.
                list->RemoveAt(i);
                continue;
            }
            // An entry whose owner is disabled or inactive is passed over but stays registered.
            if (!owner->get_enabled() || !owner->get_gameObject()->get_activeInHierarchy())
                continue;
        }
        entry->callback->Invoke(step);
    }
    // Cleared before the merge, or Insert would still take the list as being walked and put the
    // entries back into pending.
    walking = nullptr;
    if (pending->get_Count() == 0)
        return;
    // What the walk's callbacks registered, in their order.
    qv::Ref<UpdateEntryList> added = pending;
    pending = qv::New<UpdateEntryList>();
    for (int32_t i = 0; i < added->get_Count(); ++i)
        Insert(list, added->get_Item(i));
}

void UpdateDispatcher::Start()
{
    if (!TarvoEngine::Application::get_isPlaying())
        return;
    // Set before the loop starts, so that the first step does not count the time since startup.
    lastRealTime = TarvoEngine::Time::get_realtimeSinceStartup();
    StartCoroutine(RealTimeLoop());
}

qv::Ref<System::Collections::IEnumerator> UpdateDispatcher::RealTimeLoop()
{
    while (TarvoEngine::Application::get_isPlaying())
    {
        if (!RealTimeStep())
            break;
        qv::Ref<System::Object> nextFrame;
        co_yield nextFrame;
    }
}

void UpdateDispatcher::Update()
{
    if (S().instance.get() != this)
    {
        SceneUtil::DestroySafely(get_gameObject());
        return;
    }
    UpdateList(onUpdate, TarvoEngine::Time::get_deltaTime());
}

void UpdateDispatcher::LateUpdate()
{
    UpdateList(onLateUpdate, TarvoEngine::Time::get_deltaTime());
    // The coroutine runs only in play mode; outside it, this call keeps the real-time and destroy
    // lists moving.
    if (!TarvoEngine::Application::get_isPlaying())
        RealTimeStep();
}

bool UpdateDispatcher::RealTimeStep()
{
    const float now = TarvoEngine::Time::get_realtimeSinceStartup();
    const float step = now - lastRealTime;
    // lastRealTime stays as it is here, so short gaps add up: with calls 0.0004 apart, the third
    // one runs with a step of 0.0012.
    if (step < kMinRealTimeStep)
        return true;
    lastRealTime = now;
    UpdateList(onRealTime, step);
    const bool playing = TarvoEngine::Application::get_isPlaying();
    for (int32_t i = destroyList->get_Count() - 1; i >= 0; --i)
    {
        if (i >= destroyList->get_Count())
            continue;
        qv::Ref<DestroyEntry> entry = destroyList->get_Item(i);
        // Outside play mode the due time is ignored and the entry is handled at once.
        if (playing && !(entry->time < lastRealTime))
            continue;
        if (qv::IsLive(entry->target.get()))
            SceneUtil::DestroySafely(entry->target);
        entry->target = nullptr;
        destroyList->Remove(entry);
    }
    // Entries parked during the walk are already merged by now, so these four counts cover all
    // remaining work. The false result ends RealTimeLoop.
    if (onUpdate->get_Count() == 0 && onLateUpdate->get_Count() == 0 && onRealTime->get_Count() == 0 &&
        destroyList->get_Count() == 0)
    {
        SceneUtil::DestroySafely(get_gameObject());
        return false;
    }
    return true;
}

void UpdateDispatcher::OnApplicationQuit()
{
    SceneUtil::DestroyNow(get_gameObject());
}

void UpdateDispatcher::OnDestroy()
{
    // A surplus dispatcher is destroyed too, and must not clear the reference to the one in use.
    if (S().instance.get() == this)
        S().instance = nullptr;
}
} // namespace Game
