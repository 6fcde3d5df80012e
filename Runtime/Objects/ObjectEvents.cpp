#include "Runtime/Objects/ObjectEvents.h"

#include "Runtime/Objects/Object.h"

void InvokeAndReleaseObjectEvents(Object* object, int /*kind*/)
{
    // Listener nodes come from the engine's event manager; without it no object can carry any.
    object->GetEventIndex() = nullptr;
}
