#pragma once
// The eyepiece's camera effect and its null symbol. GogglesFX (on the main camera) dims its lights
// while the camera renders, restoring the intensities it recorded before the render (so a scale of 0
// loses nothing), passes the picture through the eyepiece's lens and eases the lens strength toward
// its target. GogglesNullSymbol is the flickering symbol shown when the lens shows none; it follows
// its target's pose only once the eyepiece applied the wide pose.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/Goggles.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
using LightList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Light>>;
using IntensityList = System::Collections::Generic::List<float>;

#define GAME_GOGGLES_FX_FIELDS(F)                                                                                      \
    F(public, qv::Ref<Goggles>, Eyepiece, )                                                                            \
    F(public, qv::Ref<LightList>, Lights, qv::New<LightList>())                                                        \
    F(public, float, LightScale, 0.2f)                                                                                 \
    F(public, float, EffectTarget, 0.4f)                                                                               \
    F(private_nonserialized, qv::Ref<Game::CameraController>, CameraController, )                                      \
    F(private_nonserialized, float, EffectAmount, )                                                                    \
    F(private_nonserialized, qv::Ref<IntensityList>, m_Recorded, )
class GogglesFX final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GogglesFX, TarvoEngine::GameBehaviour)
    QV_FIELDS(GogglesFX, GAME_GOGGLES_FX_FIELDS)
  public:
    void Start();
    void OnPreRender();
    void OnPostRender();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    void Update();
    float get_EffectAmount() const { return EffectAmount; }
};
#undef GAME_GOGGLES_FX_FIELDS

#define GAME_GOGGLES_NULL_SYMBOL_FIELDS(F)                                                                             \
    F(public, float, MinValue, 0.8f)                                                                                   \
    F(public, float, MaxValue, 1.0f)                                                                                   \
    F(public, float, Speed, 100.0f)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Transform>, FollowTarget, )                                                         \
    F(private_nonserialized, bool, Running, )                                                                          \
    F(private_nonserialized, float, Elapsed, )                                                                         \
    F(private_nonserialized, bool, m_Following, )
class GogglesNullSymbol final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GogglesNullSymbol, TarvoEngine::GameBehaviour)
    QV_FIELDS(GogglesNullSymbol, GAME_GOGGLES_NULL_SYMBOL_FIELDS)
  public:
    void Awake();
    void Show();
    void Hide();
    // While shown: the flicker (Perlin noise between MinValue and MaxValue) on its renderer's material.
    void Update();
    // After ApplyWidePose: FollowTarget's local pose, every frame.
    void LateUpdate();
    // Copies FollowTarget's local pose once (when set) and follows it from then on.
    void ApplyWidePose();
    bool get_Running() const { return Running; }
    float get_Elapsed() const { return Elapsed; }
};
#undef GAME_GOGGLES_NULL_SYMBOL_FIELDS
} // namespace Game
