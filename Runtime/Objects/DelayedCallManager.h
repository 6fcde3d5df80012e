#pragma once
// The engine's one queue of calls bound to an object and run later: after a delay, repeatedly, on
// the next frame, at the end of the frame or at a given point of the frame. Calls name their
// object by instance ID: a call whose object died is dropped (its cleanup still runs) instead of
// being called. The player loop runs the queue several times per frame, each time for a mode mask.
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

enum DelayedCallMode : int32_t
{
    kDelayedCallFixedStep = 1,       // runs inside each fixed step; time base: the fixed clock
    kDelayedCallDynamicFrame = 2,    // runs after the Update and LateUpdate lists; time base: frame
    kDelayedCallFrameStart = 4,      // runs early in the frame, before the fixed steps
    kDelayedCallWaitNextFrame = 8,   // never runs in the frame it was scheduled in
    kDelayedCallAfterSceneLoad = 16, // runs once a loaded scene has been integrated
    kDelayedCallEndOfFrame = 32,     // runs at the end of a rendered frame
    kDelayedCallRunOnClear = 64,     // still called (for a live object) when the queue is cleared
};

using DelayedCallback = int (*)(Object* object, void* userData);
using DelayedCallCleanup = void (*)(void* userData);
using DelayedCallMatch = int (*)(void* userData, void* matchData);

class DelayedCallManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
  public:
    explicit DelayedCallManager(MemLabel label);
    ~DelayedCallManager() override;

    // Clears the queue (see ClearAll), then leaves the manager table.
    void ReleaseBeforeDestroy() override;

    void CallDelayed(DelayedCallback callback, int32_t instanceID, void* userData, DelayedCallCleanup cleanup,
                     int32_t mode, float delay, float repeatRate);
    void CancelCallDelayed(int32_t instanceID, DelayedCallback callback, DelayedCallMatch match, void* matchData);
    void CancelCallDelayedEither(int32_t instanceID, DelayedCallback callbackA, DelayedCallback callbackB);
    bool HasDelayedCall(int32_t instanceID, DelayedCallback callback, DelayedCallMatch match, void* matchData) const;

    // Runs every due call whose mode shares a bit with the mask. Calls added meanwhile wait for a
    // later run.
    virtual void Update(int32_t modeMask);
    // Calls the run-on-clear callbacks of live objects, then every cleanup, and empties the queue.
    void ClearAll();

    size_t GetCallCount() const;

  private:
    struct Queue;
    Queue* m_Queue;
    int32_t m_Counter = 0;
};

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// Destroys the object (as the guarded immediate destroy does) after `delay` seconds; also when the
// queue is cleared first, as long as the object lives.
void DestroyObjectDelayed(Object* object, float delay);
