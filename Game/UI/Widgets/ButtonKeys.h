#pragma once
// Keyboard driving. ButtonKeys links a selectable control to its neighbours: the arrows and Tab
// (Shift+Tab backwards), which the event camera delivers to the selected object as OnKey, move the
// selection to the neighbour that way; a click can move it to a fixed control. A neighbour that is
// empty or destroyed keeps the selection where it is. ButtonKeyBinding makes one key act as a press
// and click on its own object, except while a text input holds the keyboard.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class ButtonKeys;
#define GAME_BUTTON_KEYS_FIELDS(F)                                                                                     \
    F(public, bool, startsSelected, false)                                                                             \
    F(public, qv::Ref<ButtonKeys>, selectOnClick, )                                                                    \
    F(public, qv::Ref<ButtonKeys>, selectOnUp, )                                                                       \
    F(public, qv::Ref<ButtonKeys>, selectOnDown, )                                                                     \
    F(public, qv::Ref<ButtonKeys>, selectOnLeft, )                                                                     \
    F(public, qv::Ref<ButtonKeys>, selectOnRight, )
class ButtonKeys final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonKeys, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonKeys, GAME_BUTTON_KEYS_FIELDS)
  public:
    static constexpr int32_t kTab = 9, kUp = 273, kDown = 274, kRight = 275, kLeft = 276;
    static constexpr int32_t kRightShift = 303, kLeftShift = 304;

    // Selects the object when startsSelected and nothing is selected yet.
    void Start();
    // Ignored while disabled or inactive in the hierarchy.
    void OnKey(int32_t key);
    void OnClick();

  private:
    // False for an empty or destroyed neighbour.
    static bool SelectNeighbour(const qv::Ref<ButtonKeys>& neighbour);
};
#undef GAME_BUTTON_KEYS_FIELDS

#define GAME_BUTTON_KEY_BINDING_FIELDS(F) F(public, int32_t, keyCode, 0)
class ButtonKeyBinding final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ButtonKeyBinding, TarvoEngine::GameBehaviour)
    QV_FIELDS(ButtonKeyBinding, GAME_BUTTON_KEY_BINDING_FIELDS)
  public:
    // Key down: OnPress true; key up: OnPress false, then OnClick; both within one frame: all three.
    void Update();
};
#undef GAME_BUTTON_KEY_BINDING_FIELDS
} // namespace Game
