/*
 * Registers several independent scene components with the reflection system and implements them.
 * Most react to an outside call, such as a colour name, a text or a segment index, and change
 * another object at once. The solved link subscribes to another puzzle item in Start and from then
 * on acts on that item's events. Shaking is the one job with per-frame work: Shake arms an entry
 * and enables the component, Update moves the targets and counts the time down, and the component
 * disables itself once no entry is running.
 */
#include "Game/Scripts/Scene/SmallSceneScripts.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <iterator>

QV_DEFINE_TYPE(Game::SetActiveWhenOtherSolved, "", Game::Names::kSetActiveWhenOtherSolvedClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Utils/Set Active When Other Solved");
    // Reflection lists Start as private although C++ declares it public. The two event handlers
    // are not registered, as they are reached through delegates.
    t.Method<&SetActiveWhenOtherSolved::Start>("Start", qv::kMethodAttrPrivate);
}
// Scene data: a trigger's shakes (a class the scene reader does not take as serializable is dropped).
QV_DEFINE_TYPE_FULL(Game::ShakeEntry, "", Game::Names::kShakeEntryClass, nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::ShakeTrigger, "", Game::Names::kShakeTriggerClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Shake Trigger");
    t.Method<&ShakeTrigger::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ShakeTrigger::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ShakeTrigger::Shake>("Shake");
}
QV_DEFINE_TYPE(Game::WidgetColourByName, "", Game::Names::kWidgetColourByNameClass)
{
    t.Method<&WidgetColourByName::SetColourName>("SetColourName");
}
QV_DEFINE_TYPE(Game::WidgetTextSetter, "", Game::Names::kWidgetTextSetterClass)
{
    t.Method<&WidgetTextSetter::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetTextSetter::SetText>("SetText");
}
QV_DEFINE_TYPE(Game::SegmentSelector, "", Game::Names::kSegmentSelectorClass)
{
    t.Method<&SegmentSelector::Select>("Select");
}
QV_DEFINE_TYPE(Game::SceneScriptWarning, "", Game::Names::kSceneScriptWarningClass) {}

namespace Game
{
void SetActiveWhenOtherSolved::Start()
{
    // The own item is looked up before the check so that one test covers both ends of the link; no
    // handler is subscribed unless both are live.
    ownItem = get_gameObject()->GetComponent<PuzzleItem>();
    if (!qv::IsLive(otherItem.get()) || !qv::IsLive(ownItem.get()))
    {
        GameDebug::AssertAndWarnNaming(this, Names::kSetActiveWhenOtherSolvedMissing);
        return;
    }
    otherItem->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &SetActiveWhenOtherSolved::OnOtherSolved>(this));
    otherItem->add_Unsolved(qv::MakeDelegate<PuzzleItem::Handler, &SetActiveWhenOtherSolved::OnOtherUnsolved>(this));
}

void SetActiveWhenOtherSolved::OnOtherSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // Tested again at each event, because the own item can be destroyed after Start subscribed.
    if (qv::IsLive(ownItem.get()))
        ownItem->SetState(2);
}

void SetActiveWhenOtherSolved::OnOtherUnsolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    if (qv::IsLive(ownItem.get()))
        ownItem->SetState(0);
}

void ShakeTrigger::Start()
{
    // Clears active flags that came with the scene data, so no shake runs until Shake asks for it.
    // A Shake call made before Start is cancelled here.
    for (int32_t i = 0; !shakes.IsNull() && i < shakes->Length(); ++i)
        if (!shakes->Data()[i].IsNull())
            shakes->Data()[i]->active = false;
    set_enabled(false);
}

void ShakeTrigger::Shake(int32_t index)
{
    // A missing array counts as length 0, so every index then takes the out-of-range branch and
    // the array is not touched.
    const int32_t count = shakes.IsNull() ? 0 : shakes->Length();
    if (index < 0 || index >= count)
        GameDebug::AssertAndWarnNaming(this, Names::kShakeTriggerIndex);
    else if (qv::Ref<ShakeEntry> entry = shakes->Data()[index];
             entry.IsNull() || !std::isfinite(entry->magnitude) || !std::isfinite(entry->duration))
        GameDebug::AssertAndWarnNaming(this, Names::kShakeTriggerNotFinite);
    else
    {
        // Calling again during a shake restarts it rather than extending it: with duration 0.5 and
        // 0.2 left, the time left becomes 0.5 again, not 0.7.
        entry->active = true;
        entry->timeLeft = entry->duration;
    }
    // Update does not run while the component is disabled, as Start and the end of the last shake
    // leave it.
    set_enabled(true);
}

void ShakeTrigger::Update()
{
    bool running = false;
    const float dt = TarvoEngine::Time::get_deltaTime();
    for (int32_t i = 0; !shakes.IsNull() && i < shakes->Length(); ++i)
    {
        qv::Ref<ShakeEntry> entry = shakes->Data()[i];
        if (entry.IsNull() || !entry->active)
            continue;
        // An entry whose target is gone still counts down below, so it cannot keep the component
        // awake forever.
        if (qv::IsLive(entry->target.get()))
        {
            // Each axis gets its own offset between -m and m, added to the current position, so
            // the target drifts in a random walk instead of trembling around a fixed point.
            const float m = entry->magnitude;
            const float x = TarvoEngine::Random::Range(-m, m);
            const float y = TarvoEngine::Random::Range(-m, m);
            const float z = TarvoEngine::Random::Range(-m, m);
            entry->target->set_position(entry->target->get_position() + TarvoEngine::Vector3{x, y, z});
        }
        // The time is taken off after the move, so an armed entry moves its target at least once,
        // even with duration 0. With duration 0.03 and frames of 0.016 the time left goes to
        // 0.014, then -0.002, which makes two moves.
        entry->timeLeft -= dt;
        if (entry->timeLeft < 0.0f)
            entry->active = false;
        // Read after the expiry test, so an entry that has just ended no longer counts and the
        // component can sleep in this same update.
        running = running || entry->active;
    }
    if (!running)
        set_enabled(false);
}

void WidgetColourByName::SetColourName(qv::Ref<System::String> name)
{
    // Found on first use and kept; a widget assigned in the scene takes precedence over the one on
    // this object.
    if (!qv::IsLive(widget.get()))
        widget = get_gameObject()->GetComponent<Widget>();
    if (name.IsNull())
        return;
    // Paired by position with kWidgetColourNames, so both tables must be reordered together. The
    // fractions in the fifth entry are 235 and 4 divided by 255.
    static constexpr TarvoEngine::Color kColours[] = {
        {1.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f},
        {0.0f, 1.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 1.0f},
        {1.0f, 0.92156863f, 0.015686275f, 1.0f},
        {0.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 1.0f},
    };
    // Compares the lengths only; a swapped pair of names would still compile and give the wrong
    // colour.
    static_assert(std::size(kColours) == std::size(Names::kWidgetColourNames));
    const std::string key = name->ToUtf8();
    for (size_t i = 0; i < std::size(kColours); ++i)
        if (key == Names::kWidgetColourNames[i])
        {
            if (qv::IsLive(widget.get()))
                widget->SetColor(kColours[i]);
            return;
        }
}

void WidgetTextSetter::Start()
{
    // Replaces whatever label the field held before, and leaves it empty when this object has
    // none.
    textWidget = get_gameObject()->GetComponent<LabelWidget>();
}

void WidgetTextSetter::SetText(qv::Ref<System::String> text)
{
    // A null text is exchanged for a string object, so the label does not receive null.
    if (qv::IsLive(textWidget.get()))
        textWidget->SetText(text.IsNull() ? System::String::FromUtf8("") : text);
}

void SegmentSelector::Select(bool on, int32_t index)
{
    // The index is ignored when switching off.
    if (!on)
    {
        selected = nullptr;
        selectedBy = nullptr;
        return;
    }
    // The null test must come first, since the count is read from the list.
    if (segments.IsNull() || index < 0 || index >= segments->get_Count())
    {
        GameDebug::AssertAndWarnNaming(this, Names::kSegmentSelectorIndex);
        selected = nullptr;
        return;
    }
    // The link is kept on both ends: this selector's selected points to the segment, and the
    // segment's selectedBy points back here. An empty or destroyed slot gets no back link.
    selected = segments->get_Item(index);
    if (qv::IsLive(selected.get()))
        selected->selectedBy = this;
}

void SceneScriptWarning::Warn()
{
    TarvoEngine::Debug::LogWarning(System::String::FromUtf8(Names::kSceneScriptWarningText));
}
} // namespace Game
