// GUI styles in script fields (the row the GUI module adds): the "GUIStyle" layout under every
// transfer kind, a style array, the nine references remapped in order, an alignment from data
// outside 0..8, a truncated stream, and no row without the module.
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Runtime/Bindings/IMGUIBindings.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Scripting/Serialization/SerializationTestTypes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// SetStyleRow calls this after it changes the installed hooks, so that the command tables are made
// again from the rows present at that moment.
void BuildManagedTransferCommandTables();

using namespace SerTest;

namespace
{
// The fixture's ScopedGlobal uses this as its setter: true adds the GUIStyle row, false takes it
// away again.
void SetStyleRow(const bool& on)
{
    if (on)
    {
        InitIMGUIModule();
        InstallIMGUIScriptingHooks();
    }
    else
    {
        // Undoes the branch above in reverse: the script hooks go back to empty values before the
        // module is cleaned up.
        SetOnGUIScriptHooks(OnGUIScriptHooks{});
        SetGUIWindowScriptHooks(GUIWindowScriptHooks{});
        CleanupIMGUIModule();
    }
    BuildManagedTransferCommandTables();
}

// The result is always true and carries no news; it lets the fixture run the registration as a
// member initialiser.
bool RegisterStyleNatives()
{
    qv::RegisterInternalCalls(&GUIStyleInternalCalls);
    qv::RegisterInternalCalls(&GUIStyleStateInternalCalls);
    qv::RegisterInternalCalls(&RectOffsetInternalCalls);
    return true;
}

// The reference points into the record the managed style holds, so it must not be used after that
// style's Finalize.
GUIStyle& Native(const Ref<TarvoEngine::GUIStyle>& style)
{
    return *reinterpret_cast<GUIStyle*>(style->GetNativeOperation());
}

// All references derive from the seed: seed 10 gives the eight state backgrounds 10 to 17 and the
// font 110, so an id in a failure message tells which field it came from.
Ref<TarvoEngine::GUIStyle> MakeStyle(const char* name, int32_t seed)
{
    Ref<TarvoEngine::GUIStyle> style = qv::New<TarvoEngine::GUIStyle>();
    GUIStyle& n = Native(style);
    n.name = core::string(name, kMemEditorGui);
    for (int i = 0; i < kGUIStyleStateCount; ++i)
    {
        n.states[i].background = seed + i;
        // Red runs from 0 to 0.875 over the states and is the one channel ExpectSame compares, so
        // states read in the wrong order show up.
        n.states[i].textColor = ColorRGBAf(0.125f * float(i), 0.5f, 1.0f, 0.75f);
    }
    n.offsets[kGUIStylePadding] = {1, 2, 3, 4};
    n.font = seed + 100;
    n.fontSize = 14;
    n.alignment = 4;
    n.wordWrap = 1;
    n.contentOffset = Vector2f(2.5f, -1.0f);
    n.fixedHeight = 20.0f;
    n.stretchHeight = 1;
    return style;
}

// A sample of the fields, with one side of one offset; the round-trip test compares rewritten
// bytes to cover the others.
void ExpectSame(const GUIStyle& a, const GUIStyle& b)
{
    EXPECT_STREQ(a.name.c_str(), b.name.c_str());
    for (int i = 0; i < kGUIStyleStateCount; ++i)
    {
        EXPECT_EQ(a.states[i].background, b.states[i].background) << i;
        EXPECT_EQ(a.states[i].textColor.r, b.states[i].textColor.r) << i;
    }
    EXPECT_EQ(a.offsets[kGUIStylePadding].bottom, b.offsets[kGUIStylePadding].bottom);
    EXPECT_EQ(a.font, b.font);
    EXPECT_EQ(a.fontSize, b.fontSize);
    EXPECT_EQ(a.alignment, b.alignment);
    EXPECT_EQ(a.wordWrap, b.wordWrap);
    EXPECT_EQ(a.contentOffset.x, b.contentOffset.x);
    EXPECT_EQ(a.fixedHeight, b.fixedHeight);
    EXPECT_EQ(a.stretchWidth, b.stretchWidth);
    EXPECT_EQ(a.stretchHeight, b.stretchHeight);
}

std::vector<uint8_t> StyleBytes(const LabelVector<uint8_t>& v)
{
    return std::vector<uint8_t>(v.begin(), v.end());
}

// The collector does not finalize at exit: a test's styles free their records at its end.
void FreeStyles(const Ref<StyleHolder>& h)
{
    if (!h->style.IsNull())
        h->style->Finalize();
    if (!h->styles.IsNull())
        for (int32_t i = 0; i < h->styles->Length(); ++i)
            if (!h->styles->Data()[i].IsNull())
                h->styles->Data()[i]->Finalize();
}

// The order matters at both ends. Member initialisers run before the constructor's body, so the
// natives and the style row are set up before the first EnsureSerializationWorld. On the way out
// the destructor's body frees the styles first, while the row is still installed, and m_Row is
// undone after that.
class GUIStyleTransfer : public ::testing::Test
{
  protected:
    GUIStyleTransfer() { EnsureSerializationWorld(); }
    ~GUIStyleTransfer() override
    {
        for (const Ref<StyleHolder>& h : m_Holders)
            FreeStyles(h);
    }
    // Each holder is remembered so that the destructor can free its styles, including those a
    // reader made. The handle is returned by value, so a later push_back cannot invalidate it.
    Ref<StyleHolder> Holder()
    {
        m_Holders.push_back(qv::New<StyleHolder>());
        return m_Holders.back();
    }
    Ref<StyleHolder> Filled()
    {
        Ref<StyleHolder> h = Holder();
        h->style = MakeStyle("button", 10);
        h->styles = qv::Array<Ref<TarvoEngine::GUIStyle>>::New(3);
        // Seeds 20, 40 and 60 keep the ids apart from each other and from the single style's 10 to
        // 17, so an element stored in the wrong place cannot compare equal.
        for (int32_t i = 0; i < 3; ++i)
            h->styles->Data()[i] = MakeStyle(("custom" + std::to_string(i)).c_str(), 20 * (i + 1));
        // A marker next to the styles: the round trip must bring 9 back, and the truncated read
        // must not reach it.
        h->after = 9;
        return h;
    }

    std::vector<Ref<StyleHolder>> m_Holders;
    const bool m_Natives = RegisterStyleNatives();
    ScopedGlobal<bool> m_Row{&SetStyleRow, true, false};
};

TEST_F(GUIStyleTransfer, StylesRoundTripUnderTheReadersAndTheTypeTreeNamesTheLayout)
{
    Ref<StyleHolder> a = Filled();
    const LabelVector<uint8_t> written = WriteManaged(a.get());
    Ref<StyleHolder> b = Holder();
    ReadManaged(written, b.get());
    ASSERT_FALSE(b->style.IsNull());
    ExpectSame(Native(a->style), Native(b->style));
    ASSERT_FALSE(b->styles.IsNull());
    ASSERT_EQ(b->styles->Length(), 3);
    for (int32_t i = 0; i < 3; ++i)
        ExpectSame(Native(a->styles->Data()[i]), Native(b->styles->Data()[i]));
    EXPECT_EQ(b->after, 9);
    // Writing the copy again and comparing bytes also catches written fields that ExpectSame
    // leaves out.
    EXPECT_EQ(StyleBytes(WriteManaged(b.get())), StyleBytes(written));

    const TypeTree tree = TreeOfManaged(a.get());
    // Index 0 is the root, so its first child is the first serialized field. Next() moves to the
    // following sibling, past all the children of the current node.
    TypeTreeIterator style = TypeTreeIterator(&tree, 0).Children();
    ASSERT_FALSE(style.IsNull());
    EXPECT_STREQ(style.Type(), "GUIStyle");
    TypeTreeIterator name = style.Children();
    EXPECT_STREQ(name.Name(), "m_Name");
    TypeTreeIterator normal = name.Next();
    EXPECT_STREQ(normal.Type(), "GUIStyleState");
    EXPECT_STREQ(normal.Children().Type(), "PPtr<Texture2D>");
    TypeTreeIterator styles = style.Next();
    EXPECT_STREQ(styles.Type(), "vector");

    // The other byte order and the version-tolerant reader read the same values.
    LabelVector<uint8_t> swapped = written;
    // Swapping needs the tree, because the bytes alone do not tell how wide each value is.
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    Ref<StyleHolder> c = Holder();
    ReadManagedSwapped(swapped, c.get());
    EXPECT_EQ(StyleBytes(WriteManaged(c.get())), StyleBytes(written));
    Ref<StyleHolder> d = Holder();
    // The stored tree describes the current layout, so this checks the tolerant reader where
    // nothing has to be converted.
    ReadManagedTolerant(written, tree, d.get());
    EXPECT_EQ(StyleBytes(WriteManaged(d.get())), StyleBytes(written));
}

// Logs each id it is asked about and answers with id + 1000, so a replaced reference is easy to
// tell: 10 becomes 1010.
class CountIDs : public GenerateIDFunctor
{
  public:
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
};

TEST_F(GUIStyleTransfer, TheNineReferencesAreRemappedInOrder)
{
    Ref<StyleHolder> h = Holder();
    h->style = MakeStyle("one", 10);
    CountIDs ids;
    {
        PPtrRemapper remapper(ids, 0, true);
        TransferManagedObject(remapper, h.get(), &StyleHolder::s_Type, nullptr);
    }
    // Further ids may follow the single style's, so only the first nine are pinned: eight
    // backgrounds, then the font.
    ASSERT_GE(ids.seen.size(), 9u);
    EXPECT_EQ(std::vector<int32_t>(ids.seen.begin(), ids.seen.begin() + 9),
              (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 110}));
    // The last state had background 10 + 7 = 17, which shows that the new ids are stored back into
    // the native record.
    EXPECT_EQ(Native(h->style).states[kGUIStyleOnFocused].background, 1017);
    EXPECT_EQ(Native(h->style).font, 1110);
    ASSERT_FALSE(h->styles.IsNull()) << "the remapper stores what it made";
}

TEST_F(GUIStyleTransfer, AStrayAlignmentReadsAsZeroAndATruncatedStreamStopsClean)
{
    Ref<StyleHolder> a = Filled();
    // Set directly on the native record, so the value 12 reaches the written bytes.
    Native(a->style).alignment = 12; // as a file could hold it
    const LabelVector<uint8_t> written = WriteManaged(a.get());
    Ref<StyleHolder> b = Holder();
    {
        ConsoleCapture console;
        ReadManaged(written, b.get());
    }
    EXPECT_EQ(Native(b->style).alignment, 0);

    LabelVector<uint8_t> cut = written;
    cut.resize(cut.size() / 2);
    Ref<StyleHolder> c = Holder();
    ConsoleCapture console;
    ReadManaged(cut, c.get());
    // The marker was written beyond the halfway cut, so it must not have been read.
    EXPECT_NE(c->after, 9);
}

// A plain TEST, without the fixture's m_Row, so nothing installs the style row here. The natives
// are still registered because MakeStyle needs them, and the styles must be freed by hand.
TEST(GUIStyleTransferWithoutModule, AStyleFieldIsNotSerializedWithoutTheModule)
{
    EnsureSerializationWorld();
    RegisterStyleNatives();
    Ref<StyleHolder> h = qv::New<StyleHolder>();
    h->style = MakeStyle("alone", 1);
    h->after = 3;
    const LabelVector<uint8_t> written = WriteManaged(h.get());
    // The eight state colours of a single style, at four floats each, would already pass this
    // limit.
    EXPECT_LT(written.size(), 16u) << "no style is written";
    FreeStyles(h);
}
} // namespace
