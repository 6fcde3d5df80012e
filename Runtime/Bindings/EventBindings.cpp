// The natives of the immediate-mode GUI event: the managed event owns one native record.
#include "Managed/TarvoEngine/Event.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Input/InputEvent.h"

void Event_Init(qv::Ref<TarvoEngine::Event> self, int32_t displayIndex)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    // A record held before is freed, not lost.
    if (auto* earlier = reinterpret_cast<InputEvent*>(self->GetNativeOperation()))
        TARVO_DELETE(earlier, kMemScriptingNativeRuntime);
    self->SetNativeOperation(
        reinterpret_cast<intptr_t>(TARVO_NEW(InputEvent, kMemScriptingNativeRuntime)(displayIndex)));
}

void Event_Cleanup(qv::Ref<TarvoEngine::Event> self)
{
    if (self.IsNull())
        return;
    auto* record = reinterpret_cast<InputEvent*>(self->GetNativeOperation());
    // Zeroed first: a second cleanup (or a late call) never reaches the freed record.
    self->SetNativeOperation(0);
    if (record != nullptr)
        TARVO_DELETE(record, kMemScriptingNativeRuntime);
}

// The table generated from Event.api.
#include "Managed/TarvoEngine/Event.natives.inc"
