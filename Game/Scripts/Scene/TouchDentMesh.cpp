/*
 * Sinks mesh vertices under a moving touch and places a particle effect on them. Start finds the
 * components and sets m_Usable; each touch message then runs Dent, which turns the screen speed
 * into a depth, casts the touch onto the collider and passes the mesh's vertices through
 * SinkVertices. Dent raises emitThisFrame when a vertex sank, and Update hands that flag to the
 * particle emission and clears it.
 */
#include "Game/Scripts/Scene/TouchDentMesh.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::TouchDentMesh, "", "TouchDentMesh")
{
    t.Method<&TouchDentMesh::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TouchDentMesh::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&TouchDentMesh::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&TouchDentMesh::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

// The texts passed in end with an open "on " or "for ", ready for the object's name.
void TouchDentMesh::Report(const char16_t* text)
{
    GameDebug::AssertAndWarnNaming(this, text);
}

void TouchDentMesh::Start()
{
    // Cleared first and set only at the end, so each early return leaves Dent switched off.
    m_Usable = false;
    meshFilter = get_gameObject()->GetComponent<TarvoEngine::MeshFilter>();
    if (!meshFilter)
    {
        meshFilter = nullptr;
        Report(u"TouchDentMesh: no MeshFilter on ");
        return;
    }
    qv::Ref<TarvoEngine::Mesh> mesh = meshFilter->get_mesh();
    if (!mesh)
    {
        Report(u"TouchDentMesh: no mesh on ");
        return;
    }
    m_Collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
    if (!m_Collider)
    {
        m_Collider = nullptr;
        Report(u"TouchDentMesh: no Collider on ");
        return;
    }
    dwell = qv::Array<float>::New(std::max(mesh->get_vertexCount(), 0));
    // The effect is optional: without it the surface still dents and Update returns at once.
    if (particleObject)
    {
        particles = particleObject->GetComponent<TarvoEngine::ParticleSystem>();
        particleTransform = particleObject->get_transform();
    }
    m_Usable = true;
}

void TouchDentMesh::Update()
{
    if (!particles)
        return;
    particles->get_emission().set_enabled(emitThisFrame);
    emitThisFrame = false;
}

int32_t TouchDentMesh::SinkVertices(Vector3* vertices, float* dwellTimes, int32_t count, Vector3 hit, float sink,
                                    float dt) const
{
    const float radiusSqr = radius * radius;
    const float floor = floorZ;
    const float wait = dwellTime;
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        Vector3& v = vertices[i];
        const float dx = v.x - hit.x, dy = v.y - hit.y, dz = v.z - hit.z;
        // Squared distances are compared: the default radius of 0.6 takes in a vertex 0.5 away, as
        // 0.25 < 0.36. A vertex already on the floor takes the else branch, so its dwell time
        // restarts and it cannot be the last one that sank.
        if (v.z > floor && dx * dx + dy * dy + dz * dz < radiusSqr)
        {
            dwellTimes[i] += dt;
            // The comparison is strict, so with a dwellTime of 0 a vertex sinks in its first step
            // if dt is above 0.
            if (dwellTimes[i] > wait)
            {
                // With the default floor of 1.4, a vertex at 1.401 and a sink of 0.002 end at 1.4,
                // not at 1.399.
                v.z = std::max(v.z - sink, floor);
                last = i;
            }
        }
        else
            dwellTimes[i] = 0.0f;
    }
    return last;
}

void TouchDentMesh::Dent(qv::Ref<TouchInfo> touch)
{
    // A paused clock (or a broken one) moves nothing.
    float speed = 0.0f;
    // The negated >= also refuses a speed that is NaN, which a plain < would let through.
    if (!m_Usable || !TouchScreenSpeed(touch, speed) || !(speed >= minSpeed))
        return;
    // A depth that is not a number would write NaN vertices into the mesh.
    const float sink = speed * depthPerSpeed;
    if (!std::isfinite(sink))
        return;
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!camera)
    {
        if (!m_CameraReported)
            Report(u"TouchDentMesh: no main camera for ");
        m_CameraReported = true;
        return;
    }
    qv::Ref<TarvoEngine::Mesh> mesh = meshFilter ? meshFilter->get_mesh() : nullptr;
    if (!mesh || !m_Collider)
        return;
    TarvoEngine::RaycastHit hit{};
    const TarvoEngine::Ray ray =
        camera->ScreenPointToRay(Vector3{touch->pixelPosition.x, touch->pixelPosition.y, 0.0f});
    if (!m_Collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity))
        return;
    qv::Ref<qv::Array<Vector3>> vertices = mesh->get_vertices();
    const int32_t count = vertices.IsNull() ? 0 : vertices->Length();
    if (count == 0)
        return;
    // SinkVertices indexes both arrays with one count, so their lengths must agree before the
    // pass.
    if (dwell.IsNull() || dwell->Length() != count)
        dwell = qv::Array<float>::New(count);
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    // Vertices are in the object's local space, so the hit point is brought there too; radius and
    // floorZ are therefore local lengths.
    const Vector3 local = self->InverseTransformPoint(hit.get_point());
    const int32_t last =
        SinkVertices(vertices->Data(), dwell->Data(), count, local, sink, TarvoEngine::Time::get_deltaTime());
    mesh->set_vertices(vertices);
    // Normals are computed from the vertices, so this has to follow set_vertices.
    mesh->RecalculateNormals();
    // particleHeight is added after the change to world space, so the lift runs along world y
    // however the object is turned.
    if (last >= 0 && particles)
    {
        // The effect ends each step at the last vertex that sank.
        particleTransform->set_position(self->TransformPoint(vertices->Data()[last]) +
                                        Vector3{0.0f, particleHeight, 0.0f});
        emitThisFrame = true;
    }
}
} // namespace Game
