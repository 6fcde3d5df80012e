#pragma once
// The in-game HUD, one instance (set by its Awake): the back button that ends examining, the
// goggles button and its lens buttons, the hint and pause buttons, the held mode button, the
// two-line text box, the selected-item label, the item prompt, the message box and the inventory
// strip; and the flashing of its parts for the graphs. Buttons reach it through HUDButton, which
// answers the UI layer's click (press, for the mode button). Its input component is the UI event
// camera on InputHost.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class InventoryItem;
class InventoryViewer;
class ItemPrompt;
class MessageBox;

struct HUDCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(HUDCallback, void())
};

// The flash component of a HUD part: while enabled its object's widgets pulse (a triangle wave of
// alpha between MinAlpha and 1); disabled, they are back at full alpha.
#define GAME_HUD_FLASH_FIELDS(F)                                                                                       \
    F(public, float, Period, 1.0f)                                                                                     \
    F(public, float, MinAlpha, 0.3f)
class HUDFlash final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HUDFlash, TarvoEngine::GameBehaviour)
    QV_FIELDS(HUDFlash, GAME_HUD_FLASH_FIELDS)
  public:
    void Update();
    void OnDisable();

  private:
    void SetAlpha(float alpha);
};
#undef GAME_HUD_FLASH_FIELDS

using GameObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;

#define GAME_HUD_FIELDS(F)                                                                                             \
    F(public, qv::Ref<TarvoEngine::Camera>, InputHost, )                                                               \
    F(public, qv::Ref<TarvoEngine::GameObject>, BackButton, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, BackFlashTarget, )                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, GogglesButton, )                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, GogglesFlashTarget, )                                                  \
    F(public, qv::Ref<GameObjectList>, LensButtons, qv::New<GameObjectList>())                                         \
    F(public, qv::Ref<TarvoEngine::GameObject>, TextBox, )                                                             \
    F(public, qv::Ref<LabelWidget>, TextBoxTitle, )                                                                    \
    F(public, qv::Ref<TarvoEngine::GameObject>, TextBoxDetailRoot, )                                                   \
    F(public, qv::Ref<LabelWidget>, TextBoxDetail, )                                                                   \
    F(public, qv::Ref<System::String>, TextBoxDetailKey, )                                                             \
    F(public, qv::Ref<TarvoEngine::GameObject>, TextBoxNoDetailRoot, )                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, HintButton, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, HintFlashTarget, )                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, StartShown, )                                                          \
    F(public, qv::Ref<TarvoEngine::Behaviour>, PauseMenu, )                                                            \
    F(public, qv::Ref<Game::ItemPrompt>, ItemPrompt, )                                                                 \
    F(public, qv::Ref<InventoryViewer>, Viewer, )                                                                      \
    F(public, qv::Ref<Game::MessageBox>, MessageBox, )                                                                 \
    F(public, qv::Ref<TarvoEngine::GameObject>, SelectedItemLabel, )                                                   \
    F(public, qv::Ref<TarvoEngine::Behaviour>, ExamineInput, )                                                         \
    F(private_nonserialized, qv::Ref<HUDCallback>, BackOverride, )                                                     \
    F(public, int32_t, HudLayer, 12)                                                                                   \
    F(private_nonserialized, qv::Ref<System::String>, m_MessageText, )                                                 \
    F(private_nonserialized, int32_t, m_MessageMode, )                                                                 \
    F(private_nonserialized, bool, m_ControlButtonEnabled, true)
#define GAME_HUD_STATICS(F) F(private, qv::Ref<HUD>, s_Instance, )
class HUD final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HUD, TarvoEngine::GameBehaviour)
    QV_FIELDS(HUD, GAME_HUD_FIELDS)
    QV_STATICS(HUD, GAME_HUD_STATICS)
  public:
    using Callback = HUDCallback;
    // Between the detail key's text and the detail.
    static constexpr char16_t kDetailSeparator[] = u": ";

    static qv::Ref<HUD> get_Instance() { return S().s_Instance; }
    void Awake();
    void Start();
    void OnDestroy();

    void ShowItemPrompt(qv::Ref<InventoryItem> item, qv::Ref<Callback> onDismissed);
    void ShowTextBox(qv::Ref<System::String> titleKey, qv::Ref<System::String> detail);
    void SetTextBoxAlpha(float alpha);
    // Mode 0 becomes 2 while the selected-item label shows. A context that is the message box's
    // dismissal callback is called when the player closes the box; the duration is the box's delay.
    void ShowMessage(qv::Ref<System::String> text, qv::Ref<System::Object> context, int32_t mode, float duration);
    // The text the message box was last given; null before the first message.
    qv::Ref<System::String> get_MessageText() const { return m_MessageText; }
    int32_t get_MessageMode() const { return m_MessageMode; }
    void ShowSelectedItem(qv::Ref<InventoryItem> item, bool showBack);
    void HideSelectedItem();
    void SetBackButtonVisible(bool visible);
    void SetHintButtonVisible(bool visible);
    // The lens button of the goggles' symbol (index symbol + 1) alone when it exists, then the
    // goggles button as asked.
    void ShowGogglesButton(bool show);
    void SetCameraButtonVisible(bool) {}
    // The game controller's control-button setting, kept here; it changes nothing on screen.
    void SetControlButtonEnabled(bool enabled) { m_ControlButtonEnabled = enabled; }
    bool get_IsControlButtonEnabled() const { return m_ControlButtonEnabled; }
    void SetInventoryVisible(int32_t visible);
    void ClearInventory();
    void AddInventoryEntry(qv::Ref<System::String> name, qv::Ref<TarvoEngine::Texture> texture);
    void RemoveInventoryEntry(qv::Ref<System::String> name);
    void SetInputComponentEnabled(bool enabled);
    qv::Ref<TarvoEngine::Camera> get_InputHost() const { return InputHost; }
    // A second override while one is set asserts, and still replaces it.
    void SetBackOverride(qv::Ref<Callback> callback);
    qv::Ref<Callback> get_BackOverride() const { return BackOverride; }

    // The target's flash component and, when it has one, its second one; nothing without one.
    static void SetFlashing(qv::Ref<TarvoEngine::GameObject> target, bool on);
    void FlashInventoryBackButton(bool on) { SetFlashing(BackFlashTarget, on); }
    void FlashGogglesButton(bool on) { SetFlashing(GogglesFlashTarget, on); }
    void FlashHintButton(bool on) { SetFlashing(HintFlashTarget, on); }
    void FlashInventoryItem(qv::Ref<System::String> name);
    void FlashCameraButton(bool) {}

    void OnBackButton();
    void OnGogglesButton();
    void OnLensButton();
    void OnHintButton();
    void OnPauseButton();
    void OnModeButtonDown();
    void OnModeButtonUp();
};
#undef GAME_HUD_FIELDS
#undef GAME_HUD_STATICS

// One HUD button: its click (for the mode button, its press and release) calls the HUD's handler
// of its Action.
#define GAME_HUD_BUTTON_FIELDS(F) F(public, int32_t, Action, )
class HUDButton final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HUDButton, TarvoEngine::GameBehaviour)
    QV_FIELDS(HUDButton, GAME_HUD_BUTTON_FIELDS)
  public:
    static constexpr int32_t kBack = 0, kGoggles = 1, kLens = 2, kHint = 3, kPause = 4, kMode = 5;
    void OnClick();
    void OnPress(bool pressed);
};
#undef GAME_HUD_BUTTON_FIELDS
} // namespace Game
