#pragma once
// A drop-down choice control: a click opens a list built on the fly next to the control (a
// background, a highlight bar and one label per item with a listener and a collider), above or
// below it; hovering highlights, pressing an item chooses it, the arrow keys move through the items
// and escape closes. A new selection shows on the label and is announced to onSelectionChange and
// by message (`current` is the announcing list meanwhile).
//
// A control destroyed while open destroys its list, and the callbacks of its items do nothing
// after. A non-finite itemPadding or textScale takes its default with one warning.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
struct PopupSelectionHandler final : qv::DelegateOf<void(qv::Ref<System::String>)>
{
    QV_DELEGATE(PopupSelectionHandler, void(qv::Ref<System::String>))
};
using PopupItemList = System::Collections::Generic::List<qv::Ref<System::String>>;
using PopupLabelList = System::Collections::Generic::List<qv::Ref<LabelWidget>>;

class PopupListWidget;
#define GAME_POPUP_LIST_WIDGET_FIELDS(F)                                                                               \
    F(public, qv::Ref<WidgetAtlas>, atlas, )                                                                           \
    F(public, qv::Ref<WidgetFont>, font, )                                                                             \
    F(public, qv::Ref<LabelWidget>, textLabel, )                                                                       \
    F(public, qv::Ref<System::String>, backgroundSprite, )                                                             \
    F(public, qv::Ref<System::String>, highlightSprite, )                                                              \
    F(public, int32_t, position, 0)                                                                                    \
    F(public, qv::Ref<PopupItemList>, items, qv::New<PopupItemList>())                                                 \
    F(public, TarvoEngine::Vector2, itemPadding, (TarvoEngine::Vector2{4.0f, 4.0f}))                                   \
    F(public, float, textScale, 1.0f)                                                                                  \
    F(public, TarvoEngine::Color, textColor, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                             \
    F(public, TarvoEngine::Color, backgroundColor, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                       \
    F(public, TarvoEngine::Color, highlightColor, (TarvoEngine::Color{0.5960785f, 1.0f, 0.2f, 1.0f}))                  \
    F(public, bool, isAnimated, true)                                                                                  \
    F(public, bool, isLocalized, false)                                                                                \
    F(public, qv::Ref<TarvoEngine::GameObject>, eventReceiver, )                                                       \
    F(public, qv::Ref<System::String>, functionName, GraphRuntimeLiterals::PopupSelectionMessage())                    \
    F(public_nonserialized, qv::Ref<PopupSelectionHandler>, onSelectionChange, )                                       \
    F(public, qv::Ref<System::String>, selection, )                                                                    \
    F(private_nonserialized, qv::Ref<WidgetPanel>, panel, )                                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, popupObject, )                                          \
    F(private_nonserialized, qv::Ref<SpriteWidget>, background, )                                                      \
    F(private_nonserialized, qv::Ref<SpriteWidget>, highlight, )                                                       \
    F(private_nonserialized, qv::Ref<LabelWidget>, highlightedLabel, )                                                 \
    F(private_nonserialized, qv::Ref<PopupLabelList>, itemLabels, qv::New<PopupLabelList>())                           \
    F(private_nonserialized, float, backgroundBorder, 0.0f)
#define GAME_POPUP_LIST_WIDGET_STATICS(F) F(public, qv::Ref<PopupListWidget>, current, )
class PopupListWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PopupListWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(PopupListWidget, GAME_POPUP_LIST_WIDGET_FIELDS)
    QV_STATICS(PopupListWidget, GAME_POPUP_LIST_WIDGET_STATICS)
  public:
    using SelectionHandler = PopupSelectionHandler;
    static constexpr int32_t kAbove = 1;
    static constexpr int32_t kKeyEscape = 27, kKeyUp = 273, kKeyDown = 274;

    bool IsOpen() const { return qv::IsLive(popupObject.get()); }
    qv::Ref<System::String> GetSelection() const { return selection; }
    // A new value (ordinal) is stored, shown on the label and announced; the same value again
    // announces nothing; null only clears it.
    void SetSelection(qv::Ref<System::String> value);
    // True when the object has no enabled key navigation.
    bool GetHandleEvents();
    void SetHandleEvents(bool value);

    void Start();
    void OnDestroy();
    // Opens the list, or closes an open one.
    void OnClick();
    void OnKey(int32_t key);
    // False closes an open list.
    void OnSelect(bool selected);
    void OnLocalize(qv::Ref<System::Object> manager);
    void OnItemHover(qv::Ref<TarvoEngine::GameObject> item, bool on);
    void OnItemPress(qv::Ref<TarvoEngine::GameObject> item, bool pressed);
    void Highlight(qv::Ref<LabelWidget> label, bool instant);
    void SelectItem(qv::Ref<LabelWidget> label, bool instant);

    void FadeIn(qv::Ref<Widget> widget);
    void SlideIn(qv::Ref<Widget> widget, bool above, float bottom);
    void AnimateItem(qv::Ref<Widget> widget, bool above, float bottom);
    void GrowIn(qv::Ref<Widget> widget, bool above);

  private:
    void ScrubSceneValues();
    void Close();
    bool OpensAbove();
};
#undef GAME_POPUP_LIST_WIDGET_FIELDS
#undef GAME_POPUP_LIST_WIDGET_STATICS
} // namespace Game
