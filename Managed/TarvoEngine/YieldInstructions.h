#pragma once
// What a coroutine may yield, and the handles of engine-side operations. Fields the engine reads
// sit first, at byte 16.
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Runtime.h"

// The members of Coroutine and AsyncOperation, from YieldInstructions.api.
#include "Managed/TarvoEngine/YieldInstructions.api.h"

namespace TarvoEngine
{
class YieldInstruction : public System::Object
{
    QV_CLASS(YieldInstruction, System::Object)
  public:
    YieldInstruction() = default;
};

#define WAITFORSECONDS_FIELDS(F) F(private, float, m_Seconds, )
class WaitForSeconds : public YieldInstruction
{
    QV_CLASS(WaitForSeconds, YieldInstruction)
    QV_FIELDS(WaitForSeconds, WAITFORSECONDS_FIELDS)
  public:
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
    float Seconds() const { return m_Seconds; }
};

class WaitForFixedUpdate : public YieldInstruction
{
    QV_CLASS(WaitForFixedUpdate, YieldInstruction)
  public:
    WaitForFixedUpdate() = default;
};

class WaitForEndOfFrame : public YieldInstruction
{
    QV_CLASS(WaitForEndOfFrame, YieldInstruction)
  public:
    WaitForEndOfFrame() = default;
};

// Waits until a point in real time: `time` seconds after it was made (Time.realtimeSinceStartup,
// which the time scale does not slow).
#define WAITFORREALTIMESECONDS_FIELDS(F) F(private, float, waitTime, )
class WaitForRealtimeSeconds : public CustomYieldInstruction
{
    QV_CLASS(WaitForRealtimeSeconds, CustomYieldInstruction)
    QV_FIELDS(WaitForRealtimeSeconds, WAITFORREALTIMESECONDS_FIELDS)
  public:
    explicit WaitForRealtimeSeconds(float time);
    bool get_keepWaiting() override;
};
#undef WAITFORREALTIMESECONDS_FIELDS

// The native coroutine record (an address, opaque here).
#define COROUTINE_FIELDS(F) F(private, intptr_t, m_Ptr, )
class Coroutine : public YieldInstruction
{
    QV_CLASS(Coroutine, YieldInstruction)
    QV_FIELDS(Coroutine, COROUTINE_FIELDS)
    QV_API_TarvoEngine_Coroutine static constexpr bool kHasFinalizer = true;
    // Releases the native record (runs on the main thread, where finalizers are invoked).
    void Finalize() override;
};

// The native operation record (an address, opaque here). An object the engine makes owns one
// reference of it, given back by its finalizer; one made with `new` has none, and every property
// then raises NullReferenceException.
#define ASYNCOPERATION_FIELDS(F) F(private, intptr_t, m_Ptr, )
class AsyncOperation : public YieldInstruction
{
    QV_CLASS(AsyncOperation, YieldInstruction)
    QV_FIELDS(AsyncOperation, ASYNCOPERATION_FIELDS)
    QV_API_TarvoEngine_AsyncOperation static constexpr bool kHasFinalizer = true;
    void Finalize() override;

    // For the natives only.
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t operation) { m_Ptr = operation; }
};

// Helpers the engine's coroutine stepping calls by name.
class SetupCoroutine : public System::Object
{
    QV_CLASS(SetupCoroutine, System::Object)
  public:
    // Steps the enumerator; writes whether it moved into the native bool at `returnValueAddress`.
    static void InvokeMoveNext(qv::Ref<System::Collections::IEnumerator> enumerator, intptr_t returnValueAddress);
    // Calls the named instance method of the object (its class or a base) with one argument (null:
    // none) through reflection: the argument must be of the parameter's class or widen to it as an
    // implicit numeric conversion would. Raises MissingMethodException when no method fits, and
    // rethrows what the method throws.
    static qv::Ref<System::Object> InvokeMember(qv::Ref<System::Object> behaviour, qv::Ref<System::String> name,
                                                qv::Ref<System::Object> parameter);
};

} // namespace TarvoEngine
