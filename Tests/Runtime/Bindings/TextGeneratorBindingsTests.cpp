// The managed text generator: the cache (counted at the native block), settings cleaning for a
// font that is not dynamic, the missing font, the lazy result lists, the preferred sizes, and the
// native block freed once (Dispose, a second Dispose, the finalizer, and calls afterwards).
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <functional>
#include <string>

using TarvoEngine::TextGenerationSettings;

namespace
{
// Fixture for the text generator tests. StaticFont builds a font from hand-set metrics, Settings
// makes a complete request for it, and the Mark and Generated pair tells whether a later call
// reached the native generator or was answered from the managed cache. The null graphics device
// stays installed for the whole life of a test.
class ManagedTextGenerators : public QueryFixture
{
  protected:
    // A static font of size 20 whose one glyph 'a' is 10 wide.
    qv::Ref<TarvoEngine::Font> StaticFont()
    {
        Font* font =
            Keep(static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault)));
        // The defaults go in first, so the metrics assigned below have the last word.
        font->ResetDefaults();
        font->m_FontSize = 20;
        font->m_LineSpacing = 20.0f;
        // The ascent of 16 and the descent of -4 span 20 units, matching the font size and line
        // spacing set above.
        font->GetImpl().m_Ascent = 16.0f;
        font->GetImpl().m_Descent = -4.0f;
        ::CharacterInfo a;
        a.index = 'a';
        a.uv = {0.0f, 0.0f, 0.25f, 0.25f};
        a.vert = {0.0f, 12.0f, 10.0f, -12.0f};
        // The advance sets the measurements the tests expect: four of these glyphs measure 4 * 10
        // = 40, and neighbouring cursors stand 10 apart.
        a.advance = 10.0f;
        font->GetImpl().m_CharacterRects.push_back(a);
        // The glyph was pushed straight into the vector, so the lookup cache has to be rebuilt
        // after that step.
        font->RebuildCharacterCache();
        return qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(font));
    }
    static TextGenerationSettings Settings(qv::Ref<TarvoEngine::Font> font)
    {
        // Value-initialised, so the overflow modes start at 0. The preferred size test relies on
        // this when it checks that the caller's copy was not changed.
        TextGenerationSettings s{};
        s.font = font;
        s.color = TarvoEngine::Color{1, 1, 1, 1};
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.generationExtents = TarvoEngine::Vector2{200, 60};
        s.pivot = TarvoEngine::Vector2{0.5f, 0.5f};
        return s;
    }
    // Marks the native block: a population overwrites the mark, a cached answer keeps it.
    static ::TextGenerator& Native(const qv::Ref<TarvoEngine::TextGenerator>& g)
    {
        // Valid only before Dispose. Afterwards the handle is 0 and there is no block to refer to.
        return *reinterpret_cast<::TextGenerator*>(g->GetNativeOperation());
    }
    // A negative size cannot be mistaken for a real layout, because Settings asks for extents of
    // 200 by 60. Generated looks at x alone, which is enough since Mark writes both.
    static void Mark(const qv::Ref<TarvoEngine::TextGenerator>& g) { Native(g).m_RectSize = Vector2f(-1.0f, -1.0f); }
    static bool Generated(const qv::Ref<TarvoEngine::TextGenerator>& g) { return Native(g).m_RectSize.x != -1.0f; }
    static qv::Ref<System::String> Text(const char* s) { return System::String::FromUtf8(s); }

    GfxDeviceNull m_Device;
    // Declared after m_Device on purpose: members are destroyed in reverse order, so the scope
    // ends while the device it installed still exists.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
};
} // namespace

// Each row fills a new generator with "aaa", marks the block, applies one change and asks again.
// The mark must survive when the change does not count as a new request and be gone when it does.
TEST_F(ManagedTextGenerators, EqualStringAndSettingsGenerateOnce)
{
    qv::Ref<TarvoEngine::Font> font = StaticFont();
    // Static, so that the lambda in the table can name it without a capture.
    static qv::Ref<TarvoEngine::Font> s_Other;
    s_Other = StaticFont();
    struct Case
    {
        const char* change;
        std::function<void(TextGenerationSettings&)> apply;
        const char* text;
        bool generates;
    };
    // The first three rows must hit the cache: generateOutOfBounds takes no part in the
    // comparison, and colours are compared with a tolerance, so 0.9999999 equals 1 while 0.5 does
    // not.
    const Case cases[] = {
        {"nothing", [](TextGenerationSettings&) {}, "aaa", false},
        {"generateOutOfBounds", [](TextGenerationSettings& s) { s.generateOutOfBounds = true; }, "aaa", false},
        {"a colour within Approximately", [](TextGenerationSettings& s) { s.color.r = 0.9999999f; }, "aaa", false},
        {"the string", [](TextGenerationSettings&) {}, "aab", true},
        {"a colour", [](TextGenerationSettings& s) { s.color.g = 0.5f; }, "aaa", true},
        {"the anchor", [](TextGenerationSettings& s) { s.textAnchor = TarvoEngine::TextAnchor::LowerRight; }, "aaa",
         true},
        {"the extents", [](TextGenerationSettings& s) { s.generationExtents.x = 201.0f; }, "aaa", true},
        {"the pivot", [](TextGenerationSettings& s) { s.pivot.y = 0.0f; }, "aaa", true},
        {"the font", [](TextGenerationSettings& s) { s.font = s_Other; }, "aaa", true},
        {"rich text", [](TextGenerationSettings& s) { s.richText = true; }, "aaa", true},
        {"the overflow", [](TextGenerationSettings& s) { s.horizontalOverflow = 1; }, "aaa", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        qv::Ref<TarvoEngine::TextGenerator> g = qv::New<TarvoEngine::TextGenerator>();
        TextGenerationSettings settings = Settings(font);
        ASSERT_TRUE(g->Populate(Text("aaa"), settings));
        EXPECT_EQ(g->get_characterCount(), 4) << "three characters and the end cursor";
        Mark(g);
        c.apply(settings);
        // The first request went through Populate and this one goes through PopulateWithError, so
        // the rows also show that both use one cache.
        g->PopulateWithError(Text(c.text), settings);
        EXPECT_EQ(Generated(g), c.generates);
        g->Dispose();
    }
    // A static outlives the test, so the reference to the second font is dropped by hand.
    s_Other = nullptr;
    qv::Ref<TarvoEngine::TextGenerator> g = qv::New<TarvoEngine::TextGenerator>();
    g->Populate(Text("aaa"), Settings(font));
    Mark(g);
    // The same string and settings would be a cache hit, as the "nothing" row shows, so only
    // Invalidate can explain a new population.
    g->Invalidate();
    g->Populate(Text("aaa"), Settings(font));
    EXPECT_TRUE(Generated(g)) << "Invalidate drops the cache";
}

TEST_F(ManagedTextGenerators, AStaticFontWarnsOnceGeneratesAtItsOwnSizeAndKeepsTheRequest)
{
    qv::Ref<TarvoEngine::Font> font = StaticFont();
    qv::Ref<TarvoEngine::TextGenerator> g = qv::New<TarvoEngine::TextGenerator>();
    TextGenerationSettings settings = Settings(font);
    settings.fontSize = 12;
    ConsoleCapture console;
    EXPECT_TRUE(g->Populate(Text("a"), settings));
    EXPECT_EQ(console.Count("is not dynamic"), 1) << console.Text();
    // The cache keeps the request as the caller made it, not the cleaned version. Otherwise the
    // next request for size 12 would compare unequal, generate again and repeat the warning.
    EXPECT_EQ(g->GetLastSettings().fontSize, 12);
    ASSERT_EQ(g->get_characters()->Count(), 2) << "the character and the end cursor";
    // Scaled to the requested size the width would be 10 * 12 / 20 = 6.
    EXPECT_EQ(g->get_characters()->get_Item(0).charWidth, 10.0f) << "laid out at the font's size 20";
    g->Populate(Text("a"), settings);
    EXPECT_EQ(console.Count("is not dynamic"), 1) << "the cached answer warns nothing";

    // The changed settings miss the cache, and a size of 0 leaves best fit as the only thing to
    // warn about.
    settings.fontSize = 0;
    settings.resizeTextForBestFit = true;
    g->Populate(Text("a"), settings);
    EXPECT_EQ(console.Count("BestFit is only supported for dynamic fonts"), 1) << console.Text();
}

TEST_F(ManagedTextGenerators, WithoutAFontNothingReachesTheEngine)
{
    qv::Ref<TarvoEngine::TextGenerator> g = qv::New<TarvoEngine::TextGenerator>();
    Mark(g);
    // The missing font is reported through the error value, and the mark placed on the unused
    // block survives because the native generator is not called.
    EXPECT_EQ(g->PopulateWithError(Text("aaa"), Settings(nullptr)), 4);
    EXPECT_FALSE(Generated(g));
    EXPECT_FALSE(g->Populate(Text("aaa"), Settings(nullptr)));
    EXPECT_EQ(g->get_characterCount(), 0);
    // The visible count is the character count less the end cursor: 3 - 1 = 2 for "aa" in the next
    // test, and 0 - 1 = -1 here, with no clamp at zero.
    EXPECT_EQ(g->get_characterCountVisible(), -1);
    EXPECT_EQ(g->get_lineCount(), 0);
}

TEST_F(ManagedTextGenerators, ResultListsAreTheSameObjectsFilledOncePerPopulation)
{
    qv::Ref<TarvoEngine::Font> font = StaticFont();
    qv::Ref<TarvoEngine::TextGenerator> g = TarvoEngine::TextGenerator::Create(2);
    ASSERT_TRUE(g->Populate(Text("aa"), Settings(font)));
    auto verts = g->get_verts();
    // Two characters and the end cursor make 3 * 4 = 12 vertices.
    ASSERT_EQ(verts->Count(), 12) << "four per character and the end cursor";
    EXPECT_EQ(g->get_characterCountVisible(), 2);
    const int32_t version = verts->_version;
    // Written straight into the backing array, which leaves the version alone. A second fill would
    // overwrite the value and raise the version.
    verts->_items->Data()[0].position.x = 1234.0f;
    EXPECT_EQ(g->get_verts().get(), verts.get());
    EXPECT_EQ(g->get_verts()->get_Item(0).position.x, 1234.0f) << "read twice, filled once";
    EXPECT_EQ(verts->_version, version);

    // A new population makes the list stale but keeps the object, so a caller holding it sees the
    // new content: (3 + 1) * 4 = 16 vertices.
    ASSERT_TRUE(g->Populate(Text("aaa"), Settings(font)));
    EXPECT_EQ(g->get_verts().get(), verts.get());
    EXPECT_EQ(verts->Count(), 16);
    EXPECT_NE(verts->get_Item(0).position.x, 1234.0f);
    // Exactly one more fill, made by the first read after the population.
    EXPECT_EQ(verts->_version, version + 1);
    ASSERT_EQ(g->get_lines()->Count(), 1);
    EXPECT_EQ(g->get_lines()->get_Item(0).startCharIdx, 0);

    // The writers: a new array only when the list's is too short; size and version follow.
    auto lines = qv::New<System::Collections::Generic::List<TarvoEngine::UILineInfo>>(5);
    // Kept only to compare identity: five slots are enough for one line, so the array must be
    // reused.
    auto* items = lines->_items.get();
    g->GetLines(lines);
    EXPECT_EQ(lines->_items.get(), items);
    EXPECT_EQ(lines->Count(), 1);
    // One slot is too few for three characters and the end cursor, so this list must receive a new
    // array of 4.
    auto chars = qv::New<System::Collections::Generic::List<TarvoEngine::UICharInfo>>(1);
    g->GetCharacters(chars);
    EXPECT_EQ(chars->get_Capacity(), 4);
    EXPECT_EQ(chars->Count(), 4);
    EXPECT_EQ(chars->get_Item(2).cursorPos.x - chars->get_Item(1).cursorPos.x, 10.0f);
}

TEST_F(ManagedTextGenerators, PreferredSizesGoThroughTheCacheAndLeaveTheCallersSettings)
{
    qv::Ref<TarvoEngine::Font> font = StaticFont();
    qv::Ref<TarvoEngine::TextGenerator> g = qv::New<TarvoEngine::TextGenerator>();
    TextGenerationSettings settings = Settings(font);
    EXPECT_EQ(g->GetPreferredWidth(Text("aaaa"), settings), 40.0f);
    // Measuring needs other overflow modes than the caller chose, so they are set on a copy. The
    // last settings below show verticalOverflow 1 while the caller's still reads 0.
    EXPECT_EQ(settings.horizontalOverflow, 0);
    EXPECT_GT(g->GetPreferredHeight(Text("aaaa"), settings), 0.0f);
    EXPECT_EQ(settings.verticalOverflow, 0);
    EXPECT_FALSE(settings.updateBounds);
    // The block now holds the height request, the latest one made, so only a repeated height
    // request can leave this mark in place.
    Mark(g);
    g->GetPreferredHeight(Text("aaaa"), settings);
    EXPECT_FALSE(Generated(g)) << "a repeated request is the cached one";
    EXPECT_EQ(g->GetLastSettings().verticalOverflow, 1);
}

TEST_F(ManagedTextGenerators, TheNativeBlockIsFreedOnceAndLaterCallsRaise)
{
    qv::Ref<TarvoEngine::Font> font = StaticFont();
    qv::Ref<TarvoEngine::TextGenerator> g = qv::New<TarvoEngine::TextGenerator>();
    ASSERT_NE(g->GetNativeOperation(), 0);
    g->Dispose();
    EXPECT_EQ(g->GetNativeOperation(), 0);
    g->Dispose();
    // Called directly, so the check does not depend on when a collection happens.
    g->Finalize(); // the finalizer after an explicit Dispose frees nothing again
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { g->Populate(Text("a"), Settings(font)); }).get()),
              "NullReferenceException: GetRef");
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { g->get_characterCount(); }).get()),
              "NullReferenceException: GetRef");
    // The generator is already disposed, yet the null list decides the exception. With a real
    // list, as in the last call of this test, the same generator raises for its missing block
    // instead.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { g->GetLines(nullptr); }).get()),
              "ArgumentException: The results list cannot be null")
        << "the list is checked before the receiver";
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { g->GetVertices(nullptr); }).get()),
              "ArgumentException: The results list cannot be null");
    EXPECT_EQ(
        ManagedExceptionText(
            qv::Catch([&] { g->GetCharacters(qv::New<System::Collections::Generic::List<TarvoEngine::UICharInfo>>()); })
                .get()),
        "NullReferenceException: GetRef");
}
