// The scene and UI tools: hierarchy activation (children only when none is active), layers, names and
// ancestry, children and widgets (depth one above the subtree, scale 100, the parent's layer; a sliced
// sprite's widget sliced), colour tags, random ranges, interface sounds at the player's volume, the
// line overlay's 21 lines and small files (one plain name, atomic replacement, nothing written for a
// refused name).
#include "Game/UI/DebugLineOverlay.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Game/UI/UiTestSupport.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace GameTest
{
namespace
{
using Game::SceneUtil;
using TarvoEngine::Color;
using TarvoEngine::Vector3;

// Drives the static SceneUtil, WidgetMath and DebugLineOverlay helpers against real objects and
// checks the state they leave behind. Each test builds a small hierarchy with the fixture, calls a
// helper, then reads flags, transforms, depths or files back. Several helpers work on state that
// outlives a test, such as the sound volume, the stored preferences and the overlay's line list,
// so those tests put it into a known state before they measure. Bounds, colours and depths are
// compared as exact values, so the inputs are small numbers that can be worked out by hand.
class SceneUtilTest : public UiFixture
{
  protected:
    qv::Ref<TarvoEngine::GameObject> Child(const char* name, qv::Ref<TarvoEngine::GameObject> parent)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_parent(parent->get_transform());
        return go;
    }
    // Reads the object's own flag, which a parent that is switched off does not change. That lets
    // the tests tell "the child was left on" from "the child is hidden by its root".
    static bool Self(const qv::Ref<TarvoEngine::GameObject>& go) { return go->get_activeSelf(); }
};

TEST_F(SceneUtilTest, ActivationTouchesChildrenOnlyWhenNoneIsActive)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Root");
    qv::Ref<TarvoEngine::GameObject> a = Child("A", root), b = Child("B", root), a1 = Child("A1", a);
    // All four flags must be off first. The activation looks at the direct children of each level,
    // so one flag left on under Root would stop it from going down.
    for (const auto& go : {root, a, b, a1})
        go->SetActive(false);
    SceneUtil::SetActiveRecursively(root, true);
    EXPECT_TRUE(Self(root) && Self(a) && Self(b) && Self(a1)) << "every flag was off: the whole subtree";

    SceneUtil::SetActiveRecursively(root, false);
    EXPECT_FALSE(Self(root));
    EXPECT_TRUE(Self(a) && Self(b) && Self(a1)) << "false keeps the children's flags";

    // A and A1 go off while B stays on. One active direct child is enough to make the next call
    // switch on Root alone, so A keeps its false flag and A1 is not reached.
    a->SetActive(false);
    a1->SetActive(false);
    SceneUtil::SetActiveRecursively(root, true);
    EXPECT_TRUE(Self(root));
    EXPECT_FALSE(Self(a)) << "B is active: the children are left as they are";
    EXPECT_FALSE(Self(a1));

    // This call has no check for an active sibling: B is still on, yet A is switched on and so is
    // A1 one level further down.
    SceneUtil::SetActiveChildren(root, true);
    EXPECT_TRUE(Self(a) && Self(a1));
    EXPECT_TRUE(SceneUtil::GetActive(a1));
    EXPECT_FALSE(SceneUtil::GetActive(nullptr));
}

TEST_F(SceneUtilTest, LayersNamesAndAncestry)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Root");
    qv::Ref<TarvoEngine::GameObject> a = Child("A", root), a1 = Child("A1", a);
    SceneUtil::SetLayerRecursively(root, 5);
    EXPECT_EQ(a1->get_layer(), 5);
    EXPECT_EQ(SceneUtil::GetHierarchyName(root)->ToUtf8(), "'Root'");
    // The path runs from the topmost ancestor down to the object, joined by slashes and put in
    // single quotes. For an object without a parent it is just the quoted name.
    EXPECT_EQ(SceneUtil::GetHierarchyName(a1)->ToUtf8(), "'Root/A/A1'");
    EXPECT_EQ(SceneUtil::RootObject(a1), root);
    EXPECT_TRUE(SceneUtil::IsDescendant(root->get_transform(), a1->get_transform()));
    // An object counts as its own descendant, so a caller that needs a strict ancestor has to rule
    // out equality itself. The ancestor is the first argument, as the swapped pair on the next
    // line shows.
    EXPECT_TRUE(SceneUtil::IsDescendant(a1->get_transform(), a1->get_transform()));
    EXPECT_FALSE(SceneUtil::IsDescendant(a1->get_transform(), root->get_transform()));
    EXPECT_FALSE(SceneUtil::IsDescendant(nullptr, root->get_transform()));
    EXPECT_TRUE(SceneUtil::FindCameraForLayer(31).IsNull()) << "no camera";
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(Make("Camera"));
    // The mask holds one bit per layer. With 1 << 8 = 256, layer 8 finds its bit set, while layer
    // 9 asks for 512 and 256 & 512 is 0, so no camera is returned.
    camera->set_cullingMask(1 << 8);
    EXPECT_EQ(SceneUtil::FindCameraForLayer(8), camera);
    EXPECT_TRUE(SceneUtil::FindCameraForLayer(9).IsNull());
}

TEST_F(SceneUtilTest, ChildrenAndWidgets)
{
    qv::Ref<TarvoEngine::GameObject> parent = Make("Panel");
    parent->set_layer(5);
    // The parent's scale of 2 shows that the new widget's local scale is set to fixed numbers: it
    // reads 100, 100, 1 below and is not divided by the parent's scale.
    parent->get_transform()->set_localScale(Vector3{2, 2, 2});
    qv::Ref<Game::SpriteWidget> first = SceneUtil::AddWidget<Game::SpriteWidget>(parent);
    EXPECT_EQ(first->get_Depth(), 0) << "none under the parent";
    first->set_Depth(3);
    // The subtree now holds depths 3 and 7. The next widget gets the highest plus one, 7 + 1 = 8,
    // whatever the number of widgets; counting them would have given 2.
    SceneUtil::AddWidget<Game::SpriteWidget>(parent)->set_Depth(7);
    qv::Ref<Game::SpriteWidget> w = SceneUtil::AddWidget<Game::SpriteWidget>(parent);
    EXPECT_EQ(w->get_Depth(), 8);
    EXPECT_EQ(w->get_transform()->get_localScale(), (Vector3{100, 100, 1}));
    EXPECT_EQ(w->get_transform()->get_localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(w->get_gameObject()->get_layer(), 5);
    EXPECT_EQ(w->get_transform()->get_parent(), parent->get_transform());
    EXPECT_EQ(w->get_gameObject()->get_name()->ToUtf8(), "SpriteWidget");

    // A plain child takes the parent's layer as a widget does, but keeps a unit scale.
    qv::Ref<TarvoEngine::GameObject> plain = SceneUtil::AddChild(parent);
    EXPECT_EQ(plain->get_transform()->get_localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(plain->get_layer(), 5);
    qv::Ref<TarvoEngine::GameObject> loose = SceneUtil::AddChild(nullptr);
    EXPECT_TRUE(loose->get_transform()->get_parent().IsNull());
    // Having no parent, this object would not go away with the panel's hierarchy, so it is
    // destroyed by hand.
    TarvoEngine::Object::DestroyImmediate(loose);

    // FindInParents: the object's own, else the nearest ancestor's; null for null.
    qv::Ref<TarvoEngine::GameObject> deep = SceneUtil::AddChild(w->get_gameObject());
    // The new child carries no widget, so the search climbs one step to w. It goes upwards only:
    // the panel has three widgets below it and still yields null.
    EXPECT_EQ(SceneUtil::FindInParents<Game::SpriteWidget>(deep), w);
    EXPECT_EQ(SceneUtil::FindInParents<Game::SpriteWidget>(w->get_gameObject()), w);
    EXPECT_TRUE(SceneUtil::FindInParents<Game::SpriteWidget>(parent).IsNull());
    EXPECT_TRUE(SceneUtil::FindInParents<Game::SpriteWidget>(nullptr).IsNull());
}

TEST_F(SceneUtilTest, AnAtlasSpriteWithBordersMakesASlicedWidget)
{
    qv::Ref<Game::WidgetAtlas> atlas = Add<Game::WidgetAtlas>(Make("Atlas"));
    qv::Ref<Game::AtlasSpriteList> sprites = qv::New<Game::AtlasSpriteList>();
    qv::Ref<Game::AtlasSprite> frame = qv::New<Game::AtlasSprite>();
    frame->name = Text("frame");
    frame->outerRect = TarvoEngine::Rect{0, 0, 16, 16};
    // The inner rectangle spans 4 to 12 inside an outer one of 0 to 16, which leaves a border of 4
    // on each side. The icon's two rectangles are equal, so it has no border and nothing to slice.
    frame->innerRect = TarvoEngine::Rect{4, 4, 8, 8};
    qv::Ref<Game::AtlasSprite> icon = qv::New<Game::AtlasSprite>();
    icon->name = Text("icon");
    icon->outerRect = icon->innerRect = TarvoEngine::Rect{16, 0, 16, 16};
    sprites->Add(frame);
    sprites->Add(icon);
    atlas->set_Sprites(sprites);
    qv::Ref<TarvoEngine::GameObject> parent = Make("Panel");
    struct Case
    {
        const char* sprite;
        Game::SpriteType type;
    };
    // A name the atlas does not hold gives a simple widget, not a failure, and the name is still
    // kept on the widget.
    for (const Case& c : {Case{"frame", Game::SpriteType::Sliced}, Case{"icon", Game::SpriteType::Simple},
                          Case{"missing", Game::SpriteType::Simple}})
    {
        qv::Ref<Game::SpriteWidget> s = SceneUtil::AddSprite(parent, atlas, Text(c.sprite));
        EXPECT_EQ(s->get_Type(), c.type) << c.sprite;
        EXPECT_EQ(s->get_Atlas(), atlas);
        EXPECT_EQ(s->get_SpriteName()->ToUtf8(), c.sprite);
    }
    EXPECT_EQ(SceneUtil::AddSprite(parent, nullptr, Text("frame"))->get_Type(), Game::SpriteType::Simple) << "no atlas";
}

TEST_F(SceneUtilTest, ColourTagsPushPopAndStrip)
{
    qv::Ref<Game::ColorList> colours = qv::New<Game::ColorList>();
    // The last colour in the list supplies the alpha of a pushed tag, because a tag has six digits
    // for red, green and blue and none for alpha. The 0.5 here therefore shows up in the red
    // pushed next.
    colours->Add(Color{1, 1, 1, 0.5f});
    // The result is the number of characters the tag takes up from the given index: 8 for a
    // bracketed colour, 3 for a pop, and 0 when the text there is not a tag and must be kept.
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[ff0000]x"), 0, colours, false), 8);
    ASSERT_EQ(colours->get_Count(), 2);
    EXPECT_EQ(colours->get_Item(1), (Color{1, 0, 0, 0.5f}));
    // Lower and upper case digits are both read. With the last argument true the inherited alpha
    // 0.5 scales all four channels: red 1 * 0.5 = 0.5 and alpha 0.5 * 0.5 = 0.25.
    // PremultiplyAlpha, checked at the end of this test, leaves alpha unscaled.
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[FF0000]"), 0, colours, true), 8);
    EXPECT_EQ(colours->get_Item(2), (Color{0.5f, 0, 0, 0.25f})) << "premultiplied";
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[gg0000]"), 0, colours, false), 0) << "not hexadecimal";
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[gg0000]"), 0, nullptr, false), 8) << "no list: digits unread";
    // The list held three colours, so the pop leaves two. A list with a single colour still
    // reports 3 characters consumed but keeps that colour, so there is always one to inherit from.
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[-]"), 0, colours, false), 3);
    EXPECT_EQ(colours->get_Count(), 2);
    qv::Ref<Game::ColorList> one = qv::New<Game::ColorList>();
    one->Add(Color{1, 1, 1, 1});
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[-]"), 0, one, false), 3);
    EXPECT_EQ(one->get_Count(), 1) << "the base colour stays";
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[-x"), 0, one, false), 0);
    EXPECT_EQ(SceneUtil::ParseColorTag(Text("[ff00"), 0, one, false), 0);
    // Stripping goes by shape and does not check the digits, so [zzzzzz] is removed as well. [x]
    // is neither six characters long nor a pop and stays in the text.
    EXPECT_EQ(SceneUtil::RemoveColorTags(Text("a[ff0000]b[-]c[zzzzzz]d[x]"))->ToUtf8(), "abcd[x]");
    EXPECT_TRUE(SceneUtil::RemoveColorTags(nullptr).IsNull());
    // Channels are scaled to 255 and rounded: 0.5 * 255 = 127.5 becomes 128, which is 80 in
    // hexadecimal. Alpha is not written.
    EXPECT_EQ(SceneUtil::HexColorText(Color{1, 0.5f, 0, 1})->ToUtf8(), "FF8000");
    EXPECT_EQ(SceneUtil::PremultiplyAlpha(Color{1, 1, 1, 0.5f}), (Color{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(SceneUtilTest, RandomInclusiveCoversBothEnds)
{
    EXPECT_EQ(SceneUtil::RandomInclusive(3, 3), 3);
    std::set<int32_t> seen;
    // If both ends are equally likely, the chance that 200 draws miss one of them is 2 *
    // (1/2)^200, so the test does not fail by bad luck in practice.
    for (int i = 0; i < 200; ++i)
        seen.insert(SceneUtil::RandomInclusive(1, 2));
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2}));
}

TEST_F(SceneUtilTest, InterfaceSoundsFollowThePlayersVolume)
{
    // A volume an earlier suite left at 0 in this process would make the store below a repeat.
    SceneUtil::set_SoundVolume(0.5f);
    // With the preferences emptied, the key counted below can only come from the change from 0.5
    // to 0.
    UiPreferences().clear();
    SceneUtil::set_SoundVolume(0.0f);
    EXPECT_EQ(UiPreferences().count(Game::GraphRuntimeLiterals::UiSoundVolumeKey()->ToUtf8()), 1u) << "stored";
    auto* clip =
        static_cast<::AudioClip*>(Object::Produce(::TypeOf<::AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(SceneUtil::PlayUiSound(WrapperOf<TarvoEngine::AudioClip>(clip)).IsNull()) << "volume 0";
    // At full volume the next two refusals cannot come from the player's setting: the first is due
    // to the null clip, the second to the factor, since 1 * 0.01 is still too quiet to play.
    SceneUtil::set_SoundVolume(1.0f);
    EXPECT_TRUE(SceneUtil::PlayUiSound(nullptr).IsNull()) << "no clip";
    EXPECT_TRUE(SceneUtil::PlayUiSound(WrapperOf<TarvoEngine::AudioClip>(clip), 0.01f).IsNull()) << "too quiet";
    // The clip was produced directly, not through the fixture, so the test destroys it itself,
    // after the last call that uses its wrapper.
    DestroySingleObject(clip);
}

TEST_F(SceneUtilTest, TheOverlayKeepsTheLast21Lines)
{
    // Sets the playing flag for this scope; the value read beforehand is handed over to be put
    // back at the end.
    ScopedGlobal<bool> playing(&SetGamePlaying, true, IsGamePlaying());
    // This is the overlay's own list, not a copy, so the lines added later appear in it. It is
    // shared, which is why it is cleared both before and after the test.
    auto lines = Game::DebugLineOverlay::Lines();
    lines->Clear();
    for (int i = 1; i <= 22; ++i)
        Game::DebugLineOverlay::AddLine(Text(("line " + std::to_string(i)).c_str()));
    ASSERT_EQ(lines->get_Count(), 21);
    EXPECT_EQ(lines->get_Item(0)->ToUtf8(), "line 2") << "the 22nd line dropped the first";
    EXPECT_EQ(lines->get_Item(20)->ToUtf8(), "line 22");
    qv::Ref<Game::DebugLineOverlay> overlay = Game::DebugLineOverlay::Instance();
    ASSERT_FALSE(overlay.IsNull());
    EXPECT_EQ(overlay->get_gameObject()->get_name()->ToUtf8(),
              Game::GraphRuntimeLiterals::LineOverlayObject()->ToUtf8());
    TarvoEngine::Object::DestroyImmediate(overlay->get_gameObject());
    Game::DebugLineOverlay::AddLine(Text("again"));
    EXPECT_TRUE(Game::DebugLineOverlay::Instance()) << "a destroyed overlay is made again";
    TarvoEngine::Object::DestroyImmediate(Game::DebugLineOverlay::Instance()->get_gameObject());
    lines->Clear();
}

TEST_F(SceneUtilTest, SmallFilesTakeOnePlainNameAndReplaceAtomically)
{
    const std::string folder = DataFolder();
    // Null data means delete, and the call succeeds when there is nothing to delete. The refused
    // names further down return false for the same null data, so a false result there means the
    // name was rejected.
    EXPECT_TRUE(SceneUtil::SaveFile(Text("missing.bin"), nullptr)) << "deleting a missing file is done";
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.bin"));
    EXPECT_TRUE(SceneUtil::LoadFile(Text("missing.bin")).IsNull());

    ASSERT_TRUE(SceneUtil::SaveFile(Text("notes.bin"), Bytes("first")));
    ASSERT_TRUE(SceneUtil::SaveFile(Text("notes.bin"), Bytes("second")));
    qv::Ref<qv::Array<uint8_t>> back = SceneUtil::LoadFile(Text("notes.bin"));
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(std::string(back->Data(), back->Data() + back->Length()), "second");
    size_t entries = 0;
    // Two saves went to the same name and missing.bin was never created, so one entry is right; a
    // leftover from either save would raise the count.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";

    const std::string outside = m_Temp.Path() + "/x";
    for (const char* name : {"../x", "a/b", ".", "..", "", "a\\b"})
    {
        EXPECT_FALSE(SceneUtil::SaveFile(Text(name), Bytes("data"))) << name;
        EXPECT_FALSE(SceneUtil::SaveFile(Text(name), nullptr)) << name;
        EXPECT_TRUE(SceneUtil::LoadFile(Text(name)).IsNull()) << name;
    }
    // The string is built with an explicit length of 3 because a zero-terminated literal would end
    // at the embedded zero and arrive as the acceptable name "a".
    EXPECT_FALSE(SceneUtil::SaveFile(System::String::FromUtf16(u"a\0b", 3), Bytes("data")));
    EXPECT_FALSE(SceneUtil::SaveFile(nullptr, Bytes("data")));
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(SceneUtil::SaveFile(Text("notes.bin"), nullptr));
    EXPECT_FALSE(std::filesystem::exists(folder + "/notes.bin"));
}
} // namespace
} // namespace GameTest

namespace GameTest
{
namespace
{
TEST_F(SceneUtilTest, WidgetBoundsCornersAndTheirCollider)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Root");
    EXPECT_EQ(Game::WidgetMath::AbsoluteWidgetBounds(root->get_transform()),
              (TarvoEngine::Bounds{Vector3{0, 0, 0}, Vector3{0, 0, 0}}))
        << "no widget: a zero box at the transform";
    // Moving the root off the origin separates the two kinds of bounds: the world centre becomes 1
    // + 10, 2 + 20, 3 + 0, while the relative centre stays at the widget's local 10, 20, 0.
    root->get_transform()->set_position(Vector3{1, 2, 3});
    qv::Ref<Game::SpriteWidget> w = SceneUtil::AddWidget<Game::SpriteWidget>(root);
    w->set_Depth(4);
    w->get_transform()->set_localPosition(Vector3{10, 20, 0});
    // A centred unit widget scaled 100: the square of side 100 round its place.
    const TarvoEngine::Bounds world = Game::WidgetMath::AbsoluteWidgetBounds(root->get_transform());
    EXPECT_EQ(world.get_center(), (Vector3{11, 22, 3}));
    EXPECT_EQ(world.get_size(), (Vector3{100, 100, 0}));
    const TarvoEngine::Bounds local = Game::WidgetMath::RelativeWidgetBounds(root->get_transform());
    EXPECT_EQ(local.get_center(), (Vector3{10, 20, 0}));
    EXPECT_EQ(local.get_size(), (Vector3{100, 100, 0}));
    qv::Ref<qv::Array<Vector3>> corners = Game::WidgetMath::WidgetCorners(w);
    ASSERT_EQ(corners->Length(), 4);
    // The centre is 11, 22 and half a side is 50, so top left is 11 - 50 = -39 and 22 + 50 = 72,
    // and bottom right is 61 and -28. Index 2 lies diagonally opposite index 0.
    EXPECT_EQ((*corners)[0], (Vector3{-39, 72, 3})) << "top left";
    EXPECT_EQ((*corners)[2], (Vector3{61, -28, 3})) << "bottom right";
    EXPECT_EQ(Game::WidgetMath::RelativeInnerBounds(root->get_transform(), w).get_size(), local.get_size())
        << "a simple sprite: the whole widget";

    qv::Ref<TarvoEngine::BoxCollider> box = SceneUtil::AddBoxColliderForWidgets(root);
    ASSERT_FALSE(box.IsNull());
    // The widget has depth 4, so the next free depth is 5, and at a quarter unit per depth the box
    // sits at z = -1.25. Its x and y are the relative centre, not the world one.
    EXPECT_EQ(box->get_center(), (Vector3{10, 20, -5 * 0.25f})) << "in front by the next depth, 5";
    EXPECT_EQ(box->get_size(), (Vector3{100, 100, 0}));
    EXPECT_EQ(SceneUtil::AddBoxColliderForWidgets(root), box) << "a box collider is kept";
    EXPECT_TRUE(SceneUtil::AddBoxColliderForWidgets(nullptr).IsNull());
}

TEST_F(SceneUtilTest, SnappingRoundsHalvesToEvenBelowAnObjectWithoutWidget)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Root");
    qv::Ref<TarvoEngine::GameObject> child = SceneUtil::AddChild(root);
    // Each value is a half on purpose: 0.5 goes down to 0, 1.5 up to 2 and -2.5 to -2. Rounding
    // halves away from zero would give 1, 2 and -3. The call is made on the root, so the change
    // also shows that children are visited.
    child->get_transform()->set_localPosition(Vector3{0.5f, 1.5f, -2.5f});
    child->get_transform()->set_localScale(Vector3{2.4f, 2.6f, 1});
    SceneUtil::SnapToPixels(root->get_transform());
    EXPECT_EQ(child->get_transform()->get_localPosition(), (Vector3{0, 2, -2}));
    EXPECT_EQ(child->get_transform()->get_localScale(), (Vector3{2, 3, 1}));
}
} // namespace
} // namespace GameTest
