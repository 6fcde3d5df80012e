#pragma once
// Components that start cutscenes without code, each finding its cutscene by name every time it
// fires (so the cutscene may be loaded later): PlayOnStart plays once after a delay; TriggerCutscene
// plays when a collider enters its trigger volume (only for one object, once, or only when a key is
// pressed inside); TriggerCutsceneContinuous plays forward while something is inside and backwards
// when it leaves, resuming from wherever the cutscene is.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
#define GAME_PLAY_ON_START_FIELDS(F)                                                                                   \
    F(public, qv::Ref<System::String>, cutsceneName, System::String::FromUtf8(Names::kCutsceneDefaultName))            \
    F(public, float, delay, )                                                                                          \
    F(public, qv::Ref<Cutscene>, cutscene, )                                                                           \
    F(public, int32_t, playCount, )
#define GAME_PLAY_ON_START_METHODS(M) M(private, Update)
class PlayOnStart final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PlayOnStart, TarvoEngine::GameBehaviour)
    QV_FIELDS(PlayOnStart, GAME_PLAY_ON_START_FIELDS)
    QV_METHODS(PlayOnStart, GAME_PLAY_ON_START_METHODS)

  private:
    void Update();
};
#undef GAME_PLAY_ON_START_FIELDS
#undef GAME_PLAY_ON_START_METHODS

#define GAME_TRIGGER_CUTSCENE_FIELDS(F)                                                                                \
    F(public, qv::Ref<System::String>, cutsceneName, System::String::FromUtf8(Names::kCutsceneDefaultName))            \
    F(public, qv::Ref<TarvoEngine::GameObject>, onlyFor, )                                                             \
    F(public, bool, once, true)                                                                                        \
    F(public, qv::Ref<System::String>, key, System::String::Empty())                                                   \
    F(public, int32_t, playCount, )                                                                                    \
    F(public, qv::Ref<Cutscene>, cutscene, )                                                                           \
    F(public, bool, keyPressed, )                                                                                      \
    F(private_nonserialized, bool, keyUnknown, )
#define GAME_TRIGGER_CUTSCENE_METHODS(M)                                                                               \
    M(private, Start) M(private, Update) M(private, OnTriggerEnter) M(private, OnTriggerStay)
class TriggerCutscene final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TriggerCutscene, TarvoEngine::GameBehaviour)
    QV_FIELDS(TriggerCutscene, GAME_TRIGGER_CUTSCENE_FIELDS)
    QV_METHODS(TriggerCutscene, GAME_TRIGGER_CUTSCENE_METHODS)
  public:
    void TryTrigger(qv::Ref<TarvoEngine::Collider> other);

  private:
    // A key name the input does not know is reported once here and never reads as pressed.
    void Start();
    void Update();
    void OnTriggerEnter(qv::Ref<TarvoEngine::Collider> other);
    void OnTriggerStay(qv::Ref<TarvoEngine::Collider> other);
    bool HasKey() const;
};
#undef GAME_TRIGGER_CUTSCENE_FIELDS
#undef GAME_TRIGGER_CUTSCENE_METHODS

#define GAME_TRIGGER_CUTSCENE_CONTINUOUS_FIELDS(F)                                                                     \
    F(public, qv::Ref<System::String>, cutsceneName, System::String::FromUtf8(Names::kCutsceneDefaultName))            \
    F(public, qv::Ref<Cutscene>, cutscene, )
#define GAME_TRIGGER_CUTSCENE_CONTINUOUS_METHODS(M) M(private, OnTriggerEnter) M(private, OnTriggerExit)
class TriggerCutsceneContinuous final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TriggerCutsceneContinuous, TarvoEngine::GameBehaviour)
    QV_FIELDS(TriggerCutsceneContinuous, GAME_TRIGGER_CUTSCENE_CONTINUOUS_FIELDS)
    QV_METHODS(TriggerCutsceneContinuous, GAME_TRIGGER_CUTSCENE_CONTINUOUS_METHODS)
  public:
    // Forward from the position a reverse run has reached (from the start when it is not playing);
    // the cues before that position count as fired.
    void PlayForward();

  private:
    void OnTriggerEnter(qv::Ref<TarvoEngine::Collider> other);
    void OnTriggerExit(qv::Ref<TarvoEngine::Collider> other);
};
#undef GAME_TRIGGER_CUTSCENE_CONTINUOUS_FIELDS
#undef GAME_TRIGGER_CUTSCENE_CONTINUOUS_METHODS
} // namespace Game
