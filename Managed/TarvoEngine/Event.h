#pragma once
// The immediate-mode GUI event as scripts see it. It owns a native event record (Runtime/Input's
// InputEvent) from its constructor to its finalizer; the natives are in
// Runtime/Bindings/EventBindings.cpp.
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// The members of Event, from Event.api.
#include "Managed/TarvoEngine/Event.api.h"

namespace TarvoEngine
{
#define TARVO_EVENT_FIELDS(F) F(private, intptr_t, m_Ptr, )
class Event final : public System::Object
{
    QV_CLASS(Event, System::Object)
    QV_FIELDS(Event, TARVO_EVENT_FIELDS)
  public:
    static constexpr bool kHasFinalizer = true;
    // The parameterless constructor's body: a new record for display 0.
    void Constructor() { Init(0); }
    void Finalize() override;
    // The record's address for the natives (0 once it is gone).
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t record) { m_Ptr = record; }

    QV_API_TarvoEngine_Event
};
#undef TARVO_EVENT_FIELDS
} // namespace TarvoEngine
