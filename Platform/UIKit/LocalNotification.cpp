/*
 * Builds the value tree of user info, keeps copies of received notifications in one process-wide
 * list, and gives scripts access to a single notification through a holder. The holder owns its
 * record: init replaces it, destroy frees it, and the accessors test for null before they touch
 * it. The setters screen their input: a negative badge number becomes 0, a zone must pass the
 * database check and a calendar must come from the table.
 */
#include "Platform/UIKit/LocalNotification.h"

#include <string_view>
#include <sys/stat.h>

PlatformValue PlatformValue::String(std::string s)
{
    PlatformValue v = Make(kString);
    v.text = std::move(s);
    return v;
}

PlatformValue PlatformValue::Data(std::vector<uint8_t> b)
{
    PlatformValue v = Make(kData);
    v.bytes = std::move(b);
    return v;
}

PlatformValue PlatformValue::Date(double secondsSinceReferenceDate)
{
    PlatformValue v = Make(kDate);
    v.date = secondsSinceReferenceDate;
    return v;
}

PlatformValue PlatformValue::Number(char type, int64_t integer, double real)
{
    PlatformValue v = Make(kNumber);
    v.numberType = type;
    v.integer = integer;
    v.real = real;
    return v;
}

// A string key that is already there keeps its place and only its value is replaced; a new one
// goes to the end. Both lists grow together, which keeps keys[i] paired with items[i]. Keys of
// other kinds are not compared, so they are appended.
void PlatformValue::Set(PlatformValue key, PlatformValue value)
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].kind == kString && key.kind == kString && keys[i].text == key.text)
        {
            items[i] = std::move(value);
            return;
        }
    keys.push_back(std::move(key));
    items.push_back(std::move(value));
}

const PlatformValue* PlatformValue::Find(const std::string& key) const
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].kind == kString && keys[i].text == key)
            return &items[i];
    return nullptr;
}

namespace
{
std::vector<UILocalNotification>& Received()
{
    static std::vector<UILocalNotification> s_Received;
    return s_Received;
}
} // namespace

void AddReceivedLocalNotification(const UILocalNotification& notification)
{
    Received().push_back(notification);
}

const std::vector<UILocalNotification>& ReceivedLocalNotifications()
{
    return Received();
}

namespace
{
// The index is the number scripts use, so the order must stay; both accessors stop at 11, the
// length of the table.
const char* const kCalendars[11] = {"gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil",
                                    "japanese",  "roc",      "persian", "indian", "iso8601"};
} // namespace

void LocalNotificationInitWrapper(LocalNotificationHolder& holder)
{
    // Releasing first keeps a second init from leaking the earlier record.
    LocalNotificationDestroy(holder);
    holder.notification = new UILocalNotification();
}

void LocalNotificationDestroy(LocalNotificationHolder& holder)
{
    delete holder.notification;
    holder.notification = nullptr;
}

double LocalNotificationGetFireDate(const LocalNotificationHolder& holder)
{
    return holder.notification != nullptr && holder.notification->hasFireDate ? holder.notification->fireDate : 0.0;
}

void LocalNotificationSetFireDate(LocalNotificationHolder& holder, double secondsSinceReferenceDate)
{
    if (holder.notification == nullptr)
        return;
    holder.notification->hasFireDate = true;
    holder.notification->fireDate = secondsSinceReferenceDate;
}

bool IsKnownTimeZoneName(const char* name)
{
    if (name == nullptr)
        return false;
    const std::string_view text(name);
    if (text.empty() || text.size() > 64 || text.front() == '/' || text.back() == '/')
        return false;
    // A script's text names a file below the zone database only when every part is a plain name.
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '+' || c == '/'))
            return false;
    // The character list has no dot, so ".." cannot get this far; what is left to refuse is an
    // empty part or a leading dash.
    if (text.find("//") != std::string_view::npos || text.front() == '-')
        return false;
    const std::string path = "/usr/share/zoneinfo/" + std::string(text);
    struct stat info
    {
    };
    // The entry must be a regular file: "Europe/Berlin" passes, while "Europe" alone is a
    // directory and does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void LocalNotificationSetTimeZone(LocalNotificationHolder& holder, const char* name)
{
    // The check answers false for null, so a null name is never turned into a string.
    if (holder.notification != nullptr)
        holder.notification->timeZone = IsKnownTimeZoneName(name) ? name : "";
}

int64_t LocalNotificationGetBadgeNumber(const LocalNotificationHolder& holder)
{
    return holder.notification != nullptr ? holder.notification->applicationIconBadgeNumber : 0;
}

void LocalNotificationSetBadgeNumber(LocalNotificationHolder& holder, int64_t number)
{
    if (holder.notification != nullptr)
        holder.notification->applicationIconBadgeNumber = number < 0 ? 0 : number;
}

int32_t LocalNotificationGetRepeatCalendar(const LocalNotificationHolder& holder)
{
    const std::string id = holder.notification != nullptr ? holder.notification->repeatCalendar : std::string();
    // An empty or unlisted identifier matches no entry; "hebrew" matches at index 3.
    for (int32_t i = 0; i < 11; ++i)
        if (id == kCalendars[i])
            return i;
    return 0; // the current calendar: Gregorian here
}

void LocalNotificationSetRepeatCalendar(LocalNotificationHolder& holder, int32_t calendar)
{
    if (holder.notification != nullptr && calendar >= 0 && calendar < 11)
        holder.notification->repeatCalendar = kCalendars[calendar];
}
