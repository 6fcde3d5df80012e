#pragma once
// The managed culling group: a handle that owns an engine culling group and hears its visibility
// changes through onStateChanged. Scripts dispose of it explicitly; a group the finalizer finds
// undisposed is logged as an error and freed.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
// One change of one sphere, as the engine writes it (8 bytes; events arrive packed).
struct CullingGroupEvent
{
    QV_STRUCT(CullingGroupEvent)
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
};

class Camera;
class CullingGroup;
class Transform;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/CullingGroup.api.h"

namespace TarvoEngine
{
#define TARVO_CULLING_GROUP_FIELDS(F)                                                                                  \
    F(private, intptr_t, m_Ptr, )                                                                                      \
    F(public, qv::Ref<StateChanged>, onStateChanged, )                                                                 \
    F(private, qv::Ref<qv::Array<Vector4>>, m_Spheres, )
class CullingGroup final : public System::Object
{
    QV_CLASS(CullingGroup, System::Object)
  public:
    class StateChanged : public qv::DelegateOf<void(CullingGroupEvent)>
    {
        QV_DELEGATE(StateChanged, void(CullingGroupEvent))
    };

  private:
    QV_FIELDS(CullingGroup, TARVO_CULLING_GROUP_FIELDS)

  public:
    static constexpr bool kHasFinalizer = true;
    // An undisposed group: FinalizerFailure (logs, frees); then the base finalizer, also when it raises.
    void Finalize() override;
    // Invokes onStateChanged once per event, in order (none when it is null); a null group raises.
    static void SendEvents(qv::Ref<CullingGroup> group, qv::IntPtr events, int32_t count);

    void* GetNative() const { return reinterpret_cast<void*>(m_Ptr); }
    void SetNativeOperation(intptr_t native) { m_Ptr = native; }
    intptr_t GetNativeOperation() const { return m_Ptr; }
    // The array the engine reads the spheres from, kept reachable while the group uses it.
    void KeepSpheres(qv::Ref<qv::Array<Vector4>> spheres) { m_Spheres = spheres; }
    qv::Ref<qv::Array<Vector4>> KeptSpheres() const { return m_Spheres; }

    // Dispose frees the engine group once and zeroes the pointer; a second call does nothing.
    QV_API_TarvoEngine_CullingGroup
};
#undef TARVO_CULLING_GROUP_FIELDS
} // namespace TarvoEngine
