/*
 * Routes player input and game requests through a single HUD instance to the parts on screen. A
 * button component looks up that instance and calls the handler for its action, which forwards to
 * the eyepiece, hints, inventory, pause menu or game controller. In the other direction, game code
 * calls the show, hide and flash methods, which switch objects on or off and fill their labels.
 * Awake claims the instance, and Start then brings the parts to their opening state. Many parts
 * are optional scene references and are tested for being live before use.
 */
#include "Game/Objects/HUD.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::HUDCallback, "", "Callback", Game::HUD)
QV_DEFINE_TYPE(Game::HUDFlash, "", "HUDFlash")
{
    t.Method<&HUDFlash::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&HUDFlash::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::HUD, "", "HUD")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/HUD/HUD Root");
    t.Method<&HUD::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&HUD::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&HUD::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&HUD::ShowItemPrompt>("ShowItemPrompt");
    t.Method<&HUD::ShowTextBox>("ShowTextBox");
    t.Method<&HUD::SetTextBoxAlpha>("SetTextBoxAlpha");
    t.Method<&HUD::ShowMessage>("ShowMessage");
    t.Method<&HUD::ShowSelectedItem>("ShowSelectedItem");
    t.Method<&HUD::HideSelectedItem>("HideSelectedItem");
    t.Method<&HUD::SetBackButtonVisible>("SetBackButtonVisible");
    t.Method<&HUD::SetHintButtonVisible>("SetHintButtonVisible");
    t.Method<&HUD::ShowGogglesButton>("ShowGogglesButton");
    t.Method<&HUD::SetInventoryVisible>("SetInventoryVisible");
    t.Method<&HUD::SetBackOverride>("SetBackOverride");
    t.Method<&HUD::SetFlashing>("SetFlashing");
    t.Method<&HUD::FlashInventoryBackButton>("FlashInventoryBackButton");
    t.Method<&HUD::FlashGogglesButton>("FlashGogglesButton");
    t.Method<&HUD::FlashHintButton>("FlashHintButton");
    t.Method<&HUD::FlashInventoryItem>("FlashInventoryItem");
    t.Method<&HUD::FlashCameraButton>("FlashCameraButton");
    t.Method<&HUD::OnBackButton>("OnBackButton");
    t.Method<&HUD::OnGogglesButton>("OnGogglesButton");
    t.Method<&HUD::OnLensButton>("OnLensButton");
    t.Method<&HUD::OnHintButton>("OnHintButton");
    t.Method<&HUD::OnPauseButton>("OnPauseButton");
    t.Method<&HUD::OnModeButtonDown>("OnModeButtonDown");
    t.Method<&HUD::OnModeButtonUp>("OnModeButtonUp");
}
QV_DEFINE_TYPE(Game::HUDButton, "", "HUDButton")
{
    t.Method<&HUDButton::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&HUDButton::OnPress>("OnPress", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Lets callers pass optional scene references: a null or destroyed object is skipped.
void HudSetActive(const qv::Ref<TarvoEngine::GameObject>& go, bool active)
{
    if (qv::IsLive(go.get()))
        go->SetActive(active);
}

// Gives the label's localizer the new key and runs it at once, so that it does not go on using an
// earlier key. A label without a localizer keeps the text it has.
void HudSetLocalized(const qv::Ref<LabelWidget>& label, const qv::Ref<System::String>& key)
{
    qv::Ref<LocalizeComponent> localizer = label->GetComponent<LocalizeComponent>();
    if (qv::IsLive(localizer.get()))
    {
        localizer->key = key;
        localizer->Localize();
    }
}
} // namespace

void HUDFlash::Update()
{
    // Maps the wave onto the range from MinAlpha to 1. With MinAlpha at 0.3, a wave value of 0
    // gives 0.3, 0.5 gives 0.65 and 1 gives 1.
    SetAlpha(MinAlpha + (1.0f - MinAlpha) * GameUtil::TriangleWave(Period));
}

void HUDFlash::OnDisable()
{
    // Without this, widgets would stay at whatever alpha the pulse had reached when the flashing
    // was switched off.
    SetAlpha(1.0f);
}

void HUDFlash::SetAlpha(float alpha)
{
    qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = get_gameObject()->GetComponentsInChildren<Widget>(false);
    for (int32_t i = 0; widgets && i < widgets->get_Length(); ++i)
        (*widgets)[i]->set_Alpha(alpha);
}

void HUD::Awake()
{
    // The first HUD to wake keeps the role; a later one does not replace it while it is
    // registered.
    if (S().s_Instance == nullptr)
        S().s_Instance = this;
}

void HUD::OnDestroy()
{
    // Only the registered HUD clears the slot, so destroying a surplus one leaves the active
    // instance in place.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void HUD::Start()
{
    if (qv::IsLive(BackButton.get()))
        SceneUtil::SetActiveRecursively(BackButton, false);
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    if (qv::IsLive(GogglesButton.get()))
        SceneUtil::SetActiveRecursively(GogglesButton, qv::IsLive(goggles.get()) && goggles->get_IsAvailable());
    if (qv::IsLive(HintButton.get()))
        SceneUtil::SetActiveRecursively(HintButton, false);
    if (qv::IsLive(StartShown.get()))
        SceneUtil::SetActiveRecursively(StartShown, true);
    // Both input objects need an event camera. Each is looked up just before adding, so if the two
    // references share one object, the second pass finds the camera added by the first and adds no
    // other.
    const qv::Ref<TarvoEngine::Component> hosts[] = {InputHost, ExamineInput};
    for (const qv::Ref<TarvoEngine::Component>& host : hosts)
        if (qv::IsLive(host.get()) && !qv::IsLive(host->get_gameObject()->GetComponent<WidgetEventCamera>().get()))
            host->get_gameObject()->AddComponent<WidgetEventCamera>();
    // Runs after the loop above and ends the setup with nothing selected: examine input disabled,
    // item label off and back button hidden.
    HideSelectedItem();
}

void HUD::ShowItemPrompt(qv::Ref<InventoryItem> item, qv::Ref<Callback> onDismissed)
{
    qv::Ref<ItemPrompt::Callback> closed;
    // The prompt takes its own delegate type, so the HUD's callback is wrapped in a lambda that
    // holds a reference to it. A null callback stays null rather than becoming a wrapper that
    // would invoke null.
    if (!onDismissed.IsNull())
        closed = qv::MakeDelegateFromLambda<ItemPrompt::Callback>([onDismissed] { onDismissed->Invoke(); });
    ItemPrompt->Show(item, closed);
}

void HUD::ShowTextBox(qv::Ref<System::String> titleKey, qv::Ref<System::String> detail)
{
    HudSetActive(TextBox, true);
    TextBoxTitle->SetText(titleKey);
    const bool shown = !System::String::IsNullOrEmpty(detail);
    // Bad scene data: a detail with no label to show it in is dropped (the title still shows).
    if (shown && !qv::IsLive(TextBoxDetail.get()))
        GameDebug::AssertAndWarnWithContext(QV_STR(u"HUD: the text box has no detail label; its detail is not shown"),
                                            this);
    if (!shown || !qv::IsLive(TextBoxDetail.get()))
    {
        HudSetActive(TextBoxDetailRoot, false);
        HudSetActive(TextBoxNoDetailRoot, true);
    }
    else
    {
        // The detail line is the localized key text, the separator and the detail as given: a key
        // text of "Found" and a detail of "Lamp" read "Found: Lamp". The two roots are
        // alternatives, so each branch switches one on and the other off.
        TextBoxDetail->SetText(System::String::Concat(TextManager::Localize(TextBoxDetailKey),
                                                      System::String::FromUtf16(kDetailSeparator), detail));
        HudSetActive(TextBoxDetailRoot, true);
        HudSetActive(TextBoxNoDetailRoot, false);
    }
    HudSetLocalized(TextBoxTitle, titleKey);
}

void HUD::SetTextBoxAlpha(float alpha)
{
    // Inactive widgets are included because the box itself is deactivated at alpha 0. A fade from
    // 0 to 0.2 therefore still reaches them, and the last line then activates the box again.
    qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = TextBox->GetComponentsInChildren<Widget>(true);
    for (int32_t i = 0; widgets && i < widgets->get_Length(); ++i)
        if ((*widgets)[i]->get_Alpha() != alpha)
            (*widgets)[i]->set_Alpha(alpha);
    TextBox->SetActive(alpha > 0.0f);
}

void HUD::ShowMessage(qv::Ref<System::String> text, qv::Ref<System::Object> context, int32_t mode, float duration)
{
    if (mode == 0 && qv::IsLive(SelectedItemLabel.get()) && SelectedItemLabel->get_activeSelf())
        mode = 2;
    // Recorded before the box is tested, so the getters report the latest request even when no box
    // is live. The mode stored is the adjusted one: a request for 0 made while the item label
    // shows is kept as 2.
    m_MessageText = text;
    m_MessageMode = mode;
    if (qv::IsLive(MessageBox.get()))
        MessageBox->Show(text, qv::As<MessageBoxDismissedCallback>(context), mode, duration);
}

void HUD::ShowSelectedItem(qv::Ref<InventoryItem> item, bool showBack)
{
    if (qv::IsLive(ExamineInput.get()))
        ExamineInput->set_enabled(true);
    if (item->ShowNameWhenSelected && qv::IsLive(SelectedItemLabel.get()))
    {
        SceneUtil::SetActiveRecursively(SelectedItemLabel, true);
        // The search includes inactive children, and the label's own object is then activated
        // explicitly, so a label that was switched off in the scene still appears.
        qv::Ref<LabelWidget> label = SelectedItemLabel->GetComponentInChildren<LabelWidget>(true);
        if (qv::IsLive(label.get()))
        {
            label->get_gameObject()->SetActive(true);
            label->SetText(item->DisplayNameKey);
            HudSetLocalized(label, item->DisplayNameKey);
        }
    }
    // False means "leave it alone", not "hide": a back button that is already showing stays until
    // HideSelectedItem or SetBackButtonVisible(false).
    if (showBack)
        SetBackButtonVisible(true);
}

void HUD::HideSelectedItem()
{
    if (qv::IsLive(ExamineInput.get()))
        ExamineInput->set_enabled(false);
    if (qv::IsLive(SelectedItemLabel.get()))
        SceneUtil::SetActiveRecursively(SelectedItemLabel, false);
    SetBackButtonVisible(false);
}

void HUD::SetBackButtonVisible(bool visible)
{
    HudSetActive(BackButton, visible);
}

void HUD::SetHintButtonVisible(bool visible)
{
    if (qv::IsLive(HintButton.get()))
        SceneUtil::SetActiveRecursively(HintButton, visible);
}

void HUD::ShowGogglesButton(bool show)
{
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
    {
        // Entry 0 stands for a symbol index of -1, entry 1 for index 0, and so on. With three lens
        // buttons, index 1 selects entry 2, while index 2 gives 3, which is out of range and
        // leaves all lens buttons as they were.
        const int32_t b = goggles->SymbolIndex() + 1;
        if (b >= 0 && b < LensButtons->get_Count())
        {
            for (int32_t i = 0; i < LensButtons->get_Count(); ++i)
                HudSetActive(LensButtons->get_Item(i), false);
            HudSetActive(LensButtons->get_Item(b), true);
        }
    }
    HudSetActive(GogglesButton, show);
}

void HUD::SetInventoryVisible(int32_t visible)
{
    // Viewer must be assigned in the scene: this and the other inventory forwarders call through
    // it directly, unlike the optional parts.
    Viewer->SetVisible(visible);
}

void HUD::ClearInventory()
{
    Viewer->Clear();
}

void HUD::AddInventoryEntry(qv::Ref<System::String> name, qv::Ref<TarvoEngine::Texture> texture)
{
    Viewer->Add(name, texture);
}

void HUD::RemoveInventoryEntry(qv::Ref<System::String> name)
{
    Viewer->Remove(name);
}

void HUD::FlashInventoryItem(qv::Ref<System::String> name)
{
    Viewer->Flash(name);
}

void HUD::SetInputComponentEnabled(bool enabled)
{
    if (!qv::IsLive(InputHost.get()))
        return;
    // This is the event camera that Start makes sure is present; the host camera component itself
    // is not switched.
    if (qv::Ref<WidgetEventCamera> input = InputHost->GetComponent<WidgetEventCamera>(); qv::IsLive(input.get()))
        input->set_enabled(enabled);
}

void HUD::SetBackOverride(qv::Ref<Callback> callback)
{
    // To change overrides without tripping the assert, pass null first and then the new callback.
    GameDebug::Assert(BackOverride.IsNull() || callback.IsNull(),
                      QV_STR(u"HUD: a back-button override is set already; it is replaced"));
    BackOverride = callback;
}

void HUD::SetFlashing(qv::Ref<TarvoEngine::GameObject> target, bool on)
{
    if (!qv::IsLive(target.get()))
        return;
    qv::Ref<qv::Array<qv::Ref<HUDFlash>>> flashes = target->GetComponents<HUDFlash>();
    // Enabling starts the pulse through HUDFlash::Update; disabling triggers its OnDisable, which
    // restores full alpha. Components beyond the second are not touched.
    for (int32_t i = 0; flashes && i < flashes->get_Length() && i < 2; ++i)
        (*flashes)[i]->set_enabled(on);
}

void HUD::OnBackButton()
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    // The block comes before the override, so neither the override nor the deselection runs while
    // input is blocked.
    if (qv::IsLive(controller.get()) && controller->get_IsInputBlocked())
        return;
    // An override replaces the normal action, so the selected item stays selected unless the
    // callback drops it. It is not cleared by the press and answers later ones until
    // SetBackOverride(null).
    if (!BackOverride.IsNull())
        BackOverride->Invoke();
    else if (qv::Ref<InventoryManager> manager = InventoryManager::get_Instance(); qv::IsLive(manager.get()))
        manager->DeselectItem();
}

void HUD::OnGogglesButton()
{
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->Toggle();
}

void HUD::OnLensButton()
{
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->ToggleFirstSymbol();
}

void HUD::OnHintButton()
{
    if (qv::Ref<HintManager> hints = HintManager::get_Instance(); qv::IsLive(hints.get()))
        hints->ShowHint();
}

void HUD::OnPauseButton()
{
    // The pause menu is reached by its Open message, so the HUD does not depend on the screen's class.
    if (qv::IsLive(PauseMenu.get()))
        PauseMenu->SendMessage(QV_STR(u"Open"), TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

void HUD::OnModeButtonDown()
{
    // Press and release form a pair: this starts the mode and OnModeButtonUp ends it, so the mode
    // lasts as long as the button is held.
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->StartMode();
}

void HUD::OnModeButtonUp()
{
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->EndMode();
}

void HUDButton::OnClick()
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        return;
    switch (Action)
    {
    case kBack:
        hud->OnBackButton();
        break;
    case kGoggles:
        hud->OnGogglesButton();
        break;
    case kLens:
        hud->OnLensButton();
        break;
    case kHint:
        hud->OnHintButton();
        break;
    case kPause:
        hud->OnPauseButton();
        break;
    // The mode button lands here because it acts on press and release through OnPress; handling
    // its click too would react twice to one touch. Unknown action values are ignored.
    default:
        break;
    }
}

void HUDButton::OnPress(bool pressed)
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    // Every other action responds to clicks alone, so its press and release events stop here.
    if (Action != kMode || !qv::IsLive(hud.get()))
        return;
    if (pressed)
        hud->OnModeButtonDown();
    else
        hud->OnModeButtonUp();
}
} // namespace Game
