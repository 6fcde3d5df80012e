#include "Managed/TarvoEngine/Material.h"

namespace TarvoEngine
{
qv::Ref<Material> Material::Create(qv::Ref<Shader> shader)
{
    qv::Ref<Material> material = qv::New<Material>();
    Internal_CreateWithShader(material, shader);
    return material;
}

qv::Ref<Material> Material::Create(qv::Ref<Material> source)
{
    qv::Ref<Material> material = qv::New<Material>();
    Internal_CreateWithMaterial(material, source);
    return material;
}

qv::Ref<Material> Material::Create(qv::Ref<System::String> contents)
{
    qv::Ref<Material> material = qv::New<Material>();
    Internal_CreateWithString(material, contents);
    return material;
}
} // namespace TarvoEngine

QV_DEFINE_TYPE(TarvoEngine::Shader, "TarvoEngine", "Shader") {}
QV_DEFINE_TYPE(TarvoEngine::Material, "TarvoEngine", "Material") {}
QV_DEFINE_TYPE(TarvoEngine::SortingLayer, "TarvoEngine", "SortingLayer") {}
