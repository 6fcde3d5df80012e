// Drawing a style on the recording device (every quad's bounds and clip-texture matrix kept):
// overflow, culling above and below the visible area, the clip matrix of a clipping style, the
// cursor and selection quads, the composition underline of a font without line spacing, the clip
// mask's texels; then the button, toggle and label reacting to events.
#include "GUIStyleTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// Fixture that puts a recording device and a measuring text module in the place of the global ones
// while a test runs, so that a style's Draw ends as entries in Quads() that can be compared
// exactly.
class GUIDrawingTest : public GUIStyleFixture
{
  protected:
    // Members are initialised in the order they are declared, so both device scopes and the text
    // module scope are already in place when NewFont runs here and when the body makes its
    // textures.
    GUIDrawingTest() : m_Font(NewFont(16, 16))
    {
        CreateBuiltinTextures();
        m_Style.font = m_Font->GetInstanceID();
        m_Background = NewTexture(16, 16);
        // -1 stands for a mouse inside the clip. With 0 the event filter turns clicks into type
        // 11, and the control tests would never see their presses.
        State().clip.mouseInside = -1;
    }
    // The body runs before any member is destroyed, so the recording device is still the global
    // one while the materials and textures go.
    ~GUIDrawingTest() override
    {
        // The list is built completely before the loop starts, so all four pointers are fetched
        // before the first object is destroyed. EnsureGUIClipTexture makes a mask if there is
        // none, which is then destroyed here as well.
        for (Object* made : {static_cast<Object*>(GetGUIClipMaterial()), static_cast<Object*>(GetGUIClipTextMaterial()),
                             static_cast<Object*>(GetGUIBlitMaterial()), static_cast<Object*>(EnsureGUIClipTexture())})
            if (made != nullptr)
                DestroySingleObject(made);
        DestroyBuiltinTextures();
        // The getter supplies the object to destroy, so it has to run before the material is
        // forgotten.
        DestroySingleObject(GetGUITextureMaterial());
        ForgetGUITextureMaterial();
    }
    std::vector<DrawnQuad>& Quads() { return m_Device.Quads(); }
    // What SetClipTextureMatrix loads for the rectangle under an identity GUI matrix.
    Matrix4x4f ClipMatrixFor(const Rectf& rect)
    {
        // The matrix stays loaded on the device after the call. A test can therefore use this
        // helper both to learn the expected matrix and to leave a different one behind on purpose.
        GUIClip::SetClipTextureMatrix(rect, Matrix4x4f::identity);
        Matrix4x4f m;
        std::memcpy(&m, m_Device.GetBuiltinParamValues().matrices[14], sizeof(m));
        return m;
    }
    void DrawSelection(const GUIStyle& style, const Rectf& rect, const char* text, int first, int last,
                       bool composition = false)
    {
        // The fourth flag is the keyboard focus and is true here, because without it no cursor is
        // drawn. Equal first and last indices ask for a cursor, different ones for a selection.
        style.DrawWithTextSelection(State(), rect, Content(text), false, false, false, true, first, last, composition,
                                    ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    }

    // Declared before the scopes that point to it: members are destroyed in reverse order, so the
    // scopes end while the device still exists. The same holds for m_Module and its scope.
    QuadRecordingDevice m_Device;
    // The third argument is evaluated before the scope is constructed, so it still reads the
    // device that was global before this fixture.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    MeasuringTextModule m_Module;
    ScopedGlobal<TextRendering::ITextRendering*> m_ModuleScope{&SetTextRenderingModule, &m_Module,
                                                               GetTextRenderingModule()};
    Font* m_Font;
    Texture2D* m_Background;
    GUIStyle m_Style;
};

TEST_F(GUIDrawingTest, TheBackgroundGrowsByTheOverflowAndNothingIsDrawnOutsideTheVisibleRows)
{
    m_Style.states[kGUIStyleNormal].background = m_Background->GetInstanceID();
    m_Style.offsets[kGUIStyleOverflow] = RectOffset{2, 2, 2, 2};
    // The overflow of 2 on each side turns x 8.4 into 6.4 and the size 40 x 20 into 44 x 24. The x
    // of the quad is then snapped to the whole pixel 6.
    m_Style.Draw(State(), Rectf{8.4f, 8.0f, 40.0f, 20.0f}, Content(""), false, false, false, false);
    ASSERT_EQ(1u, Quads().size());
    EXPECT_EQ((Rectf{6, 6, 44, 24}), Quads()[0].rect);

    // The visible rows now run from 100 to 200, while the overflow of 2 set above stays in force
    // for the draws that follow.
    State().clip.visibleRect = Rectf{0, 100, 320, 100};
    Quads().clear();
    m_Style.Draw(State(), Rectf{0, 0, 40, 50}, Content(""), false, false, false, false);
    // The rectangle starts at 201, one pixel below the visible rows. With its overflow it would
    // start at 199 and reach into them, so this case pins culling to the rectangle without the
    // overflow.
    m_Style.Draw(State(), Rectf{0, 201, 40, 50}, Content(""), false, false, false, false);
    EXPECT_TRUE(Quads().empty()) << "wholly above or below the visible rows";
    // Rows 60 to 110 overlap the visible ones by ten pixels, which is enough for the whole quad to
    // be drawn.
    m_Style.Draw(State(), Rectf{0, 60, 40, 50}, Content(""), false, false, false, false);
    EXPECT_EQ(1u, Quads().size()) << "touching the visible rows";
}

TEST_F(GUIDrawingTest, AClippingStyleWhoseContentFitsKeepsTheVisibleClipMatrix)
{
    Texture2D* image = NewTexture(10, 10);
    m_Style.clipping = 1;
    m_Style.imagePosition = kImageOnly;
    State().clip.visibleRect = Rectf{0, 0, 200, 100};
    // The expected matrix comes from the same function the drawing code uses, so the test compares
    // which rectangle was chosen and not how its matrix is computed.
    const Matrix4x4f visible = ClipMatrixFor(State().clip.visibleRect);
    // Loads an unrelated matrix. Otherwise the visible one would still be on the device from the
    // line above, and the comparison at the end would pass even if Draw loaded nothing.
    ClipMatrixFor(Rectf{1, 2, 3, 4});
    // The 10 x 10 image fits the 100 x 40 rectangle, so there is nothing to cut off and the style
    // needs no clip rectangle of its own.
    m_Style.Draw(State(), Rectf{20, 20, 100, 40}, Content("", image->GetInstanceID()), false, false, false, false);
    ASSERT_EQ(1u, Quads().size());
    EXPECT_EQ((Rectf{20, 20, 10, 10}), Quads()[0].rect);
    // Compares bytes, so the two matrices must be identical to the last bit, not merely close.
    EXPECT_EQ(0, std::memcmp(&visible, &Quads()[0].clipMatrix, sizeof(visible)));
}

TEST_F(GUIDrawingTest, CursorAndSelectionQuads)
{
    // 10 pixels a character, 16 a line.
    struct Case
    {
        const char* what;
        const char* text;
        int first, last;
        std::vector<Rectf> quads;
    };
    // Index 5 lies at x 50, the right edge of the rectangle, so its cursor is moved back to 49 to
    // stay inside. Indices 4 and 1 are taken in either order: 10 to 40 plus one pixel is a width
    // of 31. Each line break counts as an index, so 12 is two characters into the third line,
    // where 20 + 1 gives 21. Index 10 is the start of that line and adds no quad.
    const Case cases[] = {
        {"cursor inside the text", "abcde", 2, 2, {{20, 0, 1, 16}}},
        {"cursor at the end of a text filling the rect", "abcde", 5, 5, {{49, 0, 1, 16}}},
        {"selection on one line", "abcde", 4, 1, {{10, 0, 31, 16}}},
        {"selection across three lines",
         "aaaa\nbbbb\ncccc",
         2,
         12,
         {{20, 0, 30, 16}, {0, 16, 50, 16}, {0, 32, 21, 16}}},
        {"selection ending at the left edge", "aaaa\nbbbb\ncccc", 2, 10, {{20, 0, 30, 16}, {0, 16, 50, 16}}},
    };
    for (const Case& c : cases)
    {
        Quads().clear();
        // The rectangle is five characters wide and three lines high, exactly the space that the
        // longest texts in the table need.
        DrawSelection(m_Style, Rectf{0, 0, 50, 48}, c.text, c.first, c.last);
        // Asserted and not just expected, since the loop below indexes Quads() by the expected
        // count.
        ASSERT_EQ(c.quads.size(), Quads().size()) << c.what;
        for (size_t i = 0; i < c.quads.size(); ++i)
            EXPECT_EQ(c.quads[i], Quads()[i].rect) << c.what << " quad " << i;
    }
    // Disabled or without focus: no cursor.
    Quads().clear();
    m_Style.DrawWithTextSelection(State(), Rectf{0, 0, 50, 48}, Content("abc"), false, false, false, false, 1, 1, false,
                                  ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    State().enabled = 0;
    // DrawSelection passes the focus as true, so here it is the disabled state alone that keeps
    // the cursor away. DrawCursor has to respect it too.
    DrawSelection(m_Style, Rectf{0, 0, 50, 48}, "abc", 1, 1);
    m_Style.DrawCursor(State(), Rectf{0, 0, 50, 48}, Content("abc"), 1, ColorRGBAf(1, 1, 1, 1));
    // Covers all three draws above, as the list was cleared only before the first of them.
    EXPECT_TRUE(Quads().empty());
}

TEST_F(GUIDrawingTest, TheCompositionUnderlineEndsForEveryLineSpacing)
{
    // Three lines from index 0 to 12 with line height 16: two full rows and the last part.
    DrawSelection(m_Style, Rectf{0, 0, 50, 48}, "aaaa\nbbbb\ncccc", 0, 12, true);
    // The cursor comes last, so indices 0 to 2 are the underline rows from top to bottom.
    ASSERT_EQ(4u, Quads().size()) << "three underline rows and the cursor";
    // Drop 16 x 0.95 - 1, snapped to pixels.
    EXPECT_EQ((Rectf{0, 14, 51, 1}), Quads()[0].rect);
    // The third row starts at 2 x 16 = 32. Index 12 is two characters into it, so the width is 20
    // + 1 = 21, while a full row takes 50 + 1 = 51.
    EXPECT_EQ((Rectf{0, 32 + 14, 21, 1}), Quads()[2].rect);
    // Walking down from the first row to the last by a step of zero or less would never arrive.
    // These spacings check that the drawing ends all the same.
    for (float spacing : {0.0f, -5.0f})
    {
        m_Font->m_LineSpacing = spacing;
        Quads().clear();
        DrawSelection(m_Style, Rectf{0, 0, 50, 48}, "aaaa\nbbbb\ncccc", 0, 12, true);
        // The limits leave the exact number of rows open for such fonts. They ask only for
        // something to be drawn and for the number of quads to stay small.
        EXPECT_LE(Quads().size(), 6u) << spacing;
        EXPECT_GE(Quads().size(), 2u) << spacing;
    }
}

TEST_F(GUIDrawingTest, TheClipMaskIsOpaqueInsideAndClearOnItsOuterRing)
{
    Texture2D* mask = EnsureGUIClipTexture();
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ(mask, EnsureGUIClipTexture()) << "made once";
    EXPECT_STREQ("TarvoGUIClip", mask->GetName());
    EXPECT_EQ(16, mask->GetDataWidth());
    EXPECT_EQ(16, mask->GetDataHeight());
    EXPECT_EQ(kTexFormatAlpha8, mask->GetTextureFormat());
    // Alpha8 has one byte a texel, so the texel at x, y is byte y * 16 + x. For example x 0, y 5
    // is byte 80 on the ring and reads 0, while its neighbour, byte 81, reads 255.
    const uint8_t* texels = mask->GetCPUImage()->GetData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool ring = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(ring ? 0 : 255, texels[y * 16 + x]) << x << ", " << y;
        }
    // Asking twice must give the same material, not a new one for each call.
    EXPECT_EQ(GetGUIClipMaterial(), GetGUIClipMaterial());
}

// Text of one colour after another, and of another font, each gets its own colour on the
// clip-text material, also when that material was destroyed and made again between draws.
TEST_F(GUIDrawingTest, EachTextDrawGivesTheClipTextMaterialItsColourAndFontTexture)
{
    // The context is made only if no earlier test has made it, and it is left in place afterwards.
    if (GetGlobalPassContextPtr() == nullptr)
        CreateGlobalPassContext();
    Texture2D* glyphs = NewTexture(8, 8);
    Texture2D* otherGlyphs = NewTexture(8, 8);
    m_Font->m_Texture = PPtr<Texture>(glyphs);
    Font* other = NewFont(16, 16);
    other->m_Texture = PPtr<Texture>(otherGlyphs);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh);
    // The generator only needs a mesh to be drawn. No text is laid out, as the test looks at the
    // material and not at glyphs.
    TextMeshGenerator generator;
    generator.mesh = mesh;
    static const int32_t colorID = FastPropertyName("_Color").index;
    // A copy that differs from m_Style in its font alone, so a switch between the two changes the
    // font while the colour stays red.
    GUIStyle otherStyle = m_Style;
    otherStyle.font = other->GetInstanceID();
    const ColorRGBAf red(1, 0, 0, 1), green(0, 1, 0, 0.5f);
    // Each row changes one thing against the row before: the colour, the colour back again, the
    // font, the font back, and last the material itself. A colour remembered from an earlier draw
    // would show up in one of these steps.
    const struct
    {
        const GUIStyle* style;
        ColorRGBAf color;
        bool remake;
    } draws[] = {
        {&m_Style, red, false},    {&m_Style, green, false}, {&m_Style, red, false},
        {&otherStyle, red, false}, {&m_Style, red, false},   {&m_Style, red, true},
    };
    for (const auto& d : draws)
    {
        SCOPED_TRACE(testing::Message() << d.color.g << (d.remake ? " remade" : ""));
        // Destroyed just before the draw, so DrawText has to cope with a material that no longer
        // exists and give the new one its colour, although the colour is the same as in the
        // previous draw.
        if (d.remake)
            DestroySingleObject(GetGUIClipTextMaterial());
        d.style->DrawText(Rectf{0, 0, 50, 20}, generator, d.color);
        // Fetched after the draw, because the pointer from before is invalid once the material has
        // been remade.
        Material* material = GetGUIClipTextMaterial();
        ASSERT_NE(nullptr, material);
        EXPECT_EQ(d.color, material->GetColor(colorID));
    }
}

// Text drawn before any other GUI draw (the first draw of a frame, after a quad of a material of
// its own) finds the clip mask made and bound: without it the text shader samples the default
// texture and the text comes out at half its alpha. Also after the mask was destroyed.
TEST_F(GUIDrawingTest, TextDrawnFirstFindsTheClipMaskBound)
{
    if (GetGlobalPassContextPtr() == nullptr)
        CreateGlobalPassContext();
    PassContext& context = *GetGlobalPassContextPtr();
    static const int32_t maskID = FastPropertyName("_GUIClipTexture").index;
    m_Font->m_Texture = PPtr<Texture>(NewTexture(8, 8));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mesh);
    TextMeshGenerator generator;
    generator.mesh = mesh;
    for (const char* before : {"no GUI draw yet", "the mask destroyed"})
    {
        SCOPED_TRACE(before);
        // Ensure makes a mask when there is none, so after this line no mask exists in either
        // round.
        if (Texture2D* old = EnsureGUIClipTexture())
            DestroySingleObject(old);
        // Clears the global binding as well, so that an ID left over from an earlier mask cannot
        // satisfy the check below.
        SetGlobalTexture(context, maskID, nullptr);
        m_Style.DrawText(Rectf{0, 0, 50, 20}, generator, ColorRGBAf(1, 1, 1, 1));
        const int at = context.properties.FindProperty(maskID, kShaderPropTexture);
        ASSERT_GE(at, 0) << "no clip mask bound";
        // Must be read before the next Ensure call, which could bind the mask itself and so hide a
        // draw that did not.
        const int32_t bound = context.properties.GetTextureValue(at).textureID;
        Texture2D* mask = EnsureGUIClipTexture(); // binds it (again) when made here
        ASSERT_NE(nullptr, mask);
        TextureReferenceRecord record;
        GetTextureReference(*mask, record);
        // Without this check two IDs of 0 would count as a match.
        EXPECT_NE(0, bound);
        EXPECT_EQ(record.textureID, bound);
    }
}

// --- controls ---------------------------------------------------------------------------------------

class GUIControlTest : public GUIDrawingTest
{
  protected:
    // With a background set, each control drawn on a repaint leaves one quad, so the tests can
    // count draws through Quads().
    GUIControlTest() { m_Style.states[kGUIStyleNormal].background = m_Background->GetInstanceID(); }
    void Send(int type, float x, float y, uint16_t character = 0)
    {
        // Rewrites the state's own event. A control that handles an event changes its type to
        // used, so each step has to send its event anew. Leaving out the character resets it to 0.
        InputEvent& e = *State().event;
        e.type = type;
        e.mousePosition[0] = x;
        e.mousePosition[1] = y;
        e.character = character;
    }
    static constexpr int32_t kID = 77;
    // Covers x 10 to 60 and y 10 to 30, so the tests use 20, 20 as a point on the control and 200,
    // 200 as one off it.
    const Rectf m_Rect{10, 10, 50, 20};
};

TEST_F(GUIControlTest, AButtonClicksOnlyWhenPressedAndReleasedOverIt)
{
    GUIState& s = State();
    Send(kInputEventMouseDown, 20, 20);
    EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
    EXPECT_EQ(kInputEventUsed, s.event->type);
    EXPECT_EQ(kID, s.shared->hotControl);
    // The button is hot since the press, so it takes the drag although the mouse has left its
    // rectangle.
    Send(kInputEventMouseDrag, 200, 200);
    EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
    EXPECT_EQ(kInputEventUsed, s.event->type);
    // The release frees the hot control and uses the event even off the button, but it is neither
    // a click nor a change.
    Send(kInputEventMouseUp, 200, 200);
    EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID)) << "released off the button";
    EXPECT_EQ(kInputEventUsed, s.event->type);
    EXPECT_EQ(0, s.shared->hotControl);
    EXPECT_EQ(0u, s.changed);

    Send(kInputEventMouseDown, 200, 200);
    EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
    EXPECT_EQ(kInputEventMouseDown, s.event->type) << "a press elsewhere is not used";
    Send(kInputEventMouseUp, 20, 20);
    EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID)) << "the button was not hot";
    EXPECT_EQ(kInputEventMouseUp, s.event->type);

    Send(kInputEventMouseDown, 20, 20);
    DoButtonControl(s, m_Rect, Content("b"), m_Style, kID);
    // The release need not be at the same point as the press, only within the rectangle. The
    // changed counter goes from 0 to 1 because the attempts above left it alone.
    Send(kInputEventMouseUp, 21, 21);
    EXPECT_TRUE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
    EXPECT_EQ(1u, s.changed);
}

TEST_F(GUIControlTest, SpaceClicksOnlyWithKeyboardFocus)
{
    GUIState& s = State();
    Send(kInputEventKeyDown, 0, 0, 32);
    EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
    EXPECT_EQ(kInputEventKeyDown, s.event->type);
    s.keyboardControl = kID;
    // With focus but another key the button does not click. Space alone, character 32, does so, on
    // the key down and without waiting for a key up.
    Send(kInputEventKeyDown, 0, 0, 'a');
    EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
    Send(kInputEventKeyDown, 0, 0, 32);
    EXPECT_TRUE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
    EXPECT_EQ(kInputEventUsed, s.event->type);
}

TEST_F(GUIControlTest, AToggleClickedTwiceReturnsToItsValueAndChangesBothTimes)
{
    GUIState& s = State();
    bool value = false;
    for (int click = 0; click < 2; ++click)
    {
        // Reset for each round, so that the value 1 below proves a change in this click and not in
        // the one before.
        s.changed = 0;
        Send(kInputEventMouseDown, 20, 20);
        // The press returns the value as it was and only the release flips it: false to true in
        // the first round, true to false in the second.
        value = DoToggle(s, m_Rect, kID, value, Content("t"), m_Style);
        Send(kInputEventMouseUp, 20, 20);
        value = DoToggle(s, m_Rect, kID, value, Content("t"), m_Style);
        EXPECT_EQ(click == 0, value);
        EXPECT_EQ(1u, s.changed);
    }
    // The repaint draws the on look for an on toggle.
    m_Style.states[kGUIStyleOnNormal].background = NewTexture(8, 8)->GetInstanceID();
    Send(kInputEventRepaint, 200, 200);
    Quads().clear();
    EXPECT_TRUE(DoToggle(s, m_Rect, kID, true, Content(""), m_Style));
    EXPECT_EQ(1u, Quads().size());
}

TEST_F(GUIControlTest, ALabelNeverUsesAnEventAndSetsTheTooltipUnderTheMouse)
{
    GUIState& s = State();
    GUIContent content = Content("label");
    content.tooltip = UTF16String("tip", kMemEditorGui);
    for (int type : {kInputEventMouseDown, kInputEventMouseUp, kInputEventKeyDown, kInputEventMouseDrag})
    {
        Send(type, 20, 20, 32);
        DoLabel(s, m_Rect, content, m_Style);
        // The type would read used if the label had taken the event, although the mouse is over it
        // and the character is a space.
        EXPECT_EQ(type, s.event->type);
    }
    // Neither drawing nor the tooltip happens before a repaint, which the next step sends.
    EXPECT_TRUE(Quads().empty());
    EXPECT_EQ(nullptr, GetTooltip(s));
    Send(kInputEventRepaint, 20, 20);
    DoLabel(s, m_Rect, content, m_Style);
    EXPECT_EQ(kInputEventRepaint, s.event->type);
    EXPECT_EQ(1u, Quads().size());
    ASSERT_NE(nullptr, GetTooltip(s));
    EXPECT_EQ("tip", GetTooltip(s)->ToUTF8());
}

TEST_F(GUIControlTest, ADisabledButtonIsDrawnButNeverReacts)
{
    GUIState& s = State();
    s.enabled = 0;
    // Gives the button the focus, and the events below hit its rectangle with a space as
    // character. Apart from the missing press before the release, only the disabled state holds it
    // back.
    s.keyboardControl = kID;
    const int types[] = {kInputEventMouseDown, kInputEventMouseUp, kInputEventKeyDown};
    for (int type : types)
    {
        Send(type, 20, 20, 32);
        EXPECT_FALSE(DoButtonControl(s, m_Rect, Content("b"), m_Style, kID));
        EXPECT_EQ(type, s.event->type);
    }
    EXPECT_EQ(0, s.shared->hotControl);
    Send(kInputEventRepaint, 20, 20);
    DoButtonControl(s, m_Rect, Content("b"), m_Style, kID);
    ASSERT_EQ(1u, Quads().size());
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(128, Quads()[0].color.a) << "drawn at half alpha";
}

TEST_F(GUIControlTest, TheRepaintShowsHoverAndActiveFromTheHotControl)
{
    GUIState& s = State();
    // Every look gets a background, so whichever one is chosen, a draw adds one quad.
    m_Style.states[kGUIStyleHover].background = NewTexture(8, 8)->GetInstanceID();
    m_Style.states[kGUIStyleActive].background = NewTexture(8, 8)->GetInstanceID();
    GUIContent content = Content("");
    content.tooltip = UTF16String("hint", kMemEditorGui);
    Send(kInputEventRepaint, 20, 20);
    DrawControl(s, m_Style, m_Rect, content, kID, false);
    EXPECT_EQ(1u, s.mouseUsed);
    ASSERT_NE(nullptr, GetTooltip(s));
    // Another control holds the mouse, which is elsewhere: neither hover nor tooltip.
    s.shared->hotControl = kID + 1;
    // The first draw set this flag and the tooltip. Both are cleared so that the checks below see
    // only what the second draw does.
    s.mouseUsed = 0;
    SetMouseTooltip(s, nullptr);
    Send(kInputEventRepaint, 200, 200);
    DrawControl(s, m_Style, m_Rect, content, kID, false);
    EXPECT_EQ(nullptr, GetTooltip(s));
    EXPECT_EQ(0u, s.mouseUsed);
    // The hot control keeps its tooltip with the mouse away; focus sets the keyboard one.
    s.shared->hotControl = kID;
    s.keyboardControl = kID;
    // The event is still the repaint at 200, 200, so the mouse tooltip can come only from the
    // control being hot.
    DrawControl(s, m_Style, m_Rect, content, kID, false);
    ASSERT_NE(nullptr, s.mouseTooltip);
    ASSERT_NE(nullptr, s.keyboardTooltip);
    EXPECT_EQ("hint", s.keyboardTooltip->ToUTF8());
    // One quad for each of the three DrawControl calls.
    EXPECT_EQ(3u, Quads().size());
}
} // namespace
