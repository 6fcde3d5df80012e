// The receiver's hold on touches: messages in order, release, transfer (one and all), the index
// assertion, and null receivers refused before anything changes.
#include "Game/Objects/GameDebug.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/TouchTestSupport.h"

namespace
{
using Game::TouchInfo;
using Game::TouchInterface;
using Game::TouchReceiver;
using GameTest::Calls;
using GameTest::LogLines;

// Controller carries the interface, a receiver and a probe; Item has only a receiver and a probe.
// A touch begun through ti is held by own at first, so Item hears of it only after a transfer.
class TouchReceiverTest : public GameTest::TouchFixture
{
  protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> controller = Make("Controller");
        own = Add<TouchReceiver>(controller);
        Add<GameTest::TouchProbe>(controller);
        ti = Add<TouchInterface>(controller);
        qv::Ref<TarvoEngine::GameObject> item = Make("Item");
        other = Add<TouchReceiver>(item);
        Add<GameTest::TouchProbe>(item);
    }
    // Gives the class name of the exception f raised, or an empty string if it returned normally,
    // so a call that fails to raise shows up as a mismatch with the expected name.
    static std::string ExceptionOf(const std::function<void()>& f)
    {
        qv::Ref<System::Exception> e = qv::Catch(f);
        return e.IsNull() ? "" : e->GetClass()->name;
    }
    qv::Ref<TouchReceiver> own, other;
    qv::Ref<TouchInterface> ti;
};

TEST_F(TouchReceiverTest, AnEndedTouchTransferredArrivesAndLeavesAtOnce)
{
    ti->TouchBegan(1, 10, 10);
    qv::Ref<TouchInfo> t = ti->GetTouchInfo(0);
    // Set by hand: the interface has not seen the touch end, so it still lists it at index 0, and
    // the touch begun below gets index 1.
    t->ended = true;
    Calls().clear();
    own->TransferTouch(t, other);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Item OnTouchAdded 1", "Item OnTouchRemoved 1"}));
    EXPECT_EQ(other->get_TouchCount(), 0);
    EXPECT_EQ(own->get_TouchCount(), 0);
    EXPECT_EQ(t->receiver.get(), other.get());

    // A held one stays with its new owner, which now gets the frame's update.
    ti->TouchBegan(2, 10, 10);
    Calls().clear();
    own->TransferTouch(ti->GetTouchInfo(1), other);
    Frame(ti);
    // Touch 1 is updated too, although Item's receiver dropped it above: the interface still lists
    // it and its receiver is still Item. The count below is therefore 1, for touch 2 alone.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Item OnTouchAdded 2", "Item OnTouchUpdate 1", "Item OnTouchUpdate 2"}));
    EXPECT_EQ(other->get_TouchCount(), 1);
}

TEST_F(TouchReceiverTest, TransferAllMovesInArrivalOrderAndEmptiesSilently)
{
    EXPECT_EQ(own->get_TouchCount(), 0);
    own->TransferAllTouches(other); // nothing held: nothing happens
    EXPECT_TRUE(Calls().empty());
    ti->TouchBegan(1, 10, 10);
    ti->TouchBegan(2, 20, 10);
    // No ended test here: an ended touch moves like the others.
    ti->GetTouchInfo(1)->ended = true;
    Calls().clear();
    own->TransferAllTouches(other);
    // Touch 2 has ended, yet no OnTouchRemoved follows its arrival as it would with TransferTouch,
    // and Controller is told nothing about losing either touch.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Item OnTouchAdded 1", "Item OnTouchAdded 2"}));
    EXPECT_EQ(own->get_TouchCount(), 0);
    // An assertion that stops the test, because GetTouch(0) and GetTouch(1) below raise if the
    // list is shorter.
    ASSERT_EQ(other->get_TouchCount(), 2);
    EXPECT_EQ(other->GetTouch(0)->finger, 1);
    EXPECT_EQ(other->GetTouch(1)->finger, 2);
    EXPECT_EQ(other->GetTouch(1)->receiver.get(), other.get());
    // To itself: it keeps them.
    other->TransferAllTouches(other);
    // Source and target are one list here. Adding the touches to the target and then emptying the
    // source would leave 0.
    EXPECT_EQ(other->get_TouchCount(), 2);
}

TEST_F(TouchReceiverTest, NullReceiversRaiseBeforeAnythingChanges)
{
    ti->TouchBegan(1, 10, 10);
    qv::Ref<TouchInfo> t = ti->GetTouchInfo(0);
    Calls().clear();
    EXPECT_EQ(ExceptionOf([&] { own->TransferTouch(t, nullptr); }), "NullReferenceException");
    EXPECT_EQ(ExceptionOf([&] { own->TransferAllTouches(nullptr); }), "NullReferenceException");
    // Checked after both calls: a transfer that dropped the touch, changed its receiver or sent a
    // message before looking at the target would fail one of these three.
    EXPECT_EQ(own->get_TouchCount(), 1);
    EXPECT_EQ(t->receiver.get(), own.get());
    EXPECT_TRUE(Calls().empty());
    // The touch still ends with its owner.
    ti->TouchEnded(1, 0, 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Controller OnTouchRemoved 1"});
}

TEST_F(TouchReceiverTest, AReleasedTouchGetsNoMoreMessages)
{
    struct Case
    {
        const char* name;
        std::function<void(TouchReceiver&, qv::Ref<TouchInfo>)> release;
        // Out of the two touches begun for each case: releasing one leaves 1, releasing all leaves
        // 0, marking leaves 2.
        int32_t countAfter;
    } cases[] = {
        {"one", [](TouchReceiver& r, qv::Ref<TouchInfo> t) { r.ReleaseTouch(t); }, 1},
        {"all", [](TouchReceiver& r, qv::Ref<TouchInfo>) { r.ReleaseAllTouches(); }, 0},
        // Marked: still held, but silent.
        {"marked", [](TouchReceiver& r, qv::Ref<TouchInfo>) { r.MarkAllReleased(); }, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ti->TouchBegan(1, 10, 10);
        ti->TouchBegan(2, 20, 10);
        Calls().clear();
        c.release(*own, ti->GetTouchInfo(0));
        EXPECT_EQ(own->get_TouchCount(), c.countAfter);
        // However it is released, the touch itself carries the flag, also in the marked case where
        // the receiver still holds it.
        EXPECT_TRUE(ti->GetTouchInfo(0)->released);
        Frame(ti);
        ti->TouchEnded(1, 0, 0);
        // The probe writes the finger last, after a space, so " 1" finds any message about touch
        // 1. It would match finger 10 as well, hence fingers 1 and 2.
        for (const std::string& call : Calls())
            EXPECT_EQ(call.find(" 1"), std::string::npos) << call;
        EXPECT_EQ(ti->TouchCount(), 1);
        // Both lists have to be empty before the next case: GetTouchInfo(0) must be finger 1 again
        // and countAfter starts from two touches.
        ti->TouchEnded(2, 0, 0);
        own->ReleaseAllTouches();
    }
}

TEST_F(TouchReceiverTest, GetTouchAssertsThenRaisesOutsideTheList)
{
    ti->TouchBegan(1, 10, 10);
    ti->TouchBegan(2, 20, 10);
    ti->TouchBegan(3, 30, 10);
    own->RemoveTouch(own->GetTouch(0)); // later ones shift down
    EXPECT_EQ(own->GetTouch(0)->finger, 2);
    EXPECT_EQ(own->GetTouch(1)->finger, 3);
    EXPECT_TRUE(LogLines().empty());
    // Two touches are left at indexes 0 and 1, so the count, 2, is the first index outside.
    EXPECT_EQ(ExceptionOf([&] { own->GetTouch(own->get_TouchCount()); }), "ArgumentOutOfRangeException");
    ASSERT_EQ(LogLines().size(), 1u);
    // rfind from position 0 can match only at the start of the line, so this tests the prefix.
    EXPECT_EQ(LogLines()[0].rfind("0 ", 0), 0u); // the assertion's error came first
    // Switched off: only the exception.
    LogLines().clear();
    // The switch is global, so the scope turns it on again when the test ends.
    ScopedGlobal<bool> off([](bool on) { Game::GameDebug::SetEnabled(on); }, false, true);
    EXPECT_EQ(ExceptionOf([&] { own->GetTouch(-1); }), "ArgumentOutOfRangeException");
    EXPECT_TRUE(LogLines().empty());
}
} // namespace
