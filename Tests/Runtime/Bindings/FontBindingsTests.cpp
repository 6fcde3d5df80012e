// Font as a script uses it: glyph records by size (0 the font's own, above 500 the largest),
// misses that leave the caller's record, the names array, the rebuild notice (event, then the
// font's callback, also when the engine raises it by name), the obsolete callback setter, and the
// lock-free event under four threads.
#include "Managed/TarvoEngine/Font.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <atomic>
#if defined(__SANITIZE_THREAD__)
#include <gc.h>
#endif
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using ManagedGlyph = TarvoEngine::CharacterInfo;
using TarvoEngine::FontStyle;

namespace
{
// Initialised before main, so the class lists are in place before a fixture starts up. The bool
// exists only so that the call has something to initialise.
const bool s_FontTextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_FontShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_FontClasses = AddSuiteClassList(&RegisterTextRenderingClasses);

// The fixture does not clear this; the rebuild test empties it before each stage.
std::vector<std::string> g_FontEvents;

// Shares MakeFont among the tests and keeps handlers of the static rebuild event from passing from
// one test to the next.
class ManagedFonts : public QueryFixture
{
  protected:
    void TearDown() override
    {
        // The event belongs to the class and not to one font, so its handlers would outlive the
        // fonts made here. The thread test alone leaves thousands of them.
        TarvoEngine::Font::S().textureRebuilt = nullptr;
        QueryFixture::TearDown();
    }
    // A font of class 128 with its managed wrapper; dynamic fonts hold their glyphs in the cache.
    qv::Ref<TarvoEngine::Font> MakeFont(bool dynamic, int32_t size, Font** out = nullptr)
    {
        Font* font =
            Keep(static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault)));
        // Comes before the fields are set, since defaults applied later would overwrite the size.
        font->ResetDefaults();
        font->m_FontSize = size;
        if (dynamic)
            font->GetImpl().m_ConvertCase = kFontConvertCaseDynamic;
        // Hands back the native font for tests that add glyphs or names to it directly.
        if (out != nullptr)
            *out = font;
        return qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(font));
    }
};

// ThreadSanitizer holds back the collector's stop-the-world signals from a thread waiting on the
// collector's allocation lock, so a collection among four allocating threads never ends there: under
// it the threads run without collections (the race checks are the point), else as they are.
struct CollectorPauseUnderTsan
{
#if defined(__SANITIZE_THREAD__)
    // Present only in a ThreadSanitizer build; in other builds the struct is empty and creating
    // one does nothing.
    CollectorPauseUnderTsan()
    {
        GC_disable();
    }
    ~CollectorPauseUnderTsan()
    {
        // Pairs with the GC_disable above: the collector counts these calls, so each disable needs
        // its own enable.
        GC_enable();
    }
#endif
};

// A record filled with values that no glyph in these tests has, so a write to it can be noticed.
ManagedGlyph Sentinel()
{
    ManagedGlyph info{};
    info.index = -7;
    info.size = -7;
    info.width = -7.0f;
    info.flipped = true;
    return info;
}
} // namespace

TEST_F(ManagedFonts, CharacterInfoAnswersForTheEffectiveSizeAndAMissLeavesTheRecord)
{
    Font* native = nullptr;
    qv::Ref<TarvoEngine::Font> font = MakeFont(true, 24, &native);
    ASSERT_FALSE(font.IsNull()) << "the wrapper of a font is a managed Font";
    // The two rectangles are the place in the texture and the quad. After them come the character,
    // the flipped flag, size 500, style 0 and the advance 300.
    native->AddCharacterInfo(Rectf(0.5f, 0.25f, 0.125f, 0.0625f), Rectf(1, -20, 30, 40), 'A', true, 500, 0, 300.0f,
                             1.0f);
    native->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, -12, 14, 16), 'A', false, 24, 0, 14.0f, 1.0f);
    // Differs from the glyph above in style, 1 instead of 0, and in advance, 16 instead of 14, so
    // a lookup that ignored the style would return the wrong width.
    native->AddCharacterInfo(Rectf(0, 0, 0.1f, 0.1f), Rectf(0, -12, 15, 16), 'A', false, 24, 1, 16.0f, 1.0f);

    struct Case
    {
        int32_t size;
        FontStyle style;
        bool found;
        int32_t answeredSize;
        float advance;
        bool flipped;
    };
    // Size 600 is answered from the glyph of size 500, and size 0 becomes the font's own 24,
    // giving advance 14. Size 12 is taken as it is and finds nothing.
    const Case cases[] = {
        {600, FontStyle::Normal, true, 500, 300.0f, true}, // above the largest size: the largest
        {500, FontStyle::Normal, true, 500, 300.0f, true},
        {0, FontStyle::Normal, true, 24, 14.0f, false}, // 0: the font's own size
        {24, FontStyle::Bold, true, 24, 16.0f, false},
        {12, FontStyle::Normal, false, 0, 0.0f, false}, // a size not in the texture
        {24, FontStyle::Italic, false, 0, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " style " << static_cast<int>(c.style));
        // Refilled for each row, so nothing written by an earlier hit can hide a miss.
        ManagedGlyph info = Sentinel();
        ASSERT_EQ(font->GetCharacterInfo(u'A', info, c.size, c.style), c.found);
        if (!c.found)
        {
            const ManagedGlyph untouched = Sentinel();
            // Compares the whole record byte by byte, which also covers fields not named in
            // Sentinel.
            EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << "a miss writes nothing";
            continue;
        }
        EXPECT_EQ(info.index, 'A');
        // The size reported is the one used for the lookup, so asking for 600 or 0 does not read
        // back as 600 or 0.
        EXPECT_EQ(info.size, c.answeredSize);
        EXPECT_EQ(info.style, c.style);
        EXPECT_EQ(info.width, c.advance);
        EXPECT_EQ(info.flipped, c.flipped);
    }
    ManagedGlyph big = Sentinel();
    // The style is left to its default, which finds the normal glyph.
    ASSERT_TRUE(font->GetCharacterInfo(u'A', big, 600));
    EXPECT_EQ(big.uv.m_XMin, 0.5f);
    EXPECT_EQ(big.uv.m_Height, 0.0625f);
    EXPECT_EQ(big.vert.m_YMin, -20.0f);
    EXPECT_EQ(big.vert.m_Width, 30.0f);
    ManagedGlyph missing = Sentinel();
    // Size and style are both defaulted here, and no glyph for "B" was added.
    EXPECT_FALSE(font->GetCharacterInfo(u'B', missing));
    EXPECT_EQ(missing.index, -7);

    EXPECT_TRUE(font->get_dynamic());
    EXPECT_EQ(font->get_fontSize(), 24);
    // True although GetCharacterInfo has just missed the same character: this asks the font's
    // face, not the glyphs already in the texture.
    EXPECT_TRUE(font->HasCharacter(u'B')) << "a dynamic font's face has every printable character";
    EXPECT_FALSE(font->HasCharacter(u'\n'));
    // A null string must be accepted quietly; an exception here would fail the test.
    font->RequestCharactersInTexture(nullptr);
}

TEST_F(ManagedFonts, StaticFontsAnswerFromTheirTableNamesAndMaterial)
{
    Font* native = nullptr;
    qv::Ref<TarvoEngine::Font> font = MakeFont(false, 16, &native);
    native->GetImpl().m_FontNames.emplace_back("Serif One", kMemFont);
    native->GetImpl().m_FontNames.emplace_back("Sans Two", kMemFont);
    // Stored with size 0 and style 0. For a static font this table alone decides HasCharacter: "x"
    // is in it and "y" is not.
    native->AddCharacterInfo(Rectf(), Rectf(0, 0, 8, 8), 'x', false, 0, 0, 9.0f, 1.0f);
    EXPECT_FALSE(font->get_dynamic());
    EXPECT_TRUE(font->HasCharacter(u'x'));
    EXPECT_FALSE(font->HasCharacter(u'y'));
    font->RequestCharactersInTexture(System::String::FromUtf8("xyz"), 30); // a static font renders nothing

    qv::Ref<qv::Array<qv::Ref<System::String>>> first = font->get_fontNames();
    qv::Ref<qv::Array<qv::Ref<System::String>>> second = font->get_fontNames();
    ASSERT_EQ(first->Length(), 2);
    EXPECT_EQ(first->Data()[0]->ToUtf8(), "Serif One");
    EXPECT_EQ(first->Data()[1]->ToUtf8(), "Sans Two");
    EXPECT_NE(first.get(), second.get()) << "a new array each call";
    // Writes into the caller's array; the next line checks that the font's own names are
    // unaffected.
    first->Data()[0] = nullptr;
    EXPECT_EQ(font->get_fontNames()->Data()[0]->ToUtf8(), "Serif One");

    // Without a default material the getter gives null instead of a wrapper around nothing.
    EXPECT_TRUE(font->get_material().IsNull());
    Material* material =
        Keep(static_cast<Material*>(Object::Produce(::TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault)));
    material->ResetDefaults();
    native->m_DefaultMaterial = PPtr<Material>(material);
    // Compares the native object behind the wrapper, so the check does not depend on which wrapper
    // the getter returns.
    EXPECT_EQ(GetCachedNativePointer(font->get_material().get()), material);

    // The managed reference stays non-null after this, but its native font is gone, so a getter
    // raises instead of reading freed memory.
    TarvoEngine::Object::DestroyImmediate(font);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { font->get_fontSize(); }).get()), "NullReferenceException: ");
}

TEST_F(ManagedFonts, ARebuildRunsTheEventThenTheFontsCallbackAlsoWhenTheEngineRaisesIt)
{
    Font* native = nullptr;
    qv::Ref<TarvoEngine::Font> font = MakeFont(true, 24, &native);
    g_FontEvents.clear();
    // Reads the size from the font it is given, so "event one 24" also proves that the right font
    // was passed.
    qv::Ref<System::Action<qv::Ref<TarvoEngine::Font>>> first =
        qv::MakeDelegateFromLambda<System::Action<qv::Ref<TarvoEngine::Font>>>(
            [](qv::Ref<TarvoEngine::Font> f)
            { g_FontEvents.push_back("event one " + std::to_string(f->get_fontSize())); });
    qv::Ref<System::Action<qv::Ref<TarvoEngine::Font>>> second =
        qv::MakeDelegateFromLambda<System::Action<qv::Ref<TarvoEngine::Font>>>(
            [](qv::Ref<TarvoEngine::Font>) { g_FontEvents.push_back("event two"); });
    TarvoEngine::Font::add_textureRebuilt(first);
    TarvoEngine::Font::add_textureRebuilt(second);
    // Belongs to this one font, unlike the two handlers above, which are added to the event shared
    // by all fonts.
    font->set_textureRebuildCallback(qv::MakeDelegateFromLambda<TarvoEngine::Font::FontTextureRebuildCallback>(
        [] { g_FontEvents.push_back("callback"); }));

    TarvoEngine::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(g_FontEvents, (std::vector<std::string>{"event one 24", "event two", "callback"}));

    g_FontEvents.clear();
    // The same delegate object that was added is passed, so only "event one" disappears from the
    // next log.
    TarvoEngine::Font::remove_textureRebuilt(first);
    // Starts from the native side with the native font, and must reach the same handlers in the
    // same order.
    Font::NotifyTextureRebuilt(native);
    EXPECT_EQ(g_FontEvents, (std::vector<std::string>{"event two", "callback"})) << "found by name";

    g_FontEvents.clear();
    // Handlers run before the font itself is used, so with a null font "event two" is logged first
    // and the exception follows when the font's callback is looked for.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([] { TarvoEngine::Font::InvokeTextureRebuilt_Internal(nullptr); }).get())
                  .rfind("NullReferenceException: ", 0),
              0u);
    EXPECT_EQ(g_FontEvents, (std::vector<std::string>{"event two"})) << "the event hears of a null font first";

    // The 1 is the number of parameters, which is part of the lookup along with the name.
    const qv::MethodInfo* setter = qv::FindMethod(&TarvoEngine::Font::s_Type, "set_textureRebuildCallback", 1);
    ASSERT_NE(setter, nullptr);
    ASSERT_EQ(setter->attributeCount, 1u);
    EXPECT_EQ(setter->attributes[0].type, &System::ObsoleteAttribute::s_Type);
    EXPECT_STREQ(setter->attributes[0].text,
                 "Font.textureRebuildCallback has been deprecated. Use Font.textureRebuilt instead.");
}

TEST_F(ManagedFonts, FourThreadsAddingHandlersKeepEveryOne)
{
    // A compile-time constant, so the loop and the final count share one number.
    constexpr int kThreads = 4;
    // Under the collector torture run every add collects: a tenth of the handlers keeps it in time.
    static const int kEach = std::getenv("QV_GC_TORTURE") != nullptr ? 100 : 1000;
    // Static like kEach, because the captureless lambdas can use statics but not ordinary locals.
    // It is set to 0 below in case the test runs more than once in a process.
    static std::atomic<int> s_Calls{0};
    s_Calls = 0;
    // Created before the threads and destroyed at the end of the test, after they have been
    // joined, so it covers all their allocations.
    [[maybe_unused]] const CollectorPauseUnderTsan pause;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            []
            {
                // A thread has to be attached before it creates managed delegates, and it detaches
                // only after its last one.
                qv::AttachCurrentThread();
                for (int i = 0; i < kEach; ++i)
                    TarvoEngine::Font::add_textureRebuilt(
                        qv::MakeDelegateFromLambda<System::Action<qv::Ref<TarvoEngine::Font>>>(
                            [](qv::Ref<TarvoEngine::Font>) { s_Calls.fetch_add(1, std::memory_order_relaxed); }));
                qv::DetachCurrentThread();
            });
    // All adding is finished before the event is fired, so no handler can arrive late and the
    // count below is exact.
    for (std::thread& t : threads)
        t.join();
    qv::Ref<TarvoEngine::Font> font = MakeFont(true, 12);
    TarvoEngine::Font::InvokeTextureRebuilt_Internal(font);
    // Each handler adds 1 and the event is fired once, so 4 threads with 1000 handlers give 4000,
    // or 400 under the torture run. An add lost between two threads would leave the total short.
    EXPECT_EQ(s_Calls.load(), kThreads * kEach);
}
