/*
 * Sends managed hashtables through conversion to platform values and back, and checks the number
 * tags, dates, byte lists and refusals met on the way. The suite starts the managed runtime once,
 * since the boxed values, strings and collections the tests build need it. The fixture's two
 * helpers make the boxed strings and dates used as keys and values. The later tests work on a
 * local notification holder: values set before and after it is initialised, its user info, the
 * received list, and the time zone names it accepts.
 */
#include "Classes/Notifications/Notifications.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/ClassLibrary/System/Collections/ArrayList.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"
#include "Platform/Qorvex/Heap.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
class NotificationConversion : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // A failed ASSERT returns from this function at once, so the class library is not
        // registered on a runtime that did not start.
        ASSERT_TRUE(qv::Start());
        qv::RegisterClassLibrary();
    }
    // Returns a plain object reference because the collections take any object. Despite the name,
    // it also supplies string values, such as the "x" and "not a byte" used in the refusal tests.
    static qv::Ref<System::Object> Key(const char* k) { return System::String::FromUtf8(k).get(); }
    static qv::Ref<System::Object> Date(int64_t ticks)
    {
        System::DateTime d;
        // A DateTime packs its kind into the top two bits and its ticks into the lower 62, so
        // OR-ing the kind in is correct only while ticks is non-negative and stays below bit 62.
        d._dateData = static_cast<uint64_t>(ticks) | 0x4000000000000000ULL; // UTC
        return qv::BoxOf(d);
    }
};

TEST_F(NotificationConversion, UserInfoRoundTripsThroughThePlatformUnchanged)
{
    // A tick is 100 ns: 86400 * 10,000,000 ticks make one day and 1,234,567 more make 0.1234567 s,
    // hence the 86400.1234567 seconds expected below. The LL suffix keeps the product,
    // 864,000,000,000, out of 32-bit arithmetic.
    const int64_t ticks = kReferenceDateTicks + 86400LL * 10000000 + 1234567; // a day and a bit later
    qv::Ref<System::Collections::Hashtable> managed = qv::New<System::Collections::Hashtable>();
    managed->Add(Key("count"), qv::BoxOf(int32_t(7)));
    qv::Ref<System::Collections::ArrayList> list = qv::New<System::Collections::ArrayList>();
    list->Add(qv::BoxOf(2.5));
    managed->Add(Key("values"), list.get());
    managed->Add(Key("when"), Date(ticks));

    const PlatformValue platform = ConvertManagedDictionary(managed.get());
    ASSERT_EQ(platform.kind, PlatformValue::kDictionary);
    ASSERT_NE(platform.Find("count"), nullptr);
    // The tag records the width of the boxed number: 'i' for an int32 here, 'd' for the double in
    // the list, and 'c' and 'q' for the bool and the int64 in the next test.
    EXPECT_EQ(platform.Find("count")->numberType, 'i');
    EXPECT_EQ(platform.Find("count")->integer, 7);
    ASSERT_EQ(platform.Find("values")->kind, PlatformValue::kArray);
    ASSERT_EQ(platform.Find("values")->items.size(), 1u);
    EXPECT_EQ(platform.Find("values")->items[0].numberType, 'd');
    EXPECT_EQ(platform.Find("when")->kind, PlatformValue::kDate);
    // Platform dates count seconds from the reference date as a double, so the conversion
    // subtracts kReferenceDateTicks and divides by ten million.
    EXPECT_DOUBLE_EQ(platform.Find("when")->date, 86400.1234567);

    qv::Ref<System::Collections::Hashtable> back = ConvertPlatformDictionary(platform);
    EXPECT_EQ(back->Count(), 3);
    qv::Ref<System::Object> count = back->get_Item(Key("count"));
    // Checks the exact class before unboxing: the tag has to bring back an int32, not merely some
    // number equal to 7.
    ASSERT_EQ(count->GetClass(), qv::TypeOf<int32_t>());
    EXPECT_EQ(qv::Unbox<int32_t>(count), 7);
    qv::Ref<System::Collections::ArrayList> values =
        qv::As<System::Collections::ArrayList>(back->get_Item(Key("values")));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->get_Count(), 1);
    EXPECT_EQ(qv::Unbox<double>(values->get_Item(0)), 2.5);
    const auto when = qv::Unbox<System::DateTime>(back->get_Item(Key("when")));
    // The mask drops the two kind bits, leaving the ticks to compare. They survive the trip
    // through a double because doubles near 86400 are about 1.5e-11 s apart, far finer than one
    // 1e-7 s tick.
    EXPECT_EQ(static_cast<int64_t>(when._dateData & 0x3FFFFFFFFFFFFFFFULL), ticks);
}

TEST_F(NotificationConversion, BytesBoolsAndTheReferenceDate)
{
    qv::Ref<System::Collections::Hashtable> managed = qv::New<System::Collections::Hashtable>();
    // A list holding only boxed bytes becomes one data value, whereas the list with a double in
    // the test above became an array.
    qv::Ref<System::Collections::ArrayList> bytes = qv::New<System::Collections::ArrayList>();
    for (uint8_t b : {uint8_t(1), uint8_t(200)})
        bytes->Add(qv::BoxOf(b));
    managed->Add(Key("data"), bytes.get());
    managed->Add(Key("flag"), qv::BoxOf(true));
    // The cast comes before the shift because 1 << 40 does not fit a 32-bit int.
    managed->Add(Key("big"), qv::BoxOf(int64_t(1) << 40));
    managed->Add(Key("epoch"), Date(kReferenceDateTicks));
    const PlatformValue platform = ConvertManagedDictionary(managed.get());
    ASSERT_EQ(platform.Find("data")->kind, PlatformValue::kData);
    EXPECT_EQ(platform.Find("data")->bytes, (std::vector<uint8_t>{1, 200}));
    EXPECT_EQ(platform.Find("flag")->numberType, 'c');
    EXPECT_EQ(platform.Find("big")->numberType, 'q');
    // The reference date is the zero point, so the difference is exactly 0 and needs no tolerance.
    EXPECT_EQ(platform.Find("epoch")->date, 0.0);

    qv::Ref<System::Collections::Hashtable> back = ConvertPlatformDictionary(platform);
    qv::Ref<System::Collections::ArrayList> data = qv::As<System::Collections::ArrayList>(back->get_Item(Key("data")));
    ASSERT_NE(data, nullptr) << "bytes come back as a list of boxed bytes";
    // 200 is above 127, so this item would come back changed if the bytes were handled as signed.
    EXPECT_EQ(qv::Unbox<uint8_t>(data->get_Item(1)), 200);
    EXPECT_TRUE(qv::Unbox<bool>(back->get_Item(Key("flag"))));
    const auto epoch = qv::Unbox<System::DateTime>(back->get_Item(Key("epoch")));
    EXPECT_EQ(static_cast<int64_t>(epoch._dateData & 0x3FFFFFFFFFFFFFFFULL), kReferenceDateTicks);
}

TEST_F(NotificationConversion, KeysAndValuesOfOtherTypesRaiseInvalidKeyValueType)
{
    auto message = [](auto&& f)
    {
        // Catch runs the callable and hands back what it raised, or null if nothing was. The
        // "(none)" text makes a missing exception show up as a readable mismatch instead of a null
        // dereference.
        qv::Ref<System::Exception> e = qv::Catch(f);
        return e != nullptr ? e->get_Message()->ToUtf8() : std::string("(none)");
    };
    qv::Ref<System::Collections::Hashtable> intKey = qv::New<System::Collections::Hashtable>();
    // Key and value swap their usual roles: the value is an ordinary string, so the integer key
    // alone causes the refusal.
    intKey->Add(qv::BoxOf(int32_t(1)), Key("x"));
    EXPECT_EQ(message([&] { ConvertManagedDictionary(intKey.get()); }), "Invalid key/value type.");

    qv::Ref<System::Collections::Hashtable> badValue = qv::New<System::Collections::Hashtable>();
    // An int16 is refused although int32 and int64 are accepted; small integers are not widened on
    // the way.
    badValue->Add(Key("x"), qv::BoxOf(int16_t(1)));
    EXPECT_EQ(message([&] { ConvertManagedDictionary(badValue.get()); }), "Invalid key/value type.");

    // A list that opens with a byte and goes on with a string is refused as a whole, not cut short
    // and not turned into an array.
    qv::Ref<System::Collections::ArrayList> mixed = qv::New<System::Collections::ArrayList>();
    mixed->Add(qv::BoxOf(uint8_t(1)));
    mixed->Add(Key("not a byte"));
    qv::Ref<System::Collections::Hashtable> withMixed = qv::New<System::Collections::Hashtable>();
    withMixed->Add(Key("data"), mixed.get());
    EXPECT_EQ(message([&] { ConvertManagedDictionary(withMixed.get()); }), "Invalid key/value type.");

    PlatformValue platform = PlatformValue::Dictionary();
    // The same rule holds in the other direction: a platform dictionary may carry an integer key,
    // but it cannot become a managed hashtable.
    platform.Set(PlatformValue::Int(3), PlatformValue::String("x"));
    EXPECT_EQ(message([&] { ConvertPlatformDictionary(platform); }), "Invalid key/value type.");
}

TEST_F(NotificationConversion, TheWrappersHolder)
{
    // Starts without a notification, and the getters answer 0 for it. InitWrapper has to run
    // before anything is stored or holder.notification is dereferenced.
    LocalNotificationHolder holder;
    EXPECT_EQ(LocalNotificationGetBadgeNumber(holder), 0);
    LocalNotificationSetBadgeNumber(holder, 5); // an empty holder: nothing
    EXPECT_EQ(LocalNotificationGetFireDate(holder), 0.0);
    LocalNotificationInitWrapper(holder);
    // A negative badge number is not kept: the badge still reads 0 afterwards.
    LocalNotificationSetBadgeNumber(holder, -3);
    EXPECT_EQ(LocalNotificationGetBadgeNumber(holder), 0);
    LocalNotificationSetBadgeNumber(holder, 4);
    EXPECT_EQ(LocalNotificationGetBadgeNumber(holder), 4);
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(holder), 0) << "none set: the current calendar";
    LocalNotificationSetRepeatCalendar(holder, 6);
    LocalNotificationSetRepeatCalendar(holder, 11); // ignored
    EXPECT_EQ(LocalNotificationGetRepeatCalendar(holder), 6);
    qv::Ref<System::Collections::Hashtable> info = qv::New<System::Collections::Hashtable>();
    info->Add(Key("level"), qv::BoxOf(int32_t(3)));
    // The wrapper has no part in this step: user info is stored in converted form directly on the
    // notification and converted back when read.
    holder.notification->userInfo = ConvertManagedDictionary(info.get());
    qv::Ref<System::Collections::Hashtable> got = ConvertPlatformDictionary(holder.notification->userInfo);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(qv::Unbox<int32_t>(got->get_Item(Key("level"))), 3);
    // Has to come before Destroy, which leaves the holder's pointer null. The badge of 4 set above
    // identifies the entry at the back of the list.
    AddReceivedLocalNotification(*holder.notification);
    EXPECT_EQ(ReceivedLocalNotifications().back().applicationIconBadgeNumber, 4);
    LocalNotificationDestroy(holder);
    EXPECT_EQ(holder.notification, nullptr);
}

// Zone names are the zone database's; a name that climbs out of it or is not a plain path is never
// looked up, and clears the zone like an unknown one.
TEST_F(NotificationConversion, TimeZonesByTheDatabasesNamesOnly)
{
    struct Case
    {
        const char* name;
        bool known;
    };
    // "Europe/../UTC" would lead back to a zone that exists, yet it is refused for its form. The
    // empty and null names check that neither reaches a lookup.
    const Case cases[] = {{"UTC", true},
                          {"Europe/Berlin", true},
                          {"Nowhere/Atlantis", false},
                          {"../../etc/passwd", false},
                          {"/etc/passwd", false},
                          {"Europe/../UTC", false},
                          {"", false},
                          {nullptr, false}};
    LocalNotificationHolder holder;
    LocalNotificationInitWrapper(holder);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(IsKnownTimeZoneName(c.name), c.known);
        // Sets a known zone first, so an empty result after a bad name proves that the name
        // cleared the zone and not that none had been set.
        LocalNotificationSetTimeZone(holder, "UTC");
        LocalNotificationSetTimeZone(holder, c.name);
        // The string is built from the name only when the case is known, which keeps the null
        // entry out of the std::string constructor.
        EXPECT_EQ(holder.notification->timeZone, c.known ? std::string(c.name) : std::string());
    }
    LocalNotificationDestroy(holder);
}
} // namespace
