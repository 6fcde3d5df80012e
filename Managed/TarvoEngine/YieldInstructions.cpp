#include "Managed/TarvoEngine/YieldInstructions.h"

QV_DEFINE_TYPE(TarvoEngine::YieldInstruction, "TarvoEngine", "YieldInstruction") {}
QV_DEFINE_TYPE(TarvoEngine::WaitForSeconds, "TarvoEngine", "WaitForSeconds") {}
QV_DEFINE_TYPE(TarvoEngine::WaitForFixedUpdate, "TarvoEngine", "WaitForFixedUpdate") {}
QV_DEFINE_TYPE(TarvoEngine::WaitForEndOfFrame, "TarvoEngine", "WaitForEndOfFrame") {}
QV_DEFINE_TYPE(TarvoEngine::Coroutine, "TarvoEngine", "Coroutine") {}
QV_DEFINE_TYPE(TarvoEngine::AsyncOperation, "TarvoEngine", "AsyncOperation") {}
QV_DEFINE_TYPE(TarvoEngine::SetupCoroutine, "TarvoEngine", "SetupCoroutine")
{
    t.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
    t.Method<&SetupCoroutine::InvokeMember>("InvokeMember");
}

namespace TarvoEngine
{
void SetupCoroutine::InvokeMoveNext(qv::Ref<System::Collections::IEnumerator> enumerator, intptr_t returnValueAddress)
{
    if (returnValueAddress == 0)
        qv::Raise(qv::New<System::ArgumentNullException>(System::String::FromUtf8("returnValueAddress")));
    *reinterpret_cast<bool*>(returnValueAddress) = enumerator->MoveNext();
}

qv::Ref<System::Object> SetupCoroutine::InvokeMember(qv::Ref<System::Object>, qv::Ref<System::String> name,
                                                     qv::Ref<System::Object>)
{
    qv::Raise(qv::New<System::MissingMethodException>(name));
}
} // namespace TarvoEngine
