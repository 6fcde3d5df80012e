/*
 * Runs managed enumerators as coroutines that belong to a behaviour. Starting one creates a
 * reference-counted record, links it into the behaviour's list and runs its first step at once;
 * the yielded value then decides what resumes it: a delayed call, another coroutine, a web request
 * or an asynchronous operation. Each such wait holds one reference on the record, so a step that
 * arranges no wait lets the record end when its caller releases it. Stopping cancels pending
 * delayed calls, detaches the record from its behaviour and drops references. The record's memory
 * may outlive its run while a managed object still points at it.
 */
#include "Runtime/Scripting/Coroutine.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Web/WebRequestBase.h"

#include <cmath>
#include <cstring>

namespace
{
// Raised and lowered only by the two functions below, so records must be created and freed through
// them for the count to hold.
size_t g_LiveCoroutineRecords = 0;

Coroutine* NewCoroutineRecord()
{
    ++g_LiveCoroutineRecords;
    return TARVO_NEW(Coroutine, kMemScriptManager)();
}

void FreeCoroutineRecord(Coroutine* record)
{
    --g_LiveCoroutineRecords;
    TARVO_DELETE(record, kMemScriptManager);
}

// Takes a reference for the pending call and passes Release as its clean-up, so the record lives
// as long as the call does. The behaviour must not be null here, since its instance ID keys the
// call for later cancellation.
void ScheduleContinue(Coroutine* record, int32_t mode, float delay)
{
    ++record->m_RefCount;
    GetDelayedCallManager().CallDelayed(&Coroutine::ContinueCoroutine, record->m_Behaviour->GetInstanceID(), record,
                                        &Coroutine::Release, mode, delay, 0.0f);
}

// The list is a ring through the head, and head.next is dereferenced, so the head must already
// point at itself when empty. Adding A and then B gives head, B, A: the newest is at head.next and
// the oldest at head.prev.
void LinkAtFront(CoroutineListNode& head, Coroutine* record)
{
    record->next = head.next;
    record->prev = &head;
    head.next->prev = record;
    head.next = record;
}

void UnlinkCoroutine(Coroutine* record)
{
    // Makes a second unlink harmless: Stop unlinks a record, and the final Release tries again.
    if (!record->IsLinked())
        return;
    record->prev->next = record->next;
    record->next->prev = record->prev;
    record->prev = record->next = nullptr;
}

bool IsInstanceOfClass(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    // Optional table entries may be null; those match nothing instead of reaching the subclass
    // test.
    return klass != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(object), klass);
}

// The managed object's first field (byte 16).
template <typename T> T ReadFirstField(ScriptingObjectPtr object)
{
    // The caller must know that the first field really has type T; nothing here checks it. It is a
    // float for WaitForSeconds and a native pointer for the other wait objects.
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + 16, sizeof(T));
    return value;
}

// Delayed-call matches; `record` is the pending call's user data.
int MatchCoroutineMethodName(void* record, void* name)
{
    const Coroutine* c = static_cast<Coroutine*>(record);
    // Coroutines started straight from an enumerator carry no method, so a stop by name does not
    // match them.
    const char* methodName = c->m_Method.IsNull() ? nullptr : ScriptingMethodGetName(c->m_Method);
    return methodName != nullptr && std::strcmp(methodName, static_cast<const char*>(name)) == 0;
}

int MatchCoroutineEnumerator(void* record, void* enumerator)
{
    const Coroutine* c = static_cast<Coroutine*>(record);
    if (c->GetEnumerator() == enumerator)
        return 1;
    // While an outer coroutine waits for a nested one, the pending call belongs to the nested
    // record. If A waits for nested B, stopping A's enumerator must therefore match B's call,
    // which is found through B's m_WaitingForThis. The check looks one level up.
    return c->m_IsNested && c->m_WaitingForThis != nullptr && c->m_WaitingForThis->GetEnumerator() == enumerator;
}

// A web-request wait whose coroutine lost its behaviour cancels the request.
bool CoroutineLostItsBehaviour(void* record)
{
    return static_cast<Coroutine*>(record)->m_Behaviour == nullptr;
}

int MatchCoroutineRecord(void* record, void* target)
{
    const Coroutine* c = static_cast<Coroutine*>(record);
    // The same nested rule as for enumerators, but by record identity.
    return c == target || (c->m_IsNested && c->m_WaitingForThis == target);
}
} // namespace

size_t GetLiveCoroutineRecordCount()
{
    return g_LiveCoroutineRecords;
}

ScriptingObjectPtr Coroutine::GetEnumerator() const
{
    // A handle of -1 means none: the final Release has freed it, so a finished record yields null
    // here.
    return m_Enumerator == -1 ? nullptr : ScriptingGCHandleGetTarget(m_Enumerator);
}

// ---------------------------------------------------------------------------------------------
// Stepping

bool Coroutine::Run(bool* threw)
{
    // A yielded finished coroutine continues within the same step: loop rather than recurse.
    for (;;)
    {
        // Held across the managed call, because the script may stop this coroutine from inside its
        // own step. A first step goes from 1 to 2 here and back to 1 at the Release below.
        ++m_RefCount;
        const CoreScriptingClasses& core = GetCoreScriptingClasses();
        bool moved = false;
        ScriptingExceptionPtr exception = nullptr;
        // Read before the step, since Stop clears m_Behaviour and the ID is still needed
        // afterwards for the log context.
        const int32_t context = m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
        ScriptingInvocation step(core.invokeMoveNext);
        step.arguments.AddObject(GetEnumerator());
        // The managed helper receives the address of this local and reports through it whether the
        // enumerator moved on.
        step.arguments.AddIntPtr(reinterpret_cast<intptr_t>(&moved));
        step.logContextInstanceID = context;
        step.Invoke(&exception);
        // The count is saved before Release because the record may be gone afterwards. A value of
        // 1 means only this function's own reference was left, so the coroutine ended during the
        // step and no member may be touched again.
        const int32_t c = m_RefCount;
        Release(this);
        if (c == 1)
            return false;
        // Nothing is scheduled after an exception, so the record ends when the caller drops its
        // reference. Only an exception from the step sets threw; one from reading the current
        // value returns with it unset.
        if (exception != nullptr)
        {
            *threw = true;
            return true;
        }
        if (moved)
        {
            // Stop was called during the step; without this check the stopped coroutine would
            // schedule itself again.
            if (m_Behaviour == nullptr)
                return true;
            ScriptingInvocation currentCall(GetEnumerator(), m_Current);
            currentCall.logContextInstanceID = context;
            ScriptingObjectPtr current = currentCall.Invoke(&exception);
            if (exception != nullptr)
                return true;
            // A finished coroutine yielded: run the next step now.
            if (current != nullptr && IsInstanceOfClass(current, core.coroutine))
            {
                // The managed Coroutine object stores its record's address, written by
                // GetManagedObject. The record is still readable after its run because the managed
                // reference keeps Release from freeing it.
                Coroutine* other = reinterpret_cast<Coroutine*>(ReadFirstField<intptr_t>(current));
                if (other != nullptr && other->m_DoneRunning)
                    continue;
            }
            ProcessYield(current);
            return true;
        }
        // The enumerator is finished. Both links are cleared before the waiter runs, so that it
        // can start a new wait and its own release does not come back to this record.
        if (Coroutine* waiter = m_WaitingForThis)
        {
            m_WaitingForThis = nullptr;
            waiter->m_WaitFor = nullptr;
            if (waiter->m_Behaviour != nullptr)
            {
                // Set before the waiter runs, so that a waiter which yields this same coroutine
                // again continues at once instead of waiting for something already over.
                m_DoneRunning = true;
                bool waiterThrew = false;
                // A second reference guards the waiter during its step. The Release right after
                // pays it back, and the later one drops the reference the waiter took when it
                // began to wait.
                ++waiter->m_RefCount;
                waiter->Run(&waiterThrew);
                Release(waiter);
            }
            Release(waiter);
        }
        return true;
    }
}

void Coroutine::ProcessYield(ScriptingObjectPtr value)
{
    // The class tests run in order and the first match wins, so an object that implements
    // IEnumerator is run as a nested coroutine even if it would also match a later test. An
    // unrecognised value falls through to the end and waits like null.
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    if (value == nullptr)
    {
        ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f);
        return;
    }
    if (IsInstanceOfClass(value, classes.waitForSeconds))
    {
        const float seconds = ReadFirstField<float>(value);
        // The NaN is only reported; the call is still scheduled with it.
        if (std::isnan(seconds))
            ErrorStringObject("float.NaN has been passed into WaitForSeconds which will result in an infinite wait "
                              "time.",
                              m_Behaviour->GetInstanceID());
        ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, seconds);
        return;
    }
    if (IsInstanceOfClass(value, classes.waitForFixedUpdate))
    {
        ScheduleContinue(this, kDelayedCallFixedStep, 0.0f);
        return;
    }
    if (IsInstanceOfClass(value, classes.waitForEndOfFrame))
    {
        ScheduleContinue(this, kDelayedCallEndOfFrame, -1.0f);
        return;
    }
    if (IsInstanceOfClass(value, GetCommonScriptingClasses().ienumerator))
    {
        // The reference for the wait is taken before the nested start, because that start runs
        // script code which may drop others.
        ++m_RefCount;
        Coroutine* nested = nullptr;
        // The nested coroutine's first step runs now and may stop this one (or end its behaviour).
        if (!m_Behaviour->StartCoroutineImpl(value, ScriptingMethodPtr(), &nested) || m_Behaviour == nullptr)
        {
            // The nested start failed, or this coroutine was stopped meanwhile: drop the wait's
            // reference so this coroutine ends too.
            Release(this);
            return;
        }
        // A non-null record is still alive after its first step, so it is linked as the thing
        // being waited for. Null together with a successful start means it has already finished,
        // and this coroutine resumes through a delayed call instead.
        if (nested != nullptr)
        {
            nested->m_IsNested = true;
            // Both records are marked, but the matchers read the flag on the record that owns the
            // pending call, which here is the nested one.
            m_IsNested = true;
            nested->m_WaitingForThis = this;
            m_WaitFor = nested;
        }
        else
        {
            // With a count of 1 on entry, the wait made it 2, this returns it to 1, and the
            // pending call makes it 2 again.
            --m_RefCount; // ScheduleContinue takes the reference again
            ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f);
        }
        return;
    }
    if (IsInstanceOfClass(value, classes.coroutine))
    {
        Coroutine* other = reinterpret_cast<Coroutine*>(ReadFirstField<intptr_t>(value));
        if (other == nullptr)
        {
            ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f);
            return;
        }
        // A record has room for one waiter. A second one gets no continuation, so it ends once its
        // caller releases it.
        if (other->m_WaitingForThis != nullptr)
        {
            LogStringObject("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                            "can wait for another coroutine!",
                            m_Behaviour->GetInstanceID());
            return;
        }
        // Unlike the nested case this leaves m_IsNested alone: the other coroutine was started on
        // its own and is not tied to this one when it is stopped.
        ++m_RefCount;
        other->m_WaitingForThis = this;
        m_WaitFor = other;
        return;
    }
    // The WWW class is optional in the table, hence the null test.
    if (classes.www != nullptr && IsInstanceOfClass(value, classes.www))
    {
        WWW* request = reinterpret_cast<WWW*>(ReadFirstField<intptr_t>(value));
        if (request == nullptr)
        {
            ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f);
            return;
        }
        // This reference goes with the wait, which gets Release as its clean-up, just as a delayed
        // call does.
        ++m_RefCount;
        WaitForWWWInCoroutine(request, &Coroutine::ContinueCoroutine, m_Behaviour, this, &Coroutine::Release,
                              &CoroutineLostItsBehaviour);
        return;
    }
    if (classes.asyncOperation != nullptr && IsInstanceOfClass(value, classes.asyncOperation))
    {
        AsyncOperation* operation = reinterpret_cast<AsyncOperation*>(ReadFirstField<intptr_t>(value));
        if (operation != nullptr)
        {
            if (operation->IsDone())
            {
                ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f);
                return;
            }
            // An operation holds a single coroutine callback, so replacing it would strand the
            // first waiter. The second coroutine logs an error and carries on through a delayed
            // call.
            if (operation->HasCoroutineCallback())
            {
                ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An "
                                  "asynchronous operation can only be yielded once.",
                                  m_Behaviour->GetInstanceID());
                ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f);
                return;
            }
            ++m_RefCount;
            operation->SetCoroutineCallback(&Coroutine::ContinueAfterOperation, m_Behaviour->GetInstanceID(), this,
                                            &Coroutine::Release);
            if (m_AsyncOperation != nullptr)
                m_AsyncOperation->Release();
            // The operation is retained as long as the record remembers it, so the final Release
            // can still clear its callback. It stays set after the wait ends, until a later
            // operation replaces it or the record ends.
            m_AsyncOperation = operation;
            operation->Retain();
            return;
        }
    }
    ScheduleContinue(this, kDelayedCallDynamicFrame | kDelayedCallWaitNextFrame, 0.0f);
}

int Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* record = static_cast<Coroutine*>(userData);
    // Stop sets m_Behaviour to null, so a call that still arrives for a stopped coroutine is
    // reported and not run. The call's reference is not dropped here; that is left to the Release
    // passed as clean-up.
    if (object != record->m_Behaviour)
    {
        ErrorString("Coroutine continue failure");
        return 1;
    }
    bool threw = false;
    record->Run(&threw);
    return 1;
}

void Coroutine::ContinueAfterOperation(Object* object, void* record)
{
    // Adapter for operation callbacks, which return nothing, while delayed calls expect an int.
    ContinueCoroutine(object, record);
}

// ---------------------------------------------------------------------------------------------
// Release and clean-up

void Coroutine::Release(void* userData)
{
    // Takes a void pointer so that it can serve directly as the clean-up callback of the waits.
    // The teardown below runs only when the last reference goes.
    Coroutine* record = static_cast<Coroutine*>(userData);
    if (--record->m_RefCount > 0)
        return;
    record->m_DoneRunning = true;
    // A waiter still linked at this point means the coroutine ended without completing, for
    // instance through an exception. The waiter is released and not run, so it normally ends too,
    // and the chain unwinds outwards. The links are cleared first so the nested Release does not
    // come back here.
    if (Coroutine* waiter = record->m_WaitingForThis)
    {
        record->m_WaitingForThis = nullptr;
        waiter->m_WaitFor = nullptr;
        Release(waiter);
    }
    // The coroutine being waited for keeps running; it only loses its waiter.
    if (Coroutine* waited = record->m_WaitFor)
    {
        record->m_WaitFor = nullptr;
        waited->m_WaitingForThis = nullptr;
    }
    UnlinkCoroutine(record);
    if (AsyncOperation* operation = record->m_AsyncOperation)
    {
        record->m_AsyncOperation = nullptr;
        // The callback carries this record's address, so it is removed before the record can be
        // freed.
        operation->SetCoroutineCallback(nullptr, 0, nullptr, nullptr);
        operation->Release();
    }
    if (record->m_Enumerator != -1)
    {
        // The strong handle is what kept the enumerator alive between steps; from here the
        // collector may reclaim it.
        ScriptingGCHandleFree(record->m_Enumerator);
        record->m_Enumerator = -1;
    }
    // If a managed object still holds the address, the memory stays for CleanupCoroutine to free.
    if (!record->m_IsReferencedByManaged)
        FreeCoroutineRecord(record);
}

void Coroutine::CleanupCoroutine(Coroutine* record)
{
    // Gives up the managed side's hold. Whichever comes last frees the record: with a count of 0
    // the run is over and it is freed here, otherwise clearing the flag leaves that to the final
    // Release.
    if (record == nullptr || !record->m_IsReferencedByManaged)
        return;
    if (record->m_RefCount == 0)
    {
        if (record->IsLinked())
        {
            ErrorString("coroutine->IsInList()");
            UnlinkCoroutine(record);
        }
        FreeCoroutineRecord(record);
        return;
    }
    record->m_IsReferencedByManaged = false;
}

ScriptingObjectPtr Coroutine::GetManagedObject(Coroutine* record)
{
    // A coroutine that finished in its first step has no record, so scripts get null for it.
    if (record == nullptr)
        return nullptr;
    ScriptingObjectPtr object = CreateScriptingObject(GetCoreScriptingClasses().coroutine);
    if (object == nullptr)
        return nullptr;
    const intptr_t address = reinterpret_cast<intptr_t>(record);
    std::memcpy(reinterpret_cast<char*>(object) + 16, &address, sizeof address);
    // Set only once the managed object exists; had creation failed after setting it, Release would
    // leave the memory for a clean-up that has no object to come from.
    record->m_IsReferencedByManaged = true;
    return object;
}

void Coroutine::Stop()
{
    // The caller must hold its own reference, because the Release calls below could otherwise free
    // the record in mid-function. Unlinking here is also what lets StopAllCoroutines advance.
    UnlinkCoroutine(this);
    // Tells a step in progress not to schedule anything more.
    m_Behaviour = nullptr;
    if (Coroutine* waited = m_WaitFor)
    {
        m_WaitFor = nullptr;
        waited->m_WaitingForThis = nullptr;
        // Drops the reference taken when this coroutine began to wait for the other one, which
        // itself runs on.
        Release(this);
    }
    else if (m_AsyncOperation != nullptr)
        Release(this);
}

// ---------------------------------------------------------------------------------------------
// Starting and stopping on a behaviour

bool GameBehaviour::StartCoroutineImpl(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** outRecord)
{
    *outRecord = nullptr;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    ScriptingMethodPtr moveNext, current;
    if (enumerator != nullptr && IsInstanceOfClass(enumerator, classes.ienumerator))
    {
        // MoveNext and Current are interface methods, so they are resolved to the implementation
        // of this particular enumerator's class.
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, classes.moveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, classes.getCurrent);
    }
    // Also covers a null enumerator or an object that is not an enumerator, since both handles are
    // then still empty.
    if (moveNext.IsNull() || current.IsNull())
    {
        if (!method.IsNull())
            LogStringObject(Format("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method)).c_str(),
                            GetInstanceID());
        else
            LogStringObject("Coroutine couldn't be started!", GetInstanceID());
        return false;
    }
    Coroutine* record = NewCoroutineRecord();
    record->m_Enumerator = ScriptingGCHandleNew(enumerator, kScriptingGCHandleStrong);
    record->m_Method = method;
    record->m_MoveNext = moveNext;
    record->m_Current = current;
    record->m_Behaviour = this;
    // The starter's own reference, which keeps the record valid through the first step.
    record->m_RefCount = 1;
    LinkAtFront(m_Coroutines, record);

    bool threw = false;
    record->Run(&threw);
    // Above 1 means some wait took a reference. If the first step yields null, the pending call
    // makes it 2, Release leaves 1 and the record is handed out. If the enumerator finishes at
    // once, it is 1 and Release ends the record. The pointer handed out carries no reference for
    // the caller.
    const int32_t c = record->m_RefCount;
    Coroutine::Release(record);
    if (c > 1)
    {
        *outRecord = record;
        return true;
    }
    // The coroutine is already over, so the out pointer stays null; the result tells a normal
    // finish from an exception.
    return !threw;
}

Coroutine* GameBehaviour::StartCoroutineIfEnumerator(ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    if (result == nullptr || method.IsNull())
        return nullptr;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    ScriptingClassPtr returned = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetReturnType(method));
    // The declared return type must be IEnumerator itself. A method declared to return some other
    // type is not started, even if the object it returned is an enumerator.
    if (returned == nullptr || returned != classes.ienumerator)
        return nullptr;
    Coroutine* record = nullptr;
    StartCoroutineImpl(result, method, &record);
    // Null covers not started, failed and finished in the first step alike.
    return record;
}

ScriptingObjectPtr GameBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    if (!IsActive())
    {
        ErrorStringObject(
            Format("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()).c_str(),
            GetInstanceID());
        return nullptr;
    }
    Coroutine* record = nullptr;
    StartCoroutineImpl(enumerator, ScriptingMethodPtr(), &record);
    return Coroutine::GetManagedObject(record);
}

ScriptingObjectPtr GameBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    if (!IsActive())
    {
        ErrorStringObject(
            Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name, GetName())
                .c_str(),
            GetInstanceID());
        return nullptr;
    }
    ScriptingMethodPtr method = FindMethod(name);
    if (method.IsNull())
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name).c_str(), GetInstanceID());
        return nullptr;
    }
    return Coroutine::GetManagedObject(CallMethodOrCoroutine(method, argument));
}

namespace
{
// The oldest record of the list (searched from the back) that `match` accepts.
Coroutine* FindOldestCoroutine(CoroutineListNode& head, int (*match)(void*, void*), void* data)
{
    // New records go in at the front, so walking from head.prev meets the oldest first.
    for (CoroutineListNode* n = head.prev; n != &head; n = n->prev)
        if (match(static_cast<Coroutine*>(n), data))
            return static_cast<Coroutine*>(n);
    return nullptr;
}

int MatchCoroutineEnumeratorOnly(void* record, void* enumerator)
{
    // Leaves out the nested rule on purpose of the search: Stop has to act on the record that owns
    // the enumerator, not on a nested one it waits for.
    return static_cast<Coroutine*>(record)->GetEnumerator() == enumerator;
}
} // namespace

void GameBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    // Pending calls go first. A record held only by such a call ends and unlinks itself in
    // Release, so the search below sees just the records that something else still holds.
    if (DelayedCallManager* dcm = GetDelayedCallManagerPtr())
        dcm->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &MatchCoroutineMethodName,
                               const_cast<char*>(name));
    if (Coroutine* record = FindOldestCoroutine(m_Coroutines, &MatchCoroutineMethodName, const_cast<char*>(name)))
    {
        // Stop may drop the last other reference, so the record is held until it returns.
        ++record->m_RefCount;
        record->Stop();
        Coroutine::Release(record);
    }
}

void GameBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* dcm = GetDelayedCallManagerPtr())
        dcm->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &MatchCoroutineEnumerator, enumerator);
    if (Coroutine* record = FindOldestCoroutine(m_Coroutines, &MatchCoroutineEnumeratorOnly, enumerator))
    {
        ++record->m_RefCount;
        record->Stop();
        Coroutine::Release(record);
    }
}

void GameBehaviour::StopCoroutineByRecord(Coroutine* record)
{
    // A stopped record has a null behaviour, so stopping it twice does nothing, as does passing a
    // record of another behaviour. The pointer must still be readable at this point.
    if (record == nullptr || record->m_Behaviour != this)
        return;
    // Held across the cancellations, whose clean-ups may drop the last other reference.
    ++record->m_RefCount;
    if (DelayedCallManager* dcm = GetDelayedCallManagerPtr())
        dcm->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &MatchCoroutineRecord, record);
    // Tested again because the clean-ups run by the cancellation may have changed the record's
    // state.
    if (record->m_Behaviour == this)
        record->Stop();
    Coroutine::Release(record);
}

void GameBehaviour::StopAllCoroutines()
{
    // Handles both an empty ring and a head that was never linked up.
    if (m_Coroutines.next == &m_Coroutines || m_Coroutines.next == nullptr)
        return;
    // Every record is held while the pending calls are cancelled, so none is freed under the walk.
    for (CoroutineListNode* n = m_Coroutines.next; n != &m_Coroutines; n = n->next)
        ++static_cast<Coroutine*>(n)->m_RefCount;
    // No matcher is passed, so the calls are not filtered by record as in the single stops.
    if (DelayedCallManager* dcm = GetDelayedCallManagerPtr())
        dcm->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, nullptr, nullptr);
    // Always takes the first record and relies on Stop to unlink it; a Stop that left it linked
    // would loop forever. The Release repays the hold taken in the walk above.
    while (m_Coroutines.next != &m_Coroutines)
    {
        Coroutine* record = static_cast<Coroutine*>(m_Coroutines.next);
        record->Stop();
        Coroutine::Release(record);
    }
}

size_t GameBehaviour::GetCoroutineCount() const
{
    size_t n = 0;
    // Counts by walking the list, and accepts a head whose next is still null as empty.
    for (const CoroutineListNode* p = m_Coroutines.next; p != nullptr && p != &m_Coroutines; p = p->next)
        ++n;
    return n;
}
