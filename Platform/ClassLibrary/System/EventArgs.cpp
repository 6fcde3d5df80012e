/*
 * Registers the EventArgs type and creates its shared Empty instance in the static constructor.
 */
#include "Platform/ClassLibrary/System/EventArgs.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(System::EventArgs, "System", "EventArgs") {}

namespace System
{
void EventArgs::StaticConstructorBody(Statics& s)
{
    s.Empty = qv::New<EventArgs>();
}
} // namespace System
