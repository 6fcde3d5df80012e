#pragma once
// The tutorial's own mechanisms, in the least form its graph asks for.
// SoundLayerItem: the central spinner, a rotating item. A horizontal drag turns it about its axis
// (its own drag, which the tutorial's replay is laid out for); on release it is
// solved when its angle lies within `tolerance` of targets[targetIndex]. Its sound flag fades its
// three layer sources each frame: off all out, on the chosen layer in. Graphs switch the sound,
// pick the layer and the target, store and return to the rest angle. The sound flag, the layer,
// the target index and the rest angle are saved with the item.
// SymbolCodePuzzle: a code lock, a keypad whose entry is a row of symbols. A key's symbol is its
// place in the key list; each key pressed sets the next symbol, and once as many are set as the code
// has the check runs. Without keys the entry is what SetSymbol set, checked by a tap. A check while
// the lock is not active raises CheckedWhileInactive, and so does every touch of an inactive lock;
// a wrong code is rejected as the keypad rejects (its keys up, its wrong sound) and raises WrongCode;
// the right one solves it. Unlike the plain keypad it starts as every puzzle item does (hint
// registration, the collider for its state) and saves the plain puzzle-item record.
// SwitchTarget: something a graph switches on or off; SwitchTargetVisibility shows or hides its
// objects through their VisibilityController.
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemKeypad.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Audio.h"

namespace Game
{
using SoundLayerTargets = qv::Array<float>;
using SoundLayerSources = qv::Array<qv::Ref<TarvoEngine::AudioSource>>;

#define GAME_SOUND_LAYER_ITEM_FIELDS(F)                                                                                \
    F(public, float, degreesPerPixel, 0.5f)                                                                            \
    F(public, qv::Ref<SoundLayerTargets>, targets, )                                                                   \
    F(public, int32_t, targetIndex, )                                                                                  \
    F(public, float, tolerance, 10.0f)                                                                                 \
    F(public, float, restAngle, )                                                                                      \
    F(public, qv::Ref<SoundLayerSources>, layers, )                                                                    \
    F(public, float, layerVolume, 1.0f)                                                                                \
    F(public, float, layerFadeRate, 2.0f)                                                                              \
    F(public, int32_t, layer, )                                                                                        \
    F(public, bool, soundOn, )
class SoundLayerItem final : public PuzzleItemRotate
{
    QV_CLASS(SoundLayerItem, PuzzleItemRotate)
    QV_FIELDS(SoundLayerItem, GAME_SOUND_LAYER_ITEM_FIELDS)
  public:
    static constexpr int32_t kLayerCount = 3;
    // It turns about its up axis unless the scene says otherwise.
    void Constructor() { axis = TarvoEngine::Vector3{0.0f, 1.0f, 0.0f}; }
    // The rotating base's start, then awake for good: its Update fades the layers every frame.
    void Start();
    bool CanSleep() override { return false; }
    // Fades each layer source towards its volume (layerFadeRate a second): the chosen layer's
    // layerVolume while the sound is on, else silence; a source starts as it fades in and stops
    // once silent.
    void Update();
    void OnTouchUpdate(qv::Ref<TouchInfo> touch) override;
    void OnTouchRemoved(qv::Ref<TouchInfo> touch) override;
    // The sound flag (not the puzzle state).
    void SetActive(bool active) { soundOn = active; }
    bool get_SoundOn() const { return soundOn; }
    void ReturnToRest() { SetAngle(restAngle); }
    // Asserts that the index names a target (naming the object), then stores it clamped to the
    // targets; none: 0.
    void SetTargetIndex(int32_t index);
    // Clamped to 0..2.
    void SetLayer(int32_t index);
    // The angle within its turn, from its rest rotation.
    void SetAngle(float degrees);
    // Within the tolerance of the current target (none: never).
    bool IsOnTarget() const;
    // Least form until its owner completes it.
    // The angle it stands at becomes the one it returns to.
    void StoreRestRotation() { restAngle = angle; }
    // Least form until its owner completes it.
    void ReturnToRestSlowly() { ReturnToRest(); }
};
#undef GAME_SOUND_LAYER_ITEM_FIELDS

using SymbolCode = qv::Array<int32_t>;

#define GAME_SYMBOL_CODE_PUZZLE_FIELDS(F)                                                                              \
    F(public, qv::Ref<SymbolCode>, code, )                                                                             \
    F(public, qv::Ref<SymbolCode>, symbols, )                                                                          \
    F(private_nonserialized, qv::Ref<WrongCodeHandler>, WrongCode, )                                                   \
    F(private_nonserialized, qv::Ref<CheckedWhileInactiveHandler>, CheckedWhileInactive, )
class SymbolCodePuzzle final : public PuzzleItemKeypad
{
    QV_CLASS(SymbolCodePuzzle, PuzzleItemKeypad)
  public:
    struct WrongCodeHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(WrongCodeHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    struct CheckedWhileInactiveHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(CheckedWhileInactiveHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    QV_FIELDS(SymbolCodePuzzle, GAME_SYMBOL_CODE_PUZZLE_FIELDS)
  public:
    QV_EVENT_ACCESSORS(WrongCode, WrongCodeHandler)
    void add_CheckedWhileInactive(qv::Ref<CheckedWhileInactiveHandler> h)
    {
        qv::CasUpdate(CheckedWhileInactive, [&](qv::Ref<CheckedWhileInactiveHandler> c)
                      { return qv::Combine<CheckedWhileInactiveHandler>(c, h); });
    }
    void remove_CheckedWhileInactive(qv::Ref<CheckedWhileInactiveHandler> h)
    {
        qv::CasUpdate(CheckedWhileInactive, [&](qv::Ref<CheckedWhileInactiveHandler> c)
                      { return qv::Remove<CheckedWhileInactiveHandler>(c, h); });
    }
    // The puzzle item's start, then the keypad's.
    void Start();
    // A symbol outside the code's length is ignored.
    void SetSymbol(int32_t position, int32_t symbol);
    void Check();
    // A keyless lock's tap checks; with keys the entry's last symbol does.
    void OnTouchRemoved(qv::Ref<TouchInfo>);
    // LockedTouch, then the check that answers an early touch.
    void RaiseLockedTouch() override;
    // The record a save from before the keypad family wrote: the puzzle item's own.
    qv::Ref<SavedState> CreateState() override { return qv::New<PuzzleItemState>(); }

  protected:
    // Without keys whatever is set; with keys once the pressed keys' symbols, in press order, fill
    // the code (they are written into `symbols` here).
    bool IsEntryComplete() override;
    bool IsSolutionEntered() override;
    // Its gate is the active state, tested before the check.
    bool CanSolve() override { return true; }
    void RejectEntry() override;
    // Kept: a keyless lock's lift is its tap.
    void OnKeysMissed(qv::Ref<TouchInfo>) override {}
};
#undef GAME_SYMBOL_CODE_PUZZLE_FIELDS

#define GAME_SWITCH_TARGET_FIELDS(F) F(public, bool, on, )
class SwitchTarget : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SwitchTarget, TarvoEngine::GameBehaviour)
    QV_FIELDS(SwitchTarget, GAME_SWITCH_TARGET_FIELDS)
  public:
    void SetOn(bool value);
    bool get_IsOn() const { return on; }
    void Start() { Apply(on); }

  protected:
    virtual void Apply(bool value) = 0;
};
#undef GAME_SWITCH_TARGET_FIELDS

using SwitchTargetControllers = System::Collections::Generic::List<qv::Ref<VisibilityController>>;
#define GAME_SWITCH_TARGET_VISIBILITY_FIELDS(F) F(public, qv::Ref<SwitchTargetControllers>, shown, )
class SwitchTargetVisibility final : public SwitchTarget
{
    QV_CLASS(SwitchTargetVisibility, SwitchTarget)
    QV_FIELDS(SwitchTargetVisibility, GAME_SWITCH_TARGET_VISIBILITY_FIELDS)

  protected:
    void Apply(bool value) override;
};
#undef GAME_SWITCH_TARGET_VISIBILITY_FIELDS
} // namespace Game
