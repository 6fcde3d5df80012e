#pragma once
// Small components level designers place on scene objects: SetActiveWhenOtherSolved makes its
// puzzle item active (lock state 2) while another is solved and locks it (0) when that one is
// unsolved again; ShakeTrigger shakes targets for a while on request (random offsets that add up,
// the position not restored), sleeping while no shake runs; WidgetColourByName and WidgetTextSetter
// set a widget's colour from one of seven names or a label's text; SegmentSelector marks one of its
// segments (selectors themselves) as selected; SceneScriptWarning logs one fixed warning. A shake index past the
// entries is asserted (the trigger still wakes, and sleeps again on its next update); a shake whose magnitude or
// duration is not finite is warned about and ignored.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/Saving/PlainSaveable.h"
#include "Game/UI/Widgets/LabelWidget.h"

namespace Game
{
#define GAME_SET_ACTIVE_WHEN_OTHER_SOLVED_FIELDS(F)                                                                    \
    F(public, qv::Ref<PuzzleItem>, otherItem, )                                                                        \
    F(private_nonserialized, qv::Ref<PuzzleItem>, ownItem, )
class SetActiveWhenOtherSolved final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SetActiveWhenOtherSolved, TarvoEngine::GameBehaviour)
    QV_FIELDS(SetActiveWhenOtherSolved, GAME_SET_ACTIVE_WHEN_OTHER_SOLVED_FIELDS)
  public:
    // Without the other item, or without a puzzle item of its own, warned about once; nothing follows.
    void Start();

  private:
    void OnOtherSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnOtherUnsolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_SET_ACTIVE_WHEN_OTHER_SOLVED_FIELDS

#define GAME_SHAKE_ENTRY_FIELDS(F)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Transform>, target, )                                                               \
    F(public, float, magnitude, )                                                                                      \
    F(public, float, duration, )                                                                                       \
    F(public, bool, active, )                                                                                          \
    F(public, float, timeLeft, )
class ShakeEntry final : public System::Object
{
    QV_CLASS(ShakeEntry, System::Object)
    QV_FIELDS(ShakeEntry, GAME_SHAKE_ENTRY_FIELDS)
};
#undef GAME_SHAKE_ENTRY_FIELDS

#define GAME_SHAKE_TRIGGER_FIELDS(F) F(public, qv::Ref<qv::Array<qv::Ref<ShakeEntry>>>, shakes, )
class ShakeTrigger final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ShakeTrigger, TarvoEngine::GameBehaviour)
    QV_FIELDS(ShakeTrigger, GAME_SHAKE_TRIGGER_FIELDS)
  public:
    void Start();
    void Shake(int32_t index);
    void Update();
};
#undef GAME_SHAKE_TRIGGER_FIELDS

#define GAME_WIDGET_COLOUR_BY_NAME_FIELDS(F) F(public, qv::Ref<Widget>, widget, )
class WidgetColourByName final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetColourByName, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetColourByName, GAME_WIDGET_COLOUR_BY_NAME_FIELDS)
  public:
    // A null name, or one not among the seven (ordinal comparison), keeps the colour.
    void SetColourName(qv::Ref<System::String> name);
};
#undef GAME_WIDGET_COLOUR_BY_NAME_FIELDS

#define GAME_WIDGET_TEXT_SETTER_FIELDS(F) F(public, qv::Ref<LabelWidget>, textWidget, )
class WidgetTextSetter final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetTextSetter, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetTextSetter, GAME_WIDGET_TEXT_SETTER_FIELDS)
  public:
    void Start();
    // Without a label on the object nothing happens.
    void SetText(qv::Ref<System::String> text);
};
#undef GAME_WIDGET_TEXT_SETTER_FIELDS

class SegmentSelector;
using SegmentSelectorList = System::Collections::Generic::List<qv::Ref<SegmentSelector>>;
#define GAME_SEGMENT_SELECTOR_FIELDS(F)                                                                                \
    F(public, qv::Ref<SegmentSelector>, selected, )                                                                    \
    F(public, qv::Ref<SegmentSelector>, selectedBy, )                                                                  \
    F(public, qv::Ref<SegmentSelectorList>, segments, qv::New<SegmentSelectorList>())
class SegmentSelector final : public PlainSaveable
{
    QV_CLASS(SegmentSelector, PlainSaveable)
    QV_FIELDS(SegmentSelector, GAME_SEGMENT_SELECTOR_FIELDS)
  public:
    // On: the segment at the index is selected, and selected by this one; off: neither reference
    // is kept. An index past the segments is asserted and selects nothing.
    void Select(bool on, int32_t index);
};
#undef GAME_SEGMENT_SELECTOR_FIELDS

class SceneScriptWarning final : public System::Object
{
    QV_CLASS(SceneScriptWarning, System::Object)
  public:
    SceneScriptWarning() = default;
    static void Warn();
};
} // namespace Game
