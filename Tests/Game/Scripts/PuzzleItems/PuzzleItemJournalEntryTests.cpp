// The journal entry: a touch opens its own inventory item in the examine view and solves it once;
// leaving the examine view on that page raises MessageDismissed, leaving it on another item does not.
#include "Game/Scripts/PuzzleItems/PuzzleItemJournalEntry.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"

namespace GameTest::JournalEntrySuite
{
class JournalEntryTest : public InventoryFixture
{
};

TEST_F(JournalEntryTest, ATouchOpensThePageAndSolvesOnceAndItsExitRaisesMessageDismissed)
{
    qv::Ref<TarvoEngine::GameObject> page = red->get_gameObject();
    Add<Game::TouchReceiver>(page);
    qv::Ref<Game::PuzzleItemJournalEntry> entry = Add<Game::PuzzleItemJournalEntry>(page);
    std::vector<std::string> raised;
    auto note = [&](const char* what)
    {
        return qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [&raised, what](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { raised.push_back(what); });
    };
    entry->OnMessageDismissed();
    EXPECT_TRUE(raised.empty()) << "nothing without subscribers";
    entry->add_Solved(note("Solved"));
    entry->add_MessageDismissed(note("MessageDismissed"));
    entry->Start();
    entry->SetState(2);
    qv::Ref<Game::TouchReceiver> own = page->GetComponent<Game::TouchReceiver>();
    for (int touch = 0; touch < 2; ++touch)
    {
        qv::Ref<Game::TouchInfo> finger = TouchAt(TarvoEngine::Vector3{0, 0, 0});
        own->AddTouch(finger);
        own->RemoveTouch(finger);
        EXPECT_EQ(manager->get_Selected().get(), red.get()) << "touch " << touch;
        manager->DeselectItem();
    }
    // Another item's examine view closing is not this page's message.
    manager->SelectItem(blue);
    manager->DeselectItem();
    EXPECT_EQ(raised, (std::vector<std::string>{"Solved", "MessageDismissed", "MessageDismissed"}));
    EXPECT_TRUE(entry->get_IsSolved());
}
} // namespace GameTest::JournalEntrySuite
