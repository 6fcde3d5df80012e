/*
 * Registers the attribute classes and several small structs with the runtime, and implements the
 * few that carry values or behaviour. Marker attributes come from lists expanded by a macro, while
 * attributes with values are built by Create factories. HumanBone crosses to native code through
 * HumanBoneNative: From allocates UTF-8 copies of its strings, ToManaged builds managed strings
 * from them, and Release frees the copies. The comparison methods define when two default values
 * or two tracked references count as equal.
 */
#include "Managed/TarvoEngine/Attributes.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <string>

// The name is stringized, so the managed name always matches the C++ class name, and renaming the
// class renames what scripts see.
#define TARVO_DEFINE_MARKER_ATTRIBUTE(Name)                                                                            \
    QV_DEFINE_TYPE(TarvoEngine::Name, "TarvoEngine", #Name) {}
// A marker added to the list is registered by this expansion without further code. The macro is
// then redefined for the second list, whose types live in another namespace.
TARVO_MARKER_ATTRIBUTES(TARVO_DEFINE_MARKER_ATTRIBUTE)
#undef TARVO_DEFINE_MARKER_ATTRIBUTE
#define TARVO_DEFINE_MARKER_ATTRIBUTE(Name)                                                                            \
    QV_DEFINE_TYPE(TarvoEngine::Collections::Name, "TarvoEngine.Collections", #Name) {}
TARVO_COLLECTIONS_MARKER_ATTRIBUTES(TARVO_DEFINE_MARKER_ATTRIBUTE)
#undef TARVO_DEFINE_MARKER_ATTRIBUTE

QV_DEFINE_TYPE(TarvoEngine::ContractTextAttribute, "TarvoEngine", "ContractTextAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::NativeClassNameAttribute, "TarvoEngine", "NativeClassNameAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::NativeNameAttribute, "TarvoEngine", "NativeNameAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::TypeRuleAttribute, "TarvoEngine", "TypeRuleAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::HelpTextAttribute, "TarvoEngine", "HelpTextAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::CallbackOrderAttribute, "TarvoEngine", "CallbackOrderAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::TextAreaAttribute, "TarvoEngine", "TextAreaAttribute") {}
QV_DEFINE_STRUCT(TarvoEngine::RectTransformDriveTracker, "TarvoEngine", "RectTransformDriveTracker",
                 qv::kTypeAttrPublic)
{
}
QV_DEFINE_STRUCT(TarvoEngine::AccelerationEvent, "TarvoEngine", "AccelerationEvent", qv::kTypeAttrPublic)
{
    using A = TarvoEngine::AccelerationEvent;
    t.Field("x", &A::x, qv::kFieldAttrPrivate).Field("y", &A::y, qv::kFieldAttrPrivate);
    t.Field("z", &A::z, qv::kFieldAttrPrivate).Field("m_TimeDelta", &A::m_TimeDelta, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::NavMeshHit, "TarvoEngine", "NavMeshHit", qv::kTypeAttrPublic)
{
    using H = TarvoEngine::NavMeshHit;
    t.Field("m_Position", &H::m_Position, qv::kFieldAttrPrivate).Field("m_Normal", &H::m_Normal, qv::kFieldAttrPrivate);
    t.Field("m_Distance", &H::m_Distance, qv::kFieldAttrPrivate).Field("m_Mask", &H::m_Mask, qv::kFieldAttrPrivate);
    t.Field("m_Hit", &H::m_Hit, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::HumanBone, "TarvoEngine", "HumanBone", qv::kTypeAttrPublic)
{
    using B = TarvoEngine::HumanBone;
    // Only the two strings are registered as fields; m_Limit is carried across by memcpy in the
    // conversions below.
    t.Field("m_BoneName", &B::m_BoneName, qv::kFieldAttrPrivate);
    t.Field("m_HumanName", &B::m_HumanName, qv::kFieldAttrPrivate);
}

QV_DEFINE_TYPE(TarvoEngine::ComponentMenuAttribute, "TarvoEngine", "ComponentMenuAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::PropertyAttribute, "TarvoEngine", "PropertyAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::TooltipAttribute, "TarvoEngine", "TooltipAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::DefaultValueAttribute, "TarvoEngine", "DefaultValueAttribute") {}
QV_DEFINE_TYPE(TarvoEngine::TrackedReference, "TarvoEngine", "TrackedReference") {}
QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::CustomYieldInstruction, "TarvoEngine", "CustomYieldInstruction")
{
    // Registered here because the macro above names just the class, while the type is used as an
    // IEnumerator.
    t.Interface<System::Collections::IEnumerator>();
}
QV_DEFINE_TYPE(TarvoEngine::Serialization::FormerlySerializedAsAttribute, "TarvoEngine.Serialization",
               "FormerlySerializedAsAttribute")
{
}

namespace TarvoEngine
{
qv::Ref<ComponentMenuAttribute> ComponentMenuAttribute::Create(qv::Ref<System::String> menuName, int32_t order)
{
    // Creates the object with its default constructor and then fills the fields, a pattern the
    // other Create factories share. The arguments are stored as they come, so a null string stays
    // null.
    qv::Ref<ComponentMenuAttribute> a = qv::New<ComponentMenuAttribute>();
    a->m_AddComponentMenu = menuName;
    a->m_Ordering = order;
    return a;
}

qv::Ref<TooltipAttribute> TooltipAttribute::Create(qv::Ref<System::String> text)
{
    qv::Ref<TooltipAttribute> a = qv::New<TooltipAttribute>();
    a->tooltip = text;
    return a;
}

qv::Ref<DefaultValueAttribute> DefaultValueAttribute::Create(qv::Ref<System::String> value)
{
    qv::Ref<DefaultValueAttribute> a = qv::New<DefaultValueAttribute>();
    a->DefaultValue = value;
    return a;
}

qv::Ref<ContractTextAttribute> ContractTextAttribute::Create(qv::Ref<System::String> text, bool flag)
{
    qv::Ref<ContractTextAttribute> a = qv::New<ContractTextAttribute>();
    a->text = text;
    a->flag = flag;
    return a;
}

qv::Ref<NativeClassNameAttribute> NativeClassNameAttribute::Create(qv::Ref<System::String> className)
{
    qv::Ref<NativeClassNameAttribute> a = qv::New<NativeClassNameAttribute>();
    a->name = className;
    return a;
}

qv::Ref<NativeNameAttribute> NativeNameAttribute::Create(qv::Ref<System::String> name)
{
    qv::Ref<NativeNameAttribute> a = qv::New<NativeNameAttribute>();
    a->name = name;
    return a;
}

qv::Ref<TypeRuleAttribute> TypeRuleAttribute::Create(qv::Ref<System::String> rule)
{
    qv::Ref<TypeRuleAttribute> a = qv::New<TypeRuleAttribute>();
    a->m_Rule = rule;
    return a;
}

qv::Ref<HelpTextAttribute> HelpTextAttribute::Create(qv::Ref<System::String> text, int32_t number)
{
    qv::Ref<HelpTextAttribute> a = qv::New<HelpTextAttribute>();
    a->text = text;
    a->number = number;
    return a;
}

qv::Ref<TextAreaAttribute> TextAreaAttribute::Create(int32_t minLines, int32_t maxLines)
{
    qv::Ref<TextAreaAttribute> a = qv::New<TextAreaAttribute>();
    a->minLines = minLines;
    a->maxLines = maxLines;
    return a;
}

namespace
{
char* CopyToNativeText(qv::Ref<System::String> text)
{
    // Null stays null, so it remains distinct from an empty string, which becomes a single
    // terminating byte.
    if (text.IsNull())
        return nullptr;
    const std::string utf8 = text->ToUtf8();
    // The extra byte holds the terminator: "ab" takes three bytes. The memory label must match the
    // one Release passes when it frees the buffer.
    char* copy = static_cast<char*>(TARVO_MALLOC(kMemScriptingNativeRuntime, utf8.size() + 1));
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}
} // namespace

HumanBoneNative HumanBoneNative::From(const HumanBone& bone)
{
    // The result holds two heap buffers that last until Release. A plain copy of the struct shares
    // those pointers, so Release should run on one copy only.
    HumanBoneNative native;
    native.boneName = CopyToNativeText(bone.m_BoneName);
    native.humanName = CopyToNativeText(bone.m_HumanName);
    // The limits are copied as raw bytes, so both structs must keep the same layout for them.
    std::memcpy(native.limit, bone.m_Limit, sizeof(native.limit));
    return native;
}

HumanBone HumanBoneNative::ToManaged() const
{
    // The native buffers are read but not freed, so Release is still due afterwards. Null pointers
    // turn back into null strings, which keeps the round trip with From exact.
    HumanBone bone{};
    bone.m_BoneName = boneName ? System::String::FromUtf8(boneName) : nullptr;
    bone.m_HumanName = humanName ? System::String::FromUtf8(humanName) : nullptr;
    std::memcpy(bone.m_Limit, limit, sizeof(limit));
    return bone;
}

void HumanBoneNative::Release()
{
    TARVO_FREE(kMemScriptingNativeRuntime, boneName);
    TARVO_FREE(kMemScriptingNativeRuntime, humanName);
    // Clearing the pointers keeps a second Release from freeing the same buffers again.
    boneName = nullptr;
    humanName = nullptr;
}

bool DefaultValueAttribute::Equals(qv::Ref<System::Object> other)
{
    qv::Ref<DefaultValueAttribute> attribute = qv::As<DefaultValueAttribute>(other);
    // Covers both a null argument and an object of another type.
    if (attribute.IsNull())
        return false;
    // Handles a null value before the call through it below; two attributes whose values are both
    // null are equal.
    if (DefaultValue.IsNull())
        return attribute->DefaultValue.IsNull();
    return DefaultValue->Equals(attribute->DefaultValue);
}

int32_t DefaultValueAttribute::GetHashCode()
{
    return DefaultValue.IsNull() ? System::Attribute::GetHashCode() : DefaultValue->GetHashCode();
}

bool TrackedReference::op_Equality(qv::Ref<TrackedReference> x, qv::Ref<TrackedReference> y)
{
    // A reference whose native object is gone has m_Ptr 0 and equals null, so scripts can test for
    // it with a null comparison. Both null must be handled first, because the next two branches
    // read the other side's m_Ptr.
    if (x.IsNull() && y.IsNull())
        return true;
    if (x.IsNull())
        return y->m_Ptr == 0;
    if (y.IsNull())
        return x->m_Ptr == 0;
    // Compares native addresses, so two separate managed wrappers of one native object are equal,
    // as are two whose natives are both gone.
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReference::Equals(qv::Ref<System::Object> other)
{
    // The cast result may be null, which op_Equality accepts; the outcome then depends on whether
    // this reference's m_Ptr is 0.
    return op_Equality(qv::As<TrackedReference>(other), this);
}
} // namespace TarvoEngine

namespace TarvoEngine::Serialization
{
qv::Ref<FormerlySerializedAsAttribute> FormerlySerializedAsAttribute::Create(qv::Ref<System::String> oldName)
{
    qv::Ref<FormerlySerializedAsAttribute> a = qv::New<FormerlySerializedAsAttribute>();
    // Holds the name as given; nothing is looked up or checked at this point.
    a->m_oldName = oldName;
    return a;
}
} // namespace TarvoEngine::Serialization
