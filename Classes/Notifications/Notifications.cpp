#include "Classes/Notifications/Notifications.h"

#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/ArrayList.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"

#include <cmath>
#include <ctime>

namespace
{
constexpr int64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFULL;
constexpr uint64_t kKindUtc = 0x4000000000000000ULL;
constexpr uint64_t kKindLocal = 0x8000000000000000ULL;

[[noreturn]] void InvalidKeyValue()
{
    qv::ThrowArgument("Invalid key/value type.");
}

bool IsBoxOf(const qv::Ref<System::Object>& o, const qv::TypeInfo* type)
{
    return o != nullptr && o->GetClass() == type;
}

// Seconds east of UTC of the local zone at a time (for DateTime values of local or unspecified kind).
int64_t LocalOffsetSeconds(int64_t utcSeconds)
{
    const time_t t = static_cast<time_t>(utcSeconds);
    tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

int64_t UniversalTicks(const System::DateTime& d)
{
    const int64_t ticks = static_cast<int64_t>(d._dateData & kTicksMask);
    if ((d._dateData & kKindUtc) != 0)
        return ticks;
    // Local and unspecified times are local, as ToUniversalTime reads them.
    const int64_t unixSeconds = (ticks - 621355968000000000LL) / kTicksPerSecond;
    return ticks - LocalOffsetSeconds(unixSeconds) * kTicksPerSecond;
}

const char* const kCalendars[11] = {"gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil",
                                    "japanese",  "roc",      "persian", "indian", "iso8601"};
} // namespace

qv::Ref<System::Collections::Hashtable> ConvertPlatformDictionary(const PlatformValue& dictionary)
{
    qv::Ref<System::Collections::Hashtable> table = qv::New<System::Collections::Hashtable>();
    for (size_t i = 0; i < dictionary.keys.size(); ++i)
    {
        if (dictionary.keys[i].kind != PlatformValue::kString)
            InvalidKeyValue();
        qv::Ref<System::Object> value = ConvertPlatformToManaged(dictionary.items[i]);
        if (value != nullptr)
            table->Add(System::String::FromUtf8(dictionary.keys[i].text).get(), value);
    }
    return table;
}

qv::Ref<System::Object> ConvertPlatformToManaged(const PlatformValue& value)
{
    switch (value.kind)
    {
    case PlatformValue::kDictionary:
        return ConvertPlatformDictionary(value).get();
    case PlatformValue::kArray:
    {
        qv::Ref<System::Collections::ArrayList> list = qv::New<System::Collections::ArrayList>();
        for (const PlatformValue& item : value.items)
            if (qv::Ref<System::Object> converted = ConvertPlatformToManaged(item); converted != nullptr)
                list->Add(converted);
        return list.get();
    }
    case PlatformValue::kString:
        return System::String::FromUtf8(value.text).get();
    case PlatformValue::kData:
    {
        // Bytes come back as a list of boxed bytes, not a byte array.
        qv::Ref<System::Collections::ArrayList> list = qv::New<System::Collections::ArrayList>();
        for (uint8_t b : value.bytes)
            list->Add(qv::BoxOf(b));
        return list.get();
    }
    case PlatformValue::kDate:
    {
        System::DateTime d;
        d._dateData = static_cast<uint64_t>(static_cast<int64_t>(value.date * kTicksPerSecond) + kReferenceDateTicks) &
                      kTicksMask;
        return qv::BoxOf(d);
    }
    case PlatformValue::kNumber:
        switch (value.numberType)
        {
        case 'c':
            return qv::BoxOf(value.integer != 0);
        case 'd':
            return qv::BoxOf(value.real);
        case 'f':
            return qv::BoxOf(static_cast<float>(value.real));
        case 'i':
            return qv::BoxOf(static_cast<int32_t>(value.integer));
        case 'q':
            return qv::BoxOf(value.integer);
        default:
            return nullptr;
        }
    case PlatformValue::kNull:
        break;
    }
    InvalidKeyValue();
}

PlatformValue ConvertManagedDictionary(qv::Ref<System::Object> dictionary)
{
    PlatformValue out = PlatformValue::Dictionary();
    qv::Ref<System::Collections::IDictionary> d = qv::As<System::Collections::IDictionary>(dictionary);
    if (d == nullptr)
        InvalidKeyValue();
    qv::Ref<System::Collections::IEnumerator> e = d->GetEnumerator();
    qv::Ref<System::Collections::IDictionaryEnumerator> entries = qv::As<System::Collections::IDictionaryEnumerator>(e);
    while (e->MoveNext())
    {
        qv::Ref<System::Object> key, value;
        if (entries != nullptr)
        {
            key = entries->get_Key();
            value = entries->get_Value();
        }
        else
        {
            const auto entry = qv::Unbox<System::Collections::DictionaryEntry>(e->get_Current());
            key = entry._key;
            value = entry._value;
        }
        qv::Ref<System::String> text = qv::As<System::String>(key);
        if (text == nullptr)
            InvalidKeyValue();
        PlatformValue converted = ConvertManagedToPlatform(value);
        if (converted.kind != PlatformValue::kNull)
            out.Set(PlatformValue::String(text->ToUtf8()), std::move(converted));
    }
    return out;
}

PlatformValue ConvertManagedToPlatform(qv::Ref<System::Object> value)
{
    if (value == nullptr)
        return PlatformValue();
    if (qv::Is<System::Collections::IDictionary>(value))
        return ConvertManagedDictionary(value);
    if (qv::Is<System::Collections::IList>(value))
    {
        qv::Ref<System::Collections::ICollection> list = qv::As<System::Collections::ICollection>(value);
        qv::Ref<System::Collections::IEnumerator> e = list->GetEnumerator();
        const bool bytes = list->get_Count() > 0 && e->MoveNext() && IsBoxOf(e->get_Current(), qv::TypeOf<uint8_t>());
        e = list->GetEnumerator();
        if (bytes)
        {
            std::vector<uint8_t> data;
            while (e->MoveNext())
            {
                qv::Ref<System::Object> item = e->get_Current();
                if (!IsBoxOf(item, qv::TypeOf<uint8_t>()))
                    InvalidKeyValue();
                data.push_back(qv::Unbox<uint8_t>(item));
            }
            return PlatformValue::Data(std::move(data));
        }
        PlatformValue array = PlatformValue::Array();
        while (e->MoveNext())
        {
            PlatformValue converted = ConvertManagedToPlatform(e->get_Current());
            if (converted.kind != PlatformValue::kNull)
                array.Append(std::move(converted));
        }
        return array;
    }
    if (qv::Ref<System::String> text = qv::As<System::String>(value); text != nullptr)
        return PlatformValue::String(text->ToUtf8());
    if (IsBoxOf(value, qv::TypeOf<System::DateTime>()))
    {
        const int64_t ticks = UniversalTicks(qv::Unbox<System::DateTime>(value));
        return PlatformValue::Date(static_cast<double>(ticks - kReferenceDateTicks) / kTicksPerSecond);
    }
    if (IsBoxOf(value, qv::TypeOf<int32_t>()))
        return PlatformValue::Int(qv::Unbox<int32_t>(value));
    if (IsBoxOf(value, qv::TypeOf<int64_t>()))
        return PlatformValue::Integer(qv::Unbox<int64_t>(value));
    if (IsBoxOf(value, qv::TypeOf<float>()))
        return PlatformValue::Float(qv::Unbox<float>(value));
    if (IsBoxOf(value, qv::TypeOf<double>()))
        return PlatformValue::Double(qv::Unbox<double>(value));
    if (IsBoxOf(value, qv::TypeOf<bool>()))
        return PlatformValue::Bool(qv::Unbox<bool>(value));
    InvalidKeyValue();
}

void LocalNotificationInitWrapper(LocalNotificationSlot& slot)
{
    LocalNotificationDestroy(slot);
    slot.notification = new UILocalNotification();
}

void LocalNotificationDestroy(LocalNotificationSlot& slot)
{
    delete slot.notification;
    slot.notification = nullptr;
}

int64_t LocalNotificationGetBadgeNumber(const LocalNotificationSlot& slot)
{
    return slot.notification != nullptr ? slot.notification->applicationIconBadgeNumber : 0;
}

void LocalNotificationSetBadgeNumber(LocalNotificationSlot& slot, int64_t number)
{
    if (slot.notification != nullptr)
        slot.notification->applicationIconBadgeNumber = number < 0 ? 0 : number;
}

qv::Ref<System::Object> LocalNotificationGetUserInfo(const LocalNotificationSlot& slot)
{
    if (slot.notification == nullptr || slot.notification->userInfo.kind != PlatformValue::kDictionary)
        return nullptr;
    return ConvertPlatformDictionary(slot.notification->userInfo).get();
}

void LocalNotificationSetUserInfo(LocalNotificationSlot& slot, qv::Ref<System::Object> dictionary)
{
    if (slot.notification == nullptr)
        return;
    // Converted first: a refused value leaves the user info as it was.
    PlatformValue converted = dictionary != nullptr ? ConvertManagedDictionary(dictionary) : PlatformValue();
    slot.notification->userInfo = std::move(converted);
}

int32_t LocalNotificationGetRepeatCalendar(const LocalNotificationSlot& slot)
{
    const std::string id = slot.notification != nullptr ? slot.notification->repeatCalendar : std::string();
    for (int32_t i = 0; i < 11; ++i)
        if (id == kCalendars[i])
            return i;
    return 0; // the current calendar: Gregorian here
}

void LocalNotificationSetRepeatCalendar(LocalNotificationSlot& slot, int32_t calendar)
{
    if (slot.notification != nullptr && calendar >= 0 && calendar < 11)
        slot.notification->repeatCalendar = kCalendars[calendar];
}
