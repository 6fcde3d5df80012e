/*
 * Feeds scene state to shaders: directions, planes and transforms into material properties, the
 * quality level into the global shader LOD, and marked materials through a warm-up render. The
 * three drivers share one pattern: Start gathers the matching materials into a list, and Update
 * writes the current values to that list. Materials given to a renderer after Start are therefore
 * not driven. The warm-up does all its work inside its own Start and restores the camera on
 * leaving.
 */
#include "Game/Scripts/Scene/ShaderUtilities.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::ShaderDirectionDriver, "", Game::Names::kShaderDirectionDriverClass)
{
    t.Method<&ShaderDirectionDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ShaderDirectionDriver::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ShaderPlaneDriver, "", Game::Names::kShaderPlaneDriverClass)
{
    t.Method<&ShaderPlaneDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ShaderPlaneDriver::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ShaderTransformDriver, "", Game::Names::kShaderTransformDriverClass)
{
    t.Method<&ShaderTransformDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ShaderTransformDriver::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ShaderLodByQuality, "", Game::Names::kShaderLodByQualityClass)
{
    t.Method<&ShaderLodByQuality::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::ShaderWarmupTarget, "", Game::Names::kShaderWarmupTargetClass) {}
QV_DEFINE_TYPE(Game::ShaderWarmup, "", Game::Names::kShaderWarmupClass)
{
    t.Method<&ShaderWarmup::Start>("Start", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// With w at 0 a matrix applied to the vector rotates and scales it but adds no translation.
// ShaderTransformDriver sends its position through here too, so that arrives with w at 0 as well.
Vector4 Direction(Vector3 v)
{
    return Vector4{v.x, v.y, v.z, 0.0f};
}

// The owner's report of a target without a renderer or of an empty slot, naming the object.
void ReportTarget(const qv::Ref<TarvoEngine::Component>& owner, const qv::Ref<TarvoEngine::GameObject>& target,
                  const char* text)
{
    GameDebug::AssertAndWarnWithContext(System::String::Concat(System::String::FromUtf8(text), target->get_name()),
                                        owner);
}

// The materials of the target's renderer (its own instances) whose shader is named `shader`.
void CollectFrom(const qv::Ref<TarvoEngine::Component>& owner, const qv::Ref<TarvoEngine::GameObject>& target,
                 const qv::Ref<System::String>& shader, const qv::Ref<DrivenMaterialList>& into)
{
    // Skipped without a report, because the report needs the target's name.
    if (!qv::IsLive(target.get()))
        return;
    qv::Ref<TarvoEngine::Renderer> renderer = target->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
    {
        ReportTarget(owner, target, Names::kShaderDriverNoRenderer);
        return;
    }
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> slots = renderer->get_materials();
    for (int32_t i = 0; !slots.IsNull() && i < slots->Length(); ++i)
    {
        qv::Ref<TarvoEngine::Material> m = slots->Data()[i];
        qv::Ref<TarvoEngine::Shader> s = qv::IsLive(m.get()) ? m->get_shader() : nullptr;
        // Catches both an empty slot and a material whose shader is gone; the remaining slots are
        // still examined.
        if (!qv::IsLive(s.get()))
        {
            ReportTarget(owner, target, Names::kShaderDriverEmptySlot);
            continue;
        }
        if (System::String::Equals(s->get_name(), shader))
            into->Add(m);
    }
}

qv::Ref<DrivenMaterialList> CollectAll(const qv::Ref<TarvoEngine::Component>& owner,
                                       const qv::Ref<GameObjectList>& targets, const qv::Ref<System::String>& shader)
{
    // The result is a list even when there are no targets, and duplicates are not filtered out.
    qv::Ref<DrivenMaterialList> found = qv::New<DrivenMaterialList>();
    for (int32_t i = 0; !targets.IsNull() && i < targets->get_Count(); ++i)
        CollectFrom(owner, targets->get_Item(i), shader, found);
    return found;
}

template <class F> void ForEach(const qv::Ref<DrivenMaterialList>& materials, F&& f)
{
    // Tolerates a list that Start has not made yet, and passes over materials destroyed since they
    // were gathered.
    for (int32_t i = 0; !materials.IsNull() && i < materials->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::Material> m = materials->get_Item(i); qv::IsLive(m.get()))
            f(*m);
}
} // namespace

void ShaderDirectionDriver::Start()
{
    materials = qv::New<DrivenMaterialList>();
    CollectFrom(this, target, shaderName, materials);
}

void ShaderDirectionDriver::Update()
{
    if (!qv::IsLive(source.get()) || System::String::IsNullOrEmpty(propertyName))
        return;
    Vector3 forward = source->get_transform()->get_forward();
    // Expresses the direction relative to this object's rotation: if the source is turned exactly
    // like this object, the result is the plain local forward axis however both are turned in the
    // world.
    if (localSpace)
        forward = get_transform()->InverseTransformDirection(forward);
    ForEach(materials, [&](TarvoEngine::Material& m) { m.SetVector(propertyName, Direction(forward)); });
}

void ShaderPlaneDriver::Start()
{
    materials = CollectAll(this, targets, shaderName);
}

void ShaderPlaneDriver::Update()
{
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    const Vector3 normal = self->get_forward();
    // The plane passes through this object and faces along its forward axis; a point p lies on it
    // when Dot(p, normal) equals distance. At position (2, 3, 5) with normal (0, 0, 1) the
    // distance is 5, and points with z above 5 are in front.
    const float distance = Vector3::Dot(self->get_position(), normal);
    // Both strings are made once per Update, outside the callback, rather than again for each
    // material.
    qv::Ref<System::String> normalName = System::String::FromUtf8(Names::kShaderPlaneNormal);
    qv::Ref<System::String> distanceName = System::String::FromUtf8(Names::kShaderPlaneDistance);
    ForEach(materials,
            [&](TarvoEngine::Material& m)
            {
                m.SetVector(normalName, Direction(normal));
                m.SetFloat(distanceName, distance);
            });
}

void ShaderTransformDriver::Start()
{
    materials = CollectAll(this, targets, shaderName);
}

void ShaderTransformDriver::Update()
{
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    const struct
    {
        // A reference to the component's own field, valid because the table does not outlive this
        // call.
        const qv::Ref<System::String>& name;
        Vector3 value;
    } outputs[] = {{forwardProperty, self->get_forward()},
                   {upProperty, self->get_up()},
                   {rightProperty, self->get_right()},
                   {positionProperty, self->get_position()}};
    // An empty property name switches that one output off and leaves the others running.
    for (const auto& o : outputs)
        if (!System::String::IsNullOrEmpty(o.name))
            ForEach(materials, [&](TarvoEngine::Material& m) { m.SetVector(o.name, Direction(o.value)); });
}

void ShaderLodByQuality::Update()
{
    // Level 0 allows LOD 100 and level 2 allows 300, so each quality step admits shaders 100
    // higher.
    const int32_t lod = (TarvoEngine::QualitySettings::GetQualityLevel() + 1) * 100;
    // The level is polled, but the global limit is written only on a change. A limit set by other
    // code in between therefore stays until the level next changes.
    if (lod == appliedLod)
        return;
    appliedLod = lod;
    TarvoEngine::Shader::set_globalMaximumLOD(lod);
}

qv::Ref<DrivenMaterialList> ShaderWarmup::CollectMarked()
{
    qv::Ref<DrivenMaterialList> found = qv::New<DrivenMaterialList>();
    qv::Ref<qv::Array<qv::Ref<ShaderWarmupTarget>>> markers =
        TarvoEngine::Object::FindObjectsOfType<ShaderWarmupTarget>();
    for (int32_t i = 0; !markers.IsNull() && i < markers->Length(); ++i)
    {
        qv::Ref<ShaderWarmupTarget> marker = markers->Data()[i];
        qv::Ref<TarvoEngine::Renderer> renderer = marker->get_gameObject()->GetComponent<TarvoEngine::Renderer>();
        if (!qv::IsLive(renderer.get()))
        {
            GameDebug::AssertAndWarnNaming(marker, Names::kShaderWarmupNoRenderer);
            continue;
        }
        // Shared materials, unlike the instances the drivers take: the warm-up should render the
        // very assets the scene uses, and asking for instances would create copies.
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> slots = renderer->get_sharedMaterials();
        const int32_t count = slots.IsNull() ? 0 : slots->Length();
        // Does no range check of its own: callers must pass a slot from 0 to count - 1, which also
        // rules out a null array because count is then 0.
        auto add = [&](int32_t slot)
        {
            if (qv::IsLive(slots->Data()[slot].get()))
                found->Add(slots->Data()[slot]);
        };
        if (marker->allMaterials)
        {
            for (int32_t slot = 0; slot < count; ++slot)
                add(slot);
            continue;
        }
        qv::Ref<qv::Array<int32_t>> indices = marker->materialIndices;
        // With three slots and indices 0, 2 and 3, the first two are added and 3 is reported. A
        // null index array adds nothing, and a repeated index adds its material again.
        for (int32_t k = 0; !indices.IsNull() && k < indices->Length(); ++k)
        {
            const int32_t slot = indices->Data()[k];
            if (slot >= 0 && slot < count)
                add(slot);
            else
                GameDebug::AssertAndWarnNaming(marker, Names::kShaderWarmupIndex);
        }
    }
    return found;
}

void ShaderWarmup::Start()
{
    const float started = TarvoEngine::Time::get_realtimeSinceStartup();
    qv::Ref<TarvoEngine::Renderer> preview =
        qv::IsLive(previewObject.get()) ? previewObject->get_gameObject()->GetComponent<TarvoEngine::Renderer>()
                                        : nullptr;
    // Checked before the render texture exists, so this early return has nothing to release.
    if (!qv::IsLive(warmupCamera.get()) || !qv::IsLive(preview.get()))
    {
        GameDebug::AssertAndWarnNaming(this, Names::kShaderWarmupNoCamera);
        return;
    }
    qv::Ref<TarvoEngine::RenderTexture> target =
        TarvoEngine::RenderTexture::Create(kTargetSize, kTargetSize, kDepthBits);
    target->Create();
    warmupCamera->set_targetTexture(target);
    // Released however the renders end: a failing material must not leave the camera drawing into
    // a texture nobody owns.
    struct Release
    {
        qv::Ref<TarvoEngine::Camera> camera;
        qv::Ref<TarvoEngine::RenderTexture> target;
        ~Release()
        {
            if (qv::IsLive(camera.get()))
            {
                // The camera is switched off and detached from the texture before the texture is
                // released, so it never points at a released target.
                camera->set_enabled(false);
                camera->set_targetTexture(nullptr);
            }
            if (qv::IsLive(target.get()))
                target->Release();
        }
    } release{warmupCamera, target};

    // Collected after the release guard is in place, so leaving from here on also restores the
    // camera.
    qv::Ref<DrivenMaterialList> materials = CollectMarked();
    warmupCamera->set_enabled(true);
    const int32_t lightCount = lights.IsNull() ? 0 : lights->Length();
    for (int32_t i = 0; i < materials->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Material> material = materials->get_Item(i);
        TarvoEngine::Debug::Log(
            System::String::Concat(System::String::FromUtf8(Names::kShaderWarmupWarming), material->get_name()));
        // The preview object wears each material in turn and keeps the last one afterwards.
        preview->set_sharedMaterial(material);
        // All lights go off first so that each material starts from the same state. The next loop
        // then adds one light per render without switching earlier ones off: three live lights
        // give renders with one, two and three lights lit. Four materials would thus take twelve
        // renders, and the lights stay on at the end.
        for (int32_t l = 0; l < lightCount; ++l)
            if (qv::IsLive(lights->Data()[l].get()))
                lights->Data()[l]->set_enabled(false);
        for (int32_t l = 0; l < lightCount; ++l)
        {
            if (!qv::IsLive(lights->Data()[l].get()))
                continue;
            lights->Data()[l]->set_enabled(true);
            warmupCamera->Render();
        }
    }
    char ms[32];
    // The clock counts seconds, so an elapsed 0.25 is logged as 250.0 milliseconds. The figure
    // covers creating the target, collecting the materials and rendering, but not the release,
    // which runs when the method returns.
    std::snprintf(ms, sizeof ms, "%.1f", double((TarvoEngine::Time::get_realtimeSinceStartup() - started) * 1000.0f));
    TarvoEngine::Debug::Log(
        System::String::FromUtf8(std::string(Names::kShaderWarmupTookBefore) + ms + Names::kShaderWarmupTookAfter));
}
} // namespace Game
