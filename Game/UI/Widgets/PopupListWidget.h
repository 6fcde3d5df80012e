#pragma once
// A drop-down choice control. Least form until its owner completes it: the stored settings, the
// selection and its announcement, no list.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetFont.h"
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
    F(public, qv::Ref<System::String>, selection, )
#define GAME_POPUP_LIST_WIDGET_STATICS(F) F(public, qv::Ref<PopupListWidget>, current, )
class PopupListWidget final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PopupListWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(PopupListWidget, GAME_POPUP_LIST_WIDGET_FIELDS)
    QV_STATICS(PopupListWidget, GAME_POPUP_LIST_WIDGET_STATICS)
  public:
    // Least form until its owner completes it.
    using SelectionHandler = PopupSelectionHandler;
    qv::Ref<System::String> GetSelection() const { return selection; }
    // A new value is stored, shown on the label and announced to onSelectionChange (current set
    // during it); the same value again announces nothing.
    void SetSelection(qv::Ref<System::String> value);
};
#undef GAME_POPUP_LIST_WIDGET_FIELDS
#undef GAME_POPUP_LIST_WIDGET_STATICS
} // namespace Game
