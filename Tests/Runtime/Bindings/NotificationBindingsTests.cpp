// Notifications as scripts make and read them: a new local notification fires at the reference
// date, fire dates keep universal time, the badge, calendar and strings follow their rules, the user
// info round-trips every kind the platform holds and refuses the rest (a table holding itself among
// them) with one error, Destroy frees once and the finalizer frees what a script dropped; a remote
// notification reads its record and is freed once.
#include "Classes/Notifications/Notifications.h"
#include "Managed/TarvoEngine/Notification.h"
#include "Platform/ClassLibrary/System/Collections/ArrayList.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"
#include "Platform/Qorvex/Heap.h"
#include "Runtime/Bindings/NotificationBindings.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/ScopedTimeZone.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <climits>
#include <cmath>
#include <optional>
#include <string>

namespace
{
using System::DateTime;
using System::DateTimeKind;
using System::Collections::ArrayList;
using System::Collections::Hashtable;
using TarvoEngine::iOS::CalendarIdentifier;
using TarvoEngine::iOS::CalendarUnit;
using TarvoEngine::iOS::LocalNotification;
using TarvoEngine::iOS::RemoteNotification;

// The whole text is compared, type name and message alike, so a different exception type with the
// same message fails too. Refused writes and refused reads of the user info both raise exactly
// this.
const char kInvalid[] = "TarvoException: Invalid key/value type.";

// Each test runs with the shell's user info conversion installed, because the conversion is a
// global hook and the user info getter and setter do nothing useful without it. The static helpers
// turn the managed types into what the tests compare: string keys, the native holder, and the
// table behind the dictionary interface.
class ManagedNotifications : public QueryFixture
{
  protected:
    // The base fixture comes up first. The last argument is read before the guard is built, so the
    // guard holds the conversion that was installed before this test.
    void SetUp() override
    {
        QueryFixture::SetUp();
        m_Conversion.emplace(&SetNotificationUserInfoConversion, ShellNotificationUserInfoConversion(),
                             GetNotificationUserInfoConversion());
    }
    // Reverse order of SetUp: the guard ends while the base fixture is still up. Without the reset
    // it would live on until the fixture object itself is destroyed, after the base TearDown.
    void TearDown() override
    {
        m_Conversion.reset();
        QueryFixture::TearDown();
    }
    static qv::Ref<System::Object> Key(const char* k) { return System::String::FromUtf8(k).get(); }
    // Reaches the native state beneath the managed getters, so a test can check what was stored or
    // plant a value the setter would refuse. The pointer is good only until Destroy, which zeroes
    // the handle and frees the holder.
    static LocalNotificationHolder* Holder(const qv::Ref<LocalNotification>& n)
    {
        return reinterpret_cast<LocalNotificationHolder*>(n->GetNativeNotification());
    }
    // The getter hands out the dictionary interface, so the cast goes through Object to reach the
    // Hashtable. The getter runs again on each call, so a result taken earlier does not show later
    // changes.
    static qv::Ref<Hashtable> UserInfo(const qv::Ref<LocalNotification>& n)
    {
        return qv::As<Hashtable>(qv::As<System::Object>(n->get_userInfo()));
    }
    static qv::Ref<System::Collections::IDictionary> AsDictionary(const qv::Ref<Hashtable>& table)
    {
        return qv::As<System::Collections::IDictionary>(qv::Ref<System::Object>(table.get()));
    }
    // Optional, so that the guard's life runs from SetUp to TearDown instead of matching that of
    // the fixture object.
    std::optional<ScopedGlobal<NotificationUserInfoConversion>> m_Conversion;
};

TEST_F(ManagedNotifications, ANewOneFiresAtTheReferenceDateAndFireDatesKeepUniversalTime)
{
    qv::Ref<LocalNotification> n = qv::New<LocalNotification>();
    ASSERT_NE(Holder(n), nullptr);
    // Zero seconds also stands for the reference date itself, so an unset date and one set to
    // 2001-01-01 UTC look the same here.
    EXPECT_EQ(LocalNotificationGetFireDate(*Holder(n)), 0.0) << "no fire date set";
    const DateTime reference = n->get_fireDate();
    EXPECT_EQ(reference.get_Ticks(), DateTime::Create(2001, 1, 1, 0, 0, 0).get_Ticks());
    // The ticks are universal time but the kind does not say so. As the setter takes an
    // unspecified date as local, writing a read date straight back shifts it by the zone's offset:
    // two hours east, 12:00 read and set again is stored as 10:00 UTC.
    EXPECT_EQ(reference.get_Kind(), DateTimeKind::Unspecified);

    const int64_t june = DateTime::Create(2020, 6, 1, 12, 0, 0).get_Ticks();
    // The ticks expected back are universal time whatever kind was set, and the seconds count from
    // 2001-01-01 UTC. For 2020-06-01 12:00 that is 7091 days and 12 hours: 7091 * 86400 + 43200 =
    // 612705600.
    struct Case
    {
        const char* what;
        DateTime set;
        int64_t readTicks;
        double seconds;
    };
    const Case cases[] = {
        {"2020-06-01 12:00:00 UTC", DateTime::Create(2020, 6, 1, 12, 0, 0, DateTimeKind::Utc), june, 612705600.0},
        {"the reference date", DateTime::Create(2001, 1, 1, 0, 0, 0, DateTimeKind::Utc), kReferenceDateTicks, 0.0},
        {"a tick's fraction", DateTime::FromTicks(june + 1234567, DateTimeKind::Utc), june + 1234567,
         612705600.1234567},
        {"before the reference date", DateTime::Create(2000, 12, 31, 0, 0, 0, DateTimeKind::Utc),
         kReferenceDateTicks - 86400LL * DateTime::kTicksPerSecond, -86400.0},
        {"10:00 two hours east of UTC", DateTime::Create(2020, 6, 1, 14, 0, 0, DateTimeKind::Local), june, 612705600.0},
        {"unspecified is local", DateTime::Create(2020, 6, 1, 14, 0, 0), june, 612705600.0},
    };
    // The sign in these zone names is reversed: GMT-2 lies ahead of UTC. The fixed zone keeps the
    // local cases independent of the machine, so 14:00 local is 12:00 UTC everywhere. The cases
    // above were built before the zone changed, so the shift has to happen inside set_fireDate.
    ScopedTimeZone zone("Etc/GMT-2"); // two hours east, no summer time
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        n->set_fireDate(c.set);
        // A double near 6e8 steps by about 1.2e-7, a little more than one tick of 1e-7 seconds, so
        // the seconds are compared with a tolerance. The ticks below must match exactly.
        EXPECT_NEAR(LocalNotificationGetFireDate(*Holder(n)), c.seconds, 1e-6);
        const DateTime read = n->get_fireDate();
        EXPECT_EQ(read.get_Ticks(), c.readTicks);
        EXPECT_EQ(read.get_Kind(), DateTimeKind::Unspecified);
    }
    n->Destroy();
}

TEST_F(ManagedNotifications, PropertiesKeepTheirRules)
{
    qv::Ref<LocalNotification> n = qv::New<LocalNotification>();
    // Negative badge numbers are stored as 0, down to INT_MIN; zero and positive ones pass through
    // unchanged up to INT_MAX.
    struct BadgeCase
    {
        int32_t set, read;
    };
    for (const BadgeCase& c :
         {BadgeCase{7, 7}, BadgeCase{-5, 0}, BadgeCase{0, 0}, BadgeCase{INT_MAX, INT_MAX}, BadgeCase{INT_MIN, 0}})
    {
        n->set_applicationIconBadgeNumber(c.set);
        EXPECT_EQ(n->get_applicationIconBadgeNumber(), c.read) << c.set;
    }

    EXPECT_EQ(n->get_repeatCalendar(), CalendarIdentifier::GregorianCalendar) << "none set: the current calendar";
    struct CalendarCase
    {
        int32_t set, read;
    };
    // The order of the cases matters, since a refused value leaves the previous one in place: 11
    // and -1 read 6 because 6 was set before them, and INT_MAX reads 0 because 0 was.
    for (const CalendarCase& c : {CalendarCase{6, 6}, CalendarCase{11, 6}, CalendarCase{-1, 6}, CalendarCase{10, 10},
                                  CalendarCase{0, 0}, CalendarCase{INT_MAX, 0}})
    {
        n->set_repeatCalendar(static_cast<CalendarIdentifier>(c.set));
        EXPECT_EQ(static_cast<int32_t>(n->get_repeatCalendar()), c.read) << c.set;
    }

    n->set_repeatInterval(CalendarUnit::Day);
    EXPECT_EQ(n->get_repeatInterval(), CalendarUnit::Day);
    n->set_repeatInterval(static_cast<CalendarUnit>(0x30)); // bits pass through unchanged
    EXPECT_EQ(static_cast<int32_t>(n->get_repeatInterval()), 0x30);

    // True by default on a new notification, unlike the other properties here, which start out
    // empty or zero.
    EXPECT_TRUE(n->get_hasAction());
    n->set_hasAction(false);
    EXPECT_FALSE(n->get_hasAction());

    using Getter = qv::Ref<System::String> (LocalNotification::*)();
    using Setter = void (LocalNotification::*)(qv::Ref<System::String>);
    // Member pointers let one loop drive every string property through the same steps: unset, set,
    // read, clear.
    struct TextCase
    {
        const char* what;
        Getter get;
        Setter set;
        const char* value;
        const char* read; // null: reads null
    };
    const TextCase texts[] = {
        {"alert body", &LocalNotification::get_alertBody, &LocalNotification::set_alertBody, "Wake up", "Wake up"},
        {"alert action", &LocalNotification::get_alertAction, &LocalNotification::set_alertAction, "Open", "Open"},
        {"launch image", &LocalNotification::get_alertLaunchImage, &LocalNotification::set_alertLaunchImage,
         "Splash.png", "Splash.png"},
        {"sound name", &LocalNotification::get_soundName, &LocalNotification::set_soundName, "bell.caf", "bell.caf"},
        {"time zone", &LocalNotification::get_timeZone, &LocalNotification::set_timeZone, "Europe/Berlin",
         "Europe/Berlin"},
        {"unknown time zone", &LocalNotification::get_timeZone, &LocalNotification::set_timeZone, "Mars/Olympus",
         nullptr},
        {"time zone out of the database", &LocalNotification::get_timeZone, &LocalNotification::set_timeZone,
         "../../../etc/passwd", nullptr},
    };
    // The time zone properties appear in three rows on the same notification. That works because
    // each round ends by clearing the value, which the next round's first check relies on.
    for (const TextCase& c : texts)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(((*n).*c.get)().IsNull()) << "unset reads null";
        ((*n).*c.set)(System::String::FromUtf8(c.value));
        qv::Ref<System::String> read = ((*n).*c.get)();
        // A null result is turned into a marker text, so null and non-null results go through one
        // comparison and a failure prints both sides.
        EXPECT_EQ(read.IsNull() ? std::string("(null)") : read->ToUtf8(), c.read != nullptr ? c.read : "(null)");
        ((*n).*c.set)(nullptr);
        EXPECT_TRUE(((*n).*c.get)().IsNull()) << "null clears";
    }
    EXPECT_EQ(LocalNotification::get_defaultSoundName()->ToUtf8(), kLocalNotificationDefaultSoundName);
    n->Destroy();
}

TEST_F(ManagedNotifications, UserInfoRoundTripsEveryKindThePlatformHolds)
{
    qv::Ref<LocalNotification> n = qv::New<LocalNotification>();
    qv::Ref<Hashtable> empty = UserInfo(n);
    ASSERT_NE(empty, nullptr) << "none set: an empty table";
    EXPECT_EQ(empty->Count(), 0);

    // The extra 4321 ticks, 432.1 microseconds, make the date carry a fraction of a second, which
    // a conversion to whole seconds would lose.
    const int64_t when = DateTime::Create(2020, 6, 1, 12, 0, 0).get_Ticks() + 4321;
    qv::Ref<Hashtable> info = qv::New<Hashtable>();
    info->Add(Key("text"), System::String::FromUtf8("héllo").get());
    info->Add(Key("int32"), qv::BoxOf(int32_t(-7)));
    // Too large for 32 bits, so it can only come back whole as a 64-bit integer.
    info->Add(Key("int64"), qv::BoxOf(int64_t(1) << 40));
    info->Add(Key("float"), qv::BoxOf(2.5f));
    // 0.1 has different nearest values as float and as double, so a detour through float would
    // show in the exact comparison below.
    info->Add(Key("double"), qv::BoxOf(0.1));
    // Real numbers no integer can hold keep their value.
    info->Add(Key("huge"), qv::BoxOf(1e300));
    info->Add(Key("nan"), qv::BoxOf(std::nanf("")));
    info->Add(Key("bool"), qv::BoxOf(true));
    info->Add(Key("date"), qv::BoxOf(DateTime::FromTicks(when, DateTimeKind::Utc)));
    qv::Ref<ArrayList> bytes = qv::New<ArrayList>();
    // Both ends of the byte range: 255 would come back as -1 if the bytes were read as signed.
    for (uint8_t b : {uint8_t(0), uint8_t(255), uint8_t(9)})
        bytes->Add(qv::BoxOf(b));
    info->Add(Key("bytes"), bytes.get());
    qv::Ref<ArrayList> list = qv::New<ArrayList>();
    list->Add(Key("a"));
    list->Add(qv::BoxOf(int32_t(2)));
    info->Add(Key("list"), list.get());
    qv::Ref<Hashtable> nested = qv::New<Hashtable>();
    nested->Add(Key("depth"), qv::BoxOf(int32_t(2)));
    info->Add(Key("nested"), nested.get());
    n->set_userInfo(AsDictionary(info));

    qv::Ref<Hashtable> back = UserInfo(n);
    ASSERT_NE(back, nullptr);
    // One entry for each Add above. The type table below names ten of them; "huge" and "nan" are
    // checked by value further down.
    EXPECT_EQ(back->Count(), 12);
    struct Case
    {
        const char* key;
        const qv::TypeInfo* type;
    };
    const Case cases[] = {
        {"text", qv::TypeOf<System::String>()}, {"int32", qv::TypeOf<int32_t>()}, {"int64", qv::TypeOf<int64_t>()},
        {"float", qv::TypeOf<float>()},         {"double", qv::TypeOf<double>()}, {"bool", qv::TypeOf<bool>()},
        {"date", qv::TypeOf<DateTime>()},       {"bytes", &ArrayList::s_Type},    {"list", &ArrayList::s_Type},
        {"nested", &Hashtable::s_Type},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        qv::Ref<System::Object> value = back->get_Item(Key(c.key));
        ASSERT_NE(value, nullptr);
        // The exact class is compared, so a number that came back in a wider or narrower box fails
        // even if its value is right.
        EXPECT_EQ(value->GetClass(), c.type) << value->GetClass()->name;
    }
    EXPECT_EQ(qv::As<System::String>(back->get_Item(Key("text")))->ToUtf8(), "héllo");
    EXPECT_EQ(qv::Unbox<int32_t>(back->get_Item(Key("int32"))), -7);
    EXPECT_EQ(qv::Unbox<int64_t>(back->get_Item(Key("int64"))), int64_t(1) << 40);
    EXPECT_EQ(qv::Unbox<float>(back->get_Item(Key("float"))), 2.5f);
    EXPECT_EQ(qv::Unbox<double>(back->get_Item(Key("double"))), 0.1);
    EXPECT_EQ(qv::Unbox<double>(back->get_Item(Key("huge"))), 1e300);
    EXPECT_TRUE(std::isnan(qv::Unbox<float>(back->get_Item(Key("nan")))));
    EXPECT_TRUE(qv::Unbox<bool>(back->get_Item(Key("bool"))));
    EXPECT_EQ(qv::Unbox<DateTime>(back->get_Item(Key("date"))).get_Ticks(), when);
    qv::Ref<ArrayList> bytesBack = qv::As<ArrayList>(back->get_Item(Key("bytes")));
    ASSERT_EQ(bytesBack->get_Count(), 3);
    // A list made up only of bytes comes back as a list of byte boxes, not of 32-bit integers.
    EXPECT_EQ(bytesBack->get_Item(1)->GetClass(), qv::TypeOf<uint8_t>());
    EXPECT_EQ(qv::Unbox<uint8_t>(bytesBack->get_Item(1)), 255);
    qv::Ref<ArrayList> listBack = qv::As<ArrayList>(back->get_Item(Key("list")));
    ASSERT_EQ(listBack->get_Count(), 2);
    EXPECT_EQ(qv::As<System::String>(listBack->get_Item(0))->ToUtf8(), "a");
    EXPECT_EQ(qv::Unbox<int32_t>(qv::As<Hashtable>(back->get_Item(Key("nested")))->get_Item(Key("depth"))), 2);

    n->set_userInfo(nullptr);
    qv::Ref<Hashtable> cleared = UserInfo(n);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared->Count(), 0) << "null clears the user info";
    n->Destroy();
}

// A refused table raises one TarvoException and leaves the user info as it was: an integer key, a
// value of no platform kind, a table or list that holds itself, nesting past 32 levels.
TEST_F(ManagedNotifications, RefusedUserInfoRaisesOnceAndKeepsTheOld)
{
    qv::Ref<LocalNotification> n = qv::New<LocalNotification>();
    qv::Ref<Hashtable> kept = qv::New<Hashtable>();
    kept->Add(Key("kept"), qv::BoxOf(int32_t(1)));
    n->set_userInfo(AsDictionary(kept));

    // Builds a chain of the given number of tables, the outermost counted as the first and the
    // innermost left empty. The loop adds one fewer than asked: deep(33) makes 32 inner tables,
    // one level past the limit.
    auto deep = [](int levels)
    {
        qv::Ref<Hashtable> outer = qv::New<Hashtable>();
        qv::Ref<Hashtable> at = outer;
        for (int i = 1; i < levels; ++i)
        {
            qv::Ref<Hashtable> inner = qv::New<Hashtable>();
            at->Add(Key("in"), inner.get());
            at = inner;
        }
        return outer;
    };
    // Each bad table has a single fault. Here the value is a plain string, so only the key can be
    // the reason for the refusal.
    qv::Ref<Hashtable> intKey = qv::New<Hashtable>();
    intKey->Add(qv::BoxOf(int32_t(1)), Key("x"));
    qv::Ref<Hashtable> shortValue = qv::New<Hashtable>();
    shortValue->Add(Key("x"), qv::BoxOf(int16_t(1)));
    qv::Ref<Hashtable> itself = qv::New<Hashtable>();
    // The conversion has to end with the exception here, not follow the table into itself until
    // the stack runs out.
    itself->Add(Key("me"), itself.get());
    qv::Ref<ArrayList> loop = qv::New<ArrayList>();
    loop->Add(loop.get());
    // The user info must be a dictionary, so the looping list is put in under a valid key.
    qv::Ref<Hashtable> viaList = qv::New<Hashtable>();
    viaList->Add(Key("list"), loop.get());
    struct Case
    {
        const char* what;
        qv::Ref<Hashtable> table;
        const char* raised;
    };
    const Case cases[] = {
        {"an integer key", intKey, kInvalid},
        {"a 16-bit value", shortValue, kInvalid},
        {"a table holding itself", itself, kInvalid},
        {"a list holding itself", viaList, kInvalid},
        {"33 levels", deep(33), kInvalid},
        {"32 levels", deep(32), "<none>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts the known table back before each case, so that the check after a refusal does not
        // depend on the case before it.
        n->set_userInfo(AsDictionary(kept));
        EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { n->set_userInfo(AsDictionary(c.table)); }).get()), c.raised);
        // Built as a std::string so that the characters are compared, not the pointers. The
        // accepted table replaces the old user info, so there is no "kept" entry to look for in
        // that case.
        if (c.raised != std::string("<none>"))
        {
            EXPECT_EQ(qv::Unbox<int32_t>(UserInfo(n)->get_Item(Key("kept"))), 1) << "the old user info stays";
        }
    }

    // A platform tree nested past the limit (as a received one could be) is refused on the way in.
    PlatformValue tree = PlatformValue::Dictionary();
    // Built from the inside out: each round wraps the tree in a new dictionary, giving 41 levels
    // with the starting one. The moves hand the tree over, and it is assigned again before its
    // next use.
    for (int i = 0; i < 40; ++i)
    {
        PlatformValue outer = PlatformValue::Dictionary();
        outer.Set(PlatformValue::String("in"), std::move(tree));
        tree = std::move(outer);
    }
    // Written straight into the native notification, since set_userInfo would refuse such a tree;
    // this way the getter's own check is reached.
    Holder(n)->notification->userInfo = std::move(tree);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { n->get_userInfo(); }).get()), kInvalid);
    // So is a date no DateTime can hold.
    for (double seconds : {std::nan(""), 1e300, -1e12})
    {
        SCOPED_TRACE(seconds);
        // NaN has no date, 1e300 seconds overflows the tick count, and -1e12 seconds lies some
        // 31,700 years before 2001, earlier than year 1 where DateTime begins.
        PlatformValue dated = PlatformValue::Dictionary();
        dated.Set(PlatformValue::String("when"), PlatformValue::Date(seconds));
        Holder(n)->notification->userInfo = std::move(dated);
        EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { n->get_userInfo(); }).get()), kInvalid);
    }
    n->Destroy();
}

TEST_F(ManagedNotifications, WithoutTheShellsConversionReadsAreNullAndWritesRaise)
{
    // An empty conversion replaces the fixture's for this test alone. The guard ends with the test
    // body, before TearDown, so the two guards unwind in the right order.
    ScopedGlobal<NotificationUserInfoConversion> none(&SetNotificationUserInfoConversion, {},
                                                      GetNotificationUserInfoConversion());
    qv::Ref<LocalNotification> n = qv::New<LocalNotification>();
    // Null here, not the empty table that a notification without user info gives when a conversion
    // is installed.
    EXPECT_TRUE(n->get_userInfo().IsNull());
    // Even an empty table raises, so the refusal does not depend on the content.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { n->set_userInfo(AsDictionary(qv::New<Hashtable>())); }).get()),
              kInvalid);
    n->Destroy();
}

TEST_F(ManagedNotifications, DestroyFreesOnceAndACollectedNotificationFreesItsHolder)
{
    // The count covers every live holder, not just this test's, so all checks are relative to this
    // starting value.
    const size_t before = LiveLocalNotificationHolderCount();
    qv::Ref<LocalNotification> n = qv::New<LocalNotification>();
    EXPECT_EQ(LiveLocalNotificationHolderCount(), before + 1);
    n->set_applicationIconBadgeNumber(3);
    n->Destroy();
    // The zeroed handle is what marks the notification as destroyed: the second Destroy and the
    // Finalize call below find no holder to free.
    EXPECT_EQ(n->GetNativeNotification(), qv::IntPtr{});
    EXPECT_EQ(LiveLocalNotificationHolderCount(), before);
    n->Destroy(); // nothing left to free
    n->Finalize();
    EXPECT_EQ(LiveLocalNotificationHolderCount(), before);
    // A destroyed one answers zero values and ignores writes.
    n->set_applicationIconBadgeNumber(5);
    n->set_alertBody(System::String::FromUtf8("late"));
    n->set_userInfo(AsDictionary(qv::New<Hashtable>()));
    EXPECT_EQ(n->get_applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(n->get_alertBody().IsNull());
    // Differs from a new notification, which answers true. The user info likewise reads null here
    // instead of an empty table.
    EXPECT_FALSE(n->get_hasAction());
    EXPECT_TRUE(n->get_userInfo().IsNull());
    EXPECT_EQ(n->get_fireDate().get_Ticks(), kReferenceDateTicks);

    // Dropped without Destroy: the collector's finalizer frees the holder.
    []
    {
        // Made inside a lambda so that the references are gone with its frame before the
        // collection below looks for unreachable objects.
        for (int i = 0; i < 4; ++i)
            qv::New<LocalNotification>()->set_alertBody(System::String::FromUtf8("dropped"));
    }();
    // Dropping the last reference frees nothing by itself; the holders live until a collection has
    // run and the finalizers are invoked.
    EXPECT_EQ(LiveLocalNotificationHolderCount(), before + 4);
    // One round need not find all four, so it repeats until the count is back to the start. The
    // bound of ten makes a leak fail the check below instead of looping forever.
    for (int i = 0; i < 10 && LiveLocalNotificationHolderCount() > before; ++i)
    {
        qv::Heap::Collect();
        qv::Heap::InvokeFinalizers();
    }
    EXPECT_EQ(LiveLocalNotificationHolderCount(), before);
}

TEST_F(ManagedNotifications, ARemoteNotificationReadsItsRecordAndIsFreedOnce)
{
    // The notification takes over this record with SetNativeNotification and frees it in Destroy,
    // so the test neither deletes it nor touches it after that.
    auto* record = new RemoteNotificationRecord();
    record->alertBody = "Your turn";
    record->hasAction = 1;
    record->applicationIconBadgeNumber = 3;
    record->soundName = "chime";
    record->userInfo = PlatformValue::Dictionary();
    record->userInfo.Set(PlatformValue::String("level"), PlatformValue::Int(4));
    record->userInfo.Set(PlatformValue::String("odd"), PlatformValue::Number('s', 1, 1.0)); // no box: left out
    qv::Ref<RemoteNotification> remote = qv::New<RemoteNotification>();
    remote->SetNativeNotification(static_cast<qv::IntPtr>(reinterpret_cast<intptr_t>(record)));
    EXPECT_EQ(remote->get_alertBody()->ToUtf8(), "Your turn");
    EXPECT_TRUE(remote->get_hasAction());
    EXPECT_EQ(remote->get_applicationIconBadgeNumber(), 3);
    EXPECT_EQ(remote->get_soundName()->ToUtf8(), "chime");
    qv::Ref<Hashtable> info = qv::As<Hashtable>(qv::As<System::Object>(remote->get_userInfo()));
    ASSERT_NE(info, nullptr);
    // Only "level" remains. A value that has no managed box is dropped on reading, without the
    // exception that too deep a tree or an impossible date raises.
    EXPECT_EQ(info->Count(), 1);
    EXPECT_EQ(qv::Unbox<int32_t>(info->get_Item(Key("level"))), 4);

    remote->Destroy();
    EXPECT_EQ(remote->GetNativeNotification(), qv::IntPtr{});
    remote->Destroy();
    remote->Finalize();
    // Unlike a destroyed local notification, which answers with zero values, a destroyed remote
    // one raises when a property is read.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { remote->get_alertBody(); }).get()), "NullReferenceException: GetRef")
        << "a freed record is never read";
}
} // namespace
