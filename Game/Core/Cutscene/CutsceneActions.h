#pragma once
// The track-driven actions: each sits on the object it changes and offers channels (public methods
// taking one float, sent by message-mode tracks under their managed names) that set one property of
// the object or of one of its components, doing nothing without that component. A value that is
// not a finite number is ignored by the pose channels (position, rotation, spin, animation time),
// with one warning per action, so a broken curve never writes NaN into a transform.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
// What the material lookup keeps between calls: the renderer found (asked for again once it is
// gone) and the property's ID for the name it was made from.
#define GAME_CUTSCENE_MATERIAL_CACHE_FIELDS(F)                                                                         \
    F(public, qv::Ref<TarvoEngine::Renderer>, renderer, )                                                              \
    F(public, qv::Ref<System::String>, idName, )                                                                       \
    F(public, int32_t, propertyId, )
class CutsceneMaterialCache final : public System::Object
{
    QV_CLASS(CutsceneMaterialCache, System::Object)
    QV_FIELDS(CutsceneMaterialCache, GAME_CUTSCENE_MATERIAL_CACHE_FIELDS)
  public:
    // The property's ID, made again when the name is another string.
    int32_t IdOf(const qv::Ref<System::String>& propertyName);
};
#undef GAME_CUTSCENE_MATERIAL_CACHE_FIELDS

// The material the material actions and the texture receiver work on: with useRenderer, element
// `index` of the renderer's own materials in play mode (shared ones outside it) when the index is
// inside the array, else `material` as it was. Answers it when it is alive and has the property
// (whose ID is then cache.propertyId).
qv::Ref<TarvoEngine::Material> LookUpCutsceneMaterial(TarvoEngine::Component& self, bool useRenderer, int32_t index,
                                                      qv::Ref<TarvoEngine::Material>& material,
                                                      const qv::Ref<System::String>& propertyName,
                                                      CutsceneMaterialCache& cache);

// The class's component-menu path and display name, as the editing tools list the kit's classes.
template <class B> void DescribeCutsceneClass(B& t, const char* menu, const char* displayName)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, menu);
    t.Attr(&CutsceneDisplayNameAttribute::s_Type, displayName);
}

// One warning naming the object the first time `value` is not finite (the flag remembers it);
// true when the value may be used.
bool AcceptFiniteCutsceneValue(TarvoEngine::Component& self, bool& warned, float value);

class AudioProperties final : public CutsceneAction
{
    QV_CLASS(AudioProperties, CutsceneAction)
  public:
    AudioProperties() = default;
    void SetVolume(float v);
    void SetPitch(float v);
    void SetTime(float v);
};

class ParticleProperties final : public CutsceneAction
{
    QV_CLASS(ParticleProperties, CutsceneAction)
  public:
    ParticleProperties() = default;
    void SetSizeRangeMin(float v);
    void SetSizeRangeMax(float v);
    void SetEnergyRangeMin(float v);
    void SetEnergyRangeMax(float v);
    void SetEmissionRangeMin(float v);
    void SetEmissionRangeMax(float v);
};

#define GAME_PLAY_ANIMATION_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::AnimationClip>, clip, )                                                             \
    F(public, bool, onlyWhenActive, true)                                                                              \
    F(public, float, fadeLength, 0.1f)                                                                                 \
    F(public, float, speed, 1.0f)                                                                                      \
    F(public, int32_t, wrapMode, )                                                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::AnimationClip>, clipOverride, )                                      \
    F(private_nonserialized, bool, warnedNotFinite, )
class PlayAnimation final : public CutsceneAction
{
    QV_CLASS(PlayAnimation, CutsceneAction)
    QV_FIELDS(PlayAnimation, GAME_PLAY_ANIMATION_FIELDS)
  public:
    void SetClip(qv::Ref<TarvoEngine::AnimationClip> value);
    void Play();
    void PlayClip(qv::Ref<TarvoEngine::AnimationClip> value);
    void SetClipByName(qv::Ref<System::String> name);
    // "Set Anim Time": samples the clip once at the normalised time v (wrapped into [0, 1)).
    void SetAnimTime(float v);
    void Setup(qv::Ref<CutsceneTrack> track) override;
    void ClearOverride() { clipOverride = nullptr; }
    qv::Ref<TarvoEngine::AnimationClip> get_ClipOverride() const { return clipOverride; }
};
#undef GAME_PLAY_ANIMATION_FIELDS

#define GAME_ROTATOR_FIELDS(F)                                                                                         \
    F(public, TarvoEngine::Vector3, axis, )                                                                            \
    F(public, float, scaler, 1.0f)                                                                                     \
    F(private_nonserialized, bool, warnedNotFinite, )
#define GAME_ROTATOR_METHODS(M) M(private, Update)
class Rotator final : public CutsceneAction
{
    QV_CLASS(Rotator, CutsceneAction)
    QV_FIELDS(Rotator, GAME_ROTATOR_FIELDS)
    QV_METHODS(Rotator, GAME_ROTATOR_METHODS)
  public:
    void SetRotatorScaler(float v);
    void SetRotatorAxisX(float v);
    void SetRotatorAxisY(float v);
    void SetRotatorAxisZ(float v);

  private:
    void Update();
};
#undef GAME_ROTATOR_FIELDS
#undef GAME_ROTATOR_METHODS

#define GAME_SCREEN_FADE_FIELDS(F)                                                                                     \
    F(public, float, fadeValue, )                                                                                      \
    F(public, TarvoEngine::Color, colour, TarvoEngine::Color::get_black())                                             \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, texture, )                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, coverMaterial, )                                          \
    F(private_nonserialized, bool, coverMaterialMade, )
#define GAME_SCREEN_FADE_METHODS(M) M(private, OnGUI) M(private, OnDestroy)
class ScreenFade final : public CutsceneAction
{
    QV_CLASS(ScreenFade, CutsceneAction)
    QV_FIELDS(ScreenFade, GAME_SCREEN_FADE_FIELDS)
    QV_METHODS(ScreenFade, GAME_SCREEN_FADE_METHODS)
  public:
    void SetFadeValue(float v);
    // The white 1 x 1 texture it draws with, made once (hide flags 61) and kept while alive.
    qv::Ref<TarvoEngine::Texture2D> GetTexture();

  private:
    void OnGUI();
    void OnDestroy();
};
#undef GAME_SCREEN_FADE_FIELDS
#undef GAME_SCREEN_FADE_METHODS

#define GAME_MATERIAL_ACTION_FIELDS(F, DEFAULT_PROPERTY)                                                               \
    F(public, bool, useRenderer, true)                                                                                 \
    F(public, int32_t, materialIndex, )                                                                                \
    F(public, qv::Ref<TarvoEngine::Material>, material, )                                                              \
    F(public, qv::Ref<System::String>, propertyName, System::String::FromUtf8(DEFAULT_PROPERTY))                       \
    F(private_nonserialized, qv::Ref<CutsceneMaterialCache>, lookup, qv::New<CutsceneMaterialCache>())
#define GAME_SET_MATERIAL_COLOR_FIELDS(F) GAME_MATERIAL_ACTION_FIELDS(F, Names::kCutsceneColorProperty)
class SetMaterialColor final : public CutsceneAction
{
    QV_CLASS(SetMaterialColor, CutsceneAction)
    QV_FIELDS(SetMaterialColor, GAME_SET_MATERIAL_COLOR_FIELDS)
  public:
    void SetChannelR(float v) { SetChannel(0, v); }
    void SetChannelG(float v) { SetChannel(1, v); }
    void SetChannelB(float v) { SetChannel(2, v); }
    void SetChannelA(float v) { SetChannel(3, v); }
    void SetColor(TarvoEngine::Color value);
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }

  private:
    void SetChannel(int32_t channel, float v);
};
#undef GAME_SET_MATERIAL_COLOR_FIELDS

#define GAME_SET_MATERIAL_FLOAT_FIELDS(F) GAME_MATERIAL_ACTION_FIELDS(F, Names::kCutsceneFloatProperty)
class SetMaterialFloat final : public CutsceneAction
{
    QV_CLASS(SetMaterialFloat, CutsceneAction)
    QV_FIELDS(SetMaterialFloat, GAME_SET_MATERIAL_FLOAT_FIELDS)
  public:
    void SetFloat(float v);
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }
};
#undef GAME_SET_MATERIAL_FLOAT_FIELDS

#define GAME_SET_MATERIAL_VECTOR_FIELDS(F) GAME_MATERIAL_ACTION_FIELDS(F, Names::kCutsceneVectorProperty)
class SetMaterialVector final : public CutsceneAction
{
    QV_CLASS(SetMaterialVector, CutsceneAction)
    QV_FIELDS(SetMaterialVector, GAME_SET_MATERIAL_VECTOR_FIELDS)
  public:
    void SetChannelX(float v) { SetChannel(0, v); }
    void SetChannelY(float v) { SetChannel(1, v); }
    void SetChannelZ(float v) { SetChannel(2, v); }
    void SetChannelW(float v) { SetChannel(3, v); }
    // Written as the colour of the same four components (Material.SetColor).
    void SetVector(TarvoEngine::Vector4 value);
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }

  private:
    void SetChannel(int32_t channel, float v);
};
#undef GAME_SET_MATERIAL_VECTOR_FIELDS
#undef GAME_MATERIAL_ACTION_FIELDS

#define GAME_SET_POSITION_FIELDS(F) F(private_nonserialized, bool, warnedNotFinite, )
// Its managed "SetPosition" (a vector) is SetPositionVector here: C++ keeps a class's own name for
// its constructors.
class SetPosition final : public CutsceneAction
{
    QV_CLASS(SetPosition, CutsceneAction)
    QV_FIELDS(SetPosition, GAME_SET_POSITION_FIELDS)
  public:
    void SetPositionX(float v) { SetComponent(0, v); }
    void SetPositionY(float v) { SetComponent(1, v); }
    void SetPositionZ(float v) { SetComponent(2, v); }
    void SetPositionVector(TarvoEngine::Vector3 value);
    void SetPositionToTransform(qv::Ref<TarvoEngine::Transform> value);

  private:
    void SetComponent(int32_t axis, float v);
};
#undef GAME_SET_POSITION_FIELDS

#define GAME_SET_ROTATION_FIELDS(F)                                                                                    \
    F(public, float, eulerX, )                                                                                         \
    F(public, float, eulerY, )                                                                                         \
    F(public, float, eulerZ, )                                                                                         \
    F(private_nonserialized, bool, warnedNotFinite, )
// Its managed "SetRotation" (a vector) is SetRotationVector here.
class SetRotation final : public CutsceneAction
{
    QV_CLASS(SetRotation, CutsceneAction)
    QV_FIELDS(SetRotation, GAME_SET_ROTATION_FIELDS)
  public:
    void SetRotationX(float v);
    void SetRotationY(float v);
    void SetRotationZ(float v);
    void SetRotationVector(TarvoEngine::Vector3 value);

  private:
    void Apply();
};
#undef GAME_SET_ROTATION_FIELDS
} // namespace Game
