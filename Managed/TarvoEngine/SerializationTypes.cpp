#include "Managed/TarvoEngine/SerializationTypes.h"

#include "Platform/Qorvex/Exception.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#define TARVO_ENGINE_VALUE_TYPE(Cls) QV_DEFINE_STRUCT(TarvoEngine::Cls, "TarvoEngine", #Cls, qv::kTypeAttrPublic)

TARVO_ENGINE_VALUE_TYPE(PropertyName)
{
    t.Field("id", &TarvoEngine::PropertyName::id, qv::kFieldAttrPrivate);
}
#undef TARVO_ENGINE_VALUE_TYPE

QV_DEFINE_INTERFACE(TarvoEngine::ISerializationCallbackReceiver, "TarvoEngine", "ISerializationCallbackReceiver")
{
    using I = TarvoEngine::ISerializationCallbackReceiver;
    const uint32_t flags = qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract;
    t.Method<&I::OnBeforeSerialize>("OnBeforeSerialize", flags);
    t.Method<&I::OnAfterDeserialize>("OnAfterDeserialize", flags);
}

#define TARVO_HELD_VALUE_DEFINE(Name)                                                                                  \
    QV_DEFINE_TYPE_FULL(TarvoEngine::Name, "TarvoEngine", #Name, nullptr, 0u,                                          \
                        qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)                         \
    {                                                                                                                  \
    }                                                                                                                  \
    void TarvoEngine::Name::Constructor()                                                                              \
    {                                                                                                                  \
        m_Ptr = reinterpret_cast<intptr_t>(TARVO_NEW(Native, kMemScriptingNativeRuntime)());                           \
    }                                                                                                                  \
    void TarvoEngine::Name::Finalize()                                                                                 \
    {                                                                                                                  \
        if (Native* native = GetNative())                                                                              \
            TARVO_DELETE(native, kMemScriptingNativeRuntime);                                                          \
        m_Ptr = 0;                                                                                                     \
    }
TARVO_HELD_VALUE_DEFINE(RectOffset)
#undef TARVO_HELD_VALUE_DEFINE

QV_DEFINE_TYPE_FULL(TarvoEngine::Gradient, "TarvoEngine", "Gradient", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}

void TarvoEngine::Gradient::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (System::Exception* e)
    {
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}

// The forwarding methods generated from Gradient.api.
#include "Managed/TarvoEngine/Gradient.api.inc"
