/*
 * Prepares two front-end screens: one stacks the game menu's items to suit the player's progress,
 * the other takes the name for a slot. SelectGameScreen does its work in Show, reading progress
 * and level data afresh each time. SlotNameScreen's Show finds the text input and hooks up the
 * character filter, and Update, GetName and the filter then depend on that stored input.
 */
#include "Game/Scripts/Screens/SelectGameScreen.h"

#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Scene/ScreenPresentation.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/BitmapFont.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SelectGameScreen, "", "SelectGameScreen")
{
    t.Method<&SelectGameScreen::Show>("Show");
}
QV_DEFINE_TYPE(Game::SlotNameScreen, "", "SlotNameScreen")
{
    t.Method<&SlotNameScreen::Show>("Show");
    t.Method<&SlotNameScreen::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&SlotNameScreen::GetName>("GetName");
}

namespace Game
{
namespace
{
TarvoEngine::Vector3 PositionOf(const qv::Ref<TarvoEngine::GameObject>& go)
{
    return go->get_transform()->get_position();
}
} // namespace

void SelectGameScreen::Show()
{
    // The old count decides which behaviour runs, while the raised count is what
    // GetFirstFadeInDuration sees: it is 1 after the first show, so only then does the special
    // duration apply.
    const int32_t shown = showCount;
    showCount = shown + 1;
    firstShowBehaviour->set_enabled(shown == 0);
    laterShowBehaviour->set_enabled(shown != 0);
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    const int32_t current = progress->get_CurrentLevel();
    const int32_t reached = progress->get_FurthestLevel();
    const int32_t last = LevelLoader::get_Instance()->get_LastLevelIndex();
    const TarvoEngine::Vector3 second = PositionOf(secondItem);
    // The gap between the two lowest items sets the step for the rest. With baseItem at y 0 and
    // secondItem at 40 the next place is 80; if the last level is reached, lastLevelItem takes 80
    // and the top item moves to 120. Those two items are not moved here, so repeated shows give
    // the same layout.
    const float spacing = second.y - PositionOf(baseItem).y;
    TarvoEngine::Vector3 top{second.x, second.y + spacing, second.z};
    SceneUtil::SetActiveRecursively(baseItem, true);
    SceneUtil::SetActiveRecursively(secondItem, true);
    if (reached >= last)
    {
        lastLevelItem->get_transform()->set_position(top);
        top.y += spacing;
    }
    SceneUtil::SetActiveRecursively(lastLevelItem, reached >= last);
    // Both items go to the same place because just one of them is switched on below: a negative
    // current level means there is no game to continue.
    currentLevelItem->get_transform()->set_position(top);
    noCurrentLevelItem->get_transform()->set_position(top);
    SceneUtil::SetActiveRecursively(noCurrentLevelItem, current < 0);
    SceneUtil::SetActiveRecursively(currentLevelItem, current >= 0);
    if (qv::IsLive(slotNameLabel.get()))
        slotNameLabel->SetText(progress->GetSlotName(progress->get_CurrentIndex()));
    // Runs last, when positions and active states are final.
    if (qv::Ref<StaggeredReveal> stagger = GetComponent<StaggeredReveal>(); qv::IsLive(stagger.get()))
        stagger->Layout();
}

void SlotNameScreen::Show()
{
    TarvoEngine::TouchScreenKeyboard::set_hideInput(true);
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    // These must follow the recursive activation above, which would switch both objects on again.
    if (qv::IsLive(firstHidden.get()))
        SceneUtil::SetActiveRecursively(firstHidden, false);
    if (qv::IsLive(secondHidden.get()))
        SceneUtil::SetActiveRecursively(secondHidden, false);
    if (!qv::IsLive(inputObject.get()))
        return;
    textInput = inputObject->GetComponent<TextInputWidget>();
    if (!qv::IsLive(textInput.get()))
        return;
    textInput->SetText(System::String::Empty());
    WidgetEventCamera::SetSelection(textInput, true);
    textInput->charFilter = qv::MakeDelegate<TextCharFilter, &SlotNameScreen::ValidateCharacter>(this);
}

void SlotNameScreen::Update()
{
    // A keyboard that is not visible ends the selection, however it was closed.
    if (qv::IsLive(textInput.get()) && !TarvoEngine::TouchScreenKeyboard::get_visible())
        WidgetEventCamera::SetSelection(textInput, false);
}

qv::Ref<System::String> SlotNameScreen::GetName()
{
    // No input gives the fixed name, whereas an input without text gives an empty one.
    if (!qv::IsLive(textInput.get()))
        return System::String::FromUtf8(kNoInputName);
    qv::Ref<System::String> typed = textInput->GetText();
    if (typed.IsNull())
        return System::String::Empty();
    // A text set from outside the keyboard may pass the input's limit: the name keeps to it.
    typed = typed->Trim();
    const int32_t limit = textInput->maxLength;
    // Trimmed before the cut so that leading blanks do not use up the limit, and again after it
    // because the cut may end on a blank: "Red Fox" with limit 4 becomes "Red " and then "Red". A
    // limit of 0 or less means no cut.
    return limit > 0 && typed->Length() > limit ? typed->Substring(0, limit)->Trim() : typed;
}

char16_t SlotNameScreen::ValidateCharacter(qv::Ref<System::String>, char16_t next)
{
    qv::Ref<LabelWidget> label =
        qv::IsLive(textInput.get()) ? textInput->get_gameObject()->GetComponent<LabelWidget>() : nullptr;
    // Returning 0 rejects the character. Without a label or font nothing can be checked, so all
    // typing is refused.
    if (!qv::IsLive(label.get()))
        return 0;
    qv::Ref<WidgetFont> font = label->GetFont();
    if (!qv::IsLive(font.get()))
        return 0;
    qv::Ref<BitmapFont> glyphs = font->GetGlyphData();
    // Accepts the character unchanged only if the font has a glyph for it, so missing glyph data
    // also rejects it.
    return !glyphs.IsNull() && !glyphs->GetGlyph(int32_t(next), false).IsNull() ? next : char16_t(0);
}
} // namespace Game
