#include "Runtime/Cameras/RenderLoops/DeferredReflections.h"

#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>
#include <cstdio>

namespace
{
float HalfExtentsLength(const ReflectionProbe* probe)
{
    if (probe == nullptr)
        return 0.0f;
    return Magnitude(Abs(probe->size * 0.5f));
}

GfxStencilDesc EqualStencil(uint8_t readMask, uint8_t writeMask, uint8_t op)
{
    GfxStencilDesc d{};
    d.enabled = 1;
    d.readMask = readMask;
    d.writeMask = writeMask;
    d.frontFunc = d.backFunc = 3; // equal
    d.frontPass = d.backPass = d.frontFail = d.backFail = d.frontZFail = d.backZFail = op;
    return d;
}
} // namespace

DeferredProbeBox GetDeferredProbeBox(const ReflectionProbe& probe)
{
    if (probe.size.x < 0.0f || probe.size.y < 0.0f || probe.size.z < 0.0f)
    {
        char message[320];
        std::snprintf(message, sizeof(message),
                      "Reflection probe '%s' has a negative box size; its absolute value is used", probe.name.c_str());
        LogMessageOnce(message, kLogModeWarning, probe.instanceID);
    }
    DeferredProbeBox box;
    box.center = probe.localToWorld.MultiplyPoint3(probe.centerOffset);
    box.halfExtents = Abs(probe.size * 0.5f);
    return box;
}

void SortDeferredProbes(const ReflectionProbe** probes, size_t count)
{
    std::stable_sort(probes, probes + count,
                     [](const ReflectionProbe* a, const ReflectionProbe* b)
                     {
                         const int32_t ia = a != nullptr ? a->importance : 1;
                         const int32_t ib = b != nullptr ? b->importance : 1;
                         if (ia != ib)
                             return ia < ib;
                         return HalfExtentsLength(a) > HalfExtentsLength(b);
                     });
}

DeferredProbePlan PlanDeferredProbe(const DeferredProbeBox& box, float blendDistance, float nearClip, float farClip,
                                    const Vector3f& forward, float cameraDepth)
{
    DeferredProbePlan plan;
    const Vector3f r = box.halfExtents + Vector3f(blendDistance, blendDistance, blendDistance);
    plan.world = Matrix4x4f::identity;
    plan.world.SetTranslate(box.center);
    plan.world.Get(0, 0) = 2.0f * r.x;
    plan.world.Get(1, 1) = 2.0f * r.y;
    plan.world.Get(2, 2) = 2.0f * r.z;
    const float radius = Magnitude(r);
    const float depth = Dot(box.center, forward) - cameraDepth;
    const bool reachesFar = farClip * 0.999f <= depth + radius;
    const bool reachesNear = nearClip * 1.001f >= depth - radius;
    plan.asQuad = reachesFar && reachesNear;
    plan.mark = !reachesFar && !reachesNear;
    plan.backFaces = !plan.asQuad && reachesNear;
    if (plan.backFaces)
    {
        plan.cullMode = 1;
        plan.depthFunc = 5;
    }
    if (plan.mark)
    {
        plan.stencil = EqualStencil(0x90, 0x10, 1); // zero the mark behind the draw
        plan.stencilReference = 144;
    }
    else
        plan.stencil = EqualStencil(0x80, 0xFF, 0);
    return plan;
}
