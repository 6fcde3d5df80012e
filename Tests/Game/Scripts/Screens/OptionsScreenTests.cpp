// The options screen and the slot's options: volume steps clamp at 0 and 10 and still count as a
// change, and reach the master and interface volumes; languages wrap both ways and are stored by
// the language manager; a stored language missing from the list shows the first and is reported;
// hints toggle the label's key and the hint manager; leaving saves only after a change, once, and
// keeps the slot's level state.
#include "Game/Objects/HintManager.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Screens/OptionsScreen.h"
#include "Game/UI/LanguageManager.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/TextManager.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/UI/UiTestSupport.h"

namespace GameTest
{
namespace
{
using Game::GameOptions;
using Game::GameProgress;
using Game::LanguageManager;
using Game::OptionsScreen;
using Game::SaveManager;
using Game::SlotRecord;
namespace L = Game::GraphRuntimeLiterals;

// Puts an options screen over slot 0 of a new game progress. The screen works on the options
// inside the current slot's record, so the tests write to that record to choose a starting state,
// call the screen's methods as its buttons would, and then read the record, the labels, the
// preferences and the save file.
class OptionsScreenTest : public AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        // A language stored by an earlier test would otherwise decide what this one shows first.
        UiPreferences().clear();
        // Takes the setter, the value to install and the value in place until now, which is put
        // back when TearDown resets it.
        m_Queries.emplace(&SetScriptingShellQueries, UiShellQueries(), GetScriptingShellQueries());
        // A failure here ends SetUp and skips the test body, but TearDown still runs, with the
        // members set further down still empty.
        ASSERT_FALSE(m_Home.Path().empty());
        m_HomeScope = std::make_unique<ScopedPlatformApplicationHome>(m_Home.Path().c_str());
        MakeTextManager();
        qv::Ref<TarvoEngine::GameObject> services = Make("Services");
        progress = Add<GameProgress>(services);
        // Awake is called by hand only where adding the component has not already made it the
        // instance; otherwise its start-up work would run twice.
        if (GameProgress::get_Instance().get() != progress.get())
            progress->Awake();
        saver = Add<SaveManager>(services);
        if (SaveManager::get_Instance().get() != saver.get())
            saver->Awake();
        hints = Add<Game::HintManager>(services);
        if (Game::HintManager::get_Instance().get() != hints.get())
            hints->Awake();
        // Showing the screen reads the options of the current slot, so a record must be stored and
        // made current before any test calls Show.
        progress->SetSlot(0, qv::New<SlotRecord>(Text("First")));
        progress->SetCurrentSlot(0);
        qv::Ref<TarvoEngine::GameObject> root = Make("Options");
        screen = Add<OptionsScreen>(root);
        screen->LanguageLabel = Add<Game::LabelWidget>(Child(root, "Language"));
        screen->VolumeLabel = Add<Game::LabelWidget>(Child(root, "Volume"));
        screen->HintsLabel = Child(root, "Hints");
        hintsText = Add<Game::LabelWidget>(screen->HintsLabel);
        hintsKey = Add<Game::LocalizeComponent>(screen->HintsLabel);
        // The screen starts switched off, so a test that finds it active knows that Show did it.
        root->SetActive(false);
    }
    void TearDown() override
    {
        // The check covers a SetUp that stopped before the text manager was made.
        if (Game::TextManager::get_IsActive())
            TarvoEngine::Object::DestroyImmediate(Game::TextManager::get_Instance()->get_gameObject());
        AudioFixture::TearDown();
        // The native text assets go last, after the manager whose language list refers to them.
        for (::TextAsset* asset : m_Assets)
            DestroySingleObject(asset);
        m_HomeScope.reset();
        m_Queries.reset();
    }
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject> parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform());
        return go;
    }
    // The object stays off until the list is filled, because the manager wakes when it is switched
    // on and must find its languages then.
    void MakeTextManager()
    {
        const char* names[] = {"English", "French", "German", "Italian", "Spanish", "Portuguese"};
        qv::Ref<TarvoEngine::GameObject> go = Make("Texts");
        go->SetActive(false);
        qv::Ref<Game::TextManager> m = Add<Game::TextManager>(go);
        m->languages = Game::TextAssetArray::New(6);
        for (int32_t i = 0; i < 6; ++i)
        {
            auto* asset = static_cast<::TextAsset*>(
                Object::Produce(::TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
            m_Assets.push_back(asset);
            asset->SetName(names[i]);
            // Each language gets the same two texts, so the hints label reads On or Off whichever
            // language is chosen.
            asset->SetScriptText(core::string("OPTIONS_HINTS_ON=On\nOPTIONS_HINTS_OFF=Off\n"));
            (*m->languages)[i] = WrapperOf<TarvoEngine::TextAsset>(asset);
        }
        go->SetActive(true);
    }
    // Writes the preference directly, past the language manager, so that a name missing from its
    // list can be stored too.
    static void Store(const char* language)
    {
        TarvoEngine::PlayerPrefs::SetString(L::LanguagePreferenceKey(), System::String::FromUtf8(language));
    }
    std::string VolumeText() const { return screen->VolumeLabel->GetText()->ToUtf8(); }
    std::string LanguageText() const { return screen->LanguageLabel->GetText()->ToUtf8(); }
    // A null key becomes readable text, so a comparison fails with a message instead of
    // dereferencing null.
    std::string HintsKey() const { return hintsKey->key.IsNull() ? "<null>" : hintsKey->key->ToUtf8(); }
    // The label shows display names while the preference holds identifiers; one index serves both
    // lists.
    static std::string Display(int32_t i) { return LanguageManager::get_DisplayNames()->Data()[i]->ToUtf8(); }
    static std::string Identifier(int32_t i) { return LanguageManager::get_Identifiers()->Data()[i]->ToUtf8(); }

    qv::Ref<GameProgress> progress;
    qv::Ref<SaveManager> saver;
    qv::Ref<Game::HintManager> hints;
    qv::Ref<OptionsScreen> screen;
    qv::Ref<Game::LocalizeComponent> hintsKey;
    qv::Ref<Game::LabelWidget> hintsText;

  private:
    TemporaryFolder m_Home;
    std::unique_ptr<ScopedPlatformApplicationHome> m_HomeScope;
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
    std::vector<::TextAsset*> m_Assets;
};

TEST_F(OptionsScreenTest, VolumeStepsClampMarkAChangeAndSetBothVolumes)
{
    Store("English");
    struct Case
    {
        int32_t start;
        bool up;
        int32_t after;
    } const cases[] = {{0, false, 0}, {10, true, 10}, {5, true, 6}, {5, false, 4}, {1, false, 0}};
    for (const Case& c : cases)
    {
        // The start volume goes into the record without the screen. Show must then read it and
        // clear the change mark that the previous row left.
        progress->get_CurrentSlot()->options->SetVolume(c.start);
        screen->Show();
        EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(screen->get_Changed());
        EXPECT_EQ(VolumeText(), std::to_string(c.start));
        c.up ? screen->VolumeUp() : screen->VolumeDown();
        EXPECT_TRUE(screen->get_Changed()) << c.start;
        EXPECT_EQ(progress->get_CurrentSlot()->options->get_Volume(), c.after) << c.start;
        EXPECT_EQ(VolumeText(), std::to_string(c.after));
        // One step is a tenth of the full volume: 5 stepped up gives 6, and both volumes must read
        // 0.6.
        EXPECT_FLOAT_EQ(TarvoEngine::AudioListener::get_volume(), float(c.after) * 0.1f) << c.start;
        EXPECT_FLOAT_EQ(Game::SceneUtil::get_SoundVolume(), float(c.after) * 0.1f) << c.start;
    }
    // The record's own setter clamps whatever it is given.
    qv::Ref<GameOptions> options = qv::New<GameOptions>();
    // New options start at full volume with hints on; other tests here count from that 10.
    EXPECT_EQ(options->get_Volume(), 10);
    EXPECT_TRUE(options->get_HintsEnabled());
    // The extremes of int32_t must end at the limits as well, so the setter may not do arithmetic
    // on the value that could overflow before it clamps.
    for (auto [in, out] : {std::pair{-5, 0}, {11, 10}, {INT32_MIN, 0}, {INT32_MAX, 10}, {7, 7}})
    {
        options->SetVolume(in);
        EXPECT_EQ(options->get_Volume(), out) << in;
    }
}

TEST_F(OptionsScreenTest, LanguagesWrapBothWaysAndAreStored)
{
    FailedAsserts asserts;
    const int32_t last = LanguageManager::kLanguageCount - 1;
    // Starting on the last language makes the first step the wrap: last to 0, back to last, then
    // to last - 1 without a wrap.
    Store(Identifier(last).c_str());
    screen->Show();
    EXPECT_EQ(screen->get_LanguageIndex(), last);
    EXPECT_EQ(LanguageText(), Display(last));
    screen->NextLanguage();
    EXPECT_EQ(screen->get_LanguageIndex(), 0);
    EXPECT_EQ(LanguageText(), Display(0));
    EXPECT_EQ(LanguageManager::GetStoredLanguage()->ToUtf8(), Identifier(0));
    // The choice must reach the running text manager as well as the preference.
    EXPECT_EQ(Game::TextManager::get_Instance()->get_CurrentLanguage()->ToUtf8(), Identifier(0));
    screen->PreviousLanguage();
    EXPECT_EQ(screen->get_LanguageIndex(), last);
    EXPECT_EQ(LanguageManager::GetStoredLanguage()->ToUtf8(), Identifier(last));
    screen->PreviousLanguage();
    EXPECT_EQ(LanguageText(), Display(last - 1));
    EXPECT_FALSE(screen->get_Changed()) << "the language manager stores the language itself";
    EXPECT_TRUE(asserts.empty());
}

TEST_F(OptionsScreenTest, AStoredLanguageMissingFromTheListShowsTheFirstAndIsReported)
{
    for (const char* stored : {"Klingon", ""})
    {
        // Declared inside the loop, so each stored value starts with no reports and must cause
        // exactly one.
        FailedAsserts asserts;
        Store(stored);
        screen->Show();
        EXPECT_EQ(screen->get_LanguageIndex(), 0) << stored;
        EXPECT_EQ(LanguageText(), Display(0));
        ASSERT_EQ(asserts.size(), 1u) << stored;
        // The report has to name the value: its fixed text is followed directly by the stored
        // language.
        EXPECT_NE(asserts[0].find(L::OptionsUnknownLanguage()->ToUtf8() + stored), std::string::npos);
        // The step counts from the fallback index 0 and so lands on 1. It also stores a valid
        // language, which the next round overwrites.
        screen->NextLanguage();
        EXPECT_EQ(LanguageText(), Display(1));
    }
}

TEST_F(OptionsScreenTest, HintsToggleTheLabelKeyAndTheHintManager)
{
    Store("English");
    FailedAsserts asserts;
    screen->Show();
    EXPECT_EQ(HintsKey(), L::OptionsHintsOnKey()->ToUtf8());
    screen->ToggleHints();
    EXPECT_TRUE(screen->get_Changed());
    EXPECT_FALSE(progress->get_CurrentSlot()->options->get_HintsEnabled());
    EXPECT_FALSE(hints->get_HintButtonEnabled());
    EXPECT_EQ(HintsKey(), L::OptionsHintsOffKey()->ToUtf8());
    // The word comes from the text assets through the key, so this shows that the label was
    // refreshed and not just given a new key.
    EXPECT_EQ(hintsText->GetText()->ToUtf8(), "Off");
    screen->ToggleHints();
    EXPECT_TRUE(hints->get_HintButtonEnabled());
    EXPECT_EQ(HintsKey(), L::OptionsHintsOnKey()->ToUtf8());
    EXPECT_EQ(hintsText->GetText()->ToUtf8(), "On");
    EXPECT_TRUE(asserts.empty());
    // A hints label without its localize component is reported; the screen still works.
    TarvoEngine::Object::DestroyImmediate(hintsKey);
    screen->Show();
    // The list was still empty before this Show, so the one report comes from the missing
    // component.
    EXPECT_EQ(asserts.size(), 1u);
    screen->VolumeDown();
    EXPECT_EQ(VolumeText(), "9");
}

TEST_F(OptionsScreenTest, LeavingSavesOnlyAfterAChangeOnceAndKeepsTheLevelState)
{
    Store("English");
    const std::string path = SaveManager::GetLocalSlotPath(0);
    auto level = qv::New<Game::LevelStateDocument>();
    level->levelName = Text("Cellar");
    std::string error;
    // Puts a file on disk with the default volume of 10 and a level state that the progress in
    // memory was never given.
    ASSERT_TRUE(SaveManager::WriteSaveFile(path, progress->get_CurrentSlot()->Clone(), level, error)) << error;
    // Reads the file, not the record in memory. The -1 for missing options lies outside 0 to 10
    // and so matches no real volume. EXPECT is used because ASSERT needs a function that returns
    // void.
    auto readVolume = [&]
    {
        qv::Ref<SlotRecord> read;
        EXPECT_EQ(SaveManager::TryReadProgress(path, read), SaveManager::kReadOk);
        return read.IsNull() || read->options.IsNull() ? -1 : read->options->get_Volume();
    };
    // Unchanged, and a language change only: nothing is written.
    screen->Show();
    screen->NextLanguage();
    screen->SaveIfChanged();
    // The 3 exists in memory only: if the screen saved without a change of its own, the file would
    // read 3 instead of 10.
    progress->get_CurrentSlot()->options->SetVolume(3); // not through the screen
    screen->SaveIfChanged();
    EXPECT_EQ(readVolume(), 10);
    // Changed: the slot is written now, with its level state kept.
    screen->Show();
    // Steps from the 3 set above to 2, the value that must then be in the file.
    screen->VolumeDown();
    screen->SaveIfChanged();
    EXPECT_EQ(readVolume(), 2);
    // Only the old file held the level state, so the save must have carried it over when it
    // rewrote the slot.
    qv::Ref<Game::LevelStateDocument> kept = SaveManager::LoadLevelStateFile(path);
    ASSERT_FALSE(kept.IsNull());
    EXPECT_EQ(kept->levelName->ToUtf8(), "Cellar");
    // Showing again forgets the change.
    screen->Show();
    // Again a value that only a wrong save would bring into the file, which must stay at 2.
    progress->get_CurrentSlot()->options->SetVolume(6);
    screen->SaveIfChanged();
    EXPECT_EQ(readVolume(), 2);
}

TEST_F(OptionsScreenTest, ASlotWithoutOptionsGetsTheDefaults)
{
    Store("English");
    progress->get_CurrentSlot()->options = nullptr; // as a file without them reads
    screen->Show();
    ASSERT_FALSE(progress->get_CurrentSlot()->options.IsNull());
    // The screen must work on the very object it put into the slot. With a copy, its steps would
    // change options that the slot never saves.
    EXPECT_EQ(screen->get_Options().get(), progress->get_CurrentSlot()->options.get());
    EXPECT_EQ(VolumeText(), "10");
}
} // namespace
} // namespace GameTest
