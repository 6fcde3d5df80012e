// The native style: the state chosen for hover, active, focus, on and disabled; measuring through
// the text module's generators (image scaling, fixed sizes, the capped font size, word-wrapped
// minimum widths, the missing font); the content layout; the alignment kept inside 0..8.
#include "GUIStyleTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

#include <string>

namespace
{
class GUIStyleTest : public GUIStyleFixture
{
  protected:
    // The base fixture is complete before the members, so NewFont can already record the font
    // there; m_Style is declared last and is ready when the body sets its font.
    GUIStyleTest() : m_Font(NewFont(16, 16)) { m_Style.font = m_Font->GetInstanceID(); }

    MeasuringTextModule m_Module;
    // Declared after m_Module, so it is destroyed first and puts the earlier module back while
    // m_Module still exists.
    ScopedGlobal<TextRendering::ITextRendering*> m_ModuleScope{&SetTextRenderingModule, &m_Module,
                                                               GetTextRenderingModule()};
    Font* m_Font;
    GUIStyle m_Style;
};

TEST_F(GUIStyleTest, TheChosenStateFollowsHoverActiveFocusOnAndDisabled)
{
    // Bit i of a mask gives states[i] a background, so the order of these names has to follow the
    // indices of the style's state array.
    enum Bg
    {
        N = 1 << 0,
        H = 1 << 1,
        A = 1 << 2,
        F = 1 << 3,
        ON = 1 << 4,
        OH = 1 << 5,
        OA = 1 << 6,
        OF = 1 << 7
    };
    struct Case
    {
        const char* what;
        unsigned backgrounds;
        bool hover, active, on, focus, disabled, hoverAllowed;
        int expected;
    };
    // After the mask come hover, active, on, focus, disabled and hoverAllowed. The rows for
    // pressed and for active without hover differ in the hover flag alone, which shows that active
    // needs the mouse. The disabled rows show that disabling drops hover and active but keeps the
    // on state when it has a background.
    const Case cases[] = {
        {"hovered with a hover background", N | H, true, false, false, false, false, true, kGUIStyleHover},
        {"hover ignored while not allowed", N | H, true, false, false, false, false, false, kGUIStyleNormal},
        {"focused, no focused background: hover without the mouse", N | H, false, false, false, true, false, true,
         kGUIStyleHover},
        {"focused with a focused background", N | H | F, true, false, false, true, false, true, kGUIStyleFocused},
        {"pressed under the mouse", N | H | A, true, true, false, false, false, true, kGUIStyleActive},
        {"active without hover stays normal", N | H | A, false, true, false, false, false, true, kGUIStyleNormal},
        {"disabled draws normal", N | H | A, true, true, false, false, true, true, kGUIStyleNormal},
        {"no background anywhere: normal", 0, true, true, false, true, false, true, kGUIStyleNormal},
        {"on and hovered", N | ON | OH, true, false, true, false, false, true, kGUIStyleOnHover},
        {"on and focused", N | ON | OH | OF, false, false, true, true, false, true, kGUIStyleOnFocused},
        {"disabled on control with onNormal", N | ON | OH, true, false, true, false, true, true, kGUIStyleOnNormal},
        {"disabled on control without onNormal", N | OH, true, false, true, false, true, true, kGUIStyleNormal},
        {"on without any on background", N | H, true, false, true, false, false, true, kGUIStyleNormal},
    };
    Texture2D* texture = NewTexture(4, 4);
    GUIState& s = State();
    for (const Case& c : cases)
    {
        GUIStyle style;
        // Both branches write the slot, so a state without its bit has no background rather than a
        // leftover one.
        for (int i = 0; i < kGUIStyleStateCount; ++i)
            style.states[i].background = (c.backgrounds >> i) & 1 ? texture->GetInstanceID() : 0;
        // The enabled flag belongs to the GUI state while hoverAllowed sits in its shared part, so
        // both are set anew for each case.
        s.enabled = c.disabled ? 0 : 1;
        s.shared->hoverAllowed = c.hoverAllowed ? 1 : 0;
        const GUIStyleState& chosen = style.GetStyleState(s, c.hover, c.active, c.on, c.focus);
        // Addresses are compared because several slots hold the same texture, and comparing their
        // contents could not tell which one was chosen.
        EXPECT_EQ(&style.states[c.expected], &chosen) << c.what;
    }
}

TEST_F(GUIStyleTest, ABackgroundThatNoLongerResolvesCountsAsNone)
{
    GUIStyle style;
    // The ID is not zero, so this case differs from an unset background: the choice has to depend
    // on finding the texture, not on the number alone.
    style.states[kGUIStyleHover].background = 987654; // no such object
    EXPECT_EQ(&style.states[kGUIStyleNormal], &style.GetStyleState(State(), true, false, false, false));
}

TEST_F(GUIStyleTest, SizesWithConstraintsScaleTheImageAndAddPadding)
{
    // Square and larger than the limits below, so its scaled width and height are equal and easy
    // to follow.
    Texture2D* image = NewTexture(64, 64);
    struct Case
    {
        const char* what;
        const char* text;
        int imagePosition;
        Vector2f maxSize;
        float fixedWidth, fixedHeight;
        Vector2f expected;
    };
    // 10 pixels a character, 16 a line; padding (2, 3, 4, 5).
    const Case cases[] = {
        {"image 64 left of 50-wide text in 80: the image becomes 30 x 30",
         "abcde",
         kImageLeft,
         {80, 0},
         0,
         0,
         {80 + 5, 30 + 9}},
        {"unconstrained image left", "abcde", kImageLeft, {0, 0}, 0, 0, {114 + 5, 64 + 9}},
        {"height limit rules", "abcde", kImageLeft, {0, 32}, 0, 0, {50 + 32 + 5, 32 + 9}},
        {"image above, height limit", "abcde", kImageAbove, {0, 48}, 0, 0, {50 + 5, 48 + 9}},
        {"image only ignores the limits", "abcde", kImageOnly, {10, 10}, 0, 0, {64 + 5, 64 + 9}},
        {"text only", "abcde", kTextOnly, {10, 10}, 0, 0, {50 + 5, 16 + 9}},
        {"fixed width still measures the height", "abcde", kTextOnly, {0, 0}, 100, 0, {100, 16 + 9}},
        {"both fixed", "abcde", kTextOnly, {0, 0}, 100, 7, {100, 7}},
        {"an image position past 3 measures nothing", "abcde", 7, {0, 0}, 0, 0, {5, 9}},
    };
    for (const Case& c : cases)
    {
        // The case works on a copy, so m_Style keeps its zero padding for the empty content check
        // after the loop.
        GUIStyle style = m_Style;
        style.offsets[kGUIStylePadding] = RectOffset{2, 3, 4, 5};
        style.imagePosition = c.imagePosition;
        style.fixedWidth = c.fixedWidth;
        style.fixedHeight = c.fixedHeight;
        const Vector2f size =
            style.CalcSizeWithConstraints(State(), Content(c.text, image->GetInstanceID()), c.maxSize);
        EXPECT_FLOAT_EQ(c.expected.x, size.x) << c.what;
        EXPECT_FLOAT_EQ(c.expected.y, size.y) << c.what;
    }
    // Empty content is one line high.
    const Vector2f empty = m_Style.CalcSize(State(), Content(""));
    // The generator reports row 0 plus one line, so even no characters give 16.
    EXPECT_FLOAT_EQ(16.0f, empty.y);
}

TEST_F(GUIStyleTest, TheLineHeightCapsTheFontSizeAt500)
{
    Font* font = NewFont(20, 23);
    GUIStyle style;
    style.font = font->GetInstanceID();
    EXPECT_FLOAT_EQ(23.0f, style.GetLineHeight());
    style.fontSize = 40;
    // The spacing scales with the requested size over the font's own: 23 * 40 / 20 = 46.
    EXPECT_FLOAT_EQ(46.0f, style.GetLineHeight());
    style.fontSize = 1000;
    // The requested 1000 counts as 500, so the result is 23 * 500 / 20 = 575 and not 1150.
    EXPECT_FLOAT_EQ(575.0f, style.GetLineHeight());
    font->m_FontSize = 0; // a font without its own size: its spacing as it is
    EXPECT_FLOAT_EQ(23.0f, style.GetLineHeight());
}

TEST_F(GUIStyleTest, HeightsAndMinMaxWidthsFollowTheImagePositionAndWordWrap)
{
    const std::string twenty(20, 'x');
    GUIStyle style = m_Style;
    // Adds 1 + 2 = 3 to widths and 3 + 4 = 7 to heights in the checks below.
    style.offsets[kGUIStylePadding] = RectOffset{1, 2, 3, 4};
    style.wordWrap = 1;
    float minWidth = -1, maxWidth = -1;
    style.CalcMinMaxWidth(State(), Content(twenty.c_str()), minWidth, maxWidth);
    // With word wrap on, the minimum is 32 plus padding although the text measures 200; the
    // maximum keeps the full 200.
    EXPECT_FLOAT_EQ(32.0f + 3.0f, minWidth);
    EXPECT_FLOAT_EQ(200.0f + 3.0f, maxWidth);
    EXPECT_FLOAT_EQ(0.0f, m_Module.last.wrapWidth) << "min and max are measured unwrapped";

    Texture2D* image = NewTexture(40, 24);
    style.imagePosition = kImageLeft;
    style.CalcMinMaxWidth(State(), Content(twenty.c_str(), image->GetInstanceID()), minWidth, maxWidth);
    // An image to the left adds its 40 to both ends of the range: 32 + 40 = 72 and 200 + 40 = 240.
    EXPECT_FLOAT_EQ(72.0f + 3.0f, minWidth);
    EXPECT_FLOAT_EQ(240.0f + 3.0f, maxWidth);

    // 100 wide wraps 20 characters into two lines of 16.
    style.imagePosition = kTextOnly;
    // The width passed in includes padding: 103 - 3 leaves 100, which is 10 characters a line, so
    // 20 characters fill two rows.
    EXPECT_FLOAT_EQ(32.0f + 7.0f, style.CalcHeight(State(), Content(twenty.c_str()), 103));
    style.imagePosition = kImageAbove;
    // The image above adds its own height of 24 to the 32 of the wrapped text, and padding brings
    // it to 63.
    EXPECT_FLOAT_EQ(32.0f + 24.0f + 7.0f,
                    style.CalcHeight(State(), Content(twenty.c_str(), image->GetInstanceID()), 103));
    // A fixed height replaces the measured one entirely, so the 7 of padding is not added to 9.
    style.fixedHeight = 9;
    EXPECT_FLOAT_EQ(9.0f, style.CalcHeight(State(), Content(twenty.c_str()), 103));

    // A fixed width likewise overrides text, word wrap and padding, and makes minimum and maximum
    // equal.
    style.fixedWidth = 50;
    style.CalcMinMaxWidth(State(), Content(twenty.c_str()), minWidth, maxWidth);
    EXPECT_FLOAT_EQ(50.0f, minWidth);
    EXPECT_FLOAT_EQ(50.0f, maxWidth);
}

TEST_F(GUIStyleTest, AWrappedGeneratorLeavesRoomForTheImageAndUsesTheTextScale)
{
    Texture2D* image = NewTexture(40, 40);
    GUIStyle style = m_Style;
    style.wordWrap = 1;
    // Padding across is 10 and down is 0, so the rectangle of 110 x 20 leaves 100 x 20 for the
    // content.
    style.offsets[kGUIStylePadding] = RectOffset{5, 5, 0, 0};
    State().pixelsPerPoint = 2.0f;
    ASSERT_NE(nullptr, style.GetGenerator(State(), Rectf{0, 0, 110, 20}, Content("abc", image->GetInstanceID())));
    // Content 100 x 20: the image scales by min(20/40, 100/40) = 0.5 to 20 wide.
    EXPECT_FLOAT_EQ(80.0f, m_Module.last.wrapWidth);
    // The scale is the state's pixelsPerPoint, while the wrap width of 80 is left in unscaled
    // units.
    EXPECT_FLOAT_EQ(2.0f, m_Module.last.scale);
    // With the image alone there is no text to generate, so null is the expected answer here and
    // not a failure; callers have to handle it.
    style.imagePosition = kImageOnly;
    EXPECT_EQ(nullptr, style.GetGenerator(State(), Rectf{0, 0, 110, 20}, Content("abc")));

    // The normal state's colour times the GUI colours, alpha halved when disabled.
    style.states[kGUIStyleNormal].textColor = ColorRGBAf(1, 1, 1, 1);
    style.imagePosition = kTextOnly;
    State().contentColor = ColorRGBAf(1, 0, 1, 1);
    State().enabled = 0;
    style.GetGenerator(State(), Rectf{0, 0, 110, 20}, Content("abc"));
    // White times (1, 0, 1) keeps red at 255 and takes green to 0. The disabled alpha is 0.5 * 255
    // = 127.5, which is rounded up to 128.
    EXPECT_EQ(255, m_Module.last.color.r);
    EXPECT_EQ(0, m_Module.last.color.g);
    EXPECT_EQ(128, m_Module.last.color.a);
}

TEST_F(GUIStyleTest, WithoutAnyFontMeasurementsAreThePaddingAndTheFailureIsLogged)
{
    // Uses a fresh style instead of m_Style, because m_Style already names a font and would not
    // reach the missing font path.
    GUIStyle style;
    style.imagePosition = kTextOnly;
    style.offsets[kGUIStylePadding] = RectOffset{2, 3, 4, 5};
    ConsoleCapture console;
    const Vector2f size = style.CalcSize(State(), Content("Hello"));
    EXPECT_FLOAT_EQ(5.0f, size.x);
    EXPECT_FLOAT_EQ(9.0f, size.y);
    EXPECT_FLOAT_EQ(9.0f, style.CalcHeight(State(), Content("Hello"), 100));
    EXPECT_FLOAT_EQ(0.0f, style.GetLineHeight());
    // At least one message is required rather than an exact number, since several measurements
    // above can each report the missing font.
    EXPECT_GE(console.Count("Couldn't load default font or font material!"), 1u) << console.Text();

    // The default font answers once set.
    Font* fallback = NewFont(10, 12);
    // The fixture destroys this font and then clears the default, so the setting does not outlast
    // the test.
    SetGUIDefaultFont(fallback->GetInstanceID());
    EXPECT_EQ(fallback, style.GetFont());
}

TEST_F(GUIStyleTest, WithoutTheTextModuleMinMaxKeepsTheCallersValues)
{
    // Takes the module away for this test body and puts &m_Module back at its end, before the
    // fixture's own scope restores the earlier module.
    ScopedGlobal<TextRendering::ITextRendering*> none{&SetTextRenderingModule, nullptr, &m_Module};
    // Two different values that no measurement of three characters would produce, so an
    // overwritten or swapped output shows.
    float minWidth = 7, maxWidth = 8;
    m_Style.CalcMinMaxWidth(State(), Content("abc"), minWidth, maxWidth);
    EXPECT_EQ(7.0f, minWidth);
    EXPECT_EQ(8.0f, maxWidth);
    EXPECT_EQ(nullptr, m_Style.GetGenerator(State(), Rectf{}, Content("abc")));
}

TEST_F(GUIStyleTest, LayoutPlacesImageAndTextByAlignment)
{
    struct Case
    {
        const char* what;
        int imagePosition, alignment;
        Rectf image, text;
        Vector2f total;
    };
    // Content (10, 20, 100, 60), image 20 x 20, text 30 x 10.
    const Case cases[] = {
        {"left, upper left", kImageLeft, 0, {10, 20, 20, 20}, {31, 25, 30, 10}, {50, 20}},
        {"left, middle centre", kImageLeft, 4, {35, 40, 20, 20}, {56, 45, 30, 10}, {50, 20}},
        {"above, lower right", kImageAbove, 8, {85, 50, 20, 20}, {80, 70, 30, 10}, {30, 30}},
        {"image only, upper right", kImageOnly, 2, {90, 20, 20, 20}, {}, {20, 20}},
        {"text only, lower left", kTextOnly, 6, {}, {10, 70, 30, 10}, {30, 10}},
        {"an alignment above 8 lays out as upper left", kTextOnly, 12, {}, {10, 20, 30, 10}, {30, 10}},
    };
    for (const Case& c : cases)
    {
        Vector2f image(20, 20);
        Rectf imageRect, textRect;
        float w = 0, h = 0;
        // For the image on the left, the total is 20 + 30 = 50 wide. Centred, it starts at 10 +
        // (100 - 50) / 2 = 35 and 20 + (60 - 20) / 2 = 40. The text begins one unit past the
        // image's edge, at 35 + 20 + 1 = 56, and that unit is not part of the total. For the image
        // above at the lower right, the block is 30 x 30 from (80, 50), and the narrower image is
        // centred in it at 80 + (30 - 20) / 2 = 85.
        GUIStyle::LayoutContent(Rectf{10, 20, 100, 60}, image, Vector2f(30, 10), imageRect, textRect, w, h,
                                c.imagePosition, c.alignment, Vector2f(0, 0));
        EXPECT_EQ(c.image, imageRect) << c.what;
        EXPECT_EQ(c.text, textRect) << c.what;
        EXPECT_EQ(c.total.x, w) << c.what;
        EXPECT_EQ(c.total.y, h) << c.what;
    }
}

TEST_F(GUIStyleTest, AlignmentOutsideTheTableBecomesUpperLeft)
{
    GUIStyle style;
    ConsoleCapture console;
    // Covers the value just below the range, the one just above it and one far outside.
    for (int value : {-1, 9, 1 << 30})
    {
        // A valid value other than 0 is set first, so a SetAlignment that merely ignored the bad
        // value would leave 5 and fail.
        style.alignment = 5;
        style.SetAlignment(value);
        EXPECT_EQ(0, style.alignment) << value;
    }
    EXPECT_EQ(0u, console.Count("alignment")) << "a script's value is mended quietly";
    // Passing true changes the reporting but not the result: the value still becomes 0, now with
    // one message.
    style.SetAlignment(-7, true);
    EXPECT_EQ(0, style.alignment);
    EXPECT_EQ(1u, console.Count("alignment")) << console.Text();
    // 8 is the last valid value and has to pass through unchanged.
    style.SetAlignment(8, true);
    EXPECT_EQ(8, style.alignment);
}
} // namespace
