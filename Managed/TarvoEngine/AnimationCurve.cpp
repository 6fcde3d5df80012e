#include "Managed/TarvoEngine/AnimationCurve.h"

#include "Runtime/Core/Math/AnimationCurve.h"

static_assert(sizeof(TarvoEngine::Keyframe) == sizeof(::Keyframe) && offsetof(::Keyframe, value) == 4 &&
              offsetof(::Keyframe, inSlope) == 8 && offsetof(::Keyframe, outSlope) == 12);

QV_DEFINE_STRUCT(TarvoEngine::Keyframe, "TarvoEngine", "Keyframe", qv::kTypeAttrPublic)
{
    using K = TarvoEngine::Keyframe;
    t.Field("m_Time", &K::m_Time, qv::kFieldAttrPrivate).Field("m_Value", &K::m_Value, qv::kFieldAttrPrivate);
    t.Field("m_InTangent", &K::m_InTangent, qv::kFieldAttrPrivate);
    t.Field("m_OutTangent", &K::m_OutTangent, qv::kFieldAttrPrivate);
}

QV_DEFINE_TYPE_FULL(TarvoEngine::AnimationCurve, "TarvoEngine", "AnimationCurve", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}

namespace TarvoEngine
{
void AnimationCurve::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (System::Exception* e)
    {
        System::Object::Finalize();
        qv::Raise(e);
    }
    // The native curve is gone: a second finalization (or a late call) must not reach it.
    m_Ptr = 0;
    System::Object::Finalize();
}
} // namespace TarvoEngine

// The forwarding methods generated from AnimationCurve.api.
#include "Managed/TarvoEngine/AnimationCurve.api.inc"
