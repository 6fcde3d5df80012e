#pragma once
// ReflectionProbeCheck, of the probe room: on its `frame`th Update finds the render texture named
// `probeName` (the probe's realtime cube, named after its object), blits it with `faces` (a shader
// that samples the cube along +x, -x, +y, -y, +z, -z in six pixels) into a 6 x 1 target, reads
// that back through ReadPixels and reports each face's bytes. "no probe texture" when none exists.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Object.h"

#include <cstdint>

namespace PlayerCheck
{
#define TARVO_REFLECTION_PROBE_CHECK_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Material>, faces, )                                                                 \
    F(public, qv::Ref<System::String>, probeName, )                                                                    \
    F(public, int32_t, frame, 0)                                                                                       \
    F(private, int32_t, m_Updates, 0)
class ReflectionProbeCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ReflectionProbeCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(ReflectionProbeCheck, TARVO_REFLECTION_PROBE_CHECK_FIELDS)
  public:
    void Update();
};
#undef TARVO_REFLECTION_PROBE_CHECK_FIELDS
} // namespace PlayerCheck
