#pragma once
// The immediate-mode GUI event as scripts see it. It owns a native event record (Runtime/Input's
// InputEvent) from its constructor to its finalizer; the natives are in
// Runtime/Bindings/EventBindings.cpp, which read the display's GUI state for the filtered types.
// The engine makes one master event current per GUI pass (Internal_MakeMasterEventCurrent, found
// by name). Main thread only.
#include "Managed/TarvoEngine/Event.enums.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
constexpr EventModifiers operator|(EventModifiers a, EventModifiers b)
{
    return static_cast<EventModifiers>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

class Event;
} // namespace TarvoEngine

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
    explicit Event(int32_t displayIndex) : Event(qv::Uninit{}) { Init(displayIndex); }
    void Finalize() override;
    // The record's address for the natives (0 once it is gone).
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t record) { m_Ptr = record; }

    QV_API_TarvoEngine_Event

        static qv::Ref<Event>
        get_current()
    {
        return S().s_Current;
    }
    // Called by the engine by name before a display's GUI pass.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);

    Vector2 get_mousePosition();
    Vector2 get_mouseDelta();
    bool get_shift() { return (static_cast<int32_t>(get_modifiers()) & 1) != 0; }
    bool get_control() { return (static_cast<int32_t>(get_modifiers()) & 2) != 0; }
    bool get_alt() { return (static_cast<int32_t>(get_modifiers()) & 4) != 0; }
    bool get_command() { return (static_cast<int32_t>(get_modifiers()) & 8) != 0; }
    bool get_isKey();
    bool get_isMouse();
    // A repaint or layout event warns, then every event becomes Used.
    void Use();
    // A key press from a description: leading & Alt, ^ Control, % Command, # Shift, then a key
    // name of the table, one character, or a KeyCode name.
    static qv::Ref<Event> KeyboardEvent(qv::Ref<System::String> key);

    int32_t GetHashCode() override;
    bool Equals(qv::Ref<System::Object> obj) override;
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_EVENT_FIELDS
} // namespace TarvoEngine
