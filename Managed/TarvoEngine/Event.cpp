#include "Managed/TarvoEngine/Event.h"

QV_DEFINE_TYPE_FULL(TarvoEngine::Event, "TarvoEngine", "Event", nullptr, 0u, qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
}

namespace TarvoEngine
{
void Event::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (System::Exception* e)
    {
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}
} // namespace TarvoEngine

// The forwarding methods generated from Event.api.
#include "Managed/TarvoEngine/Event.api.inc"
