#pragma once
// The HUD, in least form so far: the one instance (set by its Awake) and the message box, which
// keeps the last text it was given.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
using GameObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;
#define GAME_HUD_FIELDS(F)                                                                                             \
    F(private_nonserialized, qv::Ref<System::String>, m_MessageText, )                                                 \
    F(public, qv::Ref<TarvoEngine::Camera>, InputHost, )                                                               \
    F(public, qv::Ref<TarvoEngine::GameObject>, GogglesButton, )                                                       \
    F(public, qv::Ref<GameObjectList>, LensButtons, qv::New<GameObjectList>())                                         \
    F(public, int32_t, HudLayer, 12)
#define GAME_HUD_STATICS(F) F(private, qv::Ref<HUD>, s_Instance, )
class HUD final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HUD, TarvoEngine::GameBehaviour)
    QV_FIELDS(HUD, GAME_HUD_FIELDS)
    QV_STATICS(HUD, GAME_HUD_STATICS)
  public:
    static qv::Ref<HUD> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    // The message box shows the text (mode and duration wait for the message box itself).
    void ShowMessage(qv::Ref<System::String> text, qv::Ref<System::Object> context, int32_t mode, float duration);
    // The text the message box shows now; null before the first message.
    qv::Ref<System::String> get_MessageText() const { return m_MessageText; }

    // Least form until its owner completes it.
    qv::Ref<TarvoEngine::Camera> get_InputHost() const { return InputHost; }
    // Least form until its owner completes it.
    // The lens button of the eyepiece's symbol (index + 1) alone, then the goggles button shown or not.
    void ShowGogglesButton(bool show);
};
#undef GAME_HUD_FIELDS
#undef GAME_HUD_STATICS
} // namespace Game
