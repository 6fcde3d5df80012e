// Managed GUI styles, style states and rectangle offsets over their native records: offsets and
// their arithmetic, the lazily made views into a style's record (one object per view, assignment
// copying into the record, the view keeping its style alive), the screen size, the line height's
// rounding, the checked indices and pointers, the cleanups that free once, and the measuring calls.
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Platform/Qorvex/Heap.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"
#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using TarvoEngine::Rect;
using TarvoEngine::Vector2;

namespace
{
class ManagedGUIStyles : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        CreateGUIStates();
    }
    void TearDown() override
    {
        // The collector does not finalize at exit: what a test made frees its record here (a later
        // finalization frees nothing again).
        for (const qv::Ref<System::Object>& o : m_Made)
            o->Finalize();
        m_Made.clear();
        DestroyGUIStates();
        SetGUIDefaultFont(0);
        QueryFixture::TearDown();
    }
    // A managed object whose native record is freed at the end of the test.
    template <typename T, typename... A> qv::Ref<T> Make(A&&... a)
    {
        qv::Ref<T> made = qv::New<T>(std::forward<A>(a)...);
        m_Made.push_back(made);
        return made;
    }
    std::vector<qv::Ref<System::Object>> m_Made;

    static ::GUIStyle& Native(const qv::Ref<TarvoEngine::GUIStyle>& style)
    {
        return *reinterpret_cast<::GUIStyle*>(style->GetNativeOperation());
    }
    // A font whose line spacing is `lineSpacing` at its own size 10.
    qv::Ref<TarvoEngine::Font> MakeFont(float lineSpacing)
    {
        Font* font =
            Keep(static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault)));
        font->ResetDefaults();
        font->m_FontSize = 10;
        font->m_LineSpacing = lineSpacing;
        return qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(font));
    }
    // "Class: message" of what the call raised.
    static std::string StyleRaised(const std::function<void()>& call)
    {
        qv::Ref<System::Exception> e = qv::Catch(call);
        return e.IsNull() ? std::string("<none>")
                          : std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8();
    }
    static void ExpectRaises(const char* typeName, const std::function<void()>& call)
    {
        const std::string raised = StyleRaised(call);
        EXPECT_EQ(raised.substr(0, raised.find(':')), typeName) << raised;
    }
};

TEST_F(ManagedGUIStyles, RectOffsetsReadZeroAddAndRemoveAndFreeOnce)
{
    qv::Ref<TarvoEngine::RectOffset> fresh = Make<TarvoEngine::RectOffset>();
    EXPECT_EQ(fresh->get_left() | fresh->get_right() | fresh->get_top() | fresh->get_bottom(), 0);

    qv::Ref<TarvoEngine::RectOffset> offset = Make<TarvoEngine::RectOffset>(1, 2, 3, 4);
    const Rect added = offset->Add(Rect{10, 10, 100, 50});
    EXPECT_EQ(added.m_XMin, 9);
    EXPECT_EQ(added.m_YMin, 7);
    EXPECT_EQ(added.m_Width, 103);
    EXPECT_EQ(added.m_Height, 57);
    const Rect removed = offset->Remove(Rect{10, 10, 100, 50});
    EXPECT_EQ(removed.m_XMin, 11);
    EXPECT_EQ(removed.m_YMin, 13);
    EXPECT_EQ(removed.m_Width, 97);
    EXPECT_EQ(removed.m_Height, 43);
    EXPECT_EQ(offset->get_vertical(), 7);

    offset->set_left(-5);
    offset->set_right(3);
    EXPECT_EQ(offset->get_horizontal(), -2);
    EXPECT_EQ(offset->ToString()->ToUtf8(), "RectOffset (l:-5 r:3 t:3 b:4)");

    // The finalizer's cleanup frees once and clears the pointer; a second one does nothing.
    offset->Finalize();
    EXPECT_EQ(offset->GetNative(), nullptr);
    offset->Finalize();
    ExpectRaises("NullReferenceException", [&] { offset->get_left(); });
}

TEST_F(ManagedGUIStyles, StateViewsAreMadeOnceAndShowAssignedStates)
{
    qv::Ref<TarvoEngine::GUIStyle> style = Make<TarvoEngine::GUIStyle>();
    qv::Ref<TarvoEngine::GUIStyleState> normal = style->get_normal();
    EXPECT_EQ(normal.get(), style->get_normal().get());
    EXPECT_EQ(normal->GetSourceStyle().get(), style.get());
    EXPECT_NE(style->get_hover().get(), normal.get());

    // Another style's state copied into `normal`: the cached view shows the new data.
    qv::Ref<TarvoEngine::GUIStyle> other = Make<TarvoEngine::GUIStyle>();
    other->get_hover()->set_textColor(TarvoEngine::Color{1, 0, 0, 1});
    style->set_normal(other->get_hover());
    EXPECT_EQ(style->get_normal().get(), normal.get());
    EXPECT_EQ(reinterpret_cast<::GUIStyleState*>(normal->GetNativeOperation())->textColor, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(Native(style).states[0].textColor, ColorRGBAf(1, 0, 0, 1));

    // Offsets: border, margin, padding, overflow are native offsets 0, 1, 2, 3.
    style->get_margin()->set_left(7);
    style->get_padding()->set_top(5);
    EXPECT_EQ(Native(style).offsets[kGUIStyleSpacing].left, 7);
    EXPECT_EQ(Native(style).offsets[kGUIStylePadding].top, 5);
    qv::Ref<TarvoEngine::RectOffset> standalone = Make<TarvoEngine::RectOffset>(1, 2, 3, 4);
    qv::Ref<TarvoEngine::RectOffset> border = style->get_border();
    style->set_border(standalone);
    EXPECT_EQ(border->get_bottom(), 4);
    EXPECT_EQ(style->get_border().get(), border.get());

    ExpectRaises("NullReferenceException", [&] { style->set_normal(nullptr); });
    ExpectRaises("NullReferenceException", [&] { style->set_padding(nullptr); });
}

TEST_F(ManagedGUIStyles, AViewKeepsItsDroppedStyleAlive)
{
    qv::Ref<TarvoEngine::GUIStyleState> view;
    qv::Ref<TarvoEngine::RectOffset> padding;
    [&]
    {
        qv::Ref<TarvoEngine::GUIStyle> style = qv::New<TarvoEngine::GUIStyle>();
        style->get_onActive()->set_textColor(TarvoEngine::Color{0, 1, 0, 1});
        style->get_padding()->set_right(9);
        view = style->get_onActive();
        padding = style->get_padding();
    }();
    for (int i = 0; i < 3; ++i)
    {
        qv::Heap::Collect();
        qv::Heap::InvokeFinalizers();
    }
    // Under ASan a freed record would be caught here.
    EXPECT_EQ(reinterpret_cast<::GUIStyleState*>(view->GetNativeOperation())->textColor, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(padding->get_right(), 9);
    // A view never frees its style's record.
    padding->Finalize();
    view->Finalize();
    ASSERT_NE(padding->GetSourceStyle().get(), nullptr);
    m_Made.push_back(padding->GetSourceStyle());
}

TEST_F(ManagedGUIStyles, ScreenSizeLineHeightAndTheHeightDependency)
{
    qv::Ref<TarvoEngine::GUIStyle> style = Make<TarvoEngine::GUIStyle>();
    style->get_padding()->set_left(2);
    style->get_padding()->set_right(3);
    style->get_padding()->set_top(1);
    EXPECT_EQ(style->CalcScreenSize(Vector2{10.2f, 4.0f}).x, 16.0f);
    EXPECT_EQ(style->CalcScreenSize(Vector2{10.2f, 4.0f}).y, 5.0f);
    style->set_fixedHeight(20);
    EXPECT_EQ(style->CalcScreenSize(Vector2{10.2f, 400.0f}).y, 20.0f);
    style->set_fixedWidth(7);
    EXPECT_EQ(style->CalcScreenSize(Vector2{10.2f, 4.0f}).x, 7.0f);

    struct Case
    {
        float native;
        float rounded;
    } cases[] = {{12.5f, 12.0f}, {13.5f, 14.0f}, {12.4f, 12.0f}, {12.6f, 13.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.native);
        style->set_font(MakeFont(c.native));
        EXPECT_EQ(style->get_lineHeight(), c.rounded);
    }

    EXPECT_FALSE(style->get_isHeightDependantOnWidth()); // fixed height
    style->set_fixedHeight(0);
    EXPECT_FALSE(style->get_isHeightDependantOnWidth()); // no word wrap
    style->set_wordWrap(true);
    EXPECT_TRUE(style->get_isHeightDependantOnWidth());
    style->set_imagePosition(TarvoEngine::ImagePosition::ImageOnly);
    EXPECT_FALSE(style->get_isHeightDependantOnWidth());
}

TEST_F(ManagedGUIStyles, FieldsFontsNamesAndTheSharedEmptyStyle)
{
    qv::Ref<TarvoEngine::GUIStyle> style = Make<TarvoEngine::GUIStyle>();
    style->set_name(System::String::FromUtf8("button"));
    style->set_fontSize(14);
    style->set_alignment(TarvoEngine::TextAnchor::MiddleCenter);
    style->set_stretchHeight(true);
    style->set_contentOffset(Vector2{1, 2});
    style->set_clipOffset(Vector2{3, 4});
    EXPECT_EQ(style->get_name()->ToUtf8(), "button");
    EXPECT_EQ(style->ToString()->ToUtf8(), "GUIStyle 'button'");
    EXPECT_EQ(Native(style).fontSize, 14);
    EXPECT_EQ(Native(style).alignment, 4);
    EXPECT_EQ(Native(style).stretchHeight, 1);
    EXPECT_EQ(style->get_Internal_clipOffset().y, 4.0f);
    EXPECT_EQ(style->get_contentOffset().x, 1.0f);

    qv::Ref<TarvoEngine::Font> font = MakeFont(16);
    style->set_font(font);
    EXPECT_EQ(style->get_font().get(), font.get());
    style->set_font(nullptr);
    EXPECT_EQ(style->get_font().get(), nullptr);

    qv::Ref<TarvoEngine::GUIStyle> copy = Make<TarvoEngine::GUIStyle>(style);
    EXPECT_EQ(copy->get_name()->ToUtf8(), "button");
    EXPECT_NE(copy->GetNativeOperation(), style->GetNativeOperation());

    EXPECT_EQ(TarvoEngine::GUIStyle::get_none().get(), TarvoEngine::GUIStyle::get_none().get());
    m_Made.push_back(TarvoEngine::GUIStyle::get_none());
    TarvoEngine::GUIStyle::CleanupRoots();
}

TEST_F(ManagedGUIStyles, IndicesPointersAndCleanupsAreChecked)
{
    qv::Ref<TarvoEngine::GUIStyle> style = Make<TarvoEngine::GUIStyle>();
    // Reached through the state and offset views' internal calls by index.
    for (int32_t index : {-1, 8})
    {
        SCOPED_TRACE(index);
        ExpectRaises("IndexOutOfRangeException",
                     [&]
                     {
                         qv::IntPtr p{};
                         TarvoEngine::icall::GUIStyle_INTERNAL_CALL_GetStyleStatePtr(style, index, p);
                     });
        ExpectRaises("IndexOutOfRangeException",
                     [&]
                     {
                         TarvoEngine::icall::GUIStyle_AssignStyleState(
                             style, index, static_cast<qv::IntPtr>(style->get_normal()->GetNativeOperation()));
                     });
    }
    for (int32_t index : {-1, 4})
    {
        SCOPED_TRACE(index);
        ExpectRaises("IndexOutOfRangeException",
                     [&]
                     {
                         qv::IntPtr p{};
                         TarvoEngine::icall::GUIStyle_INTERNAL_CALL_GetRectOffsetPtr(style, index, p);
                     });
    }
    EXPECT_EQ(StyleRaised([&] { TarvoEngine::icall::GUIStyle_AssignStyleState(style, 0, qv::IntPtr{}); }),
              "NullReferenceException: GetRef");
    EXPECT_EQ(StyleRaised([&] { TarvoEngine::icall::GUIStyle_Internal_GetLineHeight(qv::IntPtr{}); }),
              "NullReferenceException: GetRef");

    qv::Ref<TarvoEngine::GUIStyleState> own = Make<TarvoEngine::GUIStyleState>();
    own->Finalize();
    own->Finalize();
    EXPECT_EQ(own->GetNativeOperation(), 0);
    ExpectRaises("NullReferenceException", [&] { own->set_textColor(TarvoEngine::Color{}); });

    style->Finalize();
    style->Finalize();
    EXPECT_EQ(StyleRaised([&] { style->get_name(); }), "NullReferenceException: GetRef");
    ExpectRaises("NullReferenceException", [&] { Make<TarvoEngine::GUIStyle>(style); });
}

TEST_F(ManagedGUIStyles, MeasuringGoesThroughTheNativeStyle)
{
    MeasuringTextModule module;
    ScopedGlobal<TextRendering::ITextRendering*> moduleScope{&SetTextRenderingModule, &module,
                                                             GetTextRenderingModule()};
    qv::Ref<TarvoEngine::GUIStyle> style = Make<TarvoEngine::GUIStyle>();
    style->set_font(MakeFont(16));
    style->get_padding()->set_left(2);
    qv::Ref<TarvoEngine::GUIContent> content = qv::New<TarvoEngine::GUIContent>(System::String::FromUtf8("abcd"));
    const Vector2 size = style->CalcSize(content);
    EXPECT_EQ(size.x, 42.0f);
    EXPECT_EQ(size.y, 16.0f);
    float minWidth = 0, maxWidth = 0;
    style->CalcMinMaxWidth(content, minWidth, maxWidth);
    EXPECT_EQ(maxWidth, 42.0f);
    // The width less the padding: 28 holds two characters of 10.
    EXPECT_EQ(style->GetNumCharactersThatFitWithinWidth(System::String::FromUtf8("abcdef"), 30.0f), 2);

    // A null content warns and measures as empty.
    ConsoleCapture console;
    style->CalcSize(nullptr);
    EXPECT_NE(console.Text().find("GUIContent is null. Use GUIContent.none."), std::string::npos);
}

TEST_F(ManagedGUIStyles, TemporaryContentsAreSharedAndCleared)
{
    using TarvoEngine::GUIContent;
    qv::Ref<GUIContent> first = GUIContent::Temp(System::String::FromUtf8("one"));
    first->set_tooltip(System::String::FromUtf8("tip"));
    qv::Ref<TarvoEngine::Texture> image = qv::New<TarvoEngine::Texture2D>();
    first->set_image(image);
    qv::Ref<GUIContent> second = GUIContent::Temp(System::String::FromUtf8("two"));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(second->get_text()->ToUtf8(), "two");
    EXPECT_EQ(second->get_tooltip()->ToUtf8(), "");
    EXPECT_EQ(second->get_image().get(), image.get());
    GUIContent::ClearStaticCache();
    EXPECT_EQ(second->get_text().get(), nullptr);
    EXPECT_EQ(GUIContent::S().none->get_text()->ToUtf8(), "");
    ExpectRaises("NullReferenceException", [&] { GUIContent::Temp(qv::Ref<qv::Array<qv::Ref<System::String>>>()); });
    ExpectRaises("NullReferenceException", [&] { qv::New<GUIContent>(qv::Ref<GUIContent>()); });
    first->set_image(nullptr);
}
} // namespace
