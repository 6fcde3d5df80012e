/*
 * Turns the listed wind zones into velocity changes in two stages. GatherWindSources copies the
 * zones into flat records with the pulse applied, and Update then works from those records alone.
 * Update brings each source into the simulation space and hands it to the directional or the
 * spherical kernel. The sources add up in the particles' velocities.
 */
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

#include "Runtime/ParticleSystem/Modules/ModuleKernels.h"
#include "Runtime/ParticleSystem/ParticlePlaybackState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/WindZones.h"

#include <algorithm>
#include <cmath>

float ExternalForcesModule::PulsedStrength(float windMain, float pulseMagnitude, float pulseFrequency, float windTime)
{
    const float a = windTime * 3.1415927f * pulseFrequency;
    // Three cosines of different speeds make the gusts irregular. At windTime 0 all are 1 and the
    // pulse is 0.999, so main 2 with magnitude 0.5 gives about 3. The pulse stays within -1 and 1,
    // so a magnitude from 0 to 1 never reverses the wind.
    const float pulse = (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f;
    return windMain * (pulseMagnitude * pulse + 1.0f);
}

void ExternalForcesModule::GatherWindSources(dynamic_array<WindSource>& out, float windTime)
{
    out.resize_uninitialized(0);
    const WindZoneNode& list = GetWindZoneList();
    // The list is circular and its head carries no zone: the walk starts after the head and ends
    // on returning to it.
    for (const WindZoneNode* n = list.next; n != &list; n = n->next)
    {
        const WindZone& zone = *n->zone;
        const Matrix4x4f m = zone.GetLocalToWorld();
        WindSource s;
        // Column 3 of the matrix holds the translation, column 2 the z axis.
        s.position = Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
        s.direction = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
        s.mode = zone.mode;
        s.radius = zone.radius;
        s.strength = PulsedStrength(zone.windMain, zone.windPulseMagnitude, zone.windPulseFrequency, windTime);
        out.push_back(s);
    }
}

namespace
{
// Sums the squared gaps between sphere centre and box per axis; an axis on which the centre lies
// within the box adds nothing. Half extents of 1 and a sphere 4 away along x give a gap of 3, so a
// radius of 3 just touches.
bool BoxTouchesSphere(const Vector3f& center, const Vector3f& extents, const Vector3f& sphere, float radius)
{
    float distance2 = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        const float d = std::fabs((&sphere.x)[a] - (&center.x)[a]) - (&extents.x)[a];
        if (d > 0.0f)
            distance2 += d * d;
    }
    return distance2 <= radius * radius;
}
} // namespace

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticlePlaybackState& state,
                                  const WindSource* sources, size_t sourceCount, ParticleArrays& p, size_t first,
                                  size_t end, const float4& deltaTime) const
{
    const Vector3f center = (state.boundsMin + state.boundsMax) * 0.5f;
    const Vector3f extents = (state.boundsMax - state.boundsMin) * 0.5f;
    const bool world = settings.moveWithTransform == 1;
    for (size_t s = 0; s < sourceCount; ++s)
    {
        const WindSource& source = sources[s];
        // Positions take the full transform, directions leave out the translation.
        const Vector3f position = world ? source.position : state.worldToLocal.MultiplyPoint3(source.position);
        const Vector3f direction = world ? source.direction : state.worldToLocal.MultiplyVector3(source.direction);
        const float4 forces = deltaTime * float4(source.strength * multiplier);
        if (source.mode == static_cast<int32_t>(WindMode::Directional))
            ApplyDirectionalWind(p, first, end, direction, forces);
        else if (source.mode == static_cast<int32_t>(WindMode::Spherical))
        {
            // Skipping loses nothing while the bounds enclose the particles, as the falloff is
            // zero from the radius outwards.
            if (BoxTouchesSphere(center, extents, position, source.radius))
                ApplySphericalWind(p, first, end, position, forces, source.radius);
        }
    }
}

void ExternalForcesModule::ApplyDirectionalWind(ParticleArrays& p, size_t first, size_t end, const Vector3f& direction,
                                                const float4& forces)
{
    for (size_t i = first; i < end; i += 4)
        for (int a = 0; a < 3; ++a)
            AddToLanes(p.velocity[a].data(), i, end, float4((&direction.x)[a]) * forces);
}

void ExternalForcesModule::ApplySphericalWind(ParticleArrays& p, size_t first, size_t end, const Vector3f& center,
                                              const float4& forces, float radius)
{
    float force[4];
    forces.Store(force);
    for (size_t i = first; i < end; ++i)
    {
        const Vector3f v(center.x - p.position[0][i], center.y - p.position[1][i], center.z - p.position[2][i]);
        const float distance2 = v.x * v.x + v.y * v.y + v.z * v.z;
        // Too near the centre there is no usable direction and the division by distance would blow
        // up; the negated test also skips NaN positions.
        if (!(distance2 > 1e-5f))
            continue;
        const float distance = std::sqrt(distance2);
        const float ratio = std::clamp(distance / radius, 0.0f, 1.0f);
        // Dividing by distance normalises v, which points to the centre. At distance 5 of radius
        // 10 the falloff is 0.75, so a force of 2 adds 1.5 towards the centre. The lane index
        // counts from `first`, matching the groups of four.
        const float scale = force[(i - first) & 3] * (1.0f - ratio * ratio) / distance;
        // One infinite or NaN scale would stay in the velocity for good.
        if (!std::isfinite(scale))
            continue;
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] += (&v.x)[a] * scale;
    }
}
