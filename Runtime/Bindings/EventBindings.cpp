// The natives of the immediate-mode GUI event: the managed event owns one native record. The
// filtered types read the GUI state of the record's display (any display outside 0..7 reads
// display 0's state).
#include "Managed/TarvoEngine/Event.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Input/InputEvent.h"

#include <cstring>

namespace
{
// Creates the per-display GUI states on first need, so a script may query an event before any GUI
// pass has run. The reference returned is the display's shared state, not a copy held by the
// event.
GUIState& StateOfEvent(const InputEvent& event)
{
    if (!GUIStatesExist())
        CreateGUIStates();
    return GetGUIState(event.displayIndex);
}
} // namespace

// Gives the managed event a fresh native record and stores its address as an integer in the
// object. The new and both deletes use the same memory label and must keep matching.
void Event_Init(qv::Ref<TarvoEngine::Event> self, int32_t displayIndex)
{
    // Checked by hand because the native field may still be zero here, which is a normal state for
    // this call and not an error.
    if (self.IsNull())
        qv::ThrowNullReference();
    // A record held before is freed, not lost.
    if (auto* earlier = reinterpret_cast<InputEvent*>(self->GetNativeOperation()))
        TARVO_DELETE(earlier, kMemScriptingNativeRuntime);
    self->SetNativeOperation(
        reinterpret_cast<intptr_t>(TARVO_NEW(InputEvent, kMemScriptingNativeRuntime)(displayIndex)));
}

// Accepts a null object and an event whose record is already gone, so it can run more than once.
// Event_Init throws on null instead.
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

// Reads the stored type without touching any GUI state, so it can differ from Event_get_type for
// the same event.
TarvoEngine::EventType Event_get_rawType(qv::Ref<TarvoEngine::Event> self)
{
    return static_cast<TarvoEngine::EventType>(NativeRecordOf<InputEvent>(self).type);
}

// Passes the stored type through the filter of the event's display. The record itself is not
// changed, so the answer can vary as that GUI state does.
TarvoEngine::EventType Event_get_type(qv::Ref<TarvoEngine::Event> self)
{
    const InputEvent& event = NativeRecordOf<InputEvent>(self);
    return static_cast<TarvoEngine::EventType>(FilterEventType(StateOfEvent(event), event));
}

// Writes the raw type. A later Event_get_type still filters it, so it need not read back what was
// set here.
void Event_set_type(qv::Ref<TarvoEngine::Event> self, TarvoEngine::EventType value)
{
    NativeRecordOf<InputEvent>(self).type = static_cast<int32_t>(value);
}

// Filters as Event_get_type does, but for one control ID.
TarvoEngine::EventType Event_GetTypeForControl(qv::Ref<TarvoEngine::Event> self, int32_t controlID)
{
    const InputEvent& event = NativeRecordOf<InputEvent>(self);
    return static_cast<TarvoEngine::EventType>(GetTypeForControl(StateOfEvent(event), event, controlID));
}

void Event_Internal_GetMousePosition(qv::Ref<TarvoEngine::Event> self, TarvoEngine::Vector2& value)
{
    const InputEvent& event = NativeRecordOf<InputEvent>(self);
    value = TarvoEngine::Vector2{event.mousePosition[0], event.mousePosition[1]};
}

void Event_Internal_GetMouseDelta(qv::Ref<TarvoEngine::Event> self, TarvoEngine::Vector2& value)
{
    const InputEvent& event = NativeRecordOf<InputEvent>(self);
    value = TarvoEngine::Vector2{event.delta[0], event.delta[1]};
}

TarvoEngine::EventModifiers Event_get_modifiers(qv::Ref<TarvoEngine::Event> self)
{
    return static_cast<TarvoEngine::EventModifiers>(NativeRecordOf<InputEvent>(self).modifiers);
}

void Event_set_modifiers(qv::Ref<TarvoEngine::Event> self, TarvoEngine::EventModifiers value)
{
    NativeRecordOf<InputEvent>(self).modifiers = static_cast<int32_t>(value);
}

int32_t Event_get_clickCount(qv::Ref<TarvoEngine::Event> self)
{
    return NativeRecordOf<InputEvent>(self).clickCount;
}

char16_t Event_get_character(qv::Ref<TarvoEngine::Event> self)
{
    return static_cast<char16_t>(NativeRecordOf<InputEvent>(self).character);
}

void Event_set_character(qv::Ref<TarvoEngine::Event> self, char16_t value)
{
    // One UTF-16 code unit fits. A character outside the basic plane needs two and cannot be held
    // in one event.
    NativeRecordOf<InputEvent>(self).character = static_cast<uint16_t>(value);
}

qv::Ref<System::String> Event_get_commandName(qv::Ref<TarvoEngine::Event> self)
{
    // The name must be non-null and zero-terminated, as its length is measured here before the
    // managed string is made.
    const char* name = NativeRecordOf<InputEvent>(self).GetCommandName();
    return System::String::FromUtf8(name, std::strlen(name));
}

TarvoEngine::KeyCode Event_get_keyCode(qv::Ref<TarvoEngine::Event> self)
{
    return static_cast<TarvoEngine::KeyCode>(NativeRecordOf<InputEvent>(self).keyCode);
}

void Event_set_keyCode(qv::Ref<TarvoEngine::Event> self, TarvoEngine::KeyCode value)
{
    // The record keeps 16 bits, so a key code must lie in 0..65535 to read back unchanged.
    NativeRecordOf<InputEvent>(self).keyCode = static_cast<uint16_t>(value);
}

void Event_set_displayIndex(qv::Ref<TarvoEngine::Event> self, int32_t value)
{
    // Stored unchecked. The index takes effect at the next filtered read, which looks the GUI
    // state up again.
    NativeRecordOf<InputEvent>(self).displayIndex = value;
}

// The record's own display (a stray one: display 0) takes it as its current event; the record
// stays the managed event's.
void Event_Internal_SetNativeEvent(qv::IntPtr ptr)
{
    // The argument is a bare record address and not a managed event, so the null check of
    // NativeRecordOf does not cover it.
    if (ptr == qv::IntPtr{})
        RaiseNullReferenceExceptionFormat("GetRef");
    auto* event = reinterpret_cast<InputEvent*>(static_cast<intptr_t>(ptr));
    SetNativeEvent(StateOfEvent(*event), event);
}

void Event_Internal_Use(qv::Ref<TarvoEngine::Event> self)
{
    // The event stays in place and keeps its other fields. Only the type changes, which is how
    // later readers see it as consumed.
    NativeRecordOf<InputEvent>(self).type = kInputEventUsed;
}

bool Event_PopEvent(qv::Ref<TarvoEngine::Event> outEvent)
{
    // The caller's event must already own a record. The queue's front event is written into it, so
    // no new record is made.
    InputEvent& target = NativeRecordOf<InputEvent>(outEvent);
    return GetInputEventQueue().PopFront(target);
}

// The table generated from Event.api.
#include "Managed/TarvoEngine/Event.natives.inc"
