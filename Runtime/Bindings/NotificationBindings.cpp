// The notification natives. A local notification's getters answer zero values and its setters do
// nothing once the holder is gone; a remote notification's getters raise "GetRef" then (its record
// is freed, never read).
#include "Runtime/Bindings/NotificationBindings.h"

#include "Managed/TarvoEngine/Notification.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"
#include "Platform/UIKit/LocalNotification.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingChecks.h"

#include <string>

using TarvoEngine::iOS::CalendarIdentifier;
using TarvoEngine::iOS::CalendarUnit;
using TarvoEngine::iOS::LocalNotification;
using TarvoEngine::iOS::RemoteNotification;

namespace
{
// Both functions are null until SetNotificationUserInfoConversion is called. Until then, reading
// user info gives null and setting a dictionary raises.
NotificationUserInfoConversion g_UserInfoConversion{};
// Goes up in LocalNotification_InitWrapper and down in LocalNotification_Destroy, once for each
// holder.
size_t g_LiveHolders = 0;

// The managed object keeps the holder's address as an integer, zero before InitWrapper and after
// Destroy. Null covers that and a null object, so callers need just one test.
LocalNotificationHolder* NotificationHolderOf(const qv::Ref<LocalNotification>& self)
{
    return self.IsNull() ? nullptr : reinterpret_cast<LocalNotificationHolder*>(self->GetNativeNotification());
}

// The holder's platform notification, null when either is missing.
UILocalNotification* LocalNotificationOf(const qv::Ref<LocalNotification>& self)
{
    LocalNotificationHolder* holder = NotificationHolderOf(self);
    return holder != nullptr ? holder->notification : nullptr;
}

// Returns a reference because there is no neutral answer here: a null object and a destroyed one
// both raise, and callers use the record without a test of their own.
RemoteNotificationRecord& RemoteRecordOf(const qv::Ref<RemoteNotification>& self)
{
    auto* record = self.IsNull() ? nullptr : reinterpret_cast<RemoteNotificationRecord*>(self->GetNativeNotification());
    if (record == nullptr)
        RaiseNullReferenceExceptionFormat("GetRef");
    return *record;
}

// Platform text to scripts: null when unset.
qv::Ref<System::String> NotificationTextOrNull(const std::string& text)
{
    // Empty and unset are the same on the platform side, so a script that sets "" reads back null.
    return text.empty() ? nullptr : System::String::FromUtf8(text);
}

std::string NotificationTextOf(const qv::Ref<System::String>& text)
{
    // The reverse of the getter's rule: null becomes the empty text, which is how a field is
    // cleared.
    return text.IsNull() ? std::string() : text->ToUtf8();
}

// A platform dictionary (or none) to scripts: an empty table when none is set.
qv::Ref<System::Collections::IDictionary> NotificationUserInfoToScripts(const PlatformValue& userInfo)
{
    // Tested before the kind, so without a conversion the answer is null even for a notification
    // that has no user info.
    if (g_UserInfoConversion.toManaged == nullptr)
        return nullptr;
    // The table is new on each call. Entries a script adds to it do not reach the notification
    // unless it is assigned back through the setter.
    if (userInfo.kind != PlatformValue::kDictionary)
        return qv::New<System::Collections::Hashtable>();
    return qv::As<System::Collections::IDictionary>(g_UserInfoConversion.toManaged(userInfo));
}

// The string setters: null clears.
void SetNotificationText(const qv::Ref<LocalNotification>& self, std::string UILocalNotification::*field,
                         const qv::Ref<System::String>& text)
{
    // The member pointer lets one function serve the alert body, action, launch image and sound
    // name. The time zone shares only the getter; its setter goes through a platform call.
    if (UILocalNotification* n = LocalNotificationOf(self))
        n->*field = NotificationTextOf(text);
}

qv::Ref<System::String> GetNotificationText(const qv::Ref<LocalNotification>& self,
                                            std::string UILocalNotification::*field)
{
    UILocalNotification* n = LocalNotificationOf(self);
    return n != nullptr ? NotificationTextOrNull(n->*field) : nullptr;
}
} // namespace

// The pair is copied, so the caller's object may go afterwards. Both directions are replaced
// together.
void SetNotificationUserInfoConversion(const NotificationUserInfoConversion& conversion)
{
    g_UserInfoConversion = conversion;
}

// Gives a reference to the live pair, not a snapshot: a later Set shows through it.
const NotificationUserInfoConversion& GetNotificationUserInfoConversion()
{
    return g_UserInfoConversion;
}

// Holders made and not yet destroyed: after three wrappers are initialised and one of them
// destroyed, this is 2. A count that keeps growing means wrappers are not being destroyed.
size_t LiveLocalNotificationHolderCount()
{
    return g_LiveHolders;
}

// ---- LocalNotification ---------------------------------------------------------------------------

void LocalNotification_Destroy(qv::Ref<LocalNotification> self)
{
    // A wrapper without a holder returns early, so repeated calls neither free twice nor lower the
    // count twice.
    LocalNotificationHolder* holder = NotificationHolderOf(self);
    if (holder == nullptr)
        return;
    // Cleared first: a second Destroy (or the finalizer after it) never reaches the freed holder.
    self->SetNativeNotification(qv::IntPtr{});
    // The platform side is torn down while the holder's memory is still valid; the memory goes
    // after it.
    LocalNotificationDestroy(*holder);
    TARVO_DELETE(holder, kMemScriptingNativeRuntime);
    --g_LiveHolders;
}

void LocalNotification_InitWrapper(qv::Ref<LocalNotification> self)
{
    // A wrapper initialised a second time gives up its old holder first. Without this the old one
    // would leak and the count would stay one too high; on a fresh wrapper the call does nothing.
    LocalNotification_Destroy(self);
    auto* holder = TARVO_NEW(LocalNotificationHolder, kMemScriptingNativeRuntime)();
    LocalNotificationInitWrapper(*holder);
    ++g_LiveHolders;
    // Stored last, so the wrapper only ever points at a holder that has been initialised.
    self->SetNativeNotification(static_cast<qv::IntPtr>(reinterpret_cast<intptr_t>(holder)));
}

double LocalNotification_GetFireDate(qv::Ref<LocalNotification> self)
{
    LocalNotificationHolder* holder = NotificationHolderOf(self);
    // Goes through the platform layer's function instead of a field, as the setter does; 0.0 is
    // also what a destroyed notification answers.
    return holder != nullptr ? LocalNotificationGetFireDate(*holder) : 0.0;
}

void LocalNotification_SetFireDate(qv::Ref<LocalNotification> self, double dt)
{
    if (LocalNotificationHolder* holder = NotificationHolderOf(self))
        LocalNotificationSetFireDate(*holder, dt);
}

qv::Ref<System::String> LocalNotification_get_timeZone(qv::Ref<LocalNotification> self)
{
    return GetNotificationText(self, &UILocalNotification::timeZone);
}

void LocalNotification_set_timeZone(qv::Ref<LocalNotification> self, qv::Ref<System::String> value)
{
    // The UTF-8 text is a temporary that lives until the end of this statement, so the pointer is
    // good only during the call. Null is passed on as a null pointer, not as empty text.
    if (LocalNotificationHolder* holder = NotificationHolderOf(self))
        LocalNotificationSetTimeZone(*holder, value.IsNull() ? nullptr : value->ToUtf8().c_str());
}

CalendarUnit LocalNotification_get_repeatInterval(qv::Ref<LocalNotification> self)
{
    UILocalNotification* n = LocalNotificationOf(self);
    // The enum's number is the platform value itself, with no table in between; 0 is the answer
    // when the notification is gone.
    return static_cast<CalendarUnit>(n != nullptr ? static_cast<uint32_t>(n->repeatInterval) : 0u);
}

void LocalNotification_set_repeatInterval(qv::Ref<LocalNotification> self, CalendarUnit value)
{
    if (UILocalNotification* n = LocalNotificationOf(self))
        n->repeatInterval = static_cast<uint32_t>(value);
}

CalendarIdentifier LocalNotification_get_repeatCalendar(qv::Ref<LocalNotification> self)
{
    LocalNotificationHolder* holder = NotificationHolderOf(self);
    // Unlike the interval, the calendar is not read from a field but asked of the platform layer,
    // which works with the enum's number.
    return static_cast<CalendarIdentifier>(holder != nullptr ? LocalNotificationGetRepeatCalendar(*holder) : 0);
}

void LocalNotification_set_repeatCalendar(qv::Ref<LocalNotification> self, CalendarIdentifier value)
{
    if (LocalNotificationHolder* holder = NotificationHolderOf(self))
        LocalNotificationSetRepeatCalendar(*holder, static_cast<int32_t>(value));
}

qv::Ref<System::String> LocalNotification_get_alertBody(qv::Ref<LocalNotification> self)
{
    return GetNotificationText(self, &UILocalNotification::alertBody);
}

void LocalNotification_set_alertBody(qv::Ref<LocalNotification> self, qv::Ref<System::String> value)
{
    SetNotificationText(self, &UILocalNotification::alertBody, value);
}

qv::Ref<System::String> LocalNotification_get_alertAction(qv::Ref<LocalNotification> self)
{
    return GetNotificationText(self, &UILocalNotification::alertAction);
}

void LocalNotification_set_alertAction(qv::Ref<LocalNotification> self, qv::Ref<System::String> value)
{
    SetNotificationText(self, &UILocalNotification::alertAction, value);
}

bool LocalNotification_get_hasAction(qv::Ref<LocalNotification> self)
{
    UILocalNotification* n = LocalNotificationOf(self);
    // False has two meanings here: the notification has no action, or it has been destroyed.
    return n != nullptr && n->hasAction;
}

void LocalNotification_set_hasAction(qv::Ref<LocalNotification> self, bool value)
{
    if (UILocalNotification* n = LocalNotificationOf(self))
        n->hasAction = value;
}

qv::Ref<System::String> LocalNotification_get_alertLaunchImage(qv::Ref<LocalNotification> self)
{
    return GetNotificationText(self, &UILocalNotification::alertLaunchImage);
}

void LocalNotification_set_alertLaunchImage(qv::Ref<LocalNotification> self, qv::Ref<System::String> value)
{
    SetNotificationText(self, &UILocalNotification::alertLaunchImage, value);
}

int32_t LocalNotification_get_applicationIconBadgeNumber(qv::Ref<LocalNotification> self)
{
    LocalNotificationHolder* holder = NotificationHolderOf(self);
    // The badge number is narrowed to the 32 bits scripts see; the setter takes the same width.
    return holder != nullptr ? static_cast<int32_t>(LocalNotificationGetBadgeNumber(*holder)) : 0;
}

void LocalNotification_set_applicationIconBadgeNumber(qv::Ref<LocalNotification> self, int32_t value)
{
    if (LocalNotificationHolder* holder = NotificationHolderOf(self))
        LocalNotificationSetBadgeNumber(*holder, value);
}

qv::Ref<System::String> LocalNotification_get_soundName(qv::Ref<LocalNotification> self)
{
    return GetNotificationText(self, &UILocalNotification::soundName);
}

void LocalNotification_set_soundName(qv::Ref<LocalNotification> self, qv::Ref<System::String> value)
{
    SetNotificationText(self, &UILocalNotification::soundName, value);
}

qv::Ref<System::String> LocalNotification_get_defaultSoundName()
{
    // Static for scripts, so it needs no notification and works before any is created.
    return System::String::FromUtf8(kLocalNotificationDefaultSoundName);
}

qv::Ref<System::Collections::IDictionary> LocalNotification_get_userInfo(qv::Ref<LocalNotification> self)
{
    UILocalNotification* n = LocalNotificationOf(self);
    // Null when the notification is gone, but an empty table when it exists without user info,
    // provided a conversion is installed.
    return n != nullptr ? NotificationUserInfoToScripts(n->userInfo) : nullptr;
}

void LocalNotification_set_userInfo(qv::Ref<LocalNotification> self, qv::Ref<System::Collections::IDictionary> value)
{
    UILocalNotification* n = LocalNotificationOf(self);
    // Tested before the value is looked at, so a destroyed notification ignores even a dictionary
    // that could not be converted.
    if (n == nullptr)
        return;
    // Clearing comes before the conversion test because it needs none: null works even when no
    // conversion is installed.
    if (value.IsNull())
    {
        n->userInfo = PlatformValue();
        return;
    }
    // The setter raises where the getter answers null, so a script learns that its dictionary was
    // not stored.
    if (g_UserInfoConversion.toPlatform == nullptr)
        RaiseTarvoException("%s", "Invalid key/value type.");
    // Converted first: a refused value leaves the user info as it was.
    PlatformValue converted = g_UserInfoConversion.toPlatform(qv::As<System::Object>(value));
    n->userInfo = std::move(converted);
}

// ---- RemoteNotification --------------------------------------------------------------------------

qv::Ref<System::String> RemoteNotification_get_alertBody(qv::Ref<RemoteNotification> self)
{
    // An empty alert body reaches scripts as an empty string, not as null like a local
    // notification's. The same goes for the sound name.
    return System::String::FromUtf8(RemoteRecordOf(self).alertBody.c_str());
}

bool RemoteNotification_get_hasAction(qv::Ref<RemoteNotification> self)
{
    // The record keeps a number, and any nonzero value counts as true.
    return RemoteRecordOf(self).hasAction != 0;
}

int32_t RemoteNotification_get_applicationIconBadgeNumber(qv::Ref<RemoteNotification> self)
{
    return RemoteRecordOf(self).applicationIconBadgeNumber;
}

qv::Ref<System::String> RemoteNotification_get_soundName(qv::Ref<RemoteNotification> self)
{
    return System::String::FromUtf8(RemoteRecordOf(self).soundName.c_str());
}

qv::Ref<System::Collections::IDictionary> RemoteNotification_get_userInfo(qv::Ref<RemoteNotification> self)
{
    // The record is fetched first, so a destroyed notification raises before any conversion. After
    // that the rules are those of a local notification's user info.
    return NotificationUserInfoToScripts(RemoteRecordOf(self).userInfo);
}

// Unlike the getters, this does not raise on a null or already destroyed object, so it may be
// called more than once.
void RemoteNotification_Destroy(qv::Ref<RemoteNotification> self)
{
    auto* record = self.IsNull() ? nullptr : reinterpret_cast<RemoteNotificationRecord*>(self->GetNativeNotification());
    if (record == nullptr)
        return;
    // Cleared before the record is freed, so the wrapper never holds the address of freed memory.
    self->SetNativeNotification(qv::IntPtr{});
    delete record;
}

// The tables generated from Notification.api.
#include "Managed/TarvoEngine/Notification.natives.inc"
