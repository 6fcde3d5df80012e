#pragma once
// The handheld platform's notifications as scripts see them: LocalNotification, which owns a native
// holder of a platform notification from its constructor until Destroy or its finalizer, and
// RemoteNotification, which owns a native record of a received one (no engine call makes one on
// this platform). Every property is a native (Runtime/Bindings/NotificationBindings.cpp); the
// managed logic is the fire date's conversion between DateTime and seconds since the reference
// date, and the finalizers.
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/NonGeneric.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine::iOS
{
class LocalNotification;
class RemoteNotification;
} // namespace TarvoEngine::iOS

// The members of the classes below, from Notification.api.
#include "Managed/TarvoEngine/Notification.api.h"

namespace TarvoEngine::iOS
{
#define TARVO_NOTIFICATION_FIELDS(F) F(private, qv::IntPtr, m_NativeNotification, )
class LocalNotification : public System::Object
{
    QV_CLASS(LocalNotification, System::Object)
    QV_FIELDS(LocalNotification, TARVO_NOTIFICATION_FIELDS)
  public:
    static constexpr bool kHasFinalizer = true;
    // new LocalNotification(): a new platform notification, without a fire date.
    void Constructor() { InitWrapper(); }
    // Destroy, then the base finalizer (also when Destroy raises; the exception goes on).
    void Finalize() override;

    // The holder's address for the natives (0 once it is gone).
    qv::IntPtr GetNativeNotification() const { return m_NativeNotification; }
    void SetNativeNotification(qv::IntPtr holder) { m_NativeNotification = holder; }

    QV_API_TarvoEngine_iOS_LocalNotification
};

class RemoteNotification : public System::Object
{
    QV_CLASS(RemoteNotification, System::Object)
    QV_FIELDS(RemoteNotification, TARVO_NOTIFICATION_FIELDS)
  public:
    static constexpr bool kHasFinalizer = true;
    void Finalize() override;

    // The record's address for the natives (0 once it is gone); whoever hands one to scripts sets it.
    qv::IntPtr GetNativeNotification() const { return m_NativeNotification; }
    void SetNativeNotification(qv::IntPtr record) { m_NativeNotification = record; }

    QV_API_TarvoEngine_iOS_RemoteNotification
};
#undef TARVO_NOTIFICATION_FIELDS
} // namespace TarvoEngine::iOS
