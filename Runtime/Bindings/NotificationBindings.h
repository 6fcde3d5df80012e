#pragma once
// The natives of LocalNotification and RemoteNotification (Managed/TarvoEngine/Notification.api)
// over the platform's records (Platform/UIKit/LocalNotification.h): a local notification's managed
// object owns a LocalNotificationHolder, a remote one a RemoteNotificationRecord. Nothing is
// scheduled or delivered on this platform. The user info converts through the shell's functions
// (Classes/Notifications), which the player installs here; without them a read answers null and a
// write of a dictionary raises "Invalid key/value type.". Main thread only.
#include "Platform/Qorvex/Runtime.h"

#include <cstddef>

struct PlatformValue;

struct NotificationUserInfoConversion
{
    // A platform dictionary as a new managed Hashtable.
    qv::Ref<System::Object> (*toManaged)(const PlatformValue& dictionary);
    // A managed IDictionary as a platform dictionary; raises on what it cannot hold.
    PlatformValue (*toPlatform)(qv::Ref<System::Object> dictionary);
};
// Both null until set; Set replaces the pair.
void SetNotificationUserInfoConversion(const NotificationUserInfoConversion& conversion);
const NotificationUserInfoConversion& GetNotificationUserInfoConversion();

// Local-notification holders made by InitWrapper and not yet destroyed (tests).
size_t LiveLocalNotificationHolderCount();
