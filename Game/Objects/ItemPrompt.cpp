/*
 * Shows a found item in a panel and waits for the tap that dismisses it. Show fills the label and
 * picture, activates the panel and captures input with OnTap; Update runs down Timer and later
 * finishes the hide; OnTap closes the prompt, releases the input and calls the stored callback.
 * Two flags split the life of the panel: m_Open is set while a tap may close it, m_Hiding from
 * that tap until the hide clip has ended.
 */
#include "Game/Objects/ItemPrompt.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/UI/SceneUtil.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::ItemPromptCallback, "", "Callback", Game::ItemPrompt)
QV_DEFINE_TYPE(Game::ItemPrompt, "", "ItemPrompt")
{
    t.Method<&ItemPrompt::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&ItemPrompt::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ItemPrompt::Show>("Show");
    t.Method<&ItemPrompt::OnTap>("OnTap");
}

namespace Game
{
void ItemPrompt::Awake()
{
    CreatePicture();
    // A prompt that starts inactive wakes when Show activates it: it stays open then.
    if (!m_Open)
        SceneUtil::SetActiveRecursively(get_gameObject(), false);
}

void ItemPrompt::CreatePicture()
{
    // Awake and Show both come here, since Show can run before the object has ever woken; a live
    // texture is kept, so either order leaves a single one.
    if (qv::IsLive(Picture.get()))
        return;
    Picture = TarvoEngine::RenderTexture::Create(PictureSize, PictureSize, kDepthBuffer);
    Picture->set_antiAliasing(1);
    Picture->set_filterMode(TarvoEngine::FilterMode::Bilinear);
}

void ItemPrompt::Show(qv::Ref<InventoryItem> item, qv::Ref<Callback> onClosed)
{
    if (item.IsNull() || NameLabel.IsNull())
        qv::ThrowNullReference();
    NameLabel->SetText(item->DisplayNameKey);
    NameLabel->get_gameObject()->SetActive(true);
    if (qv::Ref<LocalizeComponent> localizer = NameLabel->GetComponent<LocalizeComponent>();
        qv::IsLive(localizer.get()))
    {
        localizer->key = item->DisplayNameKey;
        localizer->Localize();
    }
    if (!qv::IsLive(item->Renderer.get()))
        qv::ThrowNullReference();
    CreatePicture();
    item->Renderer->RenderInto(Picture);
    if (qv::IsLive(PictureTarget.get()))
        PictureTarget->set_MainTexture(Picture);
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (!qv::IsLive(touches.get()))
        qv::ThrowNullReference();
    // Set before the activation below, because Awake can run inside that call and reads this flag.
    m_Open = true;
    Timer = MinShowTime;
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    // Drops a hide still pending from an earlier close; otherwise Update would deactivate the
    // panel just opened.
    m_Hiding = false;
    PlayClip(ShowClip);
    touches->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &ItemPrompt::OnTap>(this));
    if (qv::IsLive(TapIndicator.get()))
        TapIndicator->set_enabled(false);
    OnClosed = onClosed;
}

void ItemPrompt::Update()
{
    if (m_Hiding && (!qv::IsLive(PanelAnimation.get()) || !PanelAnimation->IsPlaying(HideClip)))
    {
        m_Hiding = false;
        SceneUtil::SetActiveRecursively(get_gameObject(), false);
        return;
    }
    if (Timer > 0.0f)
    {
        // With MinShowTime 1 and frames of 0.4 s, Timer goes 0.6, 0.2, then below 0; on that third
        // frame it becomes 0, the indicator appears and OnTap starts to accept taps.
        Timer -= TarvoEngine::Time::get_deltaTime();
        if (Timer <= 0.0f)
        {
            Timer = 0.0f;
            if (qv::IsLive(TapIndicator.get()))
                TapIndicator->set_enabled(true);
        }
    }
}

void ItemPrompt::OnTap(TarvoEngine::Vector2)
{
    if (Timer > 0.0f || !m_Open)
        return;
    // Cleared first, so more taps during the hide clip return at the check above.
    m_Open = false;
    // The panel goes away once the hide clip has played (at once without it).
    if (get_gameObject()->get_activeInHierarchy() && PlayClip(HideClip))
        m_Hiding = true;
    else
        SceneUtil::SetActiveRecursively(get_gameObject(), false);
    if (qv::IsLive(CloseSound.get()))
        SoundPool::PlayClip(CloseSound, nullptr, 1.0f);
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->ReleaseInput();
    if (qv::Ref<Callback> closed = OnClosed)
    {
        // Cleared before the call, so a callback that opens the prompt again keeps the new
        // OnClosed it stores.
        OnClosed = nullptr;
        closed->Invoke();
    }
}

bool ItemPrompt::PlayClip(qv::Ref<System::String> clip)
{
    // False tells OnTap that there is no clip to wait for, so it hides the panel at once.
    if (clip.IsNull() || !qv::IsLive(PanelAnimation.get()) || !qv::IsLive(PanelAnimation->GetState(clip).get()))
        return false;
    return PanelAnimation->Play(clip);
}
} // namespace Game
