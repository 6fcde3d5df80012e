/*
 * Routes production of thirteen component classes to one generic test component and records how
 * those objects are torn down and freed. While a ScopedComponentStandIns lives, the type records
 * carry factories that build a StandInComponent answering with the requested class's record.
 * ReleaseBeforeDestroy appends to an unlocked log, while the destructor bumps atomic counters
 * because it may run on another thread. Each scope clears the log but not the counters, so tests
 * compare counter differences.
 */
#include "Tests/Runtime/Objects/ComponentStandIns.h"

#include "Runtime/Core/Threads/Thread.h"

class Camera;
class FlareLayer;
class GUILayer;
class Rigidbody;
class Rigidbody2D;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class MeshCollider;
class AudioSource;
class Canvas;
class MeshFilter;
class MeshRenderer;

namespace
{
// T only selects the reported type record and gives each class its own factory address; the size
// and layout are StandInComponent's whatever T is.
template <typename T> Object* ProduceStandIn(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(StandInComponent), alignof(StandInComponent), label))
        StandInComponent(label, TypeOf<T>());
}

struct StandInEntry
{
    TypeRecord* record;
    ObjectFactory factory;
};

const StandInEntry kStandIns[] = {
    {&TypeContainer<Camera>::rtti, &ProduceStandIn<Camera>},
    {&TypeContainer<FlareLayer>::rtti, &ProduceStandIn<FlareLayer>},
    {&TypeContainer<GUILayer>::rtti, &ProduceStandIn<GUILayer>},
    {&TypeContainer<Rigidbody>::rtti, &ProduceStandIn<Rigidbody>},
    {&TypeContainer<Rigidbody2D>::rtti, &ProduceStandIn<Rigidbody2D>},
    {&TypeContainer<BoxCollider>::rtti, &ProduceStandIn<BoxCollider>},
    {&TypeContainer<SphereCollider>::rtti, &ProduceStandIn<SphereCollider>},
    {&TypeContainer<CapsuleCollider>::rtti, &ProduceStandIn<CapsuleCollider>},
    {&TypeContainer<MeshCollider>::rtti, &ProduceStandIn<MeshCollider>},
    {&TypeContainer<AudioSource>::rtti, &ProduceStandIn<AudioSource>},
    {&TypeContainer<Canvas>::rtti, &ProduceStandIn<Canvas>},
    {&TypeContainer<MeshFilter>::rtti, &ProduceStandIn<MeshFilter>},
    {&TypeContainer<MeshRenderer>::rtti, &ProduceStandIn<MeshRenderer>},
};

ThreadID g_StandInMainThread;
} // namespace

StandInComponent::~StandInComponent()
{
    StandInsDestroyed().fetch_add(1);
    // pthread_t is opaque, so the IDs are compared with pthread_equal instead of ==.
    if (!pthread_equal(GetCurrentThreadID(), g_StandInMainThread))
        StandInsDestroyedOffMainThread().fetch_add(1);
}

void StandInComponent::ReleaseBeforeDestroy()
{
    GameObject* go = GetGameObjectPtr();
    // A non-null pointer does not prove the game object is still registered, so its ID must also
    // resolve back to the same pointer.
    gameObjectAliveAtTearDown = go != nullptr && InstanceIDToObjectNoLoad(go->GetInstanceID()) == go;
    StandInTearDownLog().push_back(tag + (gameObjectAliveAtTearDown ? "" : ":orphan"));
}

std::vector<std::string>& StandInTearDownLog()
{
    static std::vector<std::string> log;
    return log;
}

std::atomic<int>& StandInsDestroyedOffMainThread()
{
    static std::atomic<int> count{0};
    return count;
}

std::atomic<int>& StandInsDestroyed()
{
    static std::atomic<int> count{0};
    return count;
}

ScopedComponentStandIns::ScopedComponentStandIns()
{
    g_StandInMainThread = GetCurrentThreadID();
    for (const StandInEntry& e : kStandIns)
        e.record->factory = e.factory;
    StandInTearDownLog().clear();
}

ScopedComponentStandIns::~ScopedComponentStandIns()
{
    // Writes null instead of a saved value, so scopes must not nest: the inner one's end would
    // also uninstall the outer one's factories.
    for (const StandInEntry& e : kStandIns)
        e.record->factory = nullptr;
    StandInTearDownLog().clear();
}
