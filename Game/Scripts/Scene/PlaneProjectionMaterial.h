#pragma once
// Materials that follow a plane. PlaneProjectionMaterial hands its material the geometry of a
// projection surface (a plane object, else a camera's near plane) and the viewer's position, all in
// its own object's local space, and renders its camera on request (puzzle items and graphs call
// RenderCamera). ClipPlaneMaterials hands the plane of its own transform, every frame, to the
// materials of the clip-plane shader on its targets.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
#define GAME_PLANE_PROJECTION_MATERIAL_FIELDS(F)                                                                       \
    F(public, qv::Ref<TarvoEngine::Camera>, ProjectionCamera, )                                                        \
    F(public, qv::Ref<TarvoEngine::Material>, ProjectedMaterial, )                                                     \
    F(public, qv::Ref<TarvoEngine::Transform>, PlaneTransform, )                                                       \
    F(public, qv::Ref<TarvoEngine::Transform>, DirectionSource, )
class PlaneProjectionMaterial final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PlaneProjectionMaterial, TarvoEngine::GameBehaviour)
    QV_FIELDS(PlaneProjectionMaterial, GAME_PLANE_PROJECTION_MATERIAL_FIELDS)
  public:
    // Half the side of the engine's plane mesh (10 x 10 units).
    static constexpr float kPlaneHalfSize = 5.0f;

    // The material becomes one instance, shared by every renderer slot of the material's shader.
    void Start();
    void Update();
    // Renders the projection camera once, now (nothing without one).
    void RenderCamera();
};
#undef GAME_PLANE_PROJECTION_MATERIAL_FIELDS

using GameObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;
using ClipMaterialList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Material>>;

#define GAME_CLIP_PLANE_MATERIALS_FIELDS(F)                                                                            \
    F(public, qv::Ref<GameObjectList>, Targets, qv::New<GameObjectList>())                                             \
    F(public, qv::Ref<ClipMaterialList>, Materials, qv::New<ClipMaterialList>())
class ClipPlaneMaterials final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ClipPlaneMaterials, TarvoEngine::GameBehaviour)
    QV_FIELDS(ClipPlaneMaterials, GAME_CLIP_PLANE_MATERIALS_FIELDS)
  public:
    // Collects the targets' own material copies of the clip-plane shader (missing targets and
    // renderers skipped).
    void Start();
    void Update();
};
#undef GAME_CLIP_PLANE_MATERIALS_FIELDS
} // namespace Game
