#pragma once
// Per-frame callbacks without an Update of their own, in a fixed order: a callback registers for the
// update step, the late-update step or a real-time step that runs also at time scale 0, each list
// by priority (lower indexes first once a non-zero index has sorted it; an index-0 entry is only
// appended, so one added after a negative one runs before it). The dispatcher also destroys objects
// after a delay of real time. It is one hidden component on an object it makes itself and keeps
// across scene loads, and it removes itself when nothing is left to do. A callback that registers
// runs the changed list from the next step: a walk never skips an entry or runs one twice.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Iterator.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
struct UpdateCallback final : qv::DelegateOf<void(float)>
{
    QV_DELEGATE(UpdateCallback, void(float))
};

#define GAME_UPDATE_ENTRY_FIELDS(F)                                                                                    \
    F(public, int32_t, index, )                                                                                        \
    F(public, qv::Ref<UpdateCallback>, callback, )                                                                     \
    F(public, qv::Ref<TarvoEngine::GameBehaviour>, behaviour, )                                                        \
    F(public, bool, isBehaviour, )
class UpdateEntry final : public System::Object
{
    QV_CLASS(UpdateEntry, System::Object)
    QV_FIELDS(UpdateEntry, GAME_UPDATE_ENTRY_FIELDS)
};
#undef GAME_UPDATE_ENTRY_FIELDS

#define GAME_DESTROY_ENTRY_FIELDS(F)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Object>, target, )                                                                  \
    F(public, float, time, )
class DestroyEntry final : public System::Object
{
    QV_CLASS(DestroyEntry, System::Object)
    QV_FIELDS(DestroyEntry, GAME_DESTROY_ENTRY_FIELDS)
};
#undef GAME_DESTROY_ENTRY_FIELDS

using UpdateEntryList = System::Collections::Generic::List<qv::Ref<UpdateEntry>>;
using DestroyEntryList = System::Collections::Generic::List<qv::Ref<DestroyEntry>>;

#define GAME_UPDATE_DISPATCHER_FIELDS(F)                                                                               \
    F(private_nonserialized, qv::Ref<UpdateEntryList>, onUpdate, qv::New<UpdateEntryList>())                           \
    F(private_nonserialized, qv::Ref<UpdateEntryList>, onLateUpdate, qv::New<UpdateEntryList>())                       \
    F(private_nonserialized, qv::Ref<UpdateEntryList>, onRealTime, qv::New<UpdateEntryList>())                         \
    F(private_nonserialized, qv::Ref<DestroyEntryList>, destroyList, qv::New<DestroyEntryList>())                      \
    F(private_nonserialized, float, lastRealTime, )                                                                    \
    F(private_nonserialized, qv::Ref<UpdateEntryList>, walking, )                                                      \
    F(private_nonserialized, qv::Ref<UpdateEntryList>, pending, qv::New<UpdateEntryList>())
#define GAME_UPDATE_DISPATCHER_STATICS(F)                                                                              \
    F(public, qv::Ref<UpdateDispatcher>, instance, )                                                                   \
    F(public, qv::Ref<System::Comparison<qv::Ref<UpdateEntry>>>, comparer, )
class UpdateDispatcher final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UpdateDispatcher, TarvoEngine::GameBehaviour)
    QV_FIELDS(UpdateDispatcher, GAME_UPDATE_DISPATCHER_FIELDS)
    QV_STATICS(UpdateDispatcher, GAME_UPDATE_DISPATCHER_STATICS)
  public:
    // The minimum real time between two real-time steps.
    static constexpr float kMinRealTimeStep = 0.001f;

    static void AddUpdate(qv::Ref<TarvoEngine::GameBehaviour> owner, int32_t index, qv::Ref<UpdateCallback> callback);
    static void AddLateUpdate(qv::Ref<TarvoEngine::GameBehaviour> owner, int32_t index,
                              qv::Ref<UpdateCallback> callback);
    static void AddRealTimeUpdate(qv::Ref<TarvoEngine::GameBehaviour> owner, int32_t index,
                                  qv::Ref<UpdateCallback> callback);
    // Null: nothing; not playing: at once; delay <= 0: the engine's deferred destroy (no
    // dispatcher is made); else after `delay` seconds of real time.
    static void AddDestroy(qv::Ref<TarvoEngine::Object> target, float delay);
    static qv::Ref<UpdateDispatcher> get_Instance() { return S().instance; }
    // The scene's dispatcher, else (while playing) a new one on a hidden object kept across loads.
    static void CreateInstance();
    static int32_t CompareByIndex(qv::Ref<UpdateEntry> a, qv::Ref<UpdateEntry> b);

    void Start();
    // A dispatcher that is not the instance destroys its object instead.
    void Update();
    void LateUpdate();
    // Destroys the dispatcher's object at once.
    void OnApplicationQuit();
    void OnDestroy();
    // One real-time step; false once the dispatcher has nothing left and destroyed its object.
    bool RealTimeStep();
    qv::Ref<System::Collections::IEnumerator> RealTimeLoop();
    int32_t get_UpdateCount() const { return onUpdate->get_Count(); }
    int32_t get_LateUpdateCount() const { return onLateUpdate->get_Count(); }
    int32_t get_RealTimeCount() const { return onRealTime->get_Count(); }
    int32_t get_DestroyCount() const { return destroyList->get_Count(); }

  private:
    static void Add(qv::Ref<UpdateEntryList> UpdateDispatcher::*list, qv::Ref<TarvoEngine::GameBehaviour> owner,
                    int32_t index, qv::Ref<UpdateCallback> callback);
    void Insert(qv::Ref<UpdateEntryList> list, qv::Ref<UpdateEntry> entry);
    void UpdateList(qv::Ref<UpdateEntryList> list, float step);
};
#undef GAME_UPDATE_DISPATCHER_FIELDS
#undef GAME_UPDATE_DISPATCHER_STATICS
} // namespace Game
