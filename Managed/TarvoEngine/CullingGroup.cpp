/*
 * Registers the culling group's types with the runtime and supplies its finalizer and its event
 * delivery. The engine passes SendEvents an address and a count, and each packed record there
 * becomes one call of onStateChanged. A nonzero m_Ptr at finalization marks a group that was not
 * disposed of.
 */
#include "Managed/TarvoEngine/CullingGroup.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"

#include <cstring>

// 4 + 1 + 1 bytes of fields and 2 of tail padding. SendEvents steps by this size, so another
// layout would misread the records.
static_assert(sizeof(TarvoEngine::CullingGroupEvent) == 8, "the engine packs its events in 8-byte records");

QV_DEFINE_STRUCT(TarvoEngine::CullingGroupEvent, "TarvoEngine", "CullingGroupEvent", qv::kTypeAttrPublic)
{
    using S = TarvoEngine::CullingGroupEvent;
    t.Field("m_Index", &S::m_Index, qv::kFieldAttrPrivate).Field("m_PrevState", &S::m_PrevState, qv::kFieldAttrPrivate);
    t.Field("m_ThisState", &S::m_ThisState, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE_FULL(TarvoEngine::CullingGroup, "TarvoEngine", "CullingGroup", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
    t.Method<&TarvoEngine::CullingGroup::SendEvents>("SendEvents", qv::kMethodAttrPrivate);
}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::CullingGroup::StateChanged, "TarvoEngine", "StateChanged",
                          TarvoEngine::CullingGroup)

namespace TarvoEngine
{
void CullingGroup::Finalize()
{
    try
    {
        if (m_Ptr != 0)
            FinalizerFailure();
    }
    catch (System::Exception* e)
    {
        // The base finalizer must run on this path too; Raise then leaves the method, so the call
        // at the end does not repeat it.
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}

void CullingGroup::SendEvents(qv::Ref<CullingGroup> group, qv::IntPtr events, int32_t count)
{
    if (group.IsNull())
        qv::ThrowNullReference();
    // Read once per batch: a handler that reassigns onStateChanged affects the next batch, not
    // this one.
    qv::Ref<StateChanged> handler = group->onStateChanged;
    if (handler.IsNull())
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(events));
    for (int32_t i = 0; i < count; ++i)
    {
        CullingGroupEvent event;
        // Copying puts no alignment demand on the buffer; event 2 comes from byte offset 16.
        std::memcpy(&event, bytes + size_t(i) * sizeof event, sizeof event);
        handler->Invoke(event);
    }
}
} // namespace TarvoEngine

// The forwarding methods generated from CullingGroup.api.
#include "Managed/TarvoEngine/CullingGroup.api.inc"
