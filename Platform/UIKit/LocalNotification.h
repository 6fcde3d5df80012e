#pragma once
// Local and remote notifications as records (nothing is ever scheduled or received on this
// platform) and the small value tree their user info is made of: dictionaries (keys in insertion
// order), arrays, strings, bytes, dates (seconds since 2001-01-01 00:00 UTC) and numbers that
// remember the type they were made with ('c' bool, 'i' int32, 'q' int64, 'f' float, 'd' double).
// Main thread only.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PlatformValue
{
    enum Kind
    {
        kNull,
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber,
    };
    Kind kind = kNull;
    char numberType = 0;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<uint8_t> bytes;
    double date = 0.0;
    // Dictionary: keys[i] maps to items[i]; array: items.
    std::vector<PlatformValue> keys;
    std::vector<PlatformValue> items;

    static PlatformValue Dictionary() { return Make(kDictionary); }
    static PlatformValue Array() { return Make(kArray); }
    static PlatformValue String(std::string s);
    static PlatformValue Data(std::vector<uint8_t> b);
    static PlatformValue Date(double secondsSinceReferenceDate);
    static PlatformValue Bool(bool v) { return Number('c', v ? 1 : 0, v ? 1.0 : 0.0); }
    static PlatformValue Int(int32_t v) { return Number('i', v, v); }
    static PlatformValue Integer(int64_t v) { return Number('q', v, static_cast<double>(v)); }
    // Real numbers keep no integer part (a NaN or a huge value has none to give).
    static PlatformValue Float(float v) { return Number('f', 0, v); }
    static PlatformValue Double(double v) { return Number('d', 0, v); }
    static PlatformValue Number(char type, int64_t integer, double real);

    void Set(PlatformValue key, PlatformValue value);
    void Append(PlatformValue value) { items.push_back(std::move(value)); }
    // The value under a string key (null when none).
    const PlatformValue* Find(const std::string& key) const;

  private:
    static PlatformValue Make(Kind kind)
    {
        PlatformValue v;
        v.kind = kind;
        return v;
    }
};

class UILocalNotification
{
  public:
    bool hasFireDate = false;
    double fireDate = 0.0; // seconds since the reference date
    std::string timeZone;  // a zone name; empty: none
    int64_t repeatInterval = 0;
    std::string repeatCalendar; // a calendar identifier; empty: none
    std::string alertBody, alertAction, alertLaunchImage, soundName;
    bool hasAction = true;
    int64_t applicationIconBadgeNumber = 0;
    PlatformValue userInfo; // a dictionary or null
};

// The platform's name of the default notification sound.
constexpr const char kLocalNotificationDefaultSoundName[] = "UILocalNotificationDefaultSoundName";

// A scripting wrapper's one strong reference to a local notification (null: none, as on a platform
// without the class). Getters of an empty holder answer zero values, setters do nothing.
struct LocalNotificationHolder
{
    UILocalNotification* notification = nullptr;
};
static_assert(sizeof(LocalNotificationHolder) == 8);
// A new record (an earlier one is released first); Destroy releases it and empties the holder.
void LocalNotificationInitWrapper(LocalNotificationHolder& holder);
void LocalNotificationDestroy(LocalNotificationHolder& holder);
// Seconds since the reference date; 0 when no fire date is set.
double LocalNotificationGetFireDate(const LocalNotificationHolder& holder);
void LocalNotificationSetFireDate(LocalNotificationHolder& holder, double secondsSinceReferenceDate);
// A zone the system's zone database names ("Europe/Berlin", "UTC"); null, or a name it does not
// know, clears the zone. Names are checked before any file is looked at: no "..", no absolute path.
void LocalNotificationSetTimeZone(LocalNotificationHolder& holder, const char* name);
bool IsKnownTimeZoneName(const char* name);
int64_t LocalNotificationGetBadgeNumber(const LocalNotificationHolder& holder);
// Negative numbers store 0.
void LocalNotificationSetBadgeNumber(LocalNotificationHolder& holder, int64_t number);
// Calendar numbers 0-10 (the scripts' enumeration); the getter answers the current calendar's
// number when none is set, the setter ignores numbers outside the table.
int32_t LocalNotificationGetRepeatCalendar(const LocalNotificationHolder& holder);
void LocalNotificationSetRepeatCalendar(LocalNotificationHolder& holder, int32_t calendar);

// A received remote notification as the shell would keep it for scripts (read-only to them): made
// with new by whoever hands one over; the managed object's Destroy deletes it.
struct RemoteNotificationRecord
{
    core::string alertBody;
    int32_t hasAction = 0;
    int32_t applicationIconBadgeNumber = 0;
    core::string soundName;
    PlatformValue userInfo; // a dictionary or null
};

// The notifications the application received (copies, in arrival order).
void AddReceivedLocalNotification(const UILocalNotification& notification);
const std::vector<UILocalNotification>& ReceivedLocalNotifications();
