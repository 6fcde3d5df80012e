/*
 * Lets managed behaviours start and stop coroutines and schedule, cancel and query delayed calls
 * by method name. Each behaviour call first resolves its receiver through NativeReceiverOf, which
 * raises for a null or destroyed one, then converts its arguments and forwards to the native
 * GameBehaviour or to the free invoke functions. A started coroutine goes back to script as a
 * managed object, and the address stored in that object leads a later stop or release call to the
 * native record.
 */
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/YieldInstructions.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>
#include <string>

namespace
{
std::string MethodNameOf(qv::Ref<System::String> name)
{
    // A null name becomes an empty string, so callers that must reject null have to check before
    // converting.
    return name == nullptr ? std::string() : name->ToUtf8();
}

::Coroutine* CoroutineRecordOf(qv::Ref<TarvoEngine::Coroutine> managed)
{
    if (managed == nullptr)
        return nullptr;
    intptr_t address;
    // The record's address sits 16 bytes into the managed object, so this offset must change
    // together with that object's layout.
    std::memcpy(&address, reinterpret_cast<const char*>(managed.get()) + 16, sizeof address);
    return reinterpret_cast<::Coroutine*>(address);
}

qv::Ref<TarvoEngine::Coroutine> AsManagedCoroutine(ScriptingObjectPtr object)
{
    // The cast is unchecked: the object must be a managed Coroutine or null.
    return static_cast<TarvoEngine::Coroutine*>(object);
}
} // namespace

qv::Ref<TarvoEngine::Coroutine>
GameBehaviour_StartCoroutine_Auto_Internal(qv::Ref<TarvoEngine::GameBehaviour> self,
                                           qv::Ref<System::Collections::IEnumerator> routine)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    // The interface reference is cast to its object first; a null routine stays null through the
    // cast and is caught here, before any coroutine starts.
    CheckArgumentNotNull(dynamic_cast<System::Object*>(routine.get()));
    return AsManagedCoroutine(behaviour.StartCoroutineManaged(dynamic_cast<System::Object*>(routine.get())));
}

qv::Ref<TarvoEngine::Coroutine> GameBehaviour_StartCoroutine(qv::Ref<TarvoEngine::GameBehaviour> self,
                                                             qv::Ref<System::String> methodName,
                                                             qv::Ref<System::Object> value)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    CheckArgumentNotNull(methodName.get());
    // The temporary string lives until the end of this full expression, so the callee may use the
    // character pointer during the call but must not keep it.
    return AsManagedCoroutine(behaviour.StartCoroutineByName(MethodNameOf(methodName).c_str(), value.get()));
}

void GameBehaviour_StopCoroutine(qv::Ref<TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    // Unlike the start by name, a null name does not raise here: it is passed on as an empty
    // string.
    behaviour.StopCoroutineByName(MethodNameOf(methodName).c_str());
}

void GameBehaviour_StopCoroutineViaEnumerator_Auto(qv::Ref<TarvoEngine::GameBehaviour> self,
                                                   qv::Ref<System::Collections::IEnumerator> routine)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    CheckArgumentNotNull(dynamic_cast<System::Object*>(routine.get()));
    behaviour.StopCoroutineByEnumerator(dynamic_cast<System::Object*>(routine.get()));
}

void GameBehaviour_StopCoroutine_Auto(qv::Ref<TarvoEngine::GameBehaviour> self, qv::Ref<TarvoEngine::Coroutine> routine)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    CheckArgumentNotNull(routine.get());
    // The null check above means the record lookup reads a real object here.
    behaviour.StopCoroutineByRecord(CoroutineRecordOf(routine));
}

void GameBehaviour_Invoke(qv::Ref<TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName, float time)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    // A single call is scheduled with a repeat rate of 0, through the same function that
    // InvokeRepeating gives its own rate.
    ScheduleInvoke(&behaviour, MethodNameOf(methodName).c_str(), time, 0.0f);
}

void GameBehaviour_InvokeRepeating(qv::Ref<TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName,
                                   float time, float repeatRate)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    ScheduleInvoke(&behaviour, MethodNameOf(methodName).c_str(), time, repeatRate);
}

void GameBehaviour_CancelInvoke(qv::Ref<TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    CancelInvoke(&behaviour, MethodNameOf(methodName).c_str());
}

void GameBehaviour_Internal_CancelInvokeAll(qv::Ref<TarvoEngine::GameBehaviour> self)
{
    CancelAllInvokes(&NativeReceiverOf<GameBehaviour>(self));
}

bool GameBehaviour_IsInvoking(qv::Ref<TarvoEngine::GameBehaviour> self, qv::Ref<System::String> methodName)
{
    GameBehaviour& behaviour = NativeReceiverOf<GameBehaviour>(self);
    return IsInvoking(&behaviour, MethodNameOf(methodName).c_str());
}

bool GameBehaviour_Internal_IsInvokingAll(qv::Ref<TarvoEngine::GameBehaviour> self)
{
    return IsInvokingAny(&NativeReceiverOf<GameBehaviour>(self));
}

void Coroutine_ReleaseCoroutine(qv::Ref<TarvoEngine::Coroutine> self)
{
    ::Coroutine::CleanupCoroutine(CoroutineRecordOf(self));
}

// The native adaptors and table generated from YieldInstructions.api.
#include "Managed/TarvoEngine/YieldInstructions.natives.inc"
