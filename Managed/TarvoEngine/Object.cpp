#include "Managed/TarvoEngine/Object.h"

#include "Managed/TarvoEngine/BehaviourCalls.h"

QV_DEFINE_TYPE(TarvoEngine::Object, "TarvoEngine", "Object") {}
QV_DEFINE_TYPE(TarvoEngine::Component, "TarvoEngine", "Component") {}
QV_DEFINE_TYPE(TarvoEngine::Behaviour, "TarvoEngine", "Behaviour") {}
QV_DEFINE_TYPE(TarvoEngine::GameBehaviour, "TarvoEngine", "GameBehaviour") {}
QV_DEFINE_TYPE(TarvoEngine::ScriptableObject, "TarvoEngine", "ScriptableObject") {}

namespace TarvoEngine
{
qv::Ref<Coroutine> GameBehaviour::StartCoroutine(qv::Ref<System::Collections::IEnumerator> routine)
{
    return icall::GameBehaviour::StartCoroutine_Auto_Internal(this, routine);
}
qv::Ref<Coroutine> GameBehaviour::StartCoroutine(qv::Ref<System::String> methodName, qv::Ref<System::Object> value)
{
    return icall::GameBehaviour::StartCoroutine(this, methodName, value);
}
void GameBehaviour::StopCoroutine(qv::Ref<System::Collections::IEnumerator> routine)
{
    icall::GameBehaviour::StopCoroutineViaEnumerator_Auto(this, routine);
}
void GameBehaviour::StopCoroutine(qv::Ref<Coroutine> routine)
{
    icall::GameBehaviour::StopCoroutine_Auto(this, routine);
}
void GameBehaviour::StopCoroutine(qv::Ref<System::String> methodName)
{
    icall::GameBehaviour::StopCoroutine(this, methodName);
}
void GameBehaviour::StopAllCoroutines()
{
    icall::GameBehaviour::StopAllCoroutines(this);
}
bool GameBehaviour::get_useGUILayout()
{
    return icall::GameBehaviour::get_useGUILayout(this);
}
void GameBehaviour::set_useGUILayout(bool value)
{
    icall::GameBehaviour::set_useGUILayout(this, value);
}
void GameBehaviour::Invoke(qv::Ref<System::String> methodName, float time)
{
    icall::GameBehaviour::Invoke(this, methodName, time);
}
void GameBehaviour::InvokeRepeating(qv::Ref<System::String> methodName, float time, float repeatRate)
{
    icall::GameBehaviour::InvokeRepeating(this, methodName, time, repeatRate);
}
void GameBehaviour::CancelInvoke()
{
    icall::GameBehaviour::Internal_CancelInvokeAll(this);
}
void GameBehaviour::CancelInvoke(qv::Ref<System::String> methodName)
{
    icall::GameBehaviour::CancelInvoke(this, methodName);
}
bool GameBehaviour::IsInvoking()
{
    return icall::GameBehaviour::Internal_IsInvokingAll(this);
}
bool GameBehaviour::IsInvoking(qv::Ref<System::String> methodName)
{
    return icall::GameBehaviour::IsInvoking(this, methodName);
}
} // namespace TarvoEngine
