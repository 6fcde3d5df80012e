/*
 * Registers both notification classes and gives them one finalizer body, which calls Destroy and
 * then the base finalizer.
 */
#include "Managed/TarvoEngine/Notification.h"

QV_DEFINE_TYPE(TarvoEngine::iOS::LocalNotification, "TarvoEngine.iOS", "LocalNotification") {}
QV_DEFINE_TYPE(TarvoEngine::iOS::RemoteNotification, "TarvoEngine.iOS", "RemoteNotification") {}

namespace TarvoEngine::iOS
{
namespace
{
template <class N> void DestroyThenFinalize(N& notification)
{
    try
    {
        notification.Destroy();
    }
    catch (System::Exception* e)
    {
        // Qualified with the class name, so the call is not virtual: a plain Finalize() would
        // enter the override again and recurse.
        notification.System::Object::Finalize();
        qv::Raise(e);
    }
    notification.System::Object::Finalize();
}
} // namespace

void LocalNotification::Finalize()
{
    DestroyThenFinalize(*this);
}

void RemoteNotification::Finalize()
{
    DestroyThenFinalize(*this);
}
} // namespace TarvoEngine::iOS

// The forwarding methods generated from Notification.api.
#include "Managed/TarvoEngine/Notification.api.inc"
