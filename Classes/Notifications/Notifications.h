#pragma once
// The user info of notifications converted both ways between the platform's value tree and
// managed collections (Hashtable, ArrayList, boxed numbers, strings, DateTime): the functions the
// player installs for the scripting natives (SetNotificationUserInfoConversion). A key that is not a
// string, a value of a type the other side cannot hold, or containers nested deeper than
// kUserInfoMaxDepth (a table that holds itself) raise TarvoException "Invalid key/value type." in
// the calling script, and the partly built result is dropped. Main thread only.
#include "Platform/Qorvex/Runtime.h"
#include "Platform/UIKit/LocalNotification.h"
#include "Runtime/Bindings/NotificationBindings.h"

namespace System::Collections
{
class Hashtable;
}

// Ticks of 2001-01-01 00:00 UTC, the platform's reference date.
constexpr int64_t kReferenceDateTicks = 631139040000000000LL;
// The outermost dictionary is level 1.
constexpr int kUserInfoMaxDepth = 32;

qv::Ref<System::Collections::Hashtable> ConvertPlatformDictionary(const PlatformValue& dictionary);
// Null for numbers of a type code the managed side has no box for.
qv::Ref<System::Object> ConvertPlatformToManaged(const PlatformValue& value);
PlatformValue ConvertManagedDictionary(qv::Ref<System::Object> dictionary);
// A null value for null.
PlatformValue ConvertManagedToPlatform(qv::Ref<System::Object> value);

// The conversions above in the shape the notification natives take (the player's start-up installs
// them with SetNotificationUserInfoConversion).
NotificationUserInfoConversion ShellNotificationUserInfoConversion();
