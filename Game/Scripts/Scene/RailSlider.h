#pragma once
// An object that slides on a rail between two end objects, with a looping slide sound. Setup (its
// start-up; a derived class that replaces it calls it first) takes the configured ends as its
// current ends, its touch receiver, and a silent looping source of the slide clip when one is set.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Audio.h"

namespace Game
{
#define GAME_RAIL_SLIDER_FIELDS(F)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Component>, railEndA, )                                                             \
    F(public, qv::Ref<TarvoEngine::Component>, railEndB, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideClip, )                                                            \
    F(public, float, endDistance, 0.01f)                                                                               \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Component>, endA, )                                                \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Component>, endB, )                                                \
    F(protected_nonserialized, qv::Ref<TouchReceiver>, touchReceiver, )                                                \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideSource, )
class RailSlider : public SaveableBehaviour
{
    QV_CLASS(RailSlider, SaveableBehaviour)
    QV_FIELDS(RailSlider, GAME_RAIL_SLIDER_FIELDS)
  public:
    void Setup();
    qv::Ref<TarvoEngine::Component> get_EndA() const { return endA; }
    qv::Ref<TarvoEngine::Component> get_EndB() const { return endB; }
};
#undef GAME_RAIL_SLIDER_FIELDS
} // namespace Game
