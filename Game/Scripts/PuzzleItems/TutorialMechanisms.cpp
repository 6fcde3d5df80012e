/*
 * Runs the tutorial's spinner, its symbol lock and its switchable objects, and registers their
 * methods and saved fields under text names. Drags, the start and the returns to rest all pass
 * through SetAngle, so the stored angle and the transform change together; lifting the finger
 * compares that angle with the chosen target. Taps on a keyless lock, touches of a locked one and
 * calls by name meet in Check, and the symbols come either from SetSymbol or from the pressed
 * keys. A switch stores its flag and hands it to Apply, which Start calls again with the stored
 * value.
 */
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::SoundLayerItem, "", "SoundLayerItem")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Sound Layer Item");
    // The names are matched as text, so each has to equal a field name declared in the class, and
    // a renamed field has to be renamed here too. The live angle is not in this list.
    for (const char* saved : {"targetIndex", "restAngle", "layer", "soundOn"})
        t.FieldAttr(saved, &SaveableAttribute::s_Type);
    t.Method<&SoundLayerItem::Start>("Start");
    t.Method<&SoundLayerItem::Update>("Update");
    t.Method<&SoundLayerItem::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&SoundLayerItem::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&SoundLayerItem::SetActive>("SetActive");
    t.Method<&SoundLayerItem::ReturnToRest>("ReturnToRest");
    t.Method<&SoundLayerItem::SetTargetIndex>("SetTargetIndex");
    t.Method<&SoundLayerItem::SetLayer>("SetLayer");
    t.Method<&SoundLayerItem::ReturnToRestSlowly>("ReturnToRestSlowly");
    t.Method<&SoundLayerItem::StoreRestRotation>("StoreRestRotation");
}
QV_DEFINE_NESTED_DELEGATE(Game::SymbolCodePuzzle::WrongCodeHandler, "", "WrongCodeHandler", Game::SymbolCodePuzzle)
QV_DEFINE_NESTED_DELEGATE(Game::SymbolCodePuzzle::CheckedWhileInactiveHandler, "", "CheckedWhileInactiveHandler",
                          Game::SymbolCodePuzzle)
QV_DEFINE_TYPE(Game::SymbolCodePuzzle, "", "SymbolCodePuzzle")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Symbol Code Puzzle");
    t.Method<&SymbolCodePuzzle::Start>("Start");
    t.Method<&SymbolCodePuzzle::SetSymbol>("SetSymbol");
    t.Method<&SymbolCodePuzzle::Check>("Check");
    t.Method<&SymbolCodePuzzle::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&SymbolCodePuzzle::add_WrongCode>("add_WrongCode");
    t.Method<&SymbolCodePuzzle::remove_WrongCode>("remove_WrongCode");
    t.Method<&SymbolCodePuzzle::add_CheckedWhileInactive>("add_CheckedWhileInactive");
    t.Method<&SymbolCodePuzzle::remove_CheckedWhileInactive>("remove_CheckedWhileInactive");
}
QV_DEFINE_ABSTRACT_TYPE(Game::SwitchTarget, "", "SwitchTarget")
{
    t.Method<&SwitchTarget::Start>("Start");
    t.Method<&SwitchTarget::SetOn>("SetOn");
}
QV_DEFINE_TYPE(Game::SwitchTargetVisibility, "", "SwitchTargetVisibility") {}

namespace Game
{
void SoundLayerItem::Start()
{
    PuzzleItemRotate::Start();
    if (!get_SetUpFailed())
        set_enabled(true);
    // This stands outside the condition, so the item takes its rest angle even when its set-up
    // failed and it was not enabled here.
    SetAngle(restAngle);
}

void SoundLayerItem::SetAngle(float degrees)
{
    // A non-finite angle never reaches the transform.
    if (!std::isfinite(degrees))
        return;
    angle = degrees;
    // The rotation is built from the rest rotation each time, not from the current one, so
    // rounding does not add up over many small drags.
    get_transform()->set_localRotation(restRotation * TarvoEngine::Quaternion::AngleAxis(angle, axis));
}

void SoundLayerItem::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (touch.IsNull())
        return;
    // Only the horizontal movement since the last update counts: 20 pixels to the right at the
    // default 0.5 degrees per pixel add 10 degrees, and the same way back takes them off again.
    SetAngle(angle + (touch->pixelPosition.x - touch->previousPixelPosition.x) * degreesPerPixel);
}

bool SoundLayerItem::IsOnTarget() const
{
    if (targets.IsNull() || targetIndex < 0 || targetIndex >= targets->Length())
        return false;
    // DeltaAngle takes the shorter way round, so whole turns do not matter: an angle of 365
    // against a target of 358 is 7 degrees off and passes the default tolerance of 10.
    return std::fabs(TarvoEngine::Mathf::DeltaAngle(angle, targets->Data()[targetIndex])) <= tolerance;
}

void SoundLayerItem::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    if (IsOnTarget())
        Solve();
}

void SoundLayerItem::Update()
{
    if (layers.IsNull())
        return;
    // The step follows the frame time, so a fade lasts equally long at any frame rate: at the
    // default rate of 2 and 0.02 s a frame it is 0.04, which takes 25 frames from 0 to 1.
    const float step = layerFadeRate * TarvoEngine::Time::get_deltaTime();
    for (int32_t i = 0; i < layers->Length(); ++i)
    {
        qv::Ref<TarvoEngine::AudioSource> source = layers->Data()[i];
        if (!qv::IsLive(source.get()))
            continue;
        const float target = soundOn && i == layer ? layerVolume : 0.0f;
        const float volume = source->get_volume();
        // Within a step (and the rounding of the steps summed so far) it lands on the target.
        const float next = std::fabs(target - volume) <= step + 1e-5f ? target
                           : volume < target                          ? volume + step
                                                                      : volume - step;
        // The volume is set before the source is started, so a layer that fades in begins at its
        // first small step. A chosen source that has run out is started again, and one that fades
        // out plays on until its volume is zero.
        source->set_volume(next);
        if (target > 0.0f && !source->get_isPlaying())
            source->Play();
        else if (next <= 0.0f && source->get_isPlaying())
            source->Stop();
    }
}

void SoundLayerItem::SetTargetIndex(int32_t index)
{
    const int32_t count = targets.IsNull() ? 0 : targets->Length();
    const bool inRange = index >= 0 && index < count;
    if (!inRange)
    {
        qv::Ref<System::String> text = System::String::FromUtf8("SoundLayerItem: '" + System::Utf8OrEmpty(get_name()) +
                                                                "' has no target " + std::to_string(index));
        GameDebug::Assert(false, text);
        GameDebug::Warn(text, get_gameObject());
    }
    // std::clamp needs an upper bound that is not below the lower one, and without targets it
    // would be -1, hence the separate 0. With three targets an index of 7 is stored as 2.
    targetIndex = count == 0 ? 0 : std::clamp(index, 0, count - 1);
}

void SoundLayerItem::SetLayer(int32_t index)
{
    layer = std::clamp(index, 0, kLayerCount - 1);
}

void SymbolCodePuzzle::SetSymbol(int32_t position, int32_t symbol)
{
    if (symbols.IsNull() || position < 0 || position >= symbols->Length())
        return;
    symbols->Data()[position] = symbol;
}

void SymbolCodePuzzle::Start()
{
    PuzzleItem::Start();
    StartKeys();
}

void SymbolCodePuzzle::Check()
{
    if (!get_IsActive())
    {
        RaiseEvent(CheckedWhileInactive, this);
        return;
    }
    CheckSolution();
}

void SymbolCodePuzzle::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    if (keys.IsNull() || keys->get_Count() == 0)
        Check();
}

void SymbolCodePuzzle::RaiseLockedTouch()
{
    PuzzleItem::RaiseLockedTouch();
    // On an inactive lock this ends in CheckedWhileInactive, and the entry is not looked at.
    Check();
}

bool SymbolCodePuzzle::IsEntryComplete()
{
    if (keys.IsNull() || keys->get_Count() == 0)
        return true;
    const int32_t entered = pressedKeys.IsNull() ? 0 : pressedKeys->get_Count();
    if (entered != (code.IsNull() ? 0 : code->Length()))
        return false;
    // The new array replaces whatever SetSymbol had stored. With keys A, B, C and a code of two
    // symbols, pressing C and then A gives 2, 0.
    symbols = SymbolCode::New(entered);
    for (int32_t i = 0; i < entered; ++i)
        symbols->Data()[i] = keys->IndexOf(pressedKeys->get_Item(i));
    return true;
}

bool SymbolCodePuzzle::IsSolutionEntered()
{
    const int32_t length = code.IsNull() ? 0 : code->Length();
    // Lengths are compared first, so the loop never reads past either array, and it stops at the
    // first difference. Without a code only an entry that exists and is empty counts as right.
    bool right = !symbols.IsNull() && symbols->Length() == length;
    for (int32_t i = 0; right && i < length; ++i)
        right = symbols->Data()[i] == code->Data()[i];
    return right;
}

void SymbolCodePuzzle::RejectEntry()
{
    PuzzleItemKeypad::RejectEntry();
    // The event comes after the keypad's own rejection, so its handlers run when that is done.
    RaiseEvent(WrongCode, this);
}

void SwitchTarget::SetOn(bool value)
{
    on = value;
    Apply(value);
}

void SwitchTargetVisibility::Apply(bool value)
{
    if (shown.IsNull())
        return;
    // Empty or destroyed entries of the list are passed over, and the rest are still switched.
    for (int32_t i = 0; i < shown->get_Count(); ++i)
        if (qv::Ref<VisibilityController> controller = shown->get_Item(i); qv::IsLive(controller.get()))
            controller->SetVisible(value);
}
} // namespace Game
