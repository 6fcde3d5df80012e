#pragma once
// Components that feed shaders. Three drivers copy a transform's directions or position into the
// materials (of the targets' renderers) whose shader has a given name, every frame; one ties the
// global shader level of detail to the quality level ((level + 1) x 100, written only on a change);
// a warm-up renders every material marked by a ShaderWarmupTarget once into a 32 x 32 target at
// start, adding the warm-up lights one by one, so the shader variants are ready before they are
// seen. Scene data at fault (a target without a renderer, an empty material slot, a marker index
// past the materials) is warned about, naming the object, and skipped.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using DrivenMaterialList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Material>>;
using GameObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;

#define GAME_SHADER_DIRECTION_DRIVER_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::GameObject>, target, )                                                              \
    F(public, qv::Ref<System::String>, shaderName, System::String::FromUtf8(""))                                       \
    F(public, qv::Ref<TarvoEngine::Component>, source, )                                                               \
    F(public, bool, localSpace, )                                                                                      \
    F(public, qv::Ref<System::String>, propertyName, System::String::FromUtf8(""))                                     \
    F(private_nonserialized, qv::Ref<DrivenMaterialList>, materials, )
class ShaderDirectionDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShaderDirectionDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShaderDirectionDriver, GAME_SHADER_DIRECTION_DRIVER_FIELDS)
  public:
    void Start();
    // The source's forward direction (w 0), in this component's space with localSpace.
    void Update();
    qv::Ref<DrivenMaterialList> get_Materials() const { return materials; }
};
#undef GAME_SHADER_DIRECTION_DRIVER_FIELDS

#define GAME_SHADER_PLANE_DRIVER_FIELDS(F)                                                                             \
    F(public, qv::Ref<GameObjectList>, targets, )                                                                      \
    F(public, qv::Ref<System::String>, shaderName, System::String::FromUtf8(""))                                       \
    F(private_nonserialized, qv::Ref<DrivenMaterialList>, materials, )
class ShaderPlaneDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShaderPlaneDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShaderPlaneDriver, GAME_SHADER_PLANE_DRIVER_FIELDS)
  public:
    void Start();
    // The plane through this object facing along its forward axis: the normal and its distance.
    void Update();
    qv::Ref<DrivenMaterialList> get_Materials() const { return materials; }
};
#undef GAME_SHADER_PLANE_DRIVER_FIELDS

#define GAME_SHADER_TRANSFORM_DRIVER_FIELDS(F)                                                                         \
    F(public, qv::Ref<GameObjectList>, targets, )                                                                      \
    F(public, qv::Ref<System::String>, shaderName, System::String::FromUtf8(""))                                       \
    F(public, qv::Ref<System::String>, forwardProperty, System::String::FromUtf8(""))                                  \
    F(public, qv::Ref<System::String>, upProperty, System::String::FromUtf8(""))                                       \
    F(public, qv::Ref<System::String>, rightProperty, System::String::FromUtf8(""))                                    \
    F(public, qv::Ref<System::String>, positionProperty, System::String::FromUtf8(""))                                 \
    F(private_nonserialized, qv::Ref<DrivenMaterialList>, materials, )
class ShaderTransformDriver final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShaderTransformDriver, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShaderTransformDriver, GAME_SHADER_TRANSFORM_DRIVER_FIELDS)
  public:
    void Start();
    // Each output with a name: this transform's forward, up, right or position (w 0).
    void Update();
    qv::Ref<DrivenMaterialList> get_Materials() const { return materials; }
};
#undef GAME_SHADER_TRANSFORM_DRIVER_FIELDS

#define GAME_SHADER_LOD_BY_QUALITY_FIELDS(F) F(public, int32_t, appliedLod, 600)
class ShaderLodByQuality final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShaderLodByQuality, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShaderLodByQuality, GAME_SHADER_LOD_BY_QUALITY_FIELDS)
  public:
    void Update();
};
#undef GAME_SHADER_LOD_BY_QUALITY_FIELDS

#define GAME_SHADER_WARMUP_TARGET_FIELDS(F)                                                                            \
    F(public, bool, allMaterials, )                                                                                    \
    F(public, qv::Ref<qv::Array<int32_t>>, materialIndices, qv::Array<int32_t>::New(0))
class ShaderWarmupTarget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShaderWarmupTarget, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShaderWarmupTarget, GAME_SHADER_WARMUP_TARGET_FIELDS)
};
#undef GAME_SHADER_WARMUP_TARGET_FIELDS

#define GAME_SHADER_WARMUP_FIELDS(F)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Camera>, warmupCamera, )                                                            \
    F(public, qv::Ref<TarvoEngine::Component>, previewObject, )                                                        \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Behaviour>>>, lights, )
class ShaderWarmup final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShaderWarmup, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShaderWarmup, GAME_SHADER_WARMUP_FIELDS)
  public:
    static constexpr int32_t kTargetSize = 32;
    static constexpr int32_t kDepthBits = 16;
    // The whole warm-up. The target and the camera's hold on it are released afterwards, also when
    // a material's render fails; without a camera or a preview renderer it warns and renders nothing.
    void Start();
    // The marked materials, in marker order.
    static qv::Ref<DrivenMaterialList> CollectMarked();
};
#undef GAME_SHADER_WARMUP_FIELDS
} // namespace Game
