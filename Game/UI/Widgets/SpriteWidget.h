#pragma once
// The widget that draws one named sprite of an atlas: one quad, a nine-slice frame whose borders
// keep their pixel size, tiles of the inner rectangle, or a part cut by a fill amount. The resolved
// atlas record is cached until the name, the atlas or the change flag asks for it again; the
// per-frame update only compares the scale of sliced and tiled sprites.
#include "Game/UI/Widgets/SpriteGeometry.h"
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"

namespace Game
{
enum class SpriteType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};
} // namespace Game
QV_ENUM(Game::SpriteType, "", "SpriteType")

namespace Game
{
#define GAME_SPRITE_WIDGET_FIELDS(F)                                                                                   \
    F(public, qv::Ref<WidgetAtlas>, atlas, )                                                                           \
    F(public, qv::Ref<System::String>, spriteName, )                                                                   \
    F(public, bool, fillCenter, true)                                                                                  \
    F(public, SpriteType, type, SpriteType::Simple)                                                                    \
    F(public, FillDirection, fillDirection, FillDirection::Radial360)                                                  \
    F(public, float, fillAmount, 1.0f)                                                                                 \
    F(public, bool, invert, )                                                                                          \
    F(protected_nonserialized, qv::Ref<AtlasSprite>, sprite, )                                                         \
    F(protected_nonserialized, TarvoEngine::Rect, inner, )                                                             \
    F(protected_nonserialized, TarvoEngine::Rect, innerUV, )                                                           \
    F(protected_nonserialized, TarvoEngine::Rect, outer, )                                                             \
    F(protected_nonserialized, TarvoEngine::Rect, outerUV, )                                                           \
    F(protected_nonserialized, TarvoEngine::Vector3, scale, (TarvoEngine::Vector3{1.0f, 1.0f, 1.0f}))                  \
    F(protected_nonserialized, bool, spriteSet, )                                                                      \
    F(protected_nonserialized, TarvoEngine::Vector2, smallTileWarnedScale, )                                           \
    F(protected_nonserialized, bool, smallTileWarned, )
class SpriteWidget : public Widget
{
    QV_CLASS(SpriteWidget, Widget)
    QV_FIELDS(SpriteWidget, GAME_SPRITE_WIDGET_FIELDS)
  public:
    qv::Ref<WidgetAtlas> get_Atlas() const { return atlas; }
    // Takes the atlas's material; a sprite without a name takes the atlas's first record.
    void set_Atlas(qv::Ref<WidgetAtlas> value);
    qv::Ref<System::String> get_SpriteName() const { return spriteName; }
    void set_SpriteName(qv::Ref<System::String> value);
    bool get_IsValid() { return GetAtlasSprite() != nullptr; }
    bool get_FillCenter() const { return fillCenter; }
    void set_FillCenter(bool value);
    FillDirection get_FillDirection() const { return fillDirection; }
    void set_FillDirection(FillDirection value);
    float get_FillAmount() const { return fillAmount; }
    // Clamped to [0, 1]; not a number counts as 0.
    void set_FillAmount(float value);
    bool get_Invert() const { return invert; }
    void set_Invert(bool value);
    TarvoEngine::Rect get_InnerUV();
    TarvoEngine::Rect get_OuterUV();

    qv::Ref<TarvoEngine::Material> get_Material() override;
    void Update() override;
    void MakePixelPerfect() override;
    TarvoEngine::Vector4 get_RelativePadding() override;
    TarvoEngine::Vector4 get_Border() override;
    bool get_PixelPerfectAfterResize() override { return get_Type() == SpriteType::Sliced; }
    void OnStart() override;
    void OnFill(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors) override;

    // The sprite's own virtual slots, after the widget's sixteen.
    virtual SpriteType get_Type() { return type; }
    virtual void set_Type(SpriteType value);
    // Refreshes the scale of sliced and tiled sprites and, forced, the rectangles and coordinates.
    virtual void UpdateUVs(bool force);

    // The resolved record (the first of the atlas when the name is empty), or null.
    qv::Ref<AtlasSprite> GetAtlasSprite();
    void SetAtlasSprite(qv::Ref<AtlasSprite> entry);

  protected:
    // The colour every vertex gets: the panel's alpha applied, premultiplied for such an atlas.
    TarvoEngine::Color32 VertexColour();
    void FillTiled(Vector3List& vertices, Vector2List& uvs, Color32List& colors);
};
#undef GAME_SPRITE_WIDGET_FIELDS

// Always sliced.
class SlicedSpriteWidget : public SpriteWidget
{
    QV_CLASS(SlicedSpriteWidget, SpriteWidget)
  public:
    SlicedSpriteWidget() = default;
    SpriteType get_Type() override { return SpriteType::Sliced; }
};

// Always tiled.
class TiledSpriteWidget : public SpriteWidget
{
    QV_CLASS(TiledSpriteWidget, SpriteWidget)
  public:
    TiledSpriteWidget() = default;
    SpriteType get_Type() override { return SpriteType::Tiled; }
};

// Always filled (cut by the fill amount).
class FilledSpriteWidget : public SpriteWidget
{
    QV_CLASS(FilledSpriteWidget, SpriteWidget)
  public:
    FilledSpriteWidget() = default;
    SpriteType get_Type() override { return SpriteType::Filled; }
};
} // namespace Game
