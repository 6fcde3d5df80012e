#pragma once
// System.EventArgs: the arguments of an event that carries no data, and the base of those that do.
#include "Platform/Qorvex/Runtime.h"
#include "Platform/Qorvex/Statics.h"

namespace System
{
#define SYSTEM_EVENT_ARGS_STATICS(F) F(public, qv::Ref<EventArgs>, Empty, )
class EventArgs : public Object
{
    QV_CLASS(EventArgs, Object)
    QV_STATICS(EventArgs, SYSTEM_EVENT_ARGS_STATICS)
  public:
    EventArgs() = default;
    // The shared instance, made by the class's static constructor.
    static qv::Ref<EventArgs> get_Empty() { return S().Empty; }
    static void StaticConstructorBody(Statics& s);
};
#undef SYSTEM_EVENT_ARGS_STATICS
} // namespace System
