#pragma once
// The widget layer's sprite sheet: one material whose main texture holds many small images and the
// named records that say where each lies. An atlas may hand everything on to a replacement atlas
// (a whole interface switched to another sheet through one link); every accessor walks that chain
// to its final atlas first. The chain comes from scene data, so a walk stops at the first repeated
// atlas or after 32 links (one error for the atlas), and a link that would close a loop is refused.
#include "Game/UI/Widgets/LinkedChain.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
// The units of every rectangle of an atlas: texels (y down from the top row) or texture
// coordinates (v up from the bottom).
enum class AtlasUnits : int32_t
{
    Pixels = 0,
    Normalized = 1,
};
} // namespace Game
QV_ENUM(Game::AtlasUnits, "", "AtlasUnits")

namespace Game
{
// rotated: the image is stored a quarter turn round in the texture. The paddings are the trimmed
// transparent margin around the image, as fractions of its size.
#define GAME_ATLAS_SPRITE_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, TarvoEngine::Rect, outerRect, (TarvoEngine::Rect{0.0f, 0.0f, 1.0f, 1.0f}))                               \
    F(public, TarvoEngine::Rect, innerRect, (TarvoEngine::Rect{0.0f, 0.0f, 1.0f, 1.0f}))                               \
    F(public, bool, rotated, )                                                                                         \
    F(public, float, padLeft, )                                                                                        \
    F(public, float, padRight, )                                                                                       \
    F(public, float, padTop, )                                                                                         \
    F(public, float, padBottom, )
class AtlasSprite final : public System::Object
{
    QV_CLASS(AtlasSprite, System::Object)
    QV_FIELDS(AtlasSprite, GAME_ATLAS_SPRITE_FIELDS)
  public:
    void Constructor();
    bool get_IsPadded() const { return padLeft != 0.0f || padRight != 0.0f || padTop != 0.0f || padBottom != 0.0f; }
    // Every rectangle edge and padding is a finite number.
    bool IsFinite() const;
};
#undef GAME_ATLAS_SPRITE_FIELDS

using AtlasSpriteList = System::Collections::Generic::List<qv::Ref<AtlasSprite>>;
using StringList = System::Collections::Generic::List<qv::Ref<System::String>>;

#define GAME_WIDGET_ATLAS_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Material>, material, )                                                              \
    F(public, qv::Ref<AtlasSpriteList>, sprites, qv::New<AtlasSpriteList>())                                           \
    F(public, AtlasUnits, units, AtlasUnits::Pixels)                                                                   \
    F(public, float, pixelScale, 1.0f)                                                                                 \
    F(public, qv::Ref<WidgetAtlas>, replacementAtlas, )                                                                \
    F(private_nonserialized, int32_t, premultipliedState, -1)                                                          \
    F(private_nonserialized, bool, chainErrorLogged, )                                                                 \
    F(private_nonserialized, bool, badRecordWarned, )
class WidgetAtlas final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetAtlas, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetAtlas, GAME_WIDGET_ATLAS_FIELDS)
  public:
    qv::Ref<TarvoEngine::Material> get_Material();
    // The first material leaves the premultiplied flag false without a refresh; a later one
    // refreshes the users before and after and has the flag found again.
    void set_Material(qv::Ref<TarvoEngine::Material> m);
    bool get_IsPremultiplied();
    // The list object itself.
    qv::Ref<AtlasSpriteList> get_Sprites();
    void set_Sprites(qv::Ref<AtlasSpriteList> list);
    qv::Ref<TarvoEngine::Texture> get_Texture();
    AtlasUnits get_Units();
    // Converts every rectangle with the texture's size (to pixels rounded half to even); without a
    // texture an error and nothing changes.
    void set_Units(AtlasUnits value);
    float get_PixelScale();
    // Clamped to 0.25..4 (not a number counts as 1); a change refreshes the users.
    void set_PixelScale(float value);
    qv::Ref<WidgetAtlas> get_ReplacementAtlas() const { return replacementAtlas; }
    // Self counts as none; a target pointing straight back loses that link first; a target whose
    // chain still leads back here is refused with an error.
    void set_ReplacementAtlas(qv::Ref<WidgetAtlas> atlas);

    // The first usable record of that name (ordinal); null for a null or empty name. Null records
    // and records holding a non-finite number are never returned (one warning for the atlas).
    qv::Ref<AtlasSprite> GetSprite(qv::Ref<System::String> spriteName);
    qv::Ref<StringList> GetSpriteNames();
    // A whole-name match ignoring case gives that name alone; else every name containing all the
    // blank-separated words of the filter, in any case.
    qv::Ref<StringList> GetSpriteNames(qv::Ref<System::String> filter);
    bool ChainContains(qv::Ref<WidgetAtlas> atlas);
    static bool AreRelated(qv::Ref<WidgetAtlas> a, qv::Ref<WidgetAtlas> b);
    // The chain from its far end, then every active sprite widget and every font of a related atlas
    // takes its atlas again (material and sprite re-resolved), then every label of such a font its font.
    void RefreshUsers();
    static int32_t CompareNames(qv::Ref<System::String> a, qv::Ref<System::String> b);
    // The record is one GetSprite may hand out.
    static bool IsUsable(const qv::Ref<AtlasSprite>& sprite);
    // The final atlas: the last one before the chain ends, repeats or runs past kMaxChainLinks.
    qv::Ref<WidgetAtlas> FinalAtlas();

  private:
    // Calls visit on this atlas and each one its chain reaches, in order, until visit returns true
    // (then true) or the chain ends, repeats or grows too long (then false).
    template <class Visit> bool WalkChain(Visit visit);
    void NoteBadRecord();
    void RefreshOwnUsers();
};
#undef GAME_WIDGET_ATLAS_FIELDS
} // namespace Game
