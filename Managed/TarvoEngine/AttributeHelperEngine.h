#pragma once
// Attribute queries the engine makes about script classes, and the attributes it reads.
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
class AttributeHelperEngine : public System::Object
{
    QV_CLASS(AttributeHelperEngine, System::Object)
  public:
    // The attributes these answer from (DisallowMultipleComponent, RequireComponent,
    // DefaultExecutionOrder) are not read yet: no class carries them.
    static qv::Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(qv::Ref<System::Type> type);
    static qv::Ref<qv::Array<qv::Ref<System::Type>>> GetRequiredComponents(qv::Ref<System::Type> type);
    static int32_t GetDefaultExecutionOrderFor(qv::Ref<System::Type> type);
    // Whether the class or one of its bases below GameBehaviour carries EditModeAttribute itself.
    static bool CheckIsEditorScript(qv::Ref<System::Type> klass);
};

// [SerializeField] and [SerializePrivateVariables].
class SerializeField : public System::Attribute
{
    QV_CLASS(SerializeField, System::Attribute)
  public:
    SerializeField() = default;
};
class SerializePrivateVariables : public System::Attribute
{
    QV_CLASS(SerializePrivateVariables, System::Attribute)
  public:
    SerializePrivateVariables() = default;
};
} // namespace TarvoEngine
