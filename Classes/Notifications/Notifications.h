#pragma once
// Local notifications for scripts: the managed wrapper's slot over a platform record, and the user
// info converted both ways between the platform's value tree and managed collections (Hashtable,
// ArrayList, boxed numbers, strings, DateTime). A key that is not a string, or a value of a type the
// other side cannot hold, raises "Invalid key/value type." in the calling script (an
// ArgumentException) and the partly built result is dropped. Main thread only.
#include "Platform/Qorvex/Runtime.h"
#include "Platform/UIKit/LocalNotification.h"

namespace System::Collections
{
class Hashtable;
}

// Ticks of 2001-01-01 00:00 UTC, the platform's reference date.
constexpr int64_t kReferenceDateTicks = 631139040000000000LL;

qv::Ref<System::Collections::Hashtable> ConvertPlatformDictionary(const PlatformValue& dictionary);
// Null for numbers of a type code the managed side has no box for.
qv::Ref<System::Object> ConvertPlatformToManaged(const PlatformValue& value);
PlatformValue ConvertManagedDictionary(qv::Ref<System::Object> dictionary);
// A null value for null.
PlatformValue ConvertManagedToPlatform(qv::Ref<System::Object> value);

// The managed wrapper's slot: a record made by InitWrapper, released by Destroy. Getters of an
// empty slot answer zero values, setters do nothing.
struct LocalNotificationSlot
{
    UILocalNotification* notification = nullptr;
};
void LocalNotificationInitWrapper(LocalNotificationSlot& slot);
void LocalNotificationDestroy(LocalNotificationSlot& slot);
int64_t LocalNotificationGetBadgeNumber(const LocalNotificationSlot& slot);
// Negative numbers store 0.
void LocalNotificationSetBadgeNumber(LocalNotificationSlot& slot, int64_t number);
qv::Ref<System::Object> LocalNotificationGetUserInfo(const LocalNotificationSlot& slot);
void LocalNotificationSetUserInfo(LocalNotificationSlot& slot, qv::Ref<System::Object> dictionary);
// Calendar numbers 0-10 (the managed enumeration); the getter answers the current calendar's
// number when none is set, the setter ignores numbers outside the table.
int32_t LocalNotificationGetRepeatCalendar(const LocalNotificationSlot& slot);
void LocalNotificationSetRepeatCalendar(LocalNotificationSlot& slot, int32_t calendar);
