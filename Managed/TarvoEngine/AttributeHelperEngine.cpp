#include "Managed/TarvoEngine/AttributeHelperEngine.h"

QV_DEFINE_TYPE(TarvoEngine::AttributeHelperEngine, "TarvoEngine", "AttributeHelperEngine")
{
    t.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion", qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents", qv::kMethodAttrPrivate);
    t.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor",
                                                                  qv::kMethodAttrPrivate);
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
} // namespace TarvoEngine
