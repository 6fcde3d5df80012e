#include "Managed/TarvoEngine/AttributeHelperEngine.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Object.h"

QV_DEFINE_TYPE(TarvoEngine::AttributeHelperEngine, "TarvoEngine", "AttributeHelperEngine")
{
    t.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion", qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents", qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor",
                                                                  qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::SerializeField, "TarvoEngine", "SerializeField") {}
QV_DEFINE_TYPE(TarvoEngine::SerializePrivateVariables, "TarvoEngine", "SerializePrivateVariables") {}

namespace TarvoEngine
{
qv::Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(qv::Ref<System::Type>)
{
    return nullptr;
}

qv::Ref<qv::Array<qv::Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(qv::Ref<System::Type>)
{
    return nullptr;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(qv::Ref<System::Type> type)
{
    if (type.IsNull())
        qv::Raise(qv::New<System::ArgumentNullException>(System::String::FromUtf8("type")));
    return 0;
}

bool AttributeHelperEngine::CheckIsEditorScript(qv::Ref<System::Type> klass)
{
    for (const qv::TypeInfo* t = klass.IsNull() ? nullptr : klass->Class(); t != nullptr && t != &GameBehaviour::s_Type;
         t = t->parent)
        if (t->HasAttribute(&EditModeAttribute::s_Type))
            return true;
    return false;
}
} // namespace TarvoEngine
