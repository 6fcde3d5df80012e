#pragma once
// The item prompt: a panel with a newly found item's picture (rendered by the item's own renderer
// into the prompt's texture) and its localised name slides in, takes every tap, stays for at least
// MinShowTime and goes away on the next tap, calling its callback once.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Delegate.h"

namespace Game
{
class InventoryItem;

struct ItemPromptCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(ItemPromptCallback, void())
};

#define GAME_ITEM_PROMPT_FIELDS(F)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Animation>, PanelAnimation, )                                                       \
    F(public, qv::Ref<LabelWidget>, NameLabel, )                                                                       \
    F(public, qv::Ref<TarvoEngine::Behaviour>, TapIndicator, )                                                         \
    F(public, qv::Ref<TextureWidget>, PictureTarget, )                                                                 \
    F(public, qv::Ref<System::String>, ShowClip, )                                                                     \
    F(public, qv::Ref<System::String>, HideClip, )                                                                     \
    F(public, float, MinShowTime, 1.0f)                                                                                \
    F(public, qv::Ref<TarvoEngine::AudioClip>, CloseSound, )                                                           \
    F(public, int32_t, PictureSize, 512)                                                                               \
    F(private_nonserialized, float, Timer, )                                                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, Picture, )                                           \
    F(private_nonserialized, qv::Ref<ItemPromptCallback>, OnClosed, )                                                  \
    F(private_nonserialized, bool, m_Open, )                                                                           \
    F(private_nonserialized, bool, m_Hiding, )
class ItemPrompt final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ItemPrompt, TarvoEngine::GameBehaviour)
    QV_FIELDS(ItemPrompt, GAME_ITEM_PROMPT_FIELDS)
  public:
    using Callback = ItemPromptCallback;
    static constexpr int32_t kDepthBuffer = 7;

    void Awake();
    void Update();
    // An item without a renderer, or a prompt without its name label, raises
    // NullReferenceException.
    void Show(qv::Ref<InventoryItem> item, qv::Ref<Callback> onClosed);
    // The captured tap: ignored while the minimum time runs.
    void OnTap(TarvoEngine::Vector2 position);
    bool get_IsOpen() const { return m_Open; }
    float get_Timer() const { return Timer; }
    qv::Ref<TarvoEngine::RenderTexture> get_Picture() const { return Picture; }

  private:
    // Once: the picture's render texture.
    void CreatePicture();
    // The panel's clip, played on the panel's animation directly (when it has the clip).
    bool PlayClip(qv::Ref<System::String> clip);
};
#undef GAME_ITEM_PROMPT_FIELDS
} // namespace Game
