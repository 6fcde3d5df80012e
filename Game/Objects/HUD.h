#pragma once
// The HUD, in least form so far: the one instance (set by its Awake) and the message box, which
// keeps the last text it was given.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_HUD_FIELDS(F)                                                                                             \
    F(private_nonserialized, qv::Ref<System::String>, m_MessageText, )                                                 \
    /* Least form until its owner completes it. */                                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, HintButton, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, HintFlashTarget, )                                                     \
    F(private_nonserialized, qv::Ref<System::String>, m_TextBoxTitle, )                                                \
    F(private_nonserialized, qv::Ref<System::String>, m_TextBoxDetail, )                                               \
    F(private_nonserialized, qv::Ref<System::String>, m_FlashingItem, )                                                \
    F(private_nonserialized, bool, m_FlashingBack, )                                                                   \
    F(private_nonserialized, bool, m_FlashingGoggles, )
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
    // Activates or deactivates the hint button's hierarchy (nothing without one).
    void SetHintButtonVisible(bool visible);
    // The flash components are not built yet: nothing flashes.
    static void SetFlashing(qv::Ref<TarvoEngine::GameObject> target, bool on);
    // The two-line text box keeps its title key and detail.
    void ShowTextBox(qv::Ref<System::String> title, qv::Ref<System::String> detail);
    qv::Ref<System::String> get_TextBoxTitle() const { return m_TextBoxTitle; }
    qv::Ref<System::String> get_TextBoxDetail() const { return m_TextBoxDetail; }

    // Least form until its owner completes it: the HUD's parameterless callback and the flashing
    // it is asked for (recorded only).
    struct Callback final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(Callback, void())
    };
    void FlashCameraButton(bool) {}
    void FlashInventoryItem(qv::Ref<System::String> name) { m_FlashingItem = name; }
    void FlashInventoryBackButton(bool on) { m_FlashingBack = on; }
    void FlashGogglesButton(bool on) { m_FlashingGoggles = on; }
    qv::Ref<System::String> get_FlashingItem() const { return m_FlashingItem; }
    bool get_FlashingBack() const { return m_FlashingBack; }
    bool get_FlashingGoggles() const { return m_FlashingGoggles; }
};
#undef GAME_HUD_FIELDS
#undef GAME_HUD_STATICS
} // namespace Game
