#pragma once
// Keyed float curves as scripts see them: Keyframe (the native key's layout, so key arrays cross
// as raw blocks; checked in AnimationCurve.cpp) and AnimationCurve, which owns a native curve from construction to
// finalization. The natives are in Runtime/Bindings/AnimationBindings.cpp.
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// The native curve, declared only: the natives and AnimationCurve.cpp include its header (which
// would cost every includer of the managed headers its parse).
template <typename T> class AnimationCurveTpl;

// The members of Keyframe, from Keyframe.api.
#include "Managed/TarvoEngine/Keyframe.api.h"

namespace TarvoEngine
{
struct Keyframe
{
    QV_STRUCT(Keyframe)
    QV_API_TarvoEngine_Keyframe float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    Keyframe() = default;
    // Both tangents 0.
    Keyframe(float time, float value) : Keyframe(time, value, 0.0f, 0.0f) {}
    Keyframe(float time, float value, float inTangent, float outTangent)
        : m_Time(time), m_Value(value), m_InTangent(inTangent), m_OutTangent(outTangent)
    {
    }
};
} // namespace TarvoEngine

// The members of AnimationCurve, from AnimationCurve.api.
#include "Managed/TarvoEngine/AnimationCurve.api.h"

namespace TarvoEngine
{

#define TARVO_ANIMATION_CURVE_FIELDS(F) F(private, intptr_t, m_Ptr, )
class AnimationCurve final : public System::Object
{
    QV_CLASS(AnimationCurve, System::Object)
    QV_FIELDS(AnimationCurve, TARVO_ANIMATION_CURVE_FIELDS)
  public:
    using Native = AnimationCurveTpl<float>;
    static constexpr bool kHasFinalizer = true;
    // A curve of these keys (sorted by time; keys with a non-finite time or value are dropped).
    explicit AnimationCurve(qv::Ref<qv::Array<Keyframe>> keys)
    {
        m_Ptr = 0;
        Init(keys);
    }
    // A curve without keys.
    void Constructor() { Init(nullptr); }
    void Finalize() override;
    Native* GetNative() const { return reinterpret_cast<Native*>(m_Ptr); }
    // The native curve's address for the binding adaptors (0 once it is gone).
    intptr_t GetNativeOperation() const { return m_Ptr; }
    // Init's store (Runtime/Bindings); an earlier curve is not freed here.
    void SetNativeOperation(Native* native) { m_Ptr = reinterpret_cast<intptr_t>(native); }

    QV_API_TarvoEngine_AnimationCurve
};
#undef TARVO_ANIMATION_CURVE_FIELDS
} // namespace TarvoEngine
