// The text module's cached generators: matching requests, the mesh a miss builds, expiry after
// five unused frames through the player loop hook, the clearing triggers, cursor lookups, the
// characters that fit a width, and a static font's override warning.
#include "FontTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
UTF16String Text(const char* utf8)
{
    return UTF16String(utf8, kMemUTF16String);
}

CharacterInfo Advance(uint32_t index, float advance)
{
    CharacterInfo info;
    info.index = index;
    info.vert = {0.0f, 10.0f, advance, -10.0f};
    info.advance = advance;
    return info;
}
} // namespace

class TextModuleTest : public FontTest
{
  protected:
    TextModuleTest()
    {
        Texture::InitializeClass();
        m_Device.SetRenderer(kGfxRendererOpenGLES3);
        m_Time = Track(
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault)));
        m_Time->ResetTime(true);
        m_TimeScope.emplace([](Object* o) { SetManagerByIndex(kTimeManager, o); }, m_Time,
                            GetManagerByIndex(kTimeManager));
        RegisterTextRenderingModuleCallbacks(m_Registry);
        m_Registry.moduleStartup.Invoke(m_Registry);
    }
    ~TextModuleTest() override { m_Registry.moduleShutdown.Invoke(m_Registry); }

    TextRendering::ITextRendering& Module() { return *GetTextRenderingModule(); }
    void ToFrame(int frame)
    {
        while (m_Time->GetFrameCount() < frame)
            m_Time->Update();
    }
    Font* Sans16()
    {
        Font* font = NewDynamicFont("DejaVuSans.ttf", 16);
        AttachTexture(*font, 0);
        font->SetupDynamicFont();
        return font;
    }
    // A static font of size 16 whose 'a', 'b' and 'c' advance 5 and whose lines are 15 high.
    Font* Static16()
    {
        Font* font = NewFont();
        font->m_FontSize = 16;
        font->m_LineSpacing = 15.0f;
        font->GetImpl().m_Ascent = 12.0f;
        font->GetImpl().m_Descent = -3.0f;
        for (const char c : {'a', 'b', 'c'})
            font->GetImpl().m_CharacterRects.push_back(Advance(static_cast<uint32_t>(c), 5.0f));
        font->RebuildCharacterCache();
        return font;
    }
    TextMeshGenerator* Get(const UTF16String& text, Font* font, ColorRGBA32 color = {255, 255, 255, 255},
                           int anchor = 0, int alignment = 0, int fontSize = 0)
    {
        return Module().GetGenerator(text, font, anchor, alignment, false, true, color, 0.0f, 16.0f, 1.0f, 1.0f,
                                     fontSize, 0);
    }

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<SystemFontHooks> m_Fonts{&SetSystemFontHooks, SystemFontHooks{nullptr, nullptr}, GetSystemFontHooks()};
    ScopedGlobal<TextRendering::ITextRendering*> m_ModuleScope{&SetTextRenderingModule, nullptr,
                                                               GetTextRenderingModule()};
    ScopedGlobal<PlayerLoopStep> m_HookScope{[](PlayerLoopStep step)
                                             { GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup = step; },
                                             nullptr, GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup};
    std::optional<ScopedGlobal<Object*>> m_TimeScope;
    TimeManager* m_Time = nullptr;
    ModuleRegistry m_Registry;
};

TEST_F(TextModuleTest, TheSameRequestIsOneGeneratorAndAnyChangedSettingANewOne)
{
    Font* font = Sans16();
    const UTF16String text = Text("Hello");
    TextMeshGenerator* first = Get(text, font);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Get(Text("Hello"), font));
    EXPECT_EQ(first, Get(text, font, {255, 255, 255, 255}, kTextAnchorNone)); // anchor 9 matches any
    EXPECT_EQ(1u, GetTextMeshGenerators().size());
    const struct
    {
        const char* text;
        ColorRGBA32 color;
        int anchor, alignment, fontSize;
    } changes[] = {
        {"Hello", {255, 255, 255, 254}, 0, 0, 0}, // only the alpha
        {"Hellp", {255, 255, 255, 255}, 0, 0, 0}, {"Hello", {255, 255, 255, 255}, 2, 0, 0},
        {"Hello", {255, 255, 255, 255}, 0, 1, 0}, {"Hello", {255, 255, 255, 255}, 0, 0, 20},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.text);
        EXPECT_NE(first, Get(Text(c.text), font, c.color, c.anchor, c.alignment, c.fontSize));
    }
    EXPECT_EQ(6u, GetTextMeshGenerators().size());
    // Alignment 3 takes the anchor's column: anchor 5 is right-aligned, as a request for 2 is.
    TextMeshGenerator* fromAnchor = Get(text, font, {255, 255, 255, 255}, 5, kTextAlignmentFromAnchor);
    EXPECT_EQ(2, fromAnchor->alignment);
    EXPECT_EQ(fromAnchor, Get(text, font, {255, 255, 255, 255}, 5, 2));

    // The mesh: four vertices a character plus the closing newline, one submesh, the text bounds.
    ASSERT_NE(nullptr, first->mesh);
    EXPECT_EQ(24u, first->mesh->GetVertexCount());
    EXPECT_EQ(kTextVertexChannels, first->mesh->GetChannelMask());
    // The format the GUI draws them with has the same channels once graphics resolve it.
    ResolveStaticVertexFormats();
    ASSERT_NE(nullptr, GetTextVertexFormat());
    EXPECT_EQ(kTextVertexChannels, GetTextVertexFormat()->GetAvailableChannels());
    EXPECT_EQ(6u, first->cursorPositions.size());
    EXPECT_GT(first->bounds.width, 20.0f);
    const AABB& box = first->mesh->GetLocalAABB();
    EXPECT_FLOAT_EQ(first->bounds.x + first->bounds.width / 2.0f, box.m_Center.x);
    EXPECT_FLOAT_EQ(first->bounds.height / 2.0f, box.m_Extent.y);
    dynamic_array<int32_t> triangles;
    ASSERT_TRUE(first->mesh->GetTriangles(triangles, 0));
    EXPECT_EQ(30u, triangles.size());
}

TEST_F(TextModuleTest, AGeneratorDiesInTheSixthFrameAfterItsLastUseThroughThePlayerLoopHook)
{
    const PlayerLoopStep step = GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup;
    ASSERT_NE(nullptr, step);
    Font* font = Static16();
    ToFrame(8);
    Get(Text("kept"), font);
    ToFrame(10);
    TextMeshGenerator* used = Get(Text("abc"), font);
    Get(Text("kept"), font); // used again in frame 10 too
    ToFrame(15);
    step();
    EXPECT_EQ(2u, GetTextMeshGenerators().size());
    Get(Text("kept"), font);
    ToFrame(16);
    step();
    ASSERT_EQ(1u, GetTextMeshGenerators().size());
    EXPECT_NE(used, GetTextMeshGenerators()[0]);
}

// Repaints ask for the same generators in the same order, which the lookup tries first: any order
// of requests, a list shrunk by expiry and a request for any anchor still get what a search from
// the list's start finds.
TEST_F(TextModuleTest, RequestsInAnyOrderFindTheirOwnGenerator)
{
    const PlayerLoopStep step = GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup;
    Font* font = Static16();
    const char* const texts[] = {"a", "ab", "abc", "b", "bc"};
    std::vector<TextMeshGenerator*> made;
    for (const char* t : texts)
        made.push_back(Get(Text(t), font));
    const int orders[][5] = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {1, 1, 3, 3, 0}};
    for (const auto& order : orders)
        for (const int i : order)
        {
            SCOPED_TRACE(texts[i]);
            EXPECT_EQ(made[static_cast<size_t>(i)], Get(Text(texts[i]), font));
        }
    EXPECT_EQ(5u, GetTextMeshGenerators().size());

    // Two generators of one text that differ by anchor: a request for any anchor answers the
    // first made, wherever the last request left off.
    TextMeshGenerator* upperLeft = Get(Text("c"), font, {255, 255, 255, 255}, 0);
    TextMeshGenerator* middle = Get(Text("c"), font, {255, 255, 255, 255}, 4);
    ASSERT_NE(upperLeft, middle);
    EXPECT_EQ(middle, Get(Text("c"), font, {255, 255, 255, 255}, 4));
    EXPECT_EQ(upperLeft, Get(Text("c"), font, {255, 255, 255, 255}, kTextAnchorNone));

    // Only "bc" and "c" asked for again after frame 10: the others go, and the rest is found.
    ToFrame(10);
    EXPECT_EQ(made[4], Get(Text("bc"), font));
    EXPECT_EQ(middle, Get(Text("c"), font, {255, 255, 255, 255}, 4));
    ToFrame(15);
    step();
    ASSERT_EQ(2u, GetTextMeshGenerators().size());
    EXPECT_EQ(middle, Get(Text("c"), font, {255, 255, 255, 255}, 4));
    EXPECT_EQ(made[4], Get(Text("bc"), font));
    EXPECT_EQ(3u, (Get(Text("a"), font), GetTextMeshGenerators().size())); // laid out again
}

TEST_F(TextModuleTest, RebuildsReleasesAndSceneLoadsEmptyTheList)
{
    Font* font = Static16();
    const std::function<void()> triggers[] = {
        [] { Font::RebuildAllFontTextures(); },
        [] { GetGraphicsCallbackLists().releaseEvent.Invoke(); },
        [] { GetGlobalCallbacks().sceneLoadCompleted.Invoke(); },
        [this] { Module().ClearGenerators(); },
    };
    for (const auto& trigger : triggers)
    {
        TextMeshGenerator* before = Get(Text("abc"), font);
        ASSERT_EQ(1u, GetTextMeshGenerators().size());
        trigger();
        EXPECT_TRUE(GetTextMeshGenerators().empty());
        // The next request lays the text out again.
        EXPECT_EQ(1u, (Get(Text("abc"), font), GetTextMeshGenerators().size()));
        (void)before;
        Module().ClearGenerators();
    }
    EXPECT_TRUE(GetGraphicsCallbackLists().resourcesRecreated.IsRegistered(&Font::RebuildAllFontTextures));
}

TEST_F(TextModuleTest, CursorPositionsAndIndicesAreRelativeToTheAnchoredOrigin)
{
    TextMeshGenerator* g = Get(Text("abc"), Static16());
    ASSERT_NE(nullptr, g);
    ASSERT_EQ(4u, g->cursorPositions.size());
    const Rectf rect{100.0f, 50.0f, 200.0f, 40.0f};
    const struct
    {
        int index;
        float x;
    } positions[] = {{-3, 100.0f}, {0, 100.0f}, {2, 110.0f}, {3, 115.0f}, {99, 115.0f}};
    for (const auto& p : positions)
    {
        const Vector2f at = Module().GetCursorPosition(*g, rect, p.index);
        EXPECT_FLOAT_EQ(p.x, at.x) << p.index;
        EXPECT_FLOAT_EQ(50.0f, at.y) << p.index;
    }
    const struct
    {
        float x, y;
        int index;
    } clicks[] = {{101.0f, 55.0f, 0}, {103.0f, 55.0f, 1}, {107.0f, 55.0f, 1}, {108.0f, 55.0f, 2},
                  {140.0f, 55.0f, 3}, {90.0f, 55.0f, 0},  {120.0f, 90.0f, 3}};
    for (const auto& c : clicks)
        EXPECT_EQ(c.index, Module().GetCursorIndex(*g, rect, Vector2f(c.x, c.y))) << c.x << "," << c.y;
    // A middle-centre anchor puts the origin at the rectangle's centre, less half the text height.
    TextMeshGenerator* centred = Get(Text("abc"), Static16(), {255, 255, 255, 255}, 4, 1);
    const Vector2f origin = GetTextOrigin(*centred, rect);
    EXPECT_FLOAT_EQ(200.0f, origin.x);
    EXPECT_FLOAT_EQ(std::floor((100.0f + 40.0f - centred->bounds.height) * 0.5f + 0.5f), origin.y);
}

TEST_F(TextModuleTest, CharactersThatFitCountAdvancesAgainstTheWidth)
{
    Font* font = Static16();
    const struct
    {
        const char* text;
        float width;
        int fit;
    } cases[] = {{"abc", 12.0f, 2}, {"abc", 15.0f, 3}, {"abc", 4.0f, 0}, {"", 10.0f, 0}, {"azc", 100.0f, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.fit, Module().GetCharactersThatFit(*font, Text(c.text), 0, 0, c.width)) << c.text << c.width;
}

TEST_F(TextModuleTest, AStaticFontWithASizeOrStyleOverrideWarnsAndUsesItsOwn)
{
    Font* font = Static16();
    ConsoleCapture console;
    TextMeshGenerator* g = Module().GetGenerator(Text("abc"), font, 0, 0, false, true, {255, 255, 255, 255}, 0.0f,
                                                 16.0f, 1.0f, 1.0f, 20, kFontStyleBold);
    ASSERT_NE(nullptr, g);
    EXPECT_TRUE(console.Contains("Font size and style overrides are only supported for dynamic fonts."));
    EXPECT_EQ(0, g->fontSize);
    EXPECT_EQ(0, g->fontStyle);
    EXPECT_FLOAT_EQ(5.0f, g->cursorPositions[1].x); // laid out at its own size
}

TEST_F(TextModuleTest, ShutDownUninstallsEverythingStartUpInstalled)
{
    Get(Text("abc"), Static16());
    ASSERT_NE(nullptr, GetTextRenderingModule());
    EXPECT_EQ(&ExpireTextMeshGenerators, GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup);
    m_Registry.moduleShutdown.Invoke(m_Registry);
    EXPECT_EQ(nullptr, GetTextRenderingModule());
    EXPECT_EQ(nullptr, GetPlayerLoopStepTable().hooks.afterRenderTextureCleanup);
    EXPECT_TRUE(GetTextMeshGenerators().empty());
    EXPECT_FALSE(GetGraphicsCallbackLists().resourcesRecreated.IsRegistered(&Font::RebuildAllFontTextures));
    // The lists it left run without it.
    GetGlobalCallbacks().sceneLoadCompleted.Invoke();
    GetGraphicsCallbackLists().releaseEvent.Invoke();
    // A second start-up installs again (the fixture shuts it down).
    m_Registry.moduleStartup.Invoke(m_Registry);
    EXPECT_NE(nullptr, GetTextRenderingModule());
}
