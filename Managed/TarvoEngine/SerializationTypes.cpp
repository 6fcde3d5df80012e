#include "Managed/TarvoEngine/SerializationTypes.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#define TARVO_ENGINE_VALUE_TYPE(Cls) QV_DEFINE_STRUCT(TarvoEngine::Cls, "TarvoEngine", #Cls, qv::kTypeAttrPublic)

TARVO_ENGINE_VALUE_TYPE(Vector2)
{
    t.Field("x", &TarvoEngine::Vector2::x).Field("y", &TarvoEngine::Vector2::y);
}
TARVO_ENGINE_VALUE_TYPE(Vector3)
{
    t.Field("x", &TarvoEngine::Vector3::x).Field("y", &TarvoEngine::Vector3::y).Field("z", &TarvoEngine::Vector3::z);
}
TARVO_ENGINE_VALUE_TYPE(Vector4)
{
    t.Field("x", &TarvoEngine::Vector4::x).Field("y", &TarvoEngine::Vector4::y);
    t.Field("z", &TarvoEngine::Vector4::z).Field("w", &TarvoEngine::Vector4::w);
}
TARVO_ENGINE_VALUE_TYPE(Quaternion)
{
    t.Field("x", &TarvoEngine::Quaternion::x).Field("y", &TarvoEngine::Quaternion::y);
    t.Field("z", &TarvoEngine::Quaternion::z).Field("w", &TarvoEngine::Quaternion::w);
}
TARVO_ENGINE_VALUE_TYPE(Color)
{
    t.Field("r", &TarvoEngine::Color::r).Field("g", &TarvoEngine::Color::g);
    t.Field("b", &TarvoEngine::Color::b).Field("a", &TarvoEngine::Color::a);
}
TARVO_ENGINE_VALUE_TYPE(Color32)
{
    t.Field("r", &TarvoEngine::Color32::r).Field("g", &TarvoEngine::Color32::g);
    t.Field("b", &TarvoEngine::Color32::b).Field("a", &TarvoEngine::Color32::a);
}
TARVO_ENGINE_VALUE_TYPE(Rect)
{
    t.Field("m_XMin", &TarvoEngine::Rect::m_XMin, qv::kFieldAttrPrivate)
        .Field("m_YMin", &TarvoEngine::Rect::m_YMin, qv::kFieldAttrPrivate);
    t.Field("m_Width", &TarvoEngine::Rect::m_Width, qv::kFieldAttrPrivate)
        .Field("m_Height", &TarvoEngine::Rect::m_Height, qv::kFieldAttrPrivate);
}
TARVO_ENGINE_VALUE_TYPE(Bounds)
{
    t.Field("m_Center", &TarvoEngine::Bounds::m_Center, qv::kFieldAttrPrivate)
        .Field("m_Extents", &TarvoEngine::Bounds::m_Extents, qv::kFieldAttrPrivate);
}
TARVO_ENGINE_VALUE_TYPE(Matrix4x4)
{
    using M = TarvoEngine::Matrix4x4;
    t.Field("m00", &M::m00).Field("m10", &M::m10).Field("m20", &M::m20).Field("m30", &M::m30);
    t.Field("m01", &M::m01).Field("m11", &M::m11).Field("m21", &M::m21).Field("m31", &M::m31);
    t.Field("m02", &M::m02).Field("m12", &M::m12).Field("m22", &M::m22).Field("m32", &M::m32);
    t.Field("m03", &M::m03).Field("m13", &M::m13).Field("m23", &M::m23).Field("m33", &M::m33);
}
TARVO_ENGINE_VALUE_TYPE(LayerMask)
{
    t.Field("m_Mask", &TarvoEngine::LayerMask::m_Mask, qv::kFieldAttrPrivate);
}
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
TARVO_HELD_VALUE_DEFINE(AnimationCurve)
TARVO_HELD_VALUE_DEFINE(Gradient)
TARVO_HELD_VALUE_DEFINE(RectOffset)
#undef TARVO_HELD_VALUE_DEFINE
