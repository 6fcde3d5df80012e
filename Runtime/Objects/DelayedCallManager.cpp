#include "Runtime/Objects/DelayedCallManager.h"

#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/TimeManager.h"

#include <cfloat>
#include <functional>
#include <map>
#include <vector>

namespace
{

// Without a time manager (early start-up, some tests) the clocks read 0.
double CurrentTimeOrZero()
{
    const TimeManager* tm = GetTimeManagerPtr();
    return tm != nullptr ? tm->GetCurTime() : 0.0;
}

int32_t FrameCountOrZero()
{
    const TimeManager* tm = GetTimeManagerPtr();
    return tm != nullptr ? tm->GetFrameCount() : 0;
}

int DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectChecked(object, false);
    return 0;
}
} // namespace

// Time-ordered; a multimap inserts equal keys after the existing ones and its iterators survive
// insertions. Each running update (runs nest when a callback loads a scene) keeps its continue
// position on a stack; an erase first moves every position off the erased entry.
struct DelayedCallManager::Queue
{
    struct DelayedCall
    {
        double time;
        int32_t frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallback callback;
        DelayedCallCleanup cleanup;
        int32_t instanceID;
        int32_t mode;
        int32_t counterAtInsertion;
    };
    using Map = std::multimap<double, DelayedCall, std::less<double>,
                              stl_allocator<std::pair<const double, DelayedCall>, kMemBaseObject>>;
    Map calls;
    std::vector<Map::iterator, stl_allocator<Map::iterator, kMemBaseObject>> positions;

    Map::iterator Erase(Map::iterator it)
    {
        for (Map::iterator& p : positions)
            if (p == it)
                ++p;
        return calls.erase(it);
    }
};

DelayedCallManager::DelayedCallManager(MemLabel label) : GlobalGameManager(label)
{
    m_Queue = TARVO_NEW(Queue, kMemBaseObject)();
}

DelayedCallManager::~DelayedCallManager()
{
    TARVO_DELETE(m_Queue, kMemBaseObject);
}

void DelayedCallManager::ReleaseBeforeDestroy()
{
    ClearAll();
    GlobalGameManager::ReleaseBeforeDestroy();
}

void DelayedCallManager::CallDelayed(DelayedCallback callback, int32_t instanceID, void* userData,
                                     DelayedCallCleanup cleanup, int32_t mode, float delay, float repeatRate)
{
    const TimeManager* tm = GetTimeManagerPtr();
    double base;
    if (mode & (kDelayedCallFixedStep | kDelayedCallDynamicFrame))
    {
        base = DBL_MAX;
        if ((mode & kDelayedCallFixedStep) && tm != nullptr)
            base = tm->GetFixedTime();
        if (mode & kDelayedCallDynamicFrame)
        {
            const double frame = tm != nullptr ? tm->GetFrameTime() : 0.0;
            base = frame < base ? frame : base;
        }
        if (tm == nullptr && base == DBL_MAX)
            base = 0.0;
    }
    else
        base = CurrentTimeOrZero();

    Queue::DelayedCall call;
    call.time = static_cast<double>(delay) + base;
    call.frame = (mode & kDelayedCallWaitNextFrame) ? FrameCountOrZero() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.instanceID = instanceID;
    call.mode = mode;
    call.counterAtInsertion = m_Counter;
    m_Queue->calls.emplace(call.time, call);
}

void DelayedCallManager::CancelCallDelayed(int32_t instanceID, DelayedCallback callback, DelayedCallMatch match,
                                           void* matchData)
{
    for (auto it = m_Queue->calls.begin(); it != m_Queue->calls.end();)
    {
        const Queue::DelayedCall& c = it->second;
        if (c.instanceID == instanceID && c.callback == callback &&
            (match == nullptr || match(c.userData, matchData) != 0))
        {
            const DelayedCallCleanup cleanup = c.cleanup;
            void* userData = c.userData;
            it = m_Queue->Erase(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else
            ++it;
    }
}

void DelayedCallManager::CancelCallDelayedEither(int32_t instanceID, DelayedCallback callbackA,
                                                 DelayedCallback callbackB)
{
    for (auto it = m_Queue->calls.begin(); it != m_Queue->calls.end();)
    {
        const Queue::DelayedCall& c = it->second;
        if (c.instanceID == instanceID && (c.callback == callbackA || c.callback == callbackB))
        {
            const DelayedCallCleanup cleanup = c.cleanup;
            void* userData = c.userData;
            it = m_Queue->Erase(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else
            ++it;
    }
}

bool DelayedCallManager::HasDelayedCall(int32_t instanceID, DelayedCallback callback, DelayedCallMatch match,
                                        void* matchData) const
{
    for (const auto& entry : m_Queue->calls)
    {
        const Queue::DelayedCall& c = entry.second;
        if (c.instanceID == instanceID && c.callback == callback &&
            (match == nullptr || (match(c.userData, matchData) & 1) != 0))
            return true;
    }
    return false;
}

void DelayedCallManager::Update(int32_t modeMask)
{
    const double now = CurrentTimeOrZero();
    const int32_t frameCount = FrameCountOrZero();
    const int32_t counter = ++m_Counter;
    Queue& q = *m_Queue;
    const size_t depth = q.positions.size();
    q.positions.push_back(q.calls.begin());
    while (q.positions[depth] != q.calls.end() && q.positions[depth]->first <= now)
    {
        const Queue::Map::iterator it = q.positions[depth]++;
        Queue::DelayedCall& c = it->second;
        if ((c.mode & modeMask) == 0 || c.counterAtInsertion == counter || c.frame > frameCount)
            continue;
        Object* target = c.instanceID != 0 ? InstanceIDToObjectNoLoad(c.instanceID) : nullptr;
        if (target == nullptr)
        {
            const DelayedCallCleanup cleanup = c.cleanup;
            void* userData = c.userData;
            q.Erase(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else if (c.repeat)
        {
            Queue::DelayedCall copy = c;
            copy.time += copy.repeatRate;
            if (copy.mode & kDelayedCallWaitNextFrame)
                copy.frame = frameCount + 1;
            // A rate too small to move the time would be met again and again in this run.
            if (copy.time == c.time)
                copy.counterAtInsertion = counter;
            q.calls.emplace(copy.time, copy);
            q.Erase(it);
            copy.callback(target, copy.userData);
        }
        else
        {
            const Queue::DelayedCall call = c;
            q.Erase(it);
            const int result = call.callback(target, call.userData);
            if (call.cleanup != nullptr && result == 1)
                call.cleanup(call.userData);
        }
    }
    q.positions.pop_back();
}

void DelayedCallManager::ClearAll()
{
    // Callbacks and cleanups may schedule or cancel calls: work on a detached queue, and repeat
    // (cleanups only) for whatever they added.
    bool runCallbacks = true;
    while (!m_Queue->calls.empty())
    {
        Queue::Map pending(std::move(m_Queue->calls));
        m_Queue->calls.clear();
        for (Queue::Map::iterator& p : m_Queue->positions)
            p = m_Queue->calls.end();
        if (runCallbacks)
        {
            for (auto& entry : pending)
            {
                const Queue::DelayedCall& c = entry.second;
                if ((c.mode & kDelayedCallRunOnClear) == 0 || c.instanceID == 0)
                    continue;
                if (Object* target = InstanceIDToObjectNoLoad(c.instanceID))
                    c.callback(target, c.userData);
            }
        }
        for (auto& entry : pending)
            if (entry.second.cleanup != nullptr)
                entry.second.cleanup(entry.second.userData);
        runCallbacks = false;
    }
}

size_t DelayedCallManager::GetCallCount() const
{
    return m_Queue->calls.size();
}

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GetManagerByIndex(kDelayedCallManager));
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerByIndex(kDelayedCallManager));
}

void DestroyObjectDelayed(Object* object, float delay)
{
    GetDelayedCallManager().CallDelayed(
        &DelayedDestroyCallback, object != nullptr ? object->GetInstanceID() : 0, nullptr, nullptr,
        kDelayedCallFixedStep | kDelayedCallDynamicFrame | kDelayedCallRunOnClear, delay, 0.0f);
}

void RegisterClass_DelayedCallManager()
{
    RegisterNativeClass({&TypeContainer<DelayedCallManager>::rtti, TypeOf<GlobalGameManager>(), "DelayedCallManager",
                         "", 98, sizeof(DelayedCallManager), &ProduceObjectOfClass<DelayedCallManager>, false, false,
                         nullptr, nullptr, nullptr});
}
