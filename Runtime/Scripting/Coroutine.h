#pragma once
// The engine side of a coroutine: a reference-counted record per running managed enumerator, kept
// in its behaviour's coroutine list. Each step runs MoveNext, reads Current and turns the yielded
// value into a wait: a delayed call (next frame, seconds, fixed update, end of frame), a link to
// another coroutine, or the completion callback of an asynchronous operation.
//
// Main thread only. A record is freed at its last release unless a managed Coroutine object still
// points at it; then the object's finalizer (run only from the main thread) frees it.
#include "Runtime/Scripting/GameBehaviour.h"

class AsyncOperation;
class Object;

struct Coroutine : CoroutineListNode
{
    int64_t m_Enumerator = -1; // strong GC handle
    ScriptingMethodPtr m_Method;
    ScriptingMethodPtr m_MoveNext;
    ScriptingMethodPtr m_Current;
    GameBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 0;
    bool m_IsReferencedByManaged = false;
    bool m_DoneRunning = false;
    bool m_IsNested = false;
    Coroutine* m_WaitingForThis = nullptr;
    Coroutine* m_WaitFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;

    ScriptingObjectPtr GetEnumerator() const;
    // One step; `threw` is set when MoveNext or Current raised. False when the record was stopped
    // and freed during the step.
    bool Run(bool* threw);
    void ProcessYield(ScriptingObjectPtr value);
    // Unlinks from the owner, clears the owner and drops the references its waits hold.
    void Stop();

    // Delayed-call and completion callback: one step when `object` is the owner.
    static int ContinueCoroutine(Object* object, void* record);
    // The completion callback of an asynchronous operation the coroutine yielded.
    static void ContinueAfterOperation(Object* object, void* record);
    // Drops one reference; at zero the record ends and (unless managed code holds it) is freed.
    static void Release(void* record);
    // The managed Coroutine object was finalized.
    static void CleanupCoroutine(Coroutine* record);
    // The managed Coroutine object for a record (created on first request).
    static ScriptingObjectPtr GetManagedObject(Coroutine* record);
};

// Records allocated and not yet freed (tests check it returns to zero).
size_t GetLiveCoroutineRecordCount();
