#include "Platform/UIKit/LocalNotification.h"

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
