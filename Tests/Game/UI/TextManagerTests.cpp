// Localised text: the line reader (CRLF, control bytes, "a=b=c", lines without a key or a value, a
// later key winning, bytes that are not UTF-8), the text manager (key + suffix first, a same-language
// set that reloads nothing, the relocalise message, the longest-text test language) and the language
// choice (the stored language, the system language's mapping, LanguageChanged, the developer menu).
#include "Game/Core/DebugMenu.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/LanguageManager.h"
#include "Game/UI/TextLineReader.h"
#include "Game/UI/TextManager.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/UI/UiTestSupport.h"

#include <optional>

namespace GameTest
{
namespace
{
using Game::LanguageManager;
using Game::TextLineReader;
using Game::TextManager;

// Follows localised text from raw bytes to the language the player sees: bytes are split into
// lines, lines become a key table, the text manager looks keys up in it, and the language manager
// picks which table to load. The fixtures build on each other in the same order, the last one also
// replacing the system language the shell reports. One text manager serves as the shared instance,
// so it is destroyed between tests and between language cases. A manager must have its languages
// before it wakes, because waking loads the first of them.
std::string ReadAll(const std::string& bytes)
{
    qv::Ref<qv::Array<uint8_t>> a = qv::Array<uint8_t>::New(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), a->Data());
    qv::Ref<TextLineReader> reader = qv::New<TextLineReader>(a);
    std::string out;
    // Null marks the end of the input. An empty line, if one were returned, would add a lone bar
    // to the result, so the expected strings also show that blank lines are dropped.
    for (qv::Ref<System::String> line = reader->ReadLine(); !line.IsNull(); line = reader->ReadLine())
        out += line->ToUtf8() + "|";
    return out;
}

class TextReaderTest : public UiFixture
{
  protected:
    // The marker for an absent key keeps "not in the table" apart from "present with an empty
    // value".
    static std::string Value(const qv::Ref<Game::TextTable>& table, const char* key)
    {
        qv::Ref<System::String> v;
        return table->TryGetValue(Text(key), v) ? v->ToUtf8() : "<none>";
    }
};

TEST_F(TextReaderTest, LinesSkipControlBytesAndCrLfReadsAsLf)
{
    EXPECT_EQ(ReadAll("one\r\ntwo\r\n\r\nthree"), ReadAll("one\ntwo\n\nthree"));
    EXPECT_EQ(ReadAll("one\r\ntwo\r\n\r\nthree"), "one|two|three|");
    // Tab and the byte 1 vanish even in front of text, but a space is not a control byte, so the
    // indentation survives. Trimming happens later, when a line is split into key and value.
    EXPECT_EQ(ReadAll("\n\n\t\x01  indented\n"), "  indented|") << "control bytes skipped, spaces kept";
    EXPECT_EQ(ReadAll(""), "");
    // The typed null reference selects the text asset constructor. A reader made from it behaves
    // like one with no bytes: nothing more to read and a null line, without raising.
    qv::Ref<TextLineReader> empty = qv::New<TextLineReader>(qv::Ref<TarvoEngine::TextAsset>());
    EXPECT_FALSE(empty->get_HasMore());
    EXPECT_TRUE(empty->ReadLine().IsNull());
}

TEST_F(TextReaderTest, KeyValueLines)
{
    // A line is split at its first equals sign, so "a" receives "b=c". Spaces round the key and
    // the value are trimmed, and the two characters backslash and n inside a value turn into a
    // real line break.
    qv::Ref<Game::TextTable> table = qv::New<TextLineReader>(Bytes("a=b=c\r\n"
                                                                   "=x\n"
                                                                   "y=\n"
                                                                   "noequals\n"
                                                                   "// c=comment\n"
                                                                   "\t  key  =  spaced value \n"
                                                                   "twice=first\n"
                                                                   "twice=second\n"
                                                                   "lines=one\\ntwo\n"))
                                         ->ReadKeyValues();
    EXPECT_EQ(Value(table, "a"), "b=c");
    EXPECT_EQ(Value(table, ""), "<none>") << "=x is skipped";
    EXPECT_EQ(Value(table, "x"), "<none>");
    EXPECT_EQ(Value(table, "y"), "<none>") << "y= is skipped";
    EXPECT_EQ(Value(table, "// c"), "<none>");
    EXPECT_EQ(Value(table, "key"), "spaced value");
    EXPECT_EQ(Value(table, "twice"), "second") << "a later key wins";
    EXPECT_EQ(Value(table, "lines"), "one\ntwo");
    // The keys left are a, key, twice and lines. The repeated key counts once, and the comment
    // line, the line without an equals sign and the two half-empty ones add nothing.
    EXPECT_EQ(table->get_Count(), 4);
}

TEST_F(TextReaderTest, BytesThatAreNotUtf8DecodeToReplacementCharactersWithinTheBuffer)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    // A sequence cut short after a valid start gives one replacement character, as in e2 82. Bytes
    // that can never form a character give one each: two for the overlong c0 af, three for the
    // surrogate ed a0 80, four for f4 90 80 80, which lies above the Unicode range. After a broken
    // start, decoding resumes at the next byte, so the bracket in e2 28 a1 is kept.
    for (const Case& c :
         {Case{"h\xc3\xa9llo", u"h\u00e9llo"}, Case{"\xff", u"\ufffd"}, Case{"a\xc3", u"a\ufffd"},
          Case{"\xe2\x82", u"\ufffd"}, Case{"\xc0\xaf", u"\ufffd\ufffd"}, Case{"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
          Case{"\xf0\x9f\x98\x80", u"\U0001F600"}, Case{"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
          Case{"\xe2\x28\xa1", u"\ufffd(\ufffd"}})
    {
        // The bytes sit at the end of an array, so a read past them would leave it (ASan).
        qv::Ref<qv::Array<uint8_t>> a = Bytes("xx" + c.bytes);
        EXPECT_TRUE(TextLineReader::Decode(a, 2, int32_t(c.bytes.size()))->View() == c.text) << c.bytes.size();
    }
    // Start 2 plus count 2 reaches 4 in an array of 3 bytes, so the range is refused before
    // decoding.
    EXPECT_EQ(RaisedBy([&] { TextLineReader::Decode(Bytes("abc"), 2, 2); }), "ArgumentOutOfRangeException");
    // A bad byte does not cost the line: the reader returns it with the replacement character,
    // which is ef bf bd in UTF-8.
    EXPECT_EQ(ReadAll("k\xff=v\n"), "k\xef\xbf\xbd=v|");
}

class TextManagerTest : public UiFixture
{
  protected:
    // The active check comes first because asking for the instance creates one when there is none.
    void TearDown() override
    {
        // The instance is the test's: a later test starts without one.
        if (TextManager::get_IsActive())
            TarvoEngine::Object::DestroyImmediate(TextManager::get_Instance()->get_gameObject());
        UiFixture::TearDown();
    }
    // A manager (not yet awake: the languages are set first) with the assets in that order.
    qv::Ref<TextManager> Manager(std::initializer_list<qv::Ref<TarvoEngine::TextAsset>> assets)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Texts");
        // Adding a component to an inactive object puts off its Awake, which leaves time to fill
        // the language array. Switching the object on then runs Awake with the array in place.
        go->SetActive(false);
        qv::Ref<TextManager> m = Add<TextManager>(go);
        m->languages = Game::TextAssetArray::New(int32_t(assets.size()));
        int32_t i = 0;
        for (const auto& a : assets)
            (*m->languages)[i++] = a;
        go->SetActive(true);
        return m;
    }
    std::string Get(const qv::Ref<TextManager>& m, const char* key) { return m->GetText(Text(key))->ToUtf8(); }
    // Builds the key that a lookup tries first, from the same literal the code under test uses, so
    // the test does not depend on its text.
    static std::string Suffixed(const char* key)
    {
        return std::string(key) + Game::GraphRuntimeLiterals::TextKeySuffix()->ToUtf8();
    }
};

TEST_F(TextManagerTest, LookupTriesTheSuffixedKeyThenThePlainKeyThenAnswersTheKey)
{
    // "both" exists in two forms and must yield the suffixed one; "plain" has no suffixed form and
    // falls back. A key found in neither form is returned as its own text, while a null key
    // raises.
    qv::Ref<TextManager> m =
        Manager({Asset("English", "both=plain\n" + Suffixed("both") + "=suffixed\nplain=only plain\n")});
    EXPECT_EQ(m->get_CurrentLanguage()->ToUtf8(), "English") << "Awake loads the first language";
    EXPECT_EQ(TextManager::get_Instance(), m);
    EXPECT_EQ(Get(m, "both"), "suffixed");
    EXPECT_EQ(Get(m, "plain"), "only plain");
    EXPECT_EQ(Get(m, "unknown"), "unknown");
    EXPECT_EQ(TextManager::Localize(Text("plain"))->ToUtf8(), "only plain");
    EXPECT_EQ(RaisedBy([&] { m->GetText(nullptr); }), "ArgumentNullException");
}

TEST_F(TextManagerTest, SettingALanguageLoadsItsAssetOnceAndTellsEveryObject)
{
    qv::Ref<TextManager> m = Manager({Asset("English", "hi=Hello\n"), Asset("French", "hi=Bonjour\n")});
    // The probe is added after the manager has woken, so the load of English is not counted and
    // the single call below belongs to French.
    qv::Ref<LocalizeProbe> probe = Add<LocalizeProbe>(Make("Label"));
    m->set_CurrentLanguage(Text("French"));
    EXPECT_EQ(Get(m, "hi"), "Bonjour");
    ASSERT_EQ(probe->calls, 1);
    EXPECT_EQ(probe->last, qv::Ref<System::Object>(m)) << "the manager is the argument";
    // The table is kept to compare by identity: a reload that produced equal contents in a new
    // table would still fail the check.
    qv::Ref<Game::TextTable> loaded = m->get_Table();
    m->set_CurrentLanguage(Text("French"));
    EXPECT_EQ(m->get_Table(), loaded) << "the same language again reloads nothing";
    EXPECT_EQ(probe->calls, 1) << "and announces nothing";
    // A name with no matching asset empties the table, so each lookup answers with its key. The
    // current language keeps its old value while startingLanguage takes the requested one.
    m->set_CurrentLanguage(Text("Klingon"));
    EXPECT_EQ(Get(m, "hi"), "hi") << "an unknown language leaves an empty table";
    EXPECT_EQ(m->get_CurrentLanguage()->ToUtf8(), "French") << "the current language stays";
    EXPECT_EQ(m->startingLanguage->ToUtf8(), "Klingon");
}

TEST_F(TextManagerTest, TheTestLanguageShowsEachKeysLongestTextTheEarlierOnATie)
{
    // The null entry in the middle must be skipped, not read. For "a", 11 characters beat 5; for
    // "b" both texts have 4, and the earlier asset keeps its place. Keys found in a single
    // language are taken as they are, so the result is the union of all tables.
    qv::Ref<TextManager> m = Manager({Asset("English", "a=short\nb=tie1\nc=only english\n"), nullptr,
                                      Asset("German", "a=much longer\nb=tie2\nd=nur deutsch\n")});
    m->LoadLongest();
    EXPECT_EQ(m->get_CurrentLanguage(), Game::GraphRuntimeLiterals::TestLanguage());
    EXPECT_EQ(Get(m, "a"), "much longer");
    EXPECT_EQ(Get(m, "b"), "tie1");
    EXPECT_EQ(Get(m, "c"), "only english");
    EXPECT_EQ(Get(m, "d"), "nur deutsch");
}

TEST_F(TextManagerTest, TheInstanceIsMadeOnDemandAndASecondManagerRemovesItself)
{
    // Asking whether an instance is active does not create one, whereas the next line does. The
    // order matters: after get_Instance this check could no longer hold.
    EXPECT_FALSE(TextManager::get_IsActive());
    qv::Ref<TextManager> made = TextManager::get_Instance();
    ASSERT_FALSE(made.IsNull());
    EXPECT_TRUE(TextManager::get_IsActive());
    EXPECT_EQ(made->get_gameObject()->get_name()->ToUtf8(), Game::GraphRuntimeLiterals::TextManagerObject()->ToUtf8());
    // The manager made on demand has no language assets, so a lookup finds no entry and returns
    // the key.
    EXPECT_EQ(TextManager::Localize(Text("key"))->ToUtf8(), "key");
    qv::Ref<TarvoEngine::GameObject> second = Make("Second");
    Add<TextManager>(second);
    EXPECT_EQ(TextManager::get_Instance(), made);
}

// The device language the shell reports, for one scope.
int32_t g_TestSystemLanguage = 42;
// A plain function, so that its address fits the query table. It reads the global at the time of
// the call, which lets a test change the reported language by assignment after the table is
// installed.
int32_t TestSystemLanguage()
{
    return g_TestSystemLanguage;
}

class LanguageManagerTest : public TextManagerTest
{
  protected:
    void SetUp() override
    {
        TextManagerTest::SetUp();
        // Starts from a copy of the current queries and replaces one entry, so the shell's other
        // answers stay as they were.
        ScriptingShellQueries queries = GetScriptingShellQueries();
        queries.systemLanguage = &TestSystemLanguage;
        // The optional delays the override until set-up has run. The last argument is the table in
        // force now, which is put back when the guard is destroyed.
        m_Queries.emplace(&SetScriptingShellQueries, queries, GetScriptingShellQueries());
    }
    void TearDown() override
    {
        // The real queries are restored first, before the manager and the fixture's objects are
        // torn down.
        m_Queries.reset();
        TextManagerTest::TearDown();
    }
    qv::Ref<TextManager> SixLanguages()
    {
        return Manager({Asset("English", "hi=Hello\n"), Asset("French", "hi=Bonjour\n"), Asset("German", "hi=Hallo\n"),
                        Asset("Italian", "hi=Ciao\n"), Asset("Spanish", "hi=Hola\n"), Asset("Portuguese", "hi=Ola\n")});
    }
    static std::string Stored() { return LanguageManager::GetStoredLanguage()->ToUtf8(); }
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
};

TEST_F(LanguageManagerTest, TheSystemLanguageChoosesWhenNothingValidIsStored)
{
    using SL = TarvoEngine::SystemLanguage;
    struct Case
    {
        SL system;
        const char* language;
    };
    EXPECT_EQ(Stored(), "");
    for (const Case& c : {Case{SL::Catalan, "Spanish"}, Case{SL::Spanish, "Spanish"}, Case{SL::English, "English"},
                          Case{SL::Japanese, "English"}, Case{SL::German, "German"}, Case{SL::Unknown, "English"},
                          Case{SL::Portuguese, "Portuguese"}})
    {
        // A fresh manager is needed for each case, and it is destroyed at the end of the round;
        // otherwise the next one would be a second manager and not become the instance.
        qv::Ref<TextManager> m = SixLanguages();
        g_TestSystemLanguage = int32_t(c.system);
        // Written anew in every round because Init replaces it with the language it chose. Without
        // this the second case would find a valid stored language and ignore the system's.
        TarvoEngine::PlayerPrefs::SetString(Game::GraphRuntimeLiterals::LanguagePreferenceKey(), Text("Klingon"));
        LanguageManager::Init();
        EXPECT_EQ(m->get_CurrentLanguage()->ToUtf8(), c.language) << int32_t(c.system);
        EXPECT_EQ(Stored(), c.language) << "a stored language not in the list is overwritten";
        TarvoEngine::Object::DestroyImmediate(m->get_gameObject());
    }
    qv::Ref<TextManager> m = SixLanguages();
    // System and store disagree here on purpose: French would give "Bonjour", so "Ciao" can only
    // come from the stored Italian.
    g_TestSystemLanguage = int32_t(SL::French);
    TarvoEngine::PlayerPrefs::SetString(Game::GraphRuntimeLiterals::LanguagePreferenceKey(), Text("Italian"));
    LanguageManager::Init();
    EXPECT_EQ(Get(m, "hi"), "Ciao") << "a stored language in the list wins";
    EXPECT_EQ(Stored(), "Italian");
}

TEST_F(LanguageManagerTest, AManagerMadeOnDemandHasNoListAndTakesTheSystemLanguage)
{
    g_TestSystemLanguage = int32_t(TarvoEngine::SystemLanguage::German);
    TarvoEngine::PlayerPrefs::SetString(Game::GraphRuntimeLiterals::LanguagePreferenceKey(), Text("Italian"));
    // This call also creates the manager that Init will use. With a null list the stored Italian
    // cannot be matched to an asset, so it is treated as invalid and the system's German replaces
    // it.
    ASSERT_TRUE(TextManager::get_Instance()->languages.IsNull());
    EXPECT_NO_THROW(LanguageManager::Init());
    EXPECT_EQ(Stored(), "German");
}

TEST_F(LanguageManagerTest, SetLanguageStoresAndAnnouncesOnce)
{
    qv::Ref<TextManager> m = SixLanguages();
    qv::Ref<LocalizeProbe> probe = Add<LocalizeProbe>(Make("Label"));
    int changed = 0;
    // The delegate is kept in a variable because the same one has to be handed over again to be
    // removed.
    qv::Ref<LanguageManager::Handler> handler =
        qv::MakeDelegateFromLambda<LanguageManager::Handler>([&changed] { ++changed; });
    LanguageManager::add_LanguageChanged(handler);
    LanguageManager::SetLanguage(Text("German"));
    LanguageManager::remove_LanguageChanged(handler);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(probe->calls, 1) << "OnLocalize reached the component";
    EXPECT_EQ(Get(m, "hi"), "Hallo");
    EXPECT_EQ(Stored(), "German");
    // The language does change again, but the counter stays at 1, which shows that the removal
    // took effect.
    LanguageManager::SetLanguage(Text("Spanish"));
    EXPECT_EQ(changed, 1) << "removed";
    EXPECT_EQ(LanguageManager::get_Identifiers()->Length(), 6);
    EXPECT_EQ((*LanguageManager::get_Identifiers())[0], (*LanguageManager::get_DisplayNames())[0]);
}

TEST_F(LanguageManagerTest, TheDeveloperMenuGetsOneItemPerLanguageAndTheTestLanguage)
{
    qv::Ref<TextManager> m = SixLanguages();
    Game::DebugMenu::Create(Make("Menu"));
    LanguageManager::AddDebugMenuItems();
    qv::Ref<Game::DebugMenuPage> page = Game::DebugMenu::get_Instance()
                                            ->FindPage(Game::GraphRuntimeLiterals::LanguageMenuRoot())
                                            ->FindPage(Game::GraphRuntimeLiterals::LanguageMenuPage());
    ASSERT_FALSE(page.IsNull());
    // Six languages and the test language make seven entries. The test language is last, at index
    // 6, which is how it is pressed below.
    ASSERT_EQ(page->get_Entries()->get_Count(), 7);
    int changed = 0;
    qv::Ref<LanguageManager::Handler> handler =
        qv::MakeDelegateFromLambda<LanguageManager::Handler>([&changed] { ++changed; });
    LanguageManager::add_LanguageChanged(handler);
    auto item = qv::Cast<Game::DebugMenuItem>(page->FindItem(Text("Italian")));
    EXPECT_EQ(item->Press(), Game::DebugMenuAction::Close);
    EXPECT_EQ(Get(m, "hi"), "Ciao");
    qv::Cast<Game::DebugMenuItem>(page->get_Entries()->get_Item(6))->Press();
    EXPECT_EQ(m->get_CurrentLanguage(), Game::GraphRuntimeLiterals::TestLanguage());
    LanguageManager::remove_LanguageChanged(handler);
    // One announcement for Italian and one for the test language: choosing the longest texts
    // raises the event just as a real language does.
    EXPECT_EQ(changed, 2);
    // A second registration keeps one item per name (the duplicate is asserted and dropped).
    Game::GameDebug::SetEnabled(false);
    LanguageManager::AddDebugMenuItems();
    Game::GameDebug::SetEnabled(true);
    EXPECT_EQ(page->get_Entries()->get_Count(), 7);
    // The menu instance is static and would outlast this test, so it is cleared here.
    Game::DebugMenuPage::set_Instance(nullptr);
}
} // namespace
} // namespace GameTest
