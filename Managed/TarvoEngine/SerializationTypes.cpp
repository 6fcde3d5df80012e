/*
 * Registers PropertyName, the callback interface, Gradient and RectOffset with the runtime, and
 * gives the last two their finalizers. Both reach a native record through m_Ptr, which Cleanup
 * releases; a RectOffset with a source style merely borrows its record.
 */
#include "Managed/TarvoEngine/SerializationTypes.h"

#include "Platform/Qorvex/Exception.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <string>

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

QV_DEFINE_TYPE_FULL(TarvoEngine::Gradient, "TarvoEngine", "Gradient", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}

void TarvoEngine::Gradient::Finalize()
{
    // Raise leaves the handler, so the base finalizer runs once on either path.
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

QV_DEFINE_TYPE_FULL(TarvoEngine::RectOffset, "TarvoEngine", "RectOffset", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}

TarvoEngine::RectOffset::RectOffset(int32_t left, int32_t right, int32_t top, int32_t bottom) : RectOffset()
{
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

// Goes through the Uninit constructor so that Init makes no record; overwriting m_Ptr would lose
// it.
TarvoEngine::RectOffset::RectOffset(qv::Ref<System::Object> sourceStyle, intptr_t native) : RectOffset(qv::Uninit{})
{
    m_SourceStyle = sourceStyle;
    m_Ptr = native;
}

void TarvoEngine::RectOffset::Finalize()
{
    // The style reference doubles as the mark of ownership: a null one means the record belongs to
    // this object and has to be released here.
    if (m_SourceStyle.IsNull())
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
    }
    System::Object::Finalize();
}

qv::Ref<System::String> TarvoEngine::RectOffset::ToString()
{
    // Insets 1, 2, 3 and 4 read "RectOffset (l:1 r:2 t:3 b:4)".
    const std::string text = "RectOffset (l:" + std::to_string(get_left()) + " r:" + std::to_string(get_right()) +
                             " t:" + std::to_string(get_top()) + " b:" + std::to_string(get_bottom()) + ")";
    return System::String::FromUtf8(text.data(), text.size());
}

// The forwarding methods generated from Gradient.api and RectOffset.api.
#include "Managed/TarvoEngine/Gradient.api.inc"
#include "Managed/TarvoEngine/RectOffset.api.inc"
