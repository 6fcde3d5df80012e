/*
 * Feeds plane geometry to shader properties every frame. PlaneProjectionMaterial swaps its
 * configured material for an instance in Start, and Update then describes a projection surface, a
 * light direction and the main camera's position to that instance. ClipPlaneMaterials gathers
 * matching materials from its targets once in Start, and its Update gives them the plane through
 * its own transform. In both, Start has to run before Update so that the values reach the
 * materials picked there.
 */
#include "Game/Scripts/Scene/PlaneProjectionMaterial.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PlaneProjectionMaterial, "", "PlaneProjectionMaterial")
{
    t.Method<&PlaneProjectionMaterial::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PlaneProjectionMaterial::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PlaneProjectionMaterial::RenderCamera>("RenderCamera");
}
QV_DEFINE_TYPE(Game::ClipPlaneMaterials, "", "ClipPlaneMaterials")
{
    t.Method<&ClipPlaneMaterials::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ClipPlaneMaterials::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// Update writes to ProjectedMaterial each frame, so an instance takes its place and the configured
// material keeps its values. With no live material the component stays idle.
void PlaneProjectionMaterial::Start()
{
    if (!qv::IsLive(ProjectedMaterial.get()))
        return;
    qv::Ref<TarvoEngine::Material> configured = ProjectedMaterial;
    qv::Ref<TarvoEngine::Material> instance = TarvoEngine::Material::Create(configured);
    instance->set_name(System::String::Concat(configured->get_name(), GraphRuntimeLiterals::ProjectedMaterialSuffix()));
    qv::Ref<TarvoEngine::Shader> shader = configured->get_shader();
    if (qv::Ref<TarvoEngine::Renderer> renderer = GetComponent<TarvoEngine::Renderer>(); qv::IsLive(renderer.get()))
    {
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> slots = renderer->get_sharedMaterials();
        // Slots are matched by shader, not by material: a slot holding another material of the
        // same shader is also given the instance.
        for (int32_t i = 0; i < slots->Length(); ++i)
            if (qv::IsLive((*slots)[i].get()) && (*slots)[i]->get_shader().get() == shader.get())
                (*slots)[i] = instance;
        renderer->set_sharedMaterials(slots);
    }
    // Done with or without a renderer, so the instance receives the values even when no slot on
    // this object shows it.
    ProjectedMaterial = instance;
}

void PlaneProjectionMaterial::Update()
{
    namespace L = GraphRuntimeLiterals;
    if (!qv::IsLive(ProjectedMaterial.get()))
        return;
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    qv::Ref<TarvoEngine::Material> m = ProjectedMaterial;
    // Points go through the full inverse transform, while directions must not pick up this
    // object's position.
    auto point = [&](Vector3 p) { return TarvoEngine::ToVector4(self->InverseTransformPoint(p)); };
    auto direction = [&](Vector3 d) { return TarvoEngine::ToVector4(self->InverseTransformDirection(d)); };
    if (qv::IsLive(DirectionSource.get()))
        m->SetVector(L::ProjectionDirectionProperty(), direction(DirectionSource->get_forward()));
    // Stays false when there is neither a plane nor a camera. The eye position is then left alone,
    // while the projection direction above does not depend on it.
    bool surface = false;
    if (qv::IsLive(PlaneTransform.get()))
    {
        qv::Ref<TarvoEngine::Transform> plane = PlaneTransform;
        const Vector3 scale = plane->get_localScale();
        const Vector3 right = plane->get_right(), forward = plane->get_forward();
        // The origin is a corner, not the centre. With a local scale of 2 on x the half width is 5
        // * 2 = 10, so the corner lies 10 units back along `right`, and likewise along `forward`
        // with scale.z.
        const Vector3 corner =
            plane->get_position() - right * (kPlaneHalfSize * scale.x) - forward * (kPlaneHalfSize * scale.z);
        m->SetVector(L::ProjectionOriginProperty(), point(corner));
        m->SetVector(L::ProjectionNormalProperty(), direction(plane->get_up()));
        // Each axis carries the plane's scale in its length: a scale of 3 gives a vector of length
        // 3, not the 30 units of the full side.
        m->SetVector(L::ProjectionFirstAxisProperty(), direction(right) * scale.x);
        m->SetVector(L::ProjectionSecondAxisProperty(), direction(forward) * scale.z);
        surface = true;
    }
    else if (qv::IsLive(ProjectionCamera.get()))
    {
        qv::Ref<TarvoEngine::Camera> camera = ProjectionCamera;
        const float near = camera->get_nearClipPlane();
        // Three corners of the near plane are enough to span it: bottom left as origin, top left
        // and bottom right for the two edges. The z of a viewport point is its distance from the
        // camera, here the near distance.
        const Vector3 c00 = camera->ViewportToWorldPoint(Vector3{0.0f, 0.0f, near});
        const Vector3 c01 = camera->ViewportToWorldPoint(Vector3{0.0f, 1.0f, near});
        const Vector3 c10 = camera->ViewportToWorldPoint(Vector3{1.0f, 0.0f, near});
        const Vector3 right = c10 - c00, up = c01 - c00;
        m->SetVector(L::ProjectionOriginProperty(), point(c00));
        // Negated so that the normal points from the near plane back towards the camera.
        m->SetVector(L::ProjectionNormalProperty(), direction(camera->get_transform()->get_forward() * -1.0f));
        // An axis of length 0 (a degenerate frustum) would divide by 0: its property keeps its value.
        if (const float r2 = Vector3::Dot(right, right); r2 > 0.0f)
            m->SetVector(L::ProjectionFirstAxisProperty(), TarvoEngine::ToVector4(right * (1.0f / r2)));
        // Dividing by the squared length makes the dot product of the edge with its axis 1: an
        // edge of length 2 gives an axis of length 2 / 4 = 0.5, and 2 * 0.5 = 1.
        if (const float u2 = Vector3::Dot(up, up); u2 > 0.0f)
            m->SetVector(L::ProjectionSecondAxisProperty(), TarvoEngine::ToVector4(up * (1.0f / u2)));
        surface = true;
    }
    if (surface)
        if (qv::Ref<TarvoEngine::Camera> viewer = TarvoEngine::Camera::get_main(); qv::IsLive(viewer.get()))
            m->SetVector(L::ProjectionEyeProperty(), point(viewer->get_transform()->get_position()));
}

void PlaneProjectionMaterial::RenderCamera()
{
    if (qv::IsLive(ProjectionCamera.get()))
        ProjectionCamera->Render();
}

void ClipPlaneMaterials::Start()
{
    // A fresh list drops whatever Materials held before. It is created ahead of the null test on
    // Targets so that Update has an empty list to walk, not a null one.
    Materials = qv::New<ClipMaterialList>();
    if (Targets.IsNull())
        return;
    qv::Ref<System::String> wanted = GraphRuntimeLiterals::ClipPlaneShader();
    for (int32_t t = 0; t < Targets->get_Count(); ++t)
    {
        qv::Ref<TarvoEngine::GameObject> target = Targets->get_Item(t);
        if (!qv::IsLive(target.get()))
            continue;
        qv::Ref<TarvoEngine::Renderer> renderer = target->GetComponent<TarvoEngine::Renderer>();
        if (!qv::IsLive(renderer.get()))
            continue;
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> own = renderer->get_materials();
        for (int32_t i = 0; i < own->Length(); ++i)
        {
            qv::Ref<TarvoEngine::Material> material = (*own)[i];
            // The shader is compared by name, and a slot without a live material or shader is
            // passed over before the name is read.
            if (qv::IsLive(material.get()) && qv::IsLive(material->get_shader().get()) &&
                qv::StringEquals(material->get_shader()->get_name(), wanted))
                Materials->Add(material);
        }
    }
}

void ClipPlaneMaterials::Update()
{
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    const Vector3 forward = self->get_forward();
    // The plane is all world points x with dot(x, forward) = distance. At position (0, 3, 4)
    // facing (0, 0, 1) the distance is 4; moving along x or y leaves it unchanged.
    const float distance = Vector3::Dot(self->get_position(), forward);
    for (int32_t i = 0; i < Materials->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Material> material = Materials->get_Item(i);
        // The list is filled only in Start, so a material destroyed since then is still in it and
        // has to be skipped.
        if (!qv::IsLive(material.get()))
            continue;
        material->SetVector(GraphRuntimeLiterals::ClipPlaneNormalProperty(), TarvoEngine::ToVector4(forward));
        material->SetFloat(GraphRuntimeLiterals::ClipPlaneDistanceProperty(), distance);
    }
}
} // namespace Game
