/*
 * Walks a value tree in either direction and builds its counterpart. PlatformToManaged and
 * PlatformDictionary call each other for one direction, ManagedToPlatform and ManagedDictionary
 * for the other. The public functions start each walk at level 1, and stepping into a container's
 * elements adds one. A mismatch raises through InvalidKeyValue and ends the whole walk, while a
 * child that converts to null is left out of its parent.
 */
#include "Classes/Notifications/Notifications.h"

#include "Managed/TarvoEngine/TarvoException.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/Collections/ArrayList.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"

namespace
{
constexpr int64_t kTicksPerSecond = System::DateTime::kTicksPerSecond;

[[noreturn]] void InvalidKeyValue()
{
    qv::Raise(qv::New<TarvoEngine::TarvoException>(QV_STR(u"Invalid key/value type.")));
}

// A container at this nesting level (the outermost dictionary is 1); deeper ones are refused, so a
// table that holds itself ends in the one error instead of the stack's end.
void CheckDepth(int depth)
{
    // Only containers are checked, so 32 nested dictionaries pass, with plain values inside the
    // innermost one, and a 33rd raises.
    if (depth > kUserInfoMaxDepth)
        InvalidKeyValue();
}

// Compares the exact class and converts nothing: a boxed 16-bit integer does not pass for an
// int32_t.
bool IsBoxOf(const qv::Ref<System::Object>& o, const qv::TypeInfo* type)
{
    return o != nullptr && o->GetClass() == type;
}

qv::Ref<System::Object> PlatformToManaged(const PlatformValue& value, int depth);
PlatformValue ManagedToPlatform(qv::Ref<System::Object> value, int depth);

qv::Ref<System::Collections::Hashtable> PlatformDictionary(const PlatformValue& dictionary, int depth)
{
    CheckDepth(depth);
    qv::Ref<System::Collections::Hashtable> table = qv::New<System::Collections::Hashtable>();
    for (size_t i = 0; i < dictionary.keys.size(); ++i)
    {
        if (dictionary.keys[i].kind != PlatformValue::kString)
            InvalidKeyValue();
        qv::Ref<System::Object> value = PlatformToManaged(dictionary.items[i], depth + 1);
        // Null comes back here only for a number with an unknown type code; its key is dropped
        // along with it.
        if (value != nullptr)
            table->Add(System::String::FromUtf8(dictionary.keys[i].text).get(), value);
    }
    return table;
}

qv::Ref<System::Object> PlatformToManaged(const PlatformValue& value, int depth)
{
    switch (value.kind)
    {
    case PlatformValue::kDictionary:
        // The temporary table lives until the returned reference has been made from its pointer.
        return PlatformDictionary(value, depth).get();
    case PlatformValue::kArray:
    {
        CheckDepth(depth);
        qv::Ref<System::Collections::ArrayList> list = qv::New<System::Collections::ArrayList>();
        for (const PlatformValue& item : value.items)
            if (qv::Ref<System::Object> converted = PlatformToManaged(item, depth + 1); converted != nullptr)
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
        // Truncated to whole ticks; a date no DateTime can hold (or not a number) is refused.
        const double scaled = value.date * kTicksPerSecond;
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        // The lower bound keeps the sum above zero ticks and the upper one keeps it near 3.13e18,
        // inside DateTime's range; both also keep the cast to int64_t from overflowing.
        if (!(scaled > -static_cast<double>(kReferenceDateTicks) && scaled < 2.5e18))
            InvalidKeyValue();
        // A date of 1.5 seconds gives 15000000 ticks after the reference date.
        return qv::BoxOf(System::DateTime::FromTicks(static_cast<int64_t>(scaled) + kReferenceDateTicks));
    }
    case PlatformValue::kNumber:
        switch (value.numberType)
        {
        case 'c':
            // This code comes back as a bool, so any integer other than zero becomes true.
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
            // An unknown code yields null instead of raising, so inside a container only this
            // entry is lost.
            return nullptr;
        }
    case PlatformValue::kNull:
        // Leaves the switch for the raise below: an explicit null fails the whole conversion,
        // whereas nulls from the managed side are skipped.
        break;
    }
    InvalidKeyValue();
}

PlatformValue ManagedDictionary(qv::Ref<System::Object> dictionary, int depth)
{
    CheckDepth(depth);
    PlatformValue out = PlatformValue::Dictionary();
    qv::Ref<System::Collections::IDictionary> d = qv::As<System::Collections::IDictionary>(dictionary);
    if (d == nullptr)
        InvalidKeyValue();
    qv::Ref<System::Collections::IEnumerator> e = d->GetEnumerator();
    // Null when the enumerator has no key and value accessors of its own; each entry is then
    // unboxed from the current element.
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
        // Also catches a null key. The key is checked before its value is converted, so a bad key
        // raises without descending into the value.
        if (text == nullptr)
            InvalidKeyValue();
        PlatformValue converted = ManagedToPlatform(value, depth + 1);
        if (converted.kind != PlatformValue::kNull)
            out.Set(PlatformValue::String(text->ToUtf8()), std::move(converted));
    }
    return out;
}

PlatformValue ManagedToPlatform(qv::Ref<System::Object> value, int depth)
{
    if (value == nullptr)
        return PlatformValue();
    // Dictionaries and lists pass their own level on unchanged; it grows only for their elements.
    if (qv::Is<System::Collections::IDictionary>(value))
        return ManagedDictionary(value, depth);
    if (qv::Is<System::Collections::IList>(value))
    {
        CheckDepth(depth);
        qv::Ref<System::Collections::ICollection> list = qv::As<System::Collections::ICollection>(value);
        qv::Ref<System::Collections::IEnumerator> e = list->GetEnumerator();
        // The first element decides the form: a list starting with a boxed byte becomes data and
        // must hold nothing but bytes. An empty list gives no hint and becomes an empty array, so
        // empty data does not survive a round trip as data.
        const bool bytes = list->get_Count() > 0 && e->MoveNext() && IsBoxOf(e->get_Current(), qv::TypeOf<uint8_t>());
        // A fresh enumerator, because the test above has already stepped onto the first element.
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
            // A byte that is not in first place ends up here, and since no branch below takes a
            // single byte, a list such as "a", 1 (byte) raises.
            PlatformValue converted = ManagedToPlatform(e->get_Current(), depth + 1);
            if (converted.kind != PlatformValue::kNull)
                array.Append(std::move(converted));
        }
        return array;
    }
    if (qv::Ref<System::String> text = qv::As<System::String>(value); text != nullptr)
        return PlatformValue::String(text->ToUtf8());
    if (IsBoxOf(value, qv::TypeOf<System::DateTime>()))
    {
        // The reference date is in UTC, so a local time has to be converted before the two are
        // subtracted.
        const int64_t ticks = qv::Unbox<System::DateTime>(value).ToUniversalTime().get_Ticks();
        // Subtracted as integers first, because full tick counts are too large for a double to
        // hold exactly. A time 1.5 seconds after the reference date gives 1.5.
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

// The conversion record holds plain function pointers, whose return type must match exactly, so
// the Hashtable result is wrapped as an Object here.
qv::Ref<System::Object> PlatformDictionaryAsObject(const PlatformValue& dictionary)
{
    return ConvertPlatformDictionary(dictionary).get();
}
} // namespace

qv::Ref<System::Collections::Hashtable> ConvertPlatformDictionary(const PlatformValue& dictionary)
{
    return PlatformDictionary(dictionary, 1);
}

qv::Ref<System::Object> ConvertPlatformToManaged(const PlatformValue& value)
{
    return PlatformToManaged(value, 1);
}

PlatformValue ConvertManagedDictionary(qv::Ref<System::Object> dictionary)
{
    return ManagedDictionary(dictionary, 1);
}

PlatformValue ConvertManagedToPlatform(qv::Ref<System::Object> value)
{
    return ManagedToPlatform(value, 1);
}

NotificationUserInfoConversion ShellNotificationUserInfoConversion()
{
    return {&PlatformDictionaryAsObject, &ConvertManagedDictionary};
}
