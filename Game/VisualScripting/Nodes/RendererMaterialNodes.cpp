#include "Game/VisualScripting/Nodes/RendererMaterialNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::RemoveMaterialNode, "", "RemoveMaterialNode")
{
    DescribeNode(t, "Remove Material", "Actions/GameObjects");
}
QV_DEFINE_TYPE(Game::ReplaceMaterialNode, "", "ReplaceMaterialNode")
{
    DescribeNode(t, "Replace Material", "Actions/GameObjects");
}

namespace Game
{
using System::String;
using TarvoEngine::MaterialArray;

namespace
{
// For every live target: its renderer's materials through edit(materials), which answers the
// array to assign; a bad index is logged and leaves that target as it was. A failure is logged
// with the target's name; the next target is still changed.
template <class Edit>
void EditMaterials(const qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>& targets, int32_t index, Edit edit)
{
    if (targets.IsNull())
        qv::ThrowNullReference();
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        const qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i];
        if (!entry)
            continue;
        try
        {
            qv::Ref<TarvoEngine::Renderer> renderer = entry->GetComponent<TarvoEngine::Renderer>();
            if (!renderer)
                qv::ThrowNullReference();
            // The slots as they are for the index check: reading `materials` makes the renderer's own
            // copies, which only a change may do.
            if (index < 0 || index >= renderer->get_sharedMaterials()->Length())
            {
                GraphRuntime::Log(String::Concat(String::FromUtf16(kMaterialIndexBefore), entry->get_name(),
                                                 String::FromUtf16(kMaterialIndexAfter)),
                                  0);
                continue;
            }
            renderer->set_materials(edit(renderer->get_materials()));
        }
        catch (System::Exception* e)
        {
            GraphRuntime::Log(String::Concat(String::FromUtf16(kMaterialFailedBefore), entry->get_name(),
                                             String::FromUtf16(kMaterialFailedAfter), e->get_Message()),
                              2);
        }
    }
}
} // namespace

void RemoveMaterialNode::In(qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> target, int32_t materialIndex)
{
    EditMaterials(target, materialIndex,
                  [&](const qv::Ref<MaterialArray>& materials)
                  {
                      const int32_t n = materials->Length();
                      qv::Ref<MaterialArray> rest = MaterialArray::New(n - 1);
                      for (int32_t i = 0, j = 0; i < n; ++i)
                          if (i != materialIndex)
                              rest->Data()[j++] = materials->Data()[i];
                      return rest;
                  });
}

void ReplaceMaterialNode::In(qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> target, int32_t materialIndex,
                             qv::Ref<TarvoEngine::Material> newMaterial)
{
    if (!newMaterial)
    {
        GraphRuntime::Log(String::FromUtf8(kNoNewMaterial), 0);
        return;
    }
    EditMaterials(target, materialIndex,
                  [&](const qv::Ref<MaterialArray>& materials)
                  {
                      materials->Data()[materialIndex] = newMaterial;
                      return materials;
                  });
}
} // namespace Game
