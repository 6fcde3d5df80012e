// The hint manager over hint sources and faces: the choice of the current entry, the reveal on
// scaled time with the HUD's button, its flash and sound, the hint shown with its counter, withdrawals and
// refreshes, the player's option, the once-per-slot explanation, the saved offer and its hostile
// index, the delay table's edges and the developer page.
#include "Game/Core/DebugMenu.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/HintManager.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <string>

namespace GameTest::HintManagerSuite
{
using Game::HintManager;
using Game::HintManagerState;
using Game::HintSource;

// Counts the log lines that start with '2' and contain the text. An empty line is harmless,
// because reading index 0 of an empty std::string yields a null character.
size_t Warnings(const char* text)
{
    return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                [text](const std::string& l)
                                { return l[0] == '2' && l.find(text) != std::string::npos; }));
}

// Puts a hint manager together with a HUD, save slots and the on-screen text line. Sources and
// faces offer themselves to the manager, which picks a current entry, counts its timer down in
// Update and raises HintIndex at each reveal; ShowHint then sends the text to the line and the
// counter to the text box. Time moves only when a test calls Frames or LineAfterSwap.
class HintManagerTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        manager = Add<HintManager>(Make("Hints"));
        // Awake is called by hand only if adding the component has not already made it the
        // instance. The HUD, the progress and the text line below follow the same pattern, as they
        // too are reached through their instances.
        if (HintManager::get_Instance().get() != manager.get())
            manager->Awake();
        // Levels 0, 1 and 2 wait 1, 2 and 4 seconds. These values, their halves and the 0.25 s
        // frames are exact in binary, so the tests can compare timers with EXPECT_EQ.
        manager->Delays->Data()[0] = 1.0f;
        manager->Delays->Data()[1] = 2.0f;
        manager->Delays->Data()[2] = 4.0f;
        manager->HintSound = Clip("hint.wav", 0.5f);
        hud = Add<Game::HUD>(Make("HUD"));
        if (Game::HUD::get_Instance().get() != hud.get())
            hud->Awake();
        hud->HintButton = Make("Hint Button");
        // The button starts hidden so that seeing it later proves the manager showed it.
        hud->HintButton->SetActive(false);
        hud->HintFlashTarget = Make("Hint Flash");
        Add<Game::HUDFlash>(hud->HintFlashTarget)->set_enabled(false);
        hud->TextBox = Make("Text Box");
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Text Box Title"));
        hud->TextBoxDetail = Add<Game::LabelWidget>(Make("Text Box Detail"));
        hud->TextBoxDetailKey = Text("HINT");
        progress = Add<Game::GameProgress>(Make("Progress"));
        if (Game::GameProgress::get_Instance().get() != progress.get())
            progress->Awake();
        progress->SetSlot(0, qv::New<Game::SlotRecord>(Text("First")));
        // The second slot exists for the test that the explanation is remembered for each slot
        // separately.
        progress->SetSlot(1, qv::New<Game::SlotRecord>(Text("Second")));
        progress->SetCurrentSlot(0);
        display = Add<Game::ScreenTextDisplay>(Make("Text Line"));
        if (Game::ScreenTextDisplay::get_Instance().get() != display.get())
            display->Awake();
        // Drops whatever the setup logged, so that each test counts only its own lines.
        LogLines().clear();
    }
    void TearDown() override
    {
        // The overlay flag is static and outlives the manager; left on, it would carry over into
        // the next test.
        HintManager::set_ShowDebugOverlay(false);
        PuzzleFixture::TearDown();
    }
    // A registered source with `count` hints ("<name>.1" ...) at the delay level.
    qv::Ref<HintSource> Source(const char* name, int32_t count, int32_t level = 1)
    {
        qv::Ref<HintSource> s = Add<HintSource>(Make(name));
        // Names count from 1 while HintIndex counts from 0: index 0 of "Drawer" is "Drawer.1".
        for (int32_t i = 1; i <= count; ++i)
            s->Hints->Add(System::String::FromUtf8(std::string(name) + "." + std::to_string(i)));
        s->HintDelayLevel = level;
        // Start is what registers the source, but it does not offer it; a test does that with
        // SetHintAvailable(true).
        s->Start();
        return s;
    }
    // An unlocked face of that priority with one hint, asked directly (no view needed).
    qv::Ref<Game::Face> PriorityFace(const char* name, int32_t priority)
    {
        qv::Ref<Game::Face> f = Add<Game::Face>(Make(name));
        f->Hints->Add(Text(name));
        f->HintPriority = priority;
        return f;
    }
    // Advances the manager alone. The text line does not move on, so a line asked for here waits
    // until LineAfterSwap. The delta time stays set afterwards.
    void Frames(int n, float dt)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            manager->Update();
    }
    // The line on screen once the display has swapped in what was asked last (later requests wait
    // for the line before them to fade out).
    std::string LineAfterSwap()
    {
        s_DeltaTime = 0.25f;
        display->Update();
        return display->get_Current()->ToUtf8();
    }
    bool ButtonShown() const { return hud->HintButton->get_activeSelf(); }
    bool Flashing() const { return hud->HintFlashTarget->GetComponent<Game::HUDFlash>()->get_enabled(); }
    // Compares only the end, so the text that the key puts before the counter does not matter. The
    // size check comes first because the unsigned subtraction would wrap on a shorter text.
    bool DetailEndsWith(const std::string& tail) const
    {
        const std::string text = hud->TextBoxDetail->GetText()->ToUtf8();
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
    // Rises by one with each audible reveal, so it serves as a count of reveals that made a sound.
    int32_t Sounds() const { return PooledWith(manager->HintSound); }
    // Gives "none" when nothing is current, so a failed comparison prints a name instead of
    // dereferencing null.
    std::string Provider() const
    {
        return manager->Current.IsNull() ? "none" : manager->Current->Provider->get_name()->ToUtf8();
    }

    qv::Ref<HintManager> manager;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::GameProgress> progress;
    qv::Ref<Game::ScreenTextDisplay> display;
};

TEST_F(HintManagerTest, OfEqualPrioritiesTheLaterOfferIsCurrentAndTheSortReversesThem)
{
    qv::Ref<Game::Face> a = PriorityFace("A", 2);
    qv::Ref<Game::Face> b = PriorityFace("B", 2);
    qv::Ref<Game::Face> low = PriorityFace("Low", 1);
    manager->AddAvailable(a);
    manager->AddAvailable(low);
    // The offers come as A, Low, B. Priority 2 beats 1, and of the two equal ones the later comes
    // first, giving B, A, Low; the current entry agrees with the head of that list.
    manager->AddAvailable(b);
    EXPECT_EQ(Provider(), "B");
    qv::Ref<Game::HintEntryList> sorted = manager->GetSortedAvailable();
    ASSERT_EQ(sorted->get_Count(), 3);
    EXPECT_EQ(sorted->get_Item(0)->Provider->get_name()->ToUtf8(), "B");
    EXPECT_EQ(sorted->get_Item(1)->Provider->get_name()->ToUtf8(), "A");
    EXPECT_EQ(sorted->get_Item(2)->Provider->get_name()->ToUtf8(), "Low");
}

TEST_F(HintManagerTest, HintsRevealAfterTheDelayThenAfterHalfOfItAndStopAfterTheLast)
{
    qv::Ref<HintSource> source = Source("Drawer", 3);
    source->SetHintAvailable(true);
    EXPECT_EQ(manager->Timer, 2.0f);
    // Seven frames make 1.75 s, just short of the 2 s delay of level 1; the eighth reaches it.
    Frames(7, 0.25f);
    EXPECT_EQ(manager->HintIndex, -1);
    EXPECT_FALSE(ButtonShown());
    EXPECT_FALSE(Flashing());
    Frames(1, 0.25f); // 2 s: the timer has run out
    EXPECT_EQ(manager->HintIndex, 0);
    EXPECT_TRUE(ButtonShown());
    EXPECT_TRUE(Flashing());
    EXPECT_EQ(Sounds(), 1);
    // Unread, the revealed hint waits for ever.
    Frames(40, 0.25f);
    EXPECT_EQ(manager->HintIndex, 0);

    // Reading a hint starts the wait for the next one, at half the delay: 2 s becomes 1 s, or four
    // frames of 0.25 s.
    manager->ShowHint();
    EXPECT_FALSE(Flashing()) << "read, the button stops flashing";
    EXPECT_EQ(LineAfterSwap(), "Drawer.1");
    EXPECT_TRUE(DetailEndsWith("1 / 3"));
    EXPECT_EQ(manager->Timer, 1.0f);
    Frames(3, 0.25f);
    EXPECT_EQ(manager->HintIndex, 0);
    Frames(1, 0.25f);
    EXPECT_EQ(manager->HintIndex, 1);
    // The next reveal starts counting only after this read; without it the index would stay at 1.
    manager->ShowHint();
    Frames(4, 0.25f);
    EXPECT_EQ(manager->HintIndex, 2);
    manager->ShowHint();
    EXPECT_EQ(LineAfterSwap(), "Drawer.3");
    EXPECT_TRUE(DetailEndsWith("3 / 3"));
    // Five seconds after the last hint was read nothing more may happen: the index stays at 2 and
    // the sound count at one for each of the three hints.
    Frames(20, 0.25f);
    EXPECT_EQ(manager->HintIndex, 2);
    EXPECT_EQ(Sounds(), 3);
}

TEST_F(HintManagerTest, ShowHintBeforeAnyRevealShowsNothing)
{
    Source("Drawer", 2)->SetHintAvailable(true);
    ASSERT_EQ(manager->HintIndex, -1);
    const float timer = manager->Timer;
    // At index -1 there is no text to show, and the call must not shorten the running delay
    // either.
    manager->ShowHint();
    EXPECT_TRUE(display->get_Current().IsNull());
    EXPECT_EQ(manager->Timer, timer);
}

TEST_F(HintManagerTest, WithdrawingAnotherEntryResetsTheRevealAndRestartsTheDelay)
{
    qv::Ref<HintSource> kept = Source("Kept", 2);
    qv::Ref<HintSource> other = Source("Other", 1);
    other->SetHintAvailable(true);
    // Offered last at equal priority, Kept becomes current, so the entry withdrawn below is not
    // the one being revealed.
    kept->SetHintAvailable(true);
    Frames(8, 0.25f);
    ASSERT_EQ(manager->HintIndex, 0);
    ASSERT_TRUE(ButtonShown());
    other->SetHintAvailable(false);
    EXPECT_EQ(Provider(), "Kept");
    // Withdrawing any entry restarts the current one, even if it stays the same: the revealed hint
    // is taken back and the full 2 s run again.
    EXPECT_EQ(manager->HintIndex, -1);
    EXPECT_EQ(manager->Timer, 2.0f);
    EXPECT_FALSE(ButtonShown());
}

TEST_F(HintManagerTest, ClearAvailableLeavesTheButtonAsItWas)
{
    Source("Drawer", 1)->SetHintAvailable(true);
    Frames(8, 0.25f);
    ASSERT_TRUE(ButtonShown());
    // Clears the list, the current entry and the index, but does not touch the HUD. A caller that
    // also wants the button gone has to hide it.
    manager->ClearAvailable();
    EXPECT_TRUE(manager->Current.IsNull());
    EXPECT_EQ(manager->HintIndex, -1);
    EXPECT_EQ(manager->Available->get_Count(), 0);
    EXPECT_TRUE(ButtonShown());
}

TEST_F(HintManagerTest, ARefreshWithoutHintsWithdrawsTheEntryAndOneWithHintsRestartsTheCurrent)
{
    qv::Ref<HintSource> a = Source("A", 2);
    qv::Ref<HintSource> b = Source("B", 2);
    a->SetHintAvailable(true);
    b->SetHintAvailable(true);
    Frames(8, 0.25f);
    ASSERT_EQ(manager->HintIndex, 0);
    // B was offered last and is current. Changing its list alone does nothing visible;
    // RefreshProvider makes the manager start it over.
    b->Hints->Add(Text("B.3"));
    manager->RefreshProvider(b);
    EXPECT_EQ(Provider(), "B");
    EXPECT_EQ(manager->HintIndex, -1);
    EXPECT_EQ(manager->Timer, 2.0f);
    EXPECT_FALSE(ButtonShown());
    FailedAsserts asserts;
    // A provider with no hints cannot stay in the list, so the refresh asserts, removes it and
    // lets A become current with a fresh delay.
    b->Hints->Clear();
    manager->RefreshProvider(b);
    EXPECT_EQ(asserts.size(), 1u);
    ASSERT_EQ(manager->Available->get_Count(), 1);
    EXPECT_EQ(Provider(), "A");
    // Every frame after finds a revealable entry.
    Frames(8, 0.25f);
    EXPECT_EQ(manager->HintIndex, 0);
}

TEST_F(HintManagerTest, WithTheOptionOffAHintRevealsWithoutButtonOrSound)
{
    // The option silences the button, the flash and the sound, but the index still advances, so
    // the hint is ready if the player turns the option on.
    progress->get_CurrentSlot()->options->set_HintsEnabled(false);
    Source("Drawer", 1)->SetHintAvailable(true);
    Frames(8, 0.25f);
    EXPECT_EQ(manager->HintIndex, 0);
    EXPECT_FALSE(ButtonShown());
    EXPECT_FALSE(Flashing());
    EXPECT_EQ(Sounds(), 0);
    // Switching the option on shows the button for the revealed hint.
    manager->SetHintButtonEnabled(true);
    EXPECT_TRUE(ButtonShown());
    manager->SetHintButtonEnabled(false);
    EXPECT_FALSE(ButtonShown());
}

TEST_F(HintManagerTest, TheFirstHintTextComesOncePerSlot)
{
    qv::Ref<HintSource> source = Source("Drawer", 1);
    source->SetHintAvailable(true);
    Frames(8, 0.25f);
    ASSERT_FALSE(display->get_Current().IsNull());
    // The text is kept as found, so the test does not depend on its wording.
    const std::string explanation = display->get_Current()->ToUtf8();
    EXPECT_TRUE(progress->GetSlot(0)->oneShotShown);
    // Puts a known line in place of the explanation. If the second reveal repeated the
    // explanation, LineAfterSwap would return that instead.
    display->Show(Text("other line"), nullptr, 1);
    // Withdrawing and offering again resets the index to -1, so the next eight frames produce a
    // real second reveal.
    source->SetHintAvailable(false);
    source->SetHintAvailable(true);
    Frames(8, 0.25f);
    ASSERT_EQ(manager->HintIndex, 0);
    EXPECT_EQ(LineAfterSwap(), "other line");
    // Another slot hears it once more, whatever its option.
    progress->SetCurrentSlot(1);
    progress->get_CurrentSlot()->options->set_HintsEnabled(false);
    source->SetHintAvailable(false);
    source->SetHintAvailable(true);
    Frames(8, 0.25f);
    EXPECT_EQ(LineAfterSwap(), explanation);
    EXPECT_TRUE(progress->GetSlot(1)->oneShotShown);
}

TEST_F(HintManagerTest, ASaveAtIndexOneRestoresItAndTheButtonButNotTheTimer)
{
    qv::Ref<HintSource> source = Source("Drawer", 3);
    source->SetHintAvailable(true);
    Frames(8, 0.25f);
    // Reading the first hint and waiting four frames brings the index to 1, a value that a fresh
    // offer could not have.
    manager->ShowHint();
    Frames(4, 0.25f);
    ASSERT_EQ(manager->HintIndex, 1);
    qv::Ref<HintManagerState> saved = qv::As<HintManagerState>(manager->CaptureState());
    ASSERT_FALSE(saved.IsNull());
    EXPECT_EQ(saved->CurrentName->ToUtf8(), "Drawer");
    ASSERT_EQ(saved->AvailableNames->get_Count(), 1);

    manager->ClearAvailable();
    // ClearAvailable leaves the button on, so it is hidden by hand; otherwise the check after
    // loading would prove nothing.
    hud->SetHintButtonVisible(false);
    // No delay in the table gives 7.5, so finding it unchanged shows that loading does not write
    // the timer.
    manager->Timer = 7.5f;
    manager->LoadState(saved, 2);
    EXPECT_EQ(Provider(), "Drawer");
    EXPECT_EQ(manager->HintIndex, 1);
    EXPECT_TRUE(ButtonShown());
    EXPECT_EQ(manager->Timer, 7.5f);
    EXPECT_EQ(Warnings("HintManager"), 0u);
}

TEST_F(HintManagerTest, ARestoredIndexStaysWithinTheRestoredEntry)
{
    struct Case
    {
        const char* current;
        int32_t index;
        int32_t loaded;
        size_t warnings;
    };
    // The source is registered but not offered; LoadState has to find it by its saved name. Its
    // three hints allow indices from -1 to 2.
    Source("Drawer", 3);
    // Too high goes to the last hint (7 becomes 2) and too low to -1. With no current name, or one
    // that matches nothing, the index becomes -1 even where 0 or 1 would fit Drawer. Each
    // correction warns once.
    for (const Case& c : {Case{"Drawer", 7, 2, 1}, Case{"Drawer", -5, -1, 1}, Case{"Drawer", 2, 2, 0},
                          Case{nullptr, 1, -1, 1}, Case{"Gone", 0, -1, 1}})
    {
        LogLines().clear();
        qv::Ref<HintManagerState> state = qv::New<HintManagerState>();
        state->AvailableNames = qv::New<Game::HintTextList>();
        state->AvailableNames->Add(Text("Drawer"));
        // A null name among the saved ones must be passed over without stopping the load.
        state->AvailableNames->Add(nullptr);
        state->CurrentName = c.current ? Text(c.current) : nullptr;
        state->HintIndex = c.index;
        manager->LoadState(state, 2);
        EXPECT_EQ(manager->HintIndex, c.loaded) << c.index;
        EXPECT_EQ(Warnings("saved hint index"), c.warnings) << c.index;
        // The index always names a hint: reading it cannot fail.
        manager->ShowHint();
    }
}

TEST_F(HintManagerTest, TwoProvidersOfOneNameBothReturnFromOneSavedName)
{
    qv::Ref<HintSource> first = Source("Drawer", 1);
    qv::Ref<HintSource> second = Source("Drawer", 2);
    // An unrelated source is registered too, so a count of 2 shows that only matching names come
    // back.
    Source("Other", 1);
    qv::Ref<HintManagerState> state = qv::New<HintManagerState>();
    state->AvailableNames = qv::New<Game::HintTextList>();
    state->AvailableNames->Add(Text("Drawer"));
    state->CurrentName = Text("Drawer");
    manager->LoadState(state, 2);
    // One saved name brings back each provider that bears it, in the order they registered, and
    // the last match becomes current.
    ASSERT_EQ(manager->Available->get_Count(), 2);
    EXPECT_EQ(manager->Available->get_Item(0)->Provider.get(), first.get());
    EXPECT_EQ(manager->Available->get_Item(1)->Provider.get(), second.get());
    EXPECT_EQ(manager->Current->Provider.get(), second.get());
}

TEST_F(HintManagerTest, ADelayLevelOutsideTheTableTakesTheNearestEntryWithOneWarning)
{
    struct Case
    {
        int32_t level;
        float delay;
        size_t warnings;
    };
    // Level -3 takes the first entry (1 s) and level 9 the last (4 s), with one warning each; 0
    // and 2 are within the table and stay silent.
    for (const Case& c : {Case{-3, 1.0f, 1}, Case{0, 1.0f, 0}, Case{2, 4.0f, 0}, Case{9, 4.0f, 1}})
    {
        LogLines().clear();
        qv::Ref<HintSource> s = Source("Odd", 1, c.level);
        s->SetHintAvailable(true);
        EXPECT_EQ(manager->Timer, c.delay) << c.level;
        EXPECT_EQ(Warnings("delay level"), c.warnings) << c.level;
        // Withdrawn and unregistered, so that the next case's source of the same name starts with
        // an empty list.
        s->SetHintAvailable(false);
        manager->Unregister(s);
    }
}

TEST_F(HintManagerTest, TheDeveloperPageShortensDelaysListsAndTogglesTheOverlay)
{
    // The menu has to exist before the manager's Start, which hangs the hint page into it two
    // levels below the root.
    Game::DebugMenu::Create(Make("Menu"));
    ASSERT_FALSE(Game::DebugMenu::get_Instance().IsNull());
    Source("Drawer", 1)->SetHintAvailable(true);
    manager->Start();
    qv::Ref<Game::DebugMenuPage> page = manager->DebugPage;
    ASSERT_FALSE(page.IsNull());
    ASSERT_EQ(page->get_Entries()->get_Count(), 3);
    ASSERT_FALSE(page->get_Parent().IsNull());
    EXPECT_EQ(page->get_Parent()->get_Parent().get(), Game::DebugMenu::get_Instance().get());
    auto press = [&](int32_t i) { return qv::As<Game::DebugMenuItem>(page->get_Entries()->get_Item(i))->Press(); };
    // The first item cuts the delays to 1 s, here level 2 from 4 s, and also shortens the wait
    // already running from 2 s.
    EXPECT_EQ(press(0), Game::DebugMenuAction::None);
    EXPECT_EQ(manager->Delays->Data()[2], 1.0f);
    EXPECT_EQ(manager->Timer, 1.0f);
    LogLines().clear();
    EXPECT_EQ(press(1), Game::DebugMenuAction::None);
    // The listing takes two lines here, and the second names the single offered source.
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_NE(LogLines()[1].find("Drawer"), std::string::npos);
    EXPECT_EQ(press(2), Game::DebugMenuAction::Close);
    EXPECT_TRUE(HintManager::get_ShowDebugOverlay());
    // A second manager (the next scene's) finds its items on the page already.
    manager->Start();
    EXPECT_EQ(page->get_Entries()->get_Count(), 3);
    // The parent is held before the manager is destroyed, because destruction takes the page out
    // of the parent's list.
    qv::Ref<Game::DebugMenuPage> parent = page->get_Parent();
    TarvoEngine::Object::DestroyImmediate(manager->get_gameObject());
    EXPECT_FALSE(parent->get_Subpages()->Contains(page));
    // The instance is static, so it is cleared here to keep this test's pages from reaching a
    // later one.
    Game::DebugMenuPage::set_Instance(nullptr);
}
} // namespace GameTest::HintManagerSuite

namespace GameTest::HintManagerSuite
{
TEST_F(HintManagerTest, AHintSourceSavesItsActiveFlagAsAMarkedFieldAndInItsRecord)
{
    qv::Ref<HintSource> source = Source("Lamp", 1);
    source->Register(); // what the save manager's collection does
    // Both flags are turned off, so the record must hold false for each rather than a value it
    // might have by default.
    source->set_Active(false);
    source->set_enabled(false);
    qv::Ref<Game::HintSourceState> state = qv::As<Game::HintSourceState>(source->CaptureState());
    ASSERT_FALSE(state.IsNull());
    EXPECT_FALSE(state->Active);
    EXPECT_FALSE(state->Enabled);
    bool marked = false;
    // Searches by name, so the position of the field among the saved values does not matter.
    for (int32_t i = 0; i < state->fieldValues->get_Count(); ++i)
        marked = marked || state->fieldValues->get_Item(i)->name->ToUtf8() == "Active";
    EXPECT_TRUE(marked);
    // Both flags are set opposite to the record, so finding them off afterwards can only come from
    // LoadState.
    source->set_Active(true);
    source->set_enabled(true);
    source->LoadState(state, 2);
    EXPECT_FALSE(source->get_Active());
    EXPECT_FALSE(source->get_enabled());
    // A record of another type changes nothing.
    source->set_Active(true);
    source->LoadState(qv::New<HintManagerState>(), 2);
    EXPECT_TRUE(source->get_Active());
}
} // namespace GameTest::HintManagerSuite
