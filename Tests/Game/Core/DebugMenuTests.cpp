// The developer menu's component: the four-finger toggle, pausing, pages leaving the screen,
// duplicate entries, the spinner's arithmetic and the stored font size; entry data read back by
// type, and page subscriptions removed and made from several threads.
#include "Game/Core/DebugMenu.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Runtime.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/RaiseWhileSubscribing.h"
#include "Tests/Game/ScopedPlatform.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace DebugMenuTests
{
using Game::DebugMenu;
using Game::DebugMenuAction;
using Game::DebugMenuPage;

// The finger count that MenuTouchCount reports. A test writes it and then calls Update, which
// stands for one frame with that many fingers down.
int32_t g_Fingers = 0;
int32_t MenuTouchCount()
{
    return g_Fingers;
}
// Stands in for the stored preferences, keyed by UTF-8 text. The map is one static for the whole
// process, so SetUp clears it to keep values of one test out of the next.
std::map<std::string, int32_t>& StoredInts()
{
    static std::map<std::string, int32_t> stored;
    return stored;
}
// A missing key gives the caller's fallback, so a cleared map behaves like a first run.
int32_t MenuGetInt(qv::Ref<System::String> key, int32_t fallback)
{
    auto it = StoredInts().find(key->ToUtf8());
    return it == StoredInts().end() ? fallback : it->second;
}
// Overwrites an earlier value and reports success every time, so a store that fails is not covered
// here.
bool MenuSetInt(qv::Ref<System::String> key, int32_t value)
{
    StoredInts()[key->ToUtf8()] = value;
    return true;
}
// The pause manager sets the time scale; the fixture has no time manager.
float g_MenuTimeScale = 1;
void MenuSetTimeScale(float value)
{
    g_MenuTimeScale = value;
}

// Replaces the engine calls for touches, stored integers and the time scale for the length of one
// test. The replacements sit in optionals so that SetUp can install them and TearDown can take
// them out in a chosen order, not in member order.
class DebugMenuTest : public GameTest::GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        g_Fingers = 0;
        StoredInts().clear();
        g_MenuTimeScale = 1;
        // Has to be on before MakeMenu runs: with the switch off, Create leaves the host without a
        // menu component.
        DebugMenu::set_Exists(true);
        // Installed before the pause manager is added below, and removed last in TearDown, so a
        // time scale set while the fixture comes up or goes down still lands in g_MenuTimeScale.
        m_TimeScale.emplace(TarvoEngine::icall::Time_set_timeScale, &MenuSetTimeScale);
        m_Touches.emplace(TarvoEngine::icall::Input_get_touchCount, &MenuTouchCount);
        m_Platform.emplace(8);
        m_GetInt.emplace(TarvoEngine::icall::PlayerPrefs_GetInt, &MenuGetInt);
        m_SetInt.emplace(TarvoEngine::icall::PlayerPrefs_TrySetInt, &MenuSetInt);
        pause = Add<Game::PauseManager>(Make("Pause"));
    }
    void TearDown() override
    {
        // The root page is held statically and would outlive this test's objects, so it is dropped
        // before the fixture goes down.
        DebugMenuPage::set_Instance(nullptr);
        m_SetInt.reset();
        m_GetInt.reset();
        m_Platform.reset();
        m_Touches.reset();
        GameFixture::TearDown();
        // Comes after the base TearDown on purpose: objects destroyed there may still set the time
        // scale.
        m_TimeScale.reset();
    }
    // Each call makes a fresh host object, so a test can call it again to imitate another start of
    // the game. The menu is looked up on the host after Create and is null when none was made.
    qv::Ref<DebugMenu> MakeMenu()
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Menu");
        DebugMenu::Create(host);
        return host->GetComponent<DebugMenu>();
    }

    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Input_get_touchCount)>> m_Touches;
    std::optional<GameTest::ScopedPlatform> m_Platform;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::PlayerPrefs_GetInt)>> m_GetInt;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::PlayerPrefs_TrySetInt)>> m_SetInt;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_set_timeScale)>> m_TimeScale;
    qv::Ref<Game::PauseManager> pause;
};

TEST_F(DebugMenuTest, FourFingersHeldToggleOnceAndALiftedFingerLandingAgainTogglesAgain)
{
    qv::Ref<DebugMenu> menu = MakeMenu();
    int32_t opened = 0, closed = 0;
    qv::Ref<DebugMenuPage> root = DebugMenu::get_Instance();
    root->add_Opened(qv::MakeDelegateFromLambda<Game::DebugMenuPageHandler>([&](qv::Ref<DebugMenuPage>) { ++opened; }));
    root->add_Closed(qv::MakeDelegateFromLambda<Game::DebugMenuPageHandler>([&](qv::Ref<DebugMenuPage>) { ++closed; }));
    for (int32_t fingers : {1, 2, 3})
    {
        g_Fingers = fingers;
        menu->Update();
    }
    EXPECT_FALSE(menu->get_IsOpen());
    g_Fingers = 4;
    // The count stays at four for all 60 updates, so only the change to four may toggle. A toggle
    // on each frame would open the menu 30 times and, 60 being even, leave it closed.
    for (int i = 0; i < 60; ++i)
        menu->Update();
    EXPECT_TRUE(menu->get_IsOpen());
    EXPECT_EQ(opened, 1) << "once for 60 frames of four fingers";
    EXPECT_TRUE(pause->get_IsPaused());
    EXPECT_EQ(g_MenuTimeScale, 0.0f);
    // Falling to three fingers does not close the menu; it only makes the next rise to four count
    // as a new gesture.
    g_Fingers = 3;
    menu->Update();
    EXPECT_TRUE(menu->get_IsOpen());
    g_Fingers = 4;
    menu->Update();
    EXPECT_FALSE(menu->get_IsOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_EQ(g_MenuTimeScale, 1.0f);
}

TEST_F(DebugMenuTest, BackOnTheRootClosesAndUnpausesOnASubpageItReturnsToTheParent)
{
    qv::Ref<DebugMenu> menu = MakeMenu();
    qv::Ref<DebugMenuPage> root = DebugMenu::get_Instance();
    qv::Ref<DebugMenuPage> sub = root->GetOrAddPage(QV_STR(u"Sub"));
    EXPECT_EQ(root->GetOrAddPage(QV_STR(u"Sub")), sub);
    EXPECT_NE(root->GetOrAddPage(QV_STR(u"sub")), sub) << "names are compared by ordinal";
    std::vector<std::string> events;
    // The handlers copy this pointer and the name pointer. Capturing by reference would leave them
    // with the loop's own `name`, which is gone by the time a page raises.
    std::vector<std::string>* log = &events;
    for (const qv::Ref<DebugMenuPage>& page : {root, sub})
    {
        const char* name = page == root ? "Developer" : "Sub";
        page->add_Opened(qv::MakeDelegateFromLambda<Game::DebugMenuPageHandler>(
            [log, name](qv::Ref<DebugMenuPage>) { log->push_back(std::string("open ") + name); }));
        page->add_Closed(qv::MakeDelegateFromLambda<Game::DebugMenuPageHandler>(
            [log, name](qv::Ref<DebugMenuPage>) { log->push_back(std::string("close ") + name); }));
    }
    // Toggle opens the root. ShowPage then closes the page on screen before it opens the next,
    // which is why "close Developer" comes ahead of "open Sub" in the expected list.
    menu->Toggle();
    menu->ShowPage(sub);
    menu->ShowPage(sub->get_Parent()); // the closing button on a subpage
    EXPECT_EQ(menu->get_CurrentPage(), root);
    EXPECT_TRUE(pause->get_IsPaused());
    menu->ShowPage(root->get_Parent()); // the closing button, or Back, on the root
    EXPECT_FALSE(menu->get_IsOpen());
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_EQ(g_MenuTimeScale, 1.0f) << "the game runs again";
    EXPECT_EQ(events, (std::vector<std::string>{"open Developer", "close Developer", "open Sub", "close Sub",
                                                "open Developer", "close Developer"}));

    // A page removed while on screen closes the menu without Closed.
    menu->Toggle();
    menu->ShowPage(sub);
    // Cleared once the subpage is showing, so the list can hold nothing but what Remove itself
    // raises.
    events.clear();
    sub->Remove();
    EXPECT_FALSE(menu->get_IsOpen());
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(root->FindPage(QV_STR(u"Sub")).IsNull());
    // Collects asserts from here on; removing the root must add exactly one.
    GameTest::FailedAsserts failed;
    root->Remove();
    EXPECT_EQ(failed.size(), 1u) << "the root stays";
}

TEST_F(DebugMenuTest, ADuplicateEntryNameIsAssertedAndDropped)
{
    MakeMenu();
    qv::Ref<DebugMenuPage> root = DebugMenu::get_Instance();
    qv::Ref<Game::DebugMenuItem> first = qv::New<Game::DebugMenuItem>(QV_STR(u"Go"), nullptr);
    root->AddItem(first);
    // Created after the first AddItem, so the single assert counted below belongs to the second
    // entry of the same name.
    GameTest::FailedAsserts failed;
    root->AddItem(qv::New<Game::DebugMenuItem>(QV_STR(u"Go"), nullptr));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("Go"), std::string::npos) << "the message names the entry";
    // Compares references, which shows that the later entry did not take the place of the first.
    EXPECT_EQ(root->FindItem(QV_STR(u"Go")), first);
    EXPECT_EQ(first->Press(), DebugMenuAction::None) << "no callback: inert";
    root->RemoveItem(first);
    EXPECT_TRUE(root->FindItem(QV_STR(u"Go")).IsNull());
}

TEST_F(DebugMenuTest, TheFontSizeIsStoredAndAStoredOneOutsideItsRangeIsReplaced)
{
    // `stored` without a value means the key is missing. The accepted range is 8 to 100 with both
    // ends included: 8 and 100 are kept, while 7 and 101 fall back to 30.
    struct Case
    {
        std::optional<int32_t> stored;
        int32_t used;
    } const cases[] = {{std::nullopt, 30}, {12, 12}, {8, 8}, {100, 100}, {7, 30}, {101, 30}, {-5, 30}};
    for (const Case& c : cases)
    {
        StoredInts().clear();
        if (c.stored)
            StoredInts()["DebugMenuFontSize"] = *c.stored;
        EXPECT_EQ(MakeMenu()->get_FontSize(), c.used) << (c.stored ? *c.stored : -1);
    }
    // The last case stored -5, so this menu starts from the default size of 30, and the 25 seen
    // below can only come from the spinner.
    qv::Ref<DebugMenu> menu = MakeMenu();
    qv::Ref<Game::DebugMenuIntItem> spinner =
        qv::As<Game::DebugMenuIntItem>(DebugMenu::get_Instance()->FindItem(QV_STR(u"Font size")));
    ASSERT_FALSE(spinner.IsNull());
    // With the flags false and true the step is added: 24 + 1 = 25. The last check of this test
    // passes true and false, which subtracts: the text "x" is ignored, 5 is kept, and 5 - 2 = 3.
    spinner->set_Value(Game::DebugMenuIntItem::Apply(24, 1, false, QV_STR(u"24"), true));
    EXPECT_EQ(spinner->get_Value(), 25);
    // The callback is invoked by hand, as no screen is drawn here; the menu's size and the stored
    // value are checked after it has run.
    EXPECT_EQ(spinner->get_Callback()->Invoke(spinner), DebugMenuAction::None);
    EXPECT_EQ(menu->get_FontSize(), 25);
    EXPECT_EQ(StoredInts()["DebugMenuFontSize"], 25) << "kept for the next run";
    EXPECT_EQ(MakeMenu()->get_FontSize(), 25);
    EXPECT_EQ(Game::DebugMenuIntItem::Apply(5, 2, true, QV_STR(u"x"), false), 3) << "text that is no number keeps it";
}

TEST_F(DebugMenuTest, EntryDataReadsBackThroughTheGeneralConversion)
{
    // One row gives the same data as each type. A number read as a char becomes the code unit of
    // that value, so 7 gives char16_t(7) and not the digit '7'. A boxed enum reads as its number,
    // 2, but as text by its name, "Back".
    struct Case
    {
        const char* what;
        qv::Ref<System::Object> data;
        int32_t asInt;
        float asFloat;
        bool asBool;
        const char* asString;
        char16_t asChar;
    } const cases[] = {
        {"no data", nullptr, 0, 0.0f, false, "", u'\0'},
        {"int 7", qv::BoxOf(int32_t(7)), 7, 7.0f, true, "7", char16_t(7)},
        {"Back", qv::BoxOf(DebugMenuAction::Back), 2, 2.0f, true, "Back", char16_t(2)},
    };
    for (const Case& c : cases)
    {
        qv::Ref<Game::DebugMenuItem> item = qv::New<Game::DebugMenuItem>(QV_STR(u"Entry"), nullptr, c.data);
        EXPECT_EQ(item->get_Data(), c.data) << c.what;
        EXPECT_EQ(item->GetDataInt(), c.asInt) << c.what;
        EXPECT_EQ(item->GetDataFloat(), c.asFloat) << c.what;
        EXPECT_EQ(item->GetDataBool(), c.asBool) << c.what;
        EXPECT_EQ(System::Utf8OrEmpty(item->GetDataString()), c.asString) << c.what;
        EXPECT_EQ(item->GetDataChar(), c.asChar) << c.what;
    }
    qv::Ref<Game::DebugMenuItem> text = qv::New<Game::DebugMenuItem>(QV_STR(u"Entry"), nullptr, QV_STR(u"2.5"));
    // Text data is parsed when it is read as a number. 2.5 has an exact binary form, so plain
    // equality holds.
    EXPECT_EQ(text->GetDataFloat(), 2.5f);
    qv::Ref<System::Exception> thrown = qv::Catch([&] { text->GetDataChar(); });
    ASSERT_TRUE(thrown != nullptr);
    // Compares the exact class, so an exception of a derived class would fail the check too.
    EXPECT_EQ(thrown->GetClass(), &System::FormatException::s_Type) << "two characters are no char";
    qv::Ref<Game::DebugMenuItem> page =
        qv::New<Game::DebugMenuItem>(QV_STR(u"Entry"), nullptr, qv::New<DebugMenuPage>(QV_STR(u"P"), nullptr));
    thrown = qv::Catch([&] { page->GetDataInt(); });
    ASSERT_TRUE(thrown != nullptr);
    EXPECT_EQ(thrown->GetClass(), &System::InvalidCastException::s_Type) << "a page is no number";
}

TEST_F(DebugMenuTest, ARemovedPageHandlerIsNoLongerCalledAndTheOthersStay)
{
    qv::Ref<DebugMenu> menu = MakeMenu();
    qv::Ref<DebugMenuPage> root = DebugMenu::get_Instance();
    std::vector<std::string> heard;
    std::vector<std::string>* log = &heard;
    // Makes a new delegate on each call. The results are kept in variables below because removal
    // must be given the delegate that was added.
    auto handler = [log](const char* name)
    {
        return qv::MakeDelegateFromLambda<Game::DebugMenuPageHandler>([log, name](qv::Ref<DebugMenuPage>)
                                                                      { log->push_back(name); });
    };
    qv::Ref<Game::DebugMenuPageHandler> openA = handler("open A"), openB = handler("open B");
    qv::Ref<Game::DebugMenuPageHandler> closeA = handler("close A"), closeB = handler("close B");
    root->add_Opened(openA);
    root->add_Opened(openB);
    root->add_Closed(closeA);
    root->add_Closed(closeB);
    // The first Toggle opens the root and the second closes it, so one pair raises both events,
    // with handlers called in the order they were added.
    menu->Toggle();
    menu->Toggle();
    EXPECT_EQ(heard, (std::vector<std::string>{"open A", "open B", "close A", "close B"}));
    heard.clear();
    root->remove_Opened(openA);
    // A leaves Opened while B leaves Closed. Taking out opposite ends shows that removal goes by
    // the handler and not by its position, and that the two events keep separate lists.
    root->remove_Closed(closeB);
    root->remove_Closed(openB); // never added there: nothing changes
    menu->Toggle();
    menu->Toggle();
    EXPECT_EQ(heard, (std::vector<std::string>{"open B", "close A"}));
    heard.clear();
    // Empties both events; opening and closing must still work with nobody subscribed.
    root->remove_Opened(openB);
    root->remove_Closed(closeA);
    menu->Toggle();
    menu->Toggle();
    EXPECT_TRUE(heard.empty());
}

TEST_F(DebugMenuTest, WithTheSwitchOffNoMenuIsMadeAndTheRootIsNull)
{
    DebugMenu::set_Exists(false);
    EXPECT_TRUE(MakeMenu().IsNull());
    EXPECT_TRUE(DebugMenuPage::get_Instance().IsNull());
    // The switch is static. SetUp turns it on for this fixture, but tests under another fixture
    // may run next.
    DebugMenu::set_Exists(true);
}
// Page subscriptions from several attached threads while the page raises: none is lost.
using DebugMenuStressTest = GameTest::GameFixture;
TEST_F(DebugMenuStressTest, ConcurrentPageSubscriptionsLoseNone)
{
    // Each thread ends with 100 - 30 = 70 subscriptions per event, so four threads leave 280.
    constexpr int kThreads = 4, kAdds = 100, kRemoves = 30;
    qv::Ref<DebugMenuPage> page = qv::New<DebugMenuPage>(QV_STR(u"Stress"), nullptr);
    // The workers use a plain pointer; the local `page` holds the reference that keeps the object
    // alive while they run.
    DebugMenuPage* shared = page.get();
    constexpr int kRaises = 100;
    // Atomic because handlers may run while other threads are at work on the same page.
    std::atomic<int> calls{0};
    std::atomic<int>* counter = &calls;
    GameTest::RaiseWhileSubscribing(
        kThreads, kRaises,
        [shared, counter]
        {
            // One handler per thread, added many times over. Duplicates count separately and each
            // remove takes away one of them; if a remove took them all, the totals below would be
            // 0.
            qv::Ref<Game::DebugMenuPageHandler> handler = qv::MakeDelegateFromLambda<Game::DebugMenuPageHandler>(
                [counter](qv::Ref<DebugMenuPage>) { counter->fetch_add(1); });
            for (int i = 0; i < kAdds; ++i)
            {
                shared->add_Opened(handler);
                shared->add_Closed(handler);
            }
            for (int i = 0; i < kRemoves; ++i)
            {
                shared->remove_Opened(handler);
                shared->remove_Closed(handler);
            }
        },
        [&page] { page->RaiseOpened(); });
    // How many calls the concurrent raises made depends on timing, so the count starts over. A
    // single raise on the finished page then counts the subscriptions that are left.
    calls = 0;
    page->RaiseOpened();
    EXPECT_EQ(calls.load(), kThreads * (kAdds - kRemoves));
    calls = 0;
    // Closed is not raised during the concurrent part, so this checks its list after adds and
    // removes alone, against the same 280.
    page->RaiseClosed();
    EXPECT_EQ(calls.load(), kThreads * (kAdds - kRemoves));
}
} // namespace DebugMenuTests
