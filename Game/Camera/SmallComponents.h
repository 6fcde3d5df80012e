#pragma once
// Small pieces the graphs, puzzle items and the controller use: a graph event raised after a level
// state was loaded, a button that swaps one material slot, a cool-down gate node, a texture
// scroller, a one-value camera image effect, static helpers (hits by distance, a triangle wave over
// the game clock, an animation's first state), the camera's culling-mask saver, the node that sets
// sliders to a position and the text entry that appends typed lines to a text list.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/TextListWidget.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_GAME_LOADED_EVENT_FIELDS(F)                                                                               \
    F(private_nonserialized, qv::Ref<Handler>, Loaded, )                                                               \
    F(private_nonserialized, qv::Ref<SaveManager>, hookedManager, )                                                    \
    F(private_nonserialized, qv::Ref<SaveManager::Handler>, hook, )
// Raises Loaded each time the save manager has loaded a level state. Hooked while enabled (also at
// Start, for a manager that woke after this component); without a save manager it does nothing.
class GameLoadedEvent final : public EventNode
{
    QV_CLASS(GameLoadedEvent, EventNode)
    GAME_NODE_HANDLER
    QV_FIELDS(GameLoadedEvent, GAME_GAME_LOADED_EVENT_FIELDS)
    GAME_NODE_EVENT(Loaded)
  public:
    void OnEnable() { Hook(); }
    void Start() { Hook(); }
    void OnDisable();
    void OnLevelStateLoaded();

  private:
    void Hook();
};
#undef GAME_GAME_LOADED_EVENT_FIELDS

#define GAME_MATERIAL_TOGGLE_BUTTON_FIELDS(F)                                                                          \
    F(public, qv::Ref<TarvoEngine::Material>, onMaterial, )                                                            \
    F(public, int32_t, materialIndex, )                                                                                \
    F(protected_nonserialized, bool, on, )                                                                             \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Material>, baseMaterial, )                                         \
    F(protected_nonserialized, bool, usable, )
// A push button that toggles one slot of its renderer's materials between its on material and the
// slot's material at Start. A slot outside the renderer's array (or no renderer) is reported once
// at Start, naming the object, and the button then ignores its presses.
class MaterialToggleButton final : public PuzzleItemButton
{
    QV_CLASS(MaterialToggleButton, PuzzleItemButton)
    QV_FIELDS(MaterialToggleButton, GAME_MATERIAL_TOGGLE_BUTTON_FIELDS)
  public:
    void Start();
    bool get_IsOn() const { return on; }
    // Stores and applies (also when unchanged).
    void set_IsOn(bool value);
    void OnPressed(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);

  private:
    void Apply();
};
#undef GAME_MATERIAL_TOGGLE_BUTTON_FIELDS

#define GAME_COOLDOWN_NODE_FIELDS(F)                                                                                   \
    F(private_nonserialized, bool, ready, )                                                                            \
    F(private_nonserialized, bool, blocked, )                                                                          \
    F(private_nonserialized, bool, initialised, )                                                                      \
    F(private_nonserialized, float, timer, )                                                                           \
    F(private_nonserialized, qv::Ref<Handler>, Fired, )
// A gate for graphs: In fires when ready and starts the cool-down; otherwise it reports Blocked.
// The first In sets whether it starts ready. A driven node: Update counts the cool-down down.
class CooldownNode final : public LogicNode
{
    QV_CLASS(CooldownNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(CooldownNode, GAME_COOLDOWN_NODE_FIELDS)
    GAME_NODE_EVENT(Fired)
  public:
    void In(bool startReady, float cooldown);
    bool get_Blocked() const { return blocked; }
    // One frame of frame time; true while the cool-down runs.
    bool Update();
};
#undef GAME_COOLDOWN_NODE_FIELDS

#define GAME_TEXTURE_SCROLLER_FIELDS(F)                                                                                \
    F(public, qv::Ref<System::String>, textureProperty, System::String::FromUtf8(Names::kScrollTextureProperty))       \
    F(public, float, speedU, 1.0f)                                                                                     \
    F(public, float, speedV, 1.0f)                                                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )                                               \
    F(private_nonserialized, float, offsetU, )                                                                         \
    F(private_nonserialized, float, offsetV, )
// Scrolls one texture of its renderer's material by frame time; an offset above 1 wraps once a frame.
class TextureScroller final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextureScroller, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextureScroller, GAME_TEXTURE_SCROLLER_FIELDS)
  public:
    // No renderer or no material: asserted with the object as context, warned about, no scrolling.
    void Start();
    void Update();
    TarvoEngine::Vector2 get_Offset() const { return TarvoEngine::Vector2{offsetU, offsetV}; }
};
#undef GAME_TEXTURE_SCROLLER_FIELDS

#define GAME_SIMPLE_IMAGE_EFFECT_FIELDS(F)                                                                             \
    F(public, float, value, )                                                                                          \
    F(public, qv::Ref<TarvoEngine::Shader>, shader, )                                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )
// A camera image effect with one value: the frame goes through its shader's material, whose value
// property is set first; without a shader the frame is copied.
class SimpleImageEffect final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SimpleImageEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(SimpleImageEffect, GAME_SIMPLE_IMAGE_EFFECT_FIELDS)
  public:
    void Start() { EnsureMaterial(); }
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }

  private:
    void EnsureMaterial();
};
#undef GAME_SIMPLE_IMAGE_EFFECT_FIELDS

using RaycastHitList = System::Collections::Generic::List<TarvoEngine::RaycastHit>;
class GameUtil final : public System::Object
{
    QV_CLASS(GameUtil, System::Object)
  public:
    // A new list in ascending distance (NaN first, as the float comparison orders it).
    static qv::Ref<RaycastHitList> SortHitsByDistance(qv::Ref<qv::Array<TarvoEngine::RaycastHit>> hits);
    // 0 up to 1 and back within 0.8 x period seconds of the game clock; 0 for a period of 0 or less.
    static float TriangleWave(float period);
    // The first state the animation enumerates, or null.
    static qv::Ref<TarvoEngine::AnimationState> FirstAnimationState(qv::Ref<TarvoEngine::Animation> animation);
};

#define GAME_CAMERA_CULLING_MASK_SAVER_STATE_FIELDS(F) F(public, int32_t, cullingMask, )
// Managed "CameraCullingMaskSaver.SavedState".
class CameraCullingMaskSaverSavedState final : public SavedState
{
    QV_CLASS(CameraCullingMaskSaverSavedState, SavedState)
    QV_FIELDS(CameraCullingMaskSaverSavedState, GAME_CAMERA_CULLING_MASK_SAVER_STATE_FIELDS)
};
#undef GAME_CAMERA_CULLING_MASK_SAVER_STATE_FIELDS

// Keeps the culling mask of the Camera on its object in the saved game, so layers the graphs hid or
// showed come back as saved. Without a camera, or with a record of another kind, nothing happens.
class CameraCullingMaskSaver final : public SaveableBehaviour
{
    QV_CLASS(CameraCullingMaskSaver, SaveableBehaviour)
  public:
    CameraCullingMaskSaver() = default;
    using State = CameraCullingMaskSaverSavedState;
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};

// "Set Slider Position": every live target's slider is moved to the position clamped to 0..1,
// unsolved and switched on. A target without a slider is asserted and warned about, naming it; a
// position that is not finite moves nothing (one warning a call).
class SetSliderPositionNode final : public LogicNode
{
    QV_CLASS(SetSliderPositionNode, LogicNode)
  public:
    SetSliderPositionNode() = default;
    static void SetPosition(qv::Ref<TarvoEngine::GameObjectArray> targets, float position);
};

#define GAME_TEXT_LIST_INPUT_FIELDS(F)                                                                                 \
    F(public, qv::Ref<TextListWidget>, textList, )                                                                     \
    F(public, bool, sampleLines, )                                                                                     \
    F(private_nonserialized, qv::Ref<TextInputWidget>, input, )                                                        \
    F(private_nonserialized, bool, ignoreNextReturn, )
// Typed lines go into a text list: Return selects the input field on its object, a submitted line
// is added without its colour codes and the field is cleared and deselected; the Return that
// submitted it does not select the field again. A line of codes only adds and clears nothing.
class TextListInput final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextListInput, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextListInput, GAME_TEXT_LIST_INPUT_FIELDS)
  public:
    static constexpr int32_t kSampleLineCount = 30;
    // With the sample flag and a text list, 30 sample lines go into the list.
    void Start();
    void Update();
    // The input widget's submit message.
    void OnSubmit(qv::Ref<System::String> typed);
    bool get_IgnoreNextReturn() const { return ignoreNextReturn; }
};
#undef GAME_TEXT_LIST_INPUT_FIELDS
} // namespace Game
