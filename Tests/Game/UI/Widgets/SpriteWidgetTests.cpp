// Sprite and texture widgets on real atlases and textures: resolving records, change flags, pixel
// snapping, fills through the widget (colours with panel alpha and premultiplied shaders) and the
// texture widget's own material.
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace
{
using Game::SpriteType;
using Game::SpriteWidget;
using Game::TextureWidget;
using TarvoEngine::Rect;
using TarvoEngine::Vector3;

class SpriteWidgetTest : public SpriteFixture
{
  protected:
    // Fills the widget's geometry now (clearing its change flag).
    template <class T> bool Refresh(const qv::Ref<T>& w) { return w->RefreshGeometry(panel, true); }
};

TEST_F(SpriteWidgetTest, AnAtlasGivesANamelessSpriteItsFirstRecord)
{
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    qv::Ref<SpriteWidget> sprite = UnderPanel<SpriteWidget>("Sprite");
    sprite->set_Atlas(atlas);
    EXPECT_EQ(sprite->get_SpriteName()->ToUtf8(), "frame");
    EXPECT_TRUE(sprite->get_IsValid());
    EXPECT_EQ(sprite->get_Material().get(), atlas->get_Material().get());
    // 16 x 16 texels at the top left of 64 x 64: v runs up from the bottom.
    const Rect outer = sprite->get_OuterUV();
    EXPECT_FLOAT_EQ(outer.get_xMax(), 0.25f);
    EXPECT_FLOAT_EQ(outer.get_yMin(), 0.75f);
    // A missing name resolves to nothing and stays as set.
    sprite->set_SpriteName(Text("missing"));
    EXPECT_FALSE(sprite->get_IsValid());
    EXPECT_EQ(sprite->get_SpriteName()->ToUtf8(), "missing");
}

TEST_F(SpriteWidgetTest, FillAmountIsClampedAndAnEqualValueChangesNothing)
{
    qv::Ref<SpriteWidget> sprite = UnderPanel<SpriteWidget>("Sprite");
    sprite->set_Atlas(FrameAtlas());
    sprite->set_Type(SpriteType::Filled);
    sprite->set_FillAmount(1.5f);
    EXPECT_EQ(sprite->get_FillAmount(), 1.0f);
    EXPECT_TRUE(Refresh(sprite));
    EXPECT_FALSE(sprite->get_HasChanged());
    sprite->set_FillAmount(1.0f);
    EXPECT_FALSE(sprite->get_HasChanged());
    sprite->set_FillAmount(NAN);
    EXPECT_EQ(sprite->get_FillAmount(), 0.0f);
    EXPECT_TRUE(sprite->get_HasChanged());
}

TEST_F(SpriteWidgetTest, SlicedFillThroughTheWidget)
{
    qv::Ref<SpriteWidget> sprite = UnderPanel<SpriteWidget>("Sprite");
    sprite->get_transform()->set_localScale(Vector3{100, 40, 1});
    sprite->set_Atlas(FrameAtlas());
    sprite->set_Type(SpriteType::Sliced);
    EXPECT_TRUE(Refresh(sprite));
    EXPECT_EQ(sprite->get_Geometry()->positions->used, 36);
    const TarvoEngine::Vector4 border = sprite->get_Border();
    EXPECT_EQ(border.x, 4.0f);
    EXPECT_EQ(border.w, 4.0f);
    sprite->set_FillCenter(false);
    EXPECT_TRUE(Refresh(sprite));
    EXPECT_EQ(sprite->get_Geometry()->positions->used, 32);
    EXPECT_EQ(sprite->get_Geometry()->vertexColors->used, 32);
}

TEST_F(SpriteWidgetTest, MakePixelPerfect)
{
    qv::Ref<SpriteWidget> sprite = UnderPanel<SpriteWidget>("Sprite");
    sprite->set_Atlas(FrameAtlas());
    sprite->set_Type(SpriteType::Sliced);
    sprite->get_transform()->set_localScale(Vector3{101, 37, 1});
    sprite->MakePixelPerfect();
    const Vector3 sliced = sprite->get_transform()->get_localScale();
    EXPECT_EQ(sliced.x, 100.0f);
    EXPECT_EQ(sliced.y, 36.0f);
    // A simple sprite 15 texels wide, centred: its size in pixels and x on a half pixel.
    sprite->set_Type(SpriteType::Simple);
    sprite->set_SpriteName(Text("dot"));
    sprite->get_transform()->set_localPosition(Vector3{10.3f, 4.0f, 0.0f});
    sprite->MakePixelPerfect();
    const Vector3 scale = sprite->get_transform()->get_localScale();
    const Vector3 pos = sprite->get_transform()->get_localPosition();
    EXPECT_EQ(scale.x, 15.0f);
    EXPECT_EQ(scale.y, 9.0f);
    EXPECT_EQ(pos.x, 10.5f);
    EXPECT_EQ(pos.y, 4.5f);
    // A rotated record swaps its width and height.
    sprite->set_SpriteName(Text("turned"));
    sprite->MakePixelPerfect();
    EXPECT_EQ(sprite->get_transform()->get_localScale().x, 4.0f);
    EXPECT_EQ(sprite->get_transform()->get_localScale().y, 8.0f);
}

TEST_F(SpriteWidgetTest, VertexColoursTakeThePanelAlphaAndPremultiply)
{
    for (const char* shaderName : {"Widgets/Unlit", "Widgets/Premultiplied"})
    {
        qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas(shaderName);
        // The first material leaves the flag false; giving it again has it found.
        atlas->set_Material(atlas->get_Material());
        qv::Ref<SpriteWidget> sprite = UnderPanel<SpriteWidget>("Sprite");
        sprite->set_Atlas(atlas);
        sprite->SetColor(TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
        panel->SetAlpha(0.5f);
        EXPECT_TRUE(Refresh(sprite));
        const TarvoEngine::Color32 c = sprite->get_Geometry()->vertexColors->Get(0);
        // Colour bytes truncate: half is 127.
        EXPECT_EQ(c.a, 127);
        EXPECT_EQ(c.r, std::string(shaderName).find("Premultiplied") != std::string::npos ? 127 : 255) << shaderName;
        panel->SetAlpha(1.0f);
    }
}

TEST_F(SpriteWidgetTest, TiledSpriteWarnsOncePerScale)
{
    qv::Ref<Game::TiledSpriteWidget> tiled = UnderPanel<Game::TiledSpriteWidget>("Tiles");
    tiled->set_Atlas(FrameAtlas());
    EXPECT_EQ(tiled->get_Type(), SpriteType::Tiled);
    tiled->get_transform()->set_localScale(Vector3{100000, 100000, 1});
    LogLines().clear();
    for (int i = 0; i < 3; ++i)
    {
        tiled->MarkAsChanged();
        EXPECT_TRUE(Refresh(tiled));
    }
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_LE(tiled->get_Geometry()->positions->used, 101 * 101 * 4);
    tiled->get_transform()->set_localScale(Vector3{200000, 100000, 1});
    tiled->Update();
    EXPECT_TRUE(Refresh(tiled));
    EXPECT_EQ(LogLines().size(), 2u);
    // Tile 0.4 wide: three columns, the last 0.2 wide.
    tiled->get_transform()->set_localScale(Vector3{20, 8, 1});
    tiled->Update();
    EXPECT_TRUE(Refresh(tiled));
    EXPECT_EQ(tiled->get_Geometry()->positions->used, 3 * 4);
    EXPECT_EQ(qv::New<Game::SlicedSpriteWidget>()->get_Type(), SpriteType::Sliced);
    EXPECT_EQ(qv::New<Game::FilledSpriteWidget>()->get_Type(), SpriteType::Filled);
}

TEST_F(SpriteWidgetTest, TextureWidgetMaterials)
{
    // No texture and no material: no material is made.
    qv::Ref<TextureWidget> bare = UnderPanel<TextureWidget>("Bare");
    EXPECT_EQ(bare->get_Material(), nullptr);
    EXPECT_FALSE(bare->get_HasDynamicMaterial());
    // A texture makes one from the shader; a scene material destroys it.
    qv::Ref<TextureWidget> w = UnderPanel<TextureWidget>("Texture");
    w->set_Shader(NamedShader("Widgets/Premultiplied"));
    w->set_MainTexture(Texture(2, 2));
    ASSERT_TRUE(w->get_HasDynamicMaterial());
    qv::Ref<TarvoEngine::Material> made = w->get_Material();
    EXPECT_TRUE(w->get_PremultipliedAlpha());
    // Alpha 1 stays as it is under the premultiplied shader; a lower alpha scales r, g and b.
    w->SetColor(TarvoEngine::Color{1.0f, 0.5f, 1.0f, 1.0f});
    EXPECT_TRUE(Refresh(w));
    TarvoEngine::Color32 c = w->get_Geometry()->vertexColors->Get(0);
    EXPECT_EQ(c.g, 127);
    EXPECT_EQ(c.a, 255);
    w->SetColor(TarvoEngine::Color{1.0f, 0.5f, 1.0f, 0.5f});
    EXPECT_TRUE(Refresh(w));
    c = w->get_Geometry()->vertexColors->Get(0);
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 63);
    // The same rectangle again changes nothing; another one does.
    w->set_UVRect(Rect{0, 0, 1, 1});
    EXPECT_FALSE(w->get_HasChanged());
    w->set_UVRect(Rect{0, 0, 0.5f, 1});
    EXPECT_TRUE(w->get_HasChanged());
    EXPECT_TRUE(Refresh(w));
    EXPECT_FLOAT_EQ(w->get_Geometry()->texCoords->Get(0).x, 0.5f);
    w->MakePixelPerfect();
    EXPECT_EQ(w->get_transform()->get_localScale().x, 1.0f);
    EXPECT_EQ(w->get_transform()->get_localScale().y, 2.0f);
    w->set_Material(MaterialWith(NamedShader("Widgets/Unlit"), Texture(2, 2)));
    EXPECT_FALSE(w->get_HasDynamicMaterial());
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(made.get()));
}
} // namespace
} // namespace GameTest

namespace GameTest
{
namespace
{
TEST_F(SpriteWidgetTest, OneAtlasAndOneSceneMaterialBatchIntoOneDrawEach)
{
    // Eight sprites of one atlas in every mode, two texture widgets sharing a scene material and one
    // without a material: three draw calls, the atlas's holding all eight sprites.
    qv::Ref<Game::WidgetAtlas> atlas = FrameAtlas();
    auto all = qv::New<System::Collections::Generic::List<qv::Ref<Game::Widget>>>(); // seen by the collector
    const SpriteType types[8] = {SpriteType::Sliced, SpriteType::Sliced, SpriteType::Simple, SpriteType::Simple,
                                 SpriteType::Filled, SpriteType::Filled, SpriteType::Tiled,  SpriteType::Simple};
    int32_t spriteVertices = 0;
    for (int i = 0; i < 8; ++i)
    {
        qv::Ref<SpriteWidget> s = UnderPanel<SpriteWidget>("Sprite");
        s->get_transform()->set_localScale(Vector3{32, 32, 1});
        s->get_transform()->set_localPosition(Vector3{float(40 * i), 0, 0});
        s->set_Atlas(atlas);
        s->set_Type(types[i]);
        s->set_FillDirection(Game::FillDirection::Horizontal);
        s->set_FillAmount(0.5f);
        all->Add(s);
        spriteVertices += types[i] == SpriteType::Sliced  ? 36
                          : types[i] == SpriteType::Tiled ? 64
                                                          : 4; // tiled: 8-texel tiles on 32, 4 x 4
    }
    qv::Ref<TarvoEngine::Material> scene = MaterialWith(NamedShader(Game::Names::kWidgetShader), Texture(2, 2));
    for (int i = 0; i < 2; ++i)
    {
        qv::Ref<TextureWidget> t = UnderPanel<TextureWidget>("Shared");
        t->set_Material(scene);
        t->get_transform()->set_localScale(Vector3{20, 20, 1});
        all->Add(t);
    }
    qv::Ref<TextureWidget> own = UnderPanel<TextureWidget>("Own");
    own->set_MainTexture(Texture(2, 2));
    own->get_transform()->set_localScale(Vector3{40, 40, 1});
    all->Add(own);
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        all->get_Item(i)->Start();
        all->get_Item(i)->Update();
    }
    panel->LateUpdate();
    ASSERT_EQ(panel->GetDrawCalls()->used, 3);
    qv::Ref<Game::WidgetDrawCall> sprites = panel->FindDrawCall(atlas->get_Material(), false);
    qv::Ref<Game::WidgetDrawCall> shared = panel->FindDrawCall(scene, false);
    qv::Ref<Game::WidgetDrawCall> made = panel->FindDrawCall(own->get_Material(), false);
    ASSERT_TRUE(qv::IsLive(sprites.get()) && qv::IsLive(shared.get()) && qv::IsLive(made.get()));
    EXPECT_TRUE(own->get_HasDynamicMaterial());
    EXPECT_EQ(sprites->GetFilledMesh()->get_vertexCount(), spriteVertices);
    EXPECT_EQ(shared->GetFilledMesh()->get_vertexCount(), 8);
    EXPECT_EQ(made->GetFilledMesh()->get_vertexCount(), 4);
}
} // namespace
} // namespace GameTest
