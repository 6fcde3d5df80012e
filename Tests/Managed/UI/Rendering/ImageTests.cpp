#include "Managed/TarvoEngine/Sprite.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Rendering/Image.h"
#include "Managed/UI/Rendering/VertexHelper.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace UITest;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector4;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct SpriteRecipe
{
    int width = 100, height = 100;
    Vector4f border = Vector4f(0, 0, 0, 0);
    // The packed rectangle inside the sprite's rect (its offset is the left and bottom padding).
    Rectf packed = Rectf(0, 0, 0, 0);
    uint32_t settings = 0;
    int wrapMode = 1;
    bool readable = true;
    // Alpha of texel (x, y); opaque when empty.
    std::function<uint8_t(int x, int y)> alpha;
};
} // namespace

class ImageTest : public UIFixture
{
  protected:
    // A sprite over a whole white texture of the given size (100 pixels per unit).
    qv::Ref<TarvoEngine::Sprite> MakeSprite(const SpriteRecipe& recipe)
    {
        auto* texture = static_cast<::Texture2D*>(
            ::Object::Produce(::TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* sprite =
            static_cast<::Sprite*>(::Object::Produce(::TypeOf<::Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
        const int w = recipe.width > 0 ? recipe.width : 1, h = recipe.height > 0 ? recipe.height : 1;
        EXPECT_TRUE(texture->InitTexture(w, h, kTexFormatRGBA32, 0, 1, -1, 0));
        uint8_t* pixels = texture->GetCPUImage()->GetData();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint8_t* p = pixels + (y * w + x) * 4;
                std::memset(p, 255, 3);
                p[3] = recipe.alpha ? recipe.alpha(x, y) : 255;
            }
        texture->GetSettingsForEdit().m_WrapMode = recipe.wrapMode;
        texture->SetIsReadable(recipe.readable);
        sprite->ResetDefaults();
        sprite->m_Rect = Rectf(0, 0, float(recipe.width), float(recipe.height));
        sprite->m_Border = recipe.border;
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = texture;
        rd.textureRect = recipe.packed.width > 0 ? recipe.packed : sprite->m_Rect;
        rd.textureRectOffset = Vector2f(rd.textureRect.x, rd.textureRect.y);
        rd.settingsRaw = recipe.settings;
        m_Natives.push_back(texture->GetInstanceID());
        m_Natives.push_back(sprite->GetInstanceID());
        return qv::AsObject<TarvoEngine::Sprite>(GetOrCreateScriptingWrapper(sprite));
    }
    // An image of the given size and pivot at the origin, outside any canvas (ratio 1 at 100 pixels
    // per unit), with the sprite.
    qv::Ref<Image> MakeImage(Vector2 size, qv::Ref<TarvoEngine::Sprite> sprite = nullptr, Vector2 pivot = {0.5f, 0.5f})
    {
        ObjectRef go = Make("image");
        qv::Ref<TarvoEngine::RectTransform> rt = go->AddComponent<TarvoEngine::RectTransform>();
        rt->set_sizeDelta(size);
        rt->set_pivot(pivot);
        go->AddComponent<TarvoEngine::CanvasRenderer>();
        qv::Ref<Image> image = go->AddComponent<Image>();
        image->set_sprite(sprite);
        return image;
    }
    struct Mesh
    {
        std::vector<TarvoEngine::UIVertex> vertices;
        float MinX() const { return Extreme(0, true); }
        float MaxX() const { return Extreme(0, false); }
        float MinY() const { return Extreme(1, true); }
        float MaxY() const { return Extreme(1, false); }
        float Extreme(int axis, bool least) const
        {
            float e = least ? 1e30f : -1e30f;
            for (const TarvoEngine::UIVertex& v : vertices)
            {
                const float c = axis == 0 ? v.position.x : v.position.y;
                e = least ? std::fmin(e, c) : std::fmax(e, c);
            }
            return e;
        }
    };
    static Mesh Populate(qv::Ref<Image> image)
    {
        qv::Ref<VertexHelper> vh = qv::New<VertexHelper>();
        image->OnPopulateMesh(vh);
        Mesh mesh;
        for (int32_t i = 0; i < vh->GetVertexCount(); ++i)
        {
            mesh.vertices.emplace_back();
            vh->ReadVertex(mesh.vertices.back(), i);
        }
        vh->Dispose();
        return mesh;
    }
    size_t Errors() const
    {
        size_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("0 ", 0) == 0 ? 1 : 0;
        return n;
    }
    void TearDown() override
    {
        for (int32_t id : m_Natives)
            DestroyObjectByInstanceID(id);
        UIFixture::TearDown();
    }

  private:
    std::vector<int32_t> m_Natives;
};

// Without a sprite the image is the graphic's plain quad in the white texture, measures nothing,
// keeps its size and accepts every location whatever its threshold.
TEST_F(ImageTest, WithoutASpriteItIsThePlainWhiteQuadAndAcceptsEverything)
{
    qv::Ref<Image> image = MakeImage(Vector2{100, 50});
    image->set_alphaHitTestMinimumThreshold(0.5f);
    EXPECT_EQ(image->PreferredWidth(), 0);
    EXPECT_EQ(image->PreferredHeight(), 0);
    EXPECT_EQ(image->GetMainTexture().get(), TarvoEngine::Texture2D::get_whiteTexture().get());
    EXPECT_TRUE(image->IsLocationValid(Vector2{1000, 1000}, nullptr));
    image->ApplyNativeSize();
    EXPECT_EQ(image->GetRectTransform()->get_sizeDelta().x, 100);
    const Mesh mesh = Populate(image);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.MinX(), -50);
    EXPECT_EQ(mesh.MaxY(), 25);
}

// The threshold's early answers, the obsolete inverse, and the sampled alpha of a disc (radius 50 in
// a 100 x 100 texture drawn over a 100 x 100 image centred on the origin).
TEST_F(ImageTest, TheAlphaTestReadsTheSpritesAlphaUnderThePoint)
{
    SpriteRecipe disc;
    disc.alpha = [](int x, int y) { return (x - 49.5f) * (x - 49.5f) + (y - 49.5f) * (y - 49.5f) < 2500 ? 255 : 0; };
    qv::Ref<Image> image = MakeImage(Vector2{100, 100}, MakeSprite(disc));
    struct Case
    {
        float threshold;
        Vector2 point;
        bool accepted;
    } const cases[] = {
        {0, Vector2{49, 49}, true},       // the corner is transparent, but 0 reads nothing
        {1.5f, Vector2{0, 0}, false},     // above 1 refuses even the opaque centre
        {0.5f, Vector2{0, 0}, true},      // the centre
        {0.5f, Vector2{0, 45}, true},     // radius 45
        {0.5f, Vector2{0, -45}, true},    // radius 45
        {0.5f, Vector2{40, 40}, false},   // radius 57
        {1.0f, Vector2{0, 0}, true},      // full alpha reaches 1
        {kNaN, Vector2{0, 0}, false},     // no alpha is at least NaN
        {0.5f, Vector2{500, 500}, false}, // far outside: clamped to the transparent corner
    };
    for (const Case& c : cases)
    {
        image->set_alphaHitTestMinimumThreshold(c.threshold);
        EXPECT_EQ(image->IsLocationValid(c.point, nullptr), c.accepted)
            << "threshold " << c.threshold << " at " << c.point.x << ", " << c.point.y;
    }
    image->set_eventAlphaThreshold(0.25f);
    EXPECT_FLOAT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.75f);
    EXPECT_FLOAT_EQ(image->get_eventAlphaThreshold(), 0.25f);
    EXPECT_EQ(Errors(), 0u);
}

// A texture that cannot be read, or a sprite packed without a rectangle, logs one error with the
// image as context and accepts the hit; a threshold of 0 never gets that far.
TEST_F(ImageTest, AnUnreadableSpriteLogsOnceAndAcceptsTheHit)
{
    SpriteRecipe unreadable;
    unreadable.readable = false;
    SpriteRecipe tight;
    tight.settings = 1;
    for (const SpriteRecipe* recipe : {&unreadable, &tight})
    {
        LogLines().clear();
        LogContexts().clear();
        qv::Ref<Image> image = MakeImage(Vector2{100, 100}, MakeSprite(*recipe));
        EXPECT_TRUE(image->IsLocationValid(Vector2{0, 0}, nullptr));
        EXPECT_EQ(Errors(), 0u) << "threshold 0 reads no texture";
        image->set_alphaHitTestMinimumThreshold(0.5f);
        EXPECT_TRUE(image->IsLocationValid(Vector2{0, 0}, nullptr));
        ASSERT_EQ(Errors(), 1u) << (recipe == &tight ? "tightly packed" : "unreadable");
        EXPECT_EQ(LogContexts().back(), image.get());
    }
}

// The fill setters clamp the fraction, reset the start with a new shape and wrap the start into
// the shape's table; after loading, starts outside it become 0 and the fraction is clamped.
TEST_F(ImageTest, FillSettersAndLoadingKeepTheFillInRange)
{
    qv::Ref<Image> image = MakeImage(Vector2{100, 100});
    const std::pair<float, float> fractions[] = {{1.5f, 1}, {-0.2f, 0}, {0.25f, 0.25f}};
    for (const auto& [set, read] : fractions)
    {
        image->set_fillFraction(set);
        EXPECT_EQ(image->get_fillFraction(), read) << set;
    }
    image->set_fillFraction(kNaN);
    EXPECT_TRUE(std::isnan(image->get_fillFraction())) << "NaN passes the clamp unchanged";

    struct Start
    {
        FillShape shape;
        int32_t set, read;
    } const starts[] = {{FillShape::FullRadial, 7, 3}, {FillShape::QuarterRadial, -1, 3},
                        {FillShape::HalfRadial, 4, 0}, {FillShape::Horizontal, 3, 1},
                        {FillShape::Vertical, -2, 0},  {FillShape::FullRadial, INT32_MIN, 0},
                        {FillShape::Horizontal, 1, 1}};
    for (const Start& s : starts)
    {
        image->set_fillShape(s.shape);
        image->set_fillStart(s.set);
        EXPECT_EQ(image->get_fillStart(), s.read) << int(s.shape) << " " << s.set;
    }
    image->set_fillShape(FillShape::Horizontal);
    EXPECT_EQ(image->get_fillStart(), 1) << "the same shape keeps the start";
    image->set_fillShape(FillShape::Vertical);
    EXPECT_EQ(image->get_fillStart(), 0) << "another shape resets it";

    struct Loaded
    {
        FillShape shape;
        int32_t start, expectedStart;
        float fraction, expectedFraction;
    } const loaded[] = {{FillShape::Vertical, 2, 0, 0.5f, 0.5f}, {FillShape::HalfRadial, 3, 3, 2, 1},
                        {FillShape::FullRadial, 4, 0, -1, 0},    {FillShape::Horizontal, -1, 0, 1, 1},
                        {FillShape(-1), 3, 3, 0.5f, 0.5f},       {FillShape(7), 4, 0, 0.5f, 0.5f}};
    for (const Loaded& l : loaded)
    {
        FieldOf<FillShape>(image.get(), Image::s_Type, "m_FillShape") = l.shape;
        FieldOf<int32_t>(image.get(), Image::s_Type, "m_FillStart") = l.start;
        FieldOf<float>(image.get(), Image::s_Type, "m_FillFraction") = l.fraction;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->get_fillStart(), l.expectedStart) << int(l.shape) << " " << l.start;
        EXPECT_EQ(image->get_fillFraction(), l.expectedFraction) << l.fraction;
    }
}

// Borders grow with the snapped rectangle and shrink in proportion to fit a rectangle too small.
TEST_F(ImageTest, BordersAreFittedToTheRectangle)
{
    qv::Ref<Image> image = MakeImage(Vector2{10, 10});
    struct Case
    {
        Rect rect;
        Vector4 border, fitted;
    } const cases[] = {
        {Rect{0, 0, 10, 10}, Vector4{8, 2, 8, 2}, Vector4{5, 2, 5, 2}},
        {Rect{0, 0, 40, 10}, Vector4{2, 0, 2, 0}, Vector4{8, 0, 8, 0}},   // snapping grew the width 4x
        {Rect{0, 0, 40, 10}, Vector4{8, 0, 8, 0}, Vector4{20, 0, 20, 0}}, // grown 4x, then fitted
        {Rect{0, 0, 10, 10}, Vector4{0, 0, 0, 0}, Vector4{0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Vector4 f = image->FitBordersToRect(c.border, c.rect);
        EXPECT_FLOAT_EQ(f.x, c.fitted.x);
        EXPECT_FLOAT_EQ(f.y, c.fitted.y);
        EXPECT_FLOAT_EQ(f.z, c.fitted.z);
        EXPECT_FLOAT_EQ(f.w, c.fitted.w);
    }
    image->GetRectTransform()->set_sizeDelta(Vector2{40, 10});
    const Vector4 kept = image->FitBordersToRect(Vector4{8, 0, 8, 0}, Rect{0, 0, 40, 10});
    EXPECT_FLOAT_EQ(kept.x, 8);
    EXPECT_FLOAT_EQ(kept.z, 8);
}

// Sizes and native size follow the sprite (the border's sum for sliced and tiled kinds).
TEST_F(ImageTest, LayoutAndNativeSizesComeFromTheSprite)
{
    SpriteRecipe frame;
    frame.width = 16;
    frame.height = 24;
    frame.border = Vector4f(4, 3, 5, 6);
    qv::Ref<Image> image = MakeImage(Vector2{100, 100}, MakeSprite(frame));
    EXPECT_EQ(image->PreferredWidth(), 16);
    EXPECT_EQ(image->PreferredHeight(), 24);
    for (ImageKind kind : {ImageKind::NineSliced, ImageKind::Tiled})
    {
        image->set_kind(kind);
        EXPECT_EQ(image->PreferredWidth(), 9);
        EXPECT_EQ(image->PreferredHeight(), 9);
    }
    EXPECT_EQ(image->MinWidth(), 0);
    EXPECT_EQ(image->FlexibleHeight(), -1);
    image->ApplyNativeSize();
    EXPECT_EQ(image->GetRectTransform()->get_sizeDelta().x, 16);
    EXPECT_EQ(image->GetRectTransform()->get_sizeDelta().y, 24);
}

// Plain quads keep the padding out and the sprite's aspect when asked; sliced ones without a
// border are that quad, with one nine (or eight) quads whose columns fit the rectangle.
TEST_F(ImageTest, PlainAndSlicedMeshes)
{
    SpriteRecipe wide;
    wide.height = 50;
    qv::Ref<Image> image = MakeImage(Vector2{100, 100}, MakeSprite(wide));
    image->set_keepAspect(true);
    Mesh mesh = Populate(image);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.MinY(), -25) << "100 x 50 centred: moved up 25 from -50";
    EXPECT_FLOAT_EQ(mesh.MaxY(), 25);
    image->GetRectTransform()->set_pivot(Vector2{0.5f, 0});
    mesh = Populate(image);
    EXPECT_FLOAT_EQ(mesh.MinY(), 0) << "pivot y 0 sits at the bottom";

    SpriteRecipe padded;
    padded.packed = Rectf(10, 0, 90, 100);
    image = MakeImage(Vector2{100, 100}, MakeSprite(padded), Vector2{0, 0});
    mesh = Populate(image);
    EXPECT_FLOAT_EQ(mesh.MinX(), 10) << "10 px of left padding on 100";
    EXPECT_GT(mesh.vertices[0].uv0.x, 0) << "the packed rectangle's own uv";
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv0.x, TarvoEngine::Sprites::DataUtility::GetOuterUV(image->get_sprite()).x);

    image = MakeImage(Vector2{100, 100}, MakeSprite(SpriteRecipe{}));
    image->set_kind(ImageKind::NineSliced);
    image->set_keepAspect(true);
    EXPECT_EQ(Populate(image).vertices.size(), 4u) << "no border: the plain quad";

    SpriteRecipe frame;
    frame.width = 16;
    frame.height = 16;
    frame.border = Vector4f(8, 4, 8, 4);
    image = MakeImage(Vector2{10, 40}, MakeSprite(frame), Vector2{0, 0});
    image->set_kind(ImageKind::NineSliced);
    mesh = Populate(image);
    ASSERT_EQ(mesh.vertices.size(), 36u);
    // Column by column from the left, each from the bottom: quad 3 is the centre column's first.
    EXPECT_FLOAT_EQ(mesh.vertices[3 * 4].position.x, 5) << "8 + 8 fitted into 10: 5 + 5";
    EXPECT_FLOAT_EQ(mesh.vertices[3 * 4 + 2].position.x, 5) << "a centre column of no width";
    EXPECT_FLOAT_EQ(mesh.vertices[6 * 4 + 2].position.x, 10);
    EXPECT_FLOAT_EQ(mesh.vertices[1].position.y, 4) << "the bottom row keeps its 4";
    EXPECT_FLOAT_EQ(mesh.vertices[1].uv0.y, 0.25f);
    image->set_drawCenter(false);
    EXPECT_EQ(Populate(image).vertices.size(), 32u);
}

// Tiles repeat at the sprite's size, the last ones cut with their uvs in proportion; too many are
// enlarged (one error each build); a border without centre draws strips and corners; a region of
// no size holds none.
TEST_F(ImageTest, TiledMeshes)
{
    SpriteRecipe checker;
    checker.width = 8;
    checker.height = 8;
    qv::Ref<Image> image = MakeImage(Vector2{20, 8}, MakeSprite(checker), Vector2{0, 0});
    image->set_kind(ImageKind::Tiled);
    Mesh mesh = Populate(image);
    ASSERT_EQ(mesh.vertices.size(), 12u) << "8 + 8 + 4";
    EXPECT_FLOAT_EQ(mesh.vertices[8].position.x, 16);
    EXPECT_FLOAT_EQ(mesh.vertices[10].position.x, 20) << "cut at the region's edge";
    EXPECT_FLOAT_EQ(mesh.vertices[10].uv0.x, 0.5f) << "with half the uv";
    EXPECT_FLOAT_EQ(mesh.vertices[2].uv0.x, 1);

    checker.wrapMode = 0; // repeat: the texture tiles, one quad
    image = MakeImage(Vector2{20, 8}, MakeSprite(checker), Vector2{0, 0});
    image->set_kind(ImageKind::Tiled);
    mesh = Populate(image);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.vertices[2].uv0.x, 2.5f);
    image->set_drawCenter(false);
    EXPECT_EQ(Populate(image).vertices.size(), 0u);

    SpriteRecipe dot;
    dot.width = 1;
    dot.height = 1;
    image = MakeImage(Vector2{1000, 1000}, MakeSprite(dot));
    image->set_kind(ImageKind::Tiled);
    LogLines().clear();
    mesh = Populate(image);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(mesh.vertices.size(), 127u * 127u * 4u);
    EXPECT_NEAR(mesh.vertices[2].position.x - mesh.vertices[0].position.x, 1000.0f / 127, 1e-3);

    SpriteRecipe frame;
    frame.width = 16;
    frame.height = 16;
    frame.border = Vector4f(4, 4, 4, 4);
    image = MakeImage(Vector2{64, 40}, MakeSprite(frame), Vector2{0, 0});
    image->set_kind(ImageKind::Tiled);
    image->set_drawCenter(false);
    // Region 56 x 32 in tiles of 8: n = 7, m = 4.
    EXPECT_EQ(Populate(image).vertices.size(), size_t(7 + 4 + 2) * 8);
    image->set_drawCenter(true);
    EXPECT_EQ(Populate(image).vertices.size(), size_t(7 * 4 + 2 * (7 + 4) + 4) * 4);

    image->GetRectTransform()->set_sizeDelta(Vector2{8, 8}); // the border fills it all
    EXPECT_EQ(Populate(image).vertices.size(), 4u * 4u) << "the corners alone";
    EXPECT_EQ(Errors(), 1u);
}

// Bad stored data draws what it can and nothing it cannot, without a crash.
TEST_F(ImageTest, BadStoredDataNeverCrashes)
{
    SpriteRecipe none;
    none.width = 0;
    none.height = 0;
    qv::Ref<Image> image = MakeImage(Vector2{100, 100}, MakeSprite(none));
    for (ImageKind kind : {ImageKind::Plain, ImageKind::NineSliced, ImageKind::Tiled})
    {
        image->set_kind(kind);
        image->set_keepAspect(true);
        Populate(image);
    }
    FieldOf<ImageKind>(image.get(), Image::s_Type, "m_Kind") = ImageKind(9);
    EXPECT_EQ(Populate(image).vertices.size(), 0u) << "an unknown kind adds nothing";
    image->set_alphaHitTestMinimumThreshold(0.5f);
    image->IsLocationValid(Vector2{0, 0}, nullptr);
}

// Filled images over 0..100 x 0..100: strips from either edge, whole or skipped quadrants, a cut
// quarter, half fills around an edge's midpoint; nothing below 0.001 or for NaN.
TEST_F(ImageTest, FilledMeshes)
{
    qv::Ref<Image> image = MakeImage(Vector2{100, 100}, MakeSprite(SpriteRecipe{}), Vector2{0, 0});
    image->set_kind(ImageKind::Filled);
    struct Case
    {
        const char* name;
        FillShape shape;
        int32_t start;
        bool clockwise;
        float fraction;
        size_t vertices;
        Rect bounds; // of all vertices (unchecked when empty)
    } const cases[] = {
        {"too small", FillShape::Horizontal, 0, true, 0.0009f, 0, {}},
        {"a thousandth", FillShape::Horizontal, 0, true, 0.001f, 4, Rect{0, 0, 0.1f, 100}},
        {"right quarter", FillShape::Horizontal, 1, true, 0.25f, 4, Rect{75, 0, 25, 100}},
        {"left quarter", FillShape::Horizontal, 0, true, 0.25f, 4, Rect{0, 0, 25, 100}},
        {"top half", FillShape::Vertical, 1, true, 0.5f, 4, Rect{0, 50, 100, 50}},
        {"whole", FillShape::FullRadial, 2, false, 1, 4, Rect{0, 0, 100, 100}},
        {"bottom-left quadrant", FillShape::FullRadial, 0, true, 0.25f, 4, Rect{0, 0, 50, 50}},
        {"bottom-right quadrant", FillShape::FullRadial, 1, true, 0.25f, 4, Rect{50, 0, 50, 50}},
        {"right half", FillShape::FullRadial, 0, false, 0.5f, 8, Rect{50, 0, 50, 100}},
        {"uncut quarter", FillShape::QuarterRadial, 0, false, 0.9995f, 4, Rect{0, 0, 100, 100}},
        {"half of a half", FillShape::HalfRadial, 1, true, 0.5f, 4, Rect{0, 50, 100, 50}},
        {"NaN", FillShape::FullRadial, 0, true, kNaN, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        image->set_fillShape(c.shape);
        image->set_fillStart(c.start);
        image->set_fillClockwise(c.clockwise);
        image->set_fillFraction(c.fraction);
        const Mesh mesh = Populate(image);
        ASSERT_EQ(mesh.vertices.size(), c.vertices);
        if (c.vertices == 0)
            continue;
        EXPECT_NEAR(mesh.MinX(), c.bounds.get_xMin(), 1e-3);
        EXPECT_NEAR(mesh.MinY(), c.bounds.get_yMin(), 1e-3);
        EXPECT_NEAR(mesh.MaxX(), c.bounds.get_xMax(), 1e-3);
        EXPECT_NEAR(mesh.MaxY(), c.bounds.get_yMax(), 1e-3);
    }
    // Counter-clockwise from the bottom, half: the top-right quadrant, then the bottom-right one.
    image->set_fillShape(FillShape::FullRadial);
    image->set_fillClockwise(false);
    image->set_fillFraction(0.5f);
    Mesh mesh = Populate(image);
    EXPECT_NEAR(mesh.vertices[0].position.y, 50, 1e-3);
    EXPECT_NEAR(mesh.vertices[4].position.y, 0, 1e-3);
    // A half fill from the left edge: the top half, then the bottom half, both around (0, 50).
    image->set_fillShape(FillShape::HalfRadial);
    image->set_fillStart(1);
    image->set_fillFraction(1);
    image->set_fillFraction(0.99f);
    mesh = Populate(image);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_NEAR(mesh.vertices[0].position.y, 50, 1e-3);
    EXPECT_NEAR(mesh.vertices[1].position.y, 100, 1e-3);
    EXPECT_NEAR(mesh.vertices[4].position.y, 0, 1e-3);
    // Clockwise quarter from the bottom-left at one half: corner 3 moves onto the top-right one,
    // leaving the triangle bottom-left, top-left, top-right; the uvs cut alike.
    image->set_fillShape(FillShape::QuarterRadial);
    image->set_fillClockwise(true);
    image->set_fillFraction(0.5f);
    mesh = Populate(image);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_NEAR(mesh.vertices[3].position.x, 100, 1e-2);
    EXPECT_NEAR(mesh.vertices[3].position.y, 100, 1e-2);
    EXPECT_NEAR(mesh.vertices[3].uv0.y, mesh.vertices[2].uv0.y, 1e-4);
    EXPECT_NEAR(mesh.vertices[0].position.x, 0, 1e-3);
    EXPECT_NEAR(mesh.vertices[1].position.y, 100, 1e-3);
    // Every start a run-time caller sets is wrapped before it names a corner (F7 of the setter);
    // the cut itself masks a corner outside the four.
    image->set_fillStart(7);
    EXPECT_EQ(image->get_fillStart(), 3);
    EXPECT_EQ(Populate(image).vertices.size(), 4u);
    qv::Ref<qv::Array<TarvoEngine::Vector3>> xy = qv::Array<TarvoEngine::Vector3>::New(4);
    qv::Ref<qv::Array<TarvoEngine::Vector3>> uv = qv::Array<TarvoEngine::Vector3>::New(4);
    EXPECT_TRUE(Image::CutRadialQuad(xy, uv, 0.5f, true, 1000003));
}

// The stored fields, in order after the graphic's, each a serialized field; data stored under the
// older name "m_Frame" loads into the sprite; the replacement and the threshold are never stored.
TEST_F(ImageTest, StoredFieldsAndTheirFormerNames)
{
    qv::EnsureDescribed(&Image::s_Type);
    struct Case
    {
        const char* field;
        std::vector<std::string> formers;
    };
    const Case cases[] = {{"m_Sprite", {"m_Frame"}}, {"m_Kind", {}},      {"m_KeepAspect", {}},
                          {"m_DrawCenter", {}},      {"m_FillShape", {}}, {"m_FillFraction", {}},
                          {"m_FillClockwise", {}},   {"m_FillStart", {}}};
    uint32_t previousOffset = 0;
    for (const Case& c : cases)
    {
        const qv::FieldInfo* f = Image::s_Type.FindField(c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->flags & qv::kFieldAttrNotSerialized, 0u) << c.field;
        EXPECT_GT(f->offset, previousOffset) << c.field << " is out of order";
        previousOffset = f->offset;
        bool serialized = false;
        std::vector<std::string> formers;
        for (uint32_t i = 0; i < f->attributeCount; ++i)
        {
            const std::string name = f->attributes[i].type->name;
            serialized |= name == "SerializeField";
            if (name == "FormerlySerializedAsAttribute")
                formers.push_back(f->attributes[i].text);
        }
        EXPECT_TRUE(serialized) << c.field;
        EXPECT_EQ(formers, c.formers) << c.field;
    }
    for (const char* field : {"m_ReplacementSprite", "m_AlphaHitThreshold"})
    {
        const qv::FieldInfo* f = Image::s_Type.FindField(field);
        ASSERT_NE(f, nullptr) << field;
        EXPECT_NE(f->flags & qv::kFieldAttrNotSerialized, 0u) << field;
    }
}
